// The legacy fixture of the operation tests: a scene network with a small
// road network built in code (nodes at metre offsets from a base point, see
// roadfixture.h), and the undo exactness check on it.
#pragma once

#include "roadfixture.h"
#include "undoexactnesscheck.h"

#include "legacy/control/compositedetector.h"
#include "legacy/control/detector.h"
#include "legacy/control/detectorgroup.h"
#include "legacy/road/crosswalk.h"
#include "legacy/scene/kavrelg.h"

#include <QGraphicsScene>
#include <QUndoStack>
#include <QXmlStreamReader>

#include <memory>

namespace OperationsTest {

using RoadFixture::addEdge;
using RoadFixture::addNode;
using RoadFixture::at;
using RoadFixture::metres;

// W (dead end) -> C (junction) -> E (dead end) and C -> N (junction) -> F
// (dead end), 100 m each:
//   e1 W->C one lane each way, e2 C->E three forward lanes,
//   e3 C->N one lane each way, e4 N->F three forward lanes;
// connections e1/0 -> e2/0, e1/0 -> e3/0 and e3/0 -> e4/0, a crosswalk at C
// over e3,
// detector groups g1 on e1/0 and g2 on e3/0 (50 m) and a composite detector
// from g1 to g2.
struct Net
{
    QGraphicsScene scene;
    std::unique_ptr<Kavrelg> net{new Kavrelg(&scene)};
    QUndoStack stack;

    Node *w = nullptr, *c = nullptr, *e = nullptr, *n = nullptr, *f = nullptr;
    Edge *e1 = nullptr, *e2 = nullptr, *e3 = nullptr, *e4 = nullptr;
    Connection *straight = nullptr, *left = nullptr, *onward = nullptr;
    CrossWalk *crosswalk = nullptr;
    DetectorGroup *g1 = nullptr, *g2 = nullptr;
    CompositeDetector *composite = nullptr;

    explicit Net(bool buildNow = true)
    {
        if (buildNow)
            build();
    }
    virtual ~Net() = default;

    void build()
    {
        Kavrel &k = *net;
        w = addNode(k, -100, 0, Node::DeadEnd);
        c = addNode(k, 0, 0);
        e = addNode(k, 100, 0, Node::DeadEnd);
        n = addNode(k, 0, 100);
        f = addNode(k, 0, 200, Node::DeadEnd);
        e1 = addEdge(k, w, c, 1, 1);
        e2 = addEdge(k, c, e, 3, 0);
        e3 = addEdge(k, c, n, 1, 1);
        e4 = addEdge(k, n, f, 3, 0);
        straight = connect(e1->lane(0), e2->lane(0));
        left = connect(e1->lane(0), e3->lane(0));
        onward = connect(e3->lane(0), e4->lane(0));
        crosswalk = new CrossWalk(net.get());
        crosswalk->setJunction(c);
        crosswalk->setLane1(e3->lane(0));
        crosswalk->setLane2(e3->lane(1));
        crosswalk->setOffset1(2.0);
        crosswalk->setOffset2(2.0);
        net->addItem(crosswalk, 0);
        g1 = group(e1->lane(0), 50);
        g2 = group(e3->lane(0), 50);
        composite = new CompositeDetector(net.get());
        composite->setStart(g1);
        composite->setEnd(g2);
        net->addItem(composite, 0);
        settle();
    }

    Connection *connect(Lane *from, Lane *to)
    {
        auto *connection = new Connection(net.get());
        connection->setFrom(from->stopline());
        connection->setTo(to->startline());
        net->addItem(connection, 0);
        return connection;
    }

    DetectorGroup *group(Lane *lane, double distance)
    {
        auto *detector = new Detector(lane);
        detector->setDistance(distance);
        net->addItem(detector, 0);
        auto *g = new DetectorGroup(lane->edge());
        g->addDetector(detector);
        net->addItem(g, 0);
        return g;
    }

    void settle() { net->forceUpdateGeometry(); }

    QByteArray document() { return UndoExactness::document(static_cast<Kavrel *>(net.get())); }

    template <class T> T *find(int id) const { return qobject_cast<T *>(net->findObject(id)); }
};

using Check = UndoExactness::BasicCheck<Kavrel>;

inline std::unique_ptr<Check> makeCheck(Net &net, QUndoStack *stack = nullptr)
{
    std::unique_ptr<Check> check(new Check(net.net.get(), stack ? stack : &net.stack));
    Net *n = &net;
    check->settleWith([n] { n->settle(); });
    return check;
}

// Every document a check recorded reads back into a fresh network: an edit
// must never leave a state that its own document refuses.
inline void documentsLoadBack(const Check &check)
{
    for (int i = 0; i <= check.steps(); ++i) {
        Kavrel fresh;
        QXmlStreamReader reader(check.documentAt(i));
        QVERIFY2(fresh.load(reader, false),
                 qPrintable(QStringLiteral("document %1: %2").arg(i).arg(fresh.errorString())));
    }
}

} // namespace OperationsTest
