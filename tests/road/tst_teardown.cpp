// Whole road networks cleared, destroyed and written: every object goes once
// however the objects take each other along, and the document lists the
// objects by class whatever order they were made in.
#include "testregistry.h"

#include "roadfixtures.h"

#include <QtTest>

using namespace Kavrela;
using namespace RoadTest;

namespace {

// A grid of two-lane roads with a carriageway group, crosswalks and walking
// areas at the centre node: nodes take their edges along, edges their lanes,
// lanes their connections and crosswalks, crosswalks their walking areas.
Grid buildTown(Network *net)
{
    const Grid grid = buildGrid(net, 5, 80, 2);
    Node *centre = grid.node(2, 2);
    addGroup(net, grid.node(0, 0), grid.node(1, 0),
             {grid.edge(grid.node(0, 0), grid.node(1, 0)),
              grid.edge(grid.node(1, 0), grid.node(0, 0))});
    for (Node *neighbour : {grid.node(3, 2), grid.node(2, 3)}) {
        Edge *in = grid.edge(neighbour, centre);
        Edge *out = grid.edge(centre, neighbour);
        CrossWalk *crosswalk = addCrossWalk(net, centre, in->lane(0), 8, out->lane(0), 8);
        auto *area = new WalkingArea(net);
        net->addItem(area, 0);
        area->addCrossWalk(crosswalk, in->lane(0), true);
        area->addStopline(in->lane(0)->stopline());
    }
    return grid;
}

QList<QPointer<NetObject>> guardAll(Network *net)
{
    QList<QPointer<NetObject>> guards;
    for (NetObject *obj : allObjects(net))
        guards.append(obj);
    return guards;
}

int alive(const QList<QPointer<NetObject>> &guards)
{
    return int(std::count_if(guards.cbegin(), guards.cend(),
                             [](const QPointer<NetObject> &obj) { return !obj.isNull(); }));
}

// The names of the elements below the root, in document order.
QStringList topLevelElements(const QByteArray &document)
{
    QStringList names;
    QXmlStreamReader reader(document);
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            if (++depth == 2)
                names.append(reader.name().toString());
        } else if (reader.isEndElement()) {
            --depth;
        }
    }
    return names;
}

} // namespace

class TestTeardown : public QObject
{
    Q_OBJECT
private slots:
    void clearReportsEveryObjectOnce()
    {
        Network net;
        buildTown(&net);
        const QList<QPointer<NetObject>> guards = guardAll(&net);
        QVERIFY(guards.size() > 500);
        QHash<NetObject *, int> removals;
        connect(&net, &Network::objectRemoved, this,
                [&](NetObject *obj) { ++removals[obj]; });
        net.clear();
        QCOMPARE(alive(guards), 0);
        QCOMPARE(removals.size(), guards.size());
        for (auto it = removals.cbegin(); it != removals.cend(); ++it)
            QCOMPARE(it.value(), 1);
        QVERIFY(net.children().isEmpty());
        QVERIFY(!net.isChanged());
        // The network takes a new town afterwards.
        buildTown(&net);
        QCOMPARE(allObjects(&net).size(), guards.size());
    }

    // Destroying the network takes every object, without a signal even for
    // the changes that the objects' going makes to the others.
    void destructionTakesEverythingSilently()
    {
        auto *net = new Network;
        buildTown(net);
        const QList<QPointer<NetObject>> guards = guardAll(net);
        int heard = 0;
        connect(net, &Network::objectRemoved, this, [&] { ++heard; });
        connect(net, &Network::changed, this, [&] { ++heard; });
        delete net;
        QCOMPARE(alive(guards), 0);
        QCOMPARE(heard, 0);
    }

    // Objects made in mixed order are written class by class in the order
    // of the object-type table, each class in the order of making.
    void documentListsObjectsByClass()
    {
        Network net;
        QList<Node *> nodes;
        QList<Edge *> edges;
        for (int i = 0; i < 6; ++i) {
            nodes.append(addNode(&net, QPointF(100 * i, 0)));
            if (i > 0)
                edges.append(addEdge(&net, nodes.at(i - 1), nodes.at(i)));
            if (i > 1)
                addConnection(&net, edges.at(i - 2)->lane(0), edges.at(i - 1)->lane(0));
            if (i == 3)
                addGroup(&net, nodes.at(0), nodes.at(1), {edges.at(0)});
        }
        const QByteArray document = saveNetwork(&net);
        const QStringList written = topLevelElements(document);
        const QStringList rank = {"Node", "Edge", "EdgeGroup", "Connection"};
        QStringList expected = written;
        std::stable_sort(expected.begin(), expected.end(), [&](const QString &a, const QString &b) {
            return rank.indexOf(a) < rank.indexOf(b);
        });
        QCOMPARE(written, expected);
        QCOMPARE(written.count("Node"), 6);
        QCOMPARE(written.count("Edge"), 5);
        QCOMPARE(written.count("EdgeGroup"), 1);
        QCOMPARE(written.count("Connection"), 4);
        // Within a class, the order of making.
        auto at = [&](NetObject *obj) {
            return document.indexOf(" id=\"" + QByteArray::number(obj->id()) + '"');
        };
        QVERIFY(at(nodes.first()) > 0);
        for (int i = 1; i < nodes.size(); ++i)
            QVERIFY(at(nodes.at(i - 1)) < at(nodes.at(i)));
        QVERIFY(at(edges.first()) > 0);
        for (int i = 1; i < edges.size(); ++i)
            QVERIFY(at(edges.at(i - 1)) < at(edges.at(i)));

        Network again;
        QCOMPARE(loadNetwork(&again, document), QString());
        KAV_COMPARE_DOCUMENTS(saveNetwork(&again), document);
    }
};

KAV_TEST(TestTeardown)
#include "tst_teardown.moc"
