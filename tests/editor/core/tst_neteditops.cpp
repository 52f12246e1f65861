// The chain, join and geometry-edit operations of the editing modes and the
// picking of items near a point.
#include "editoraccess.h"
#include "networkg.h"
#include "nodeg.h"
#include "testhostview.h"

#include "road/edge.h"
#include "road/edgegroup.h"
#include "road/lane.h"
#include "road/node.h"
#include "road/stopline.h"

#include "testregistry.h"

#include <QAction>
#include <QGraphicsScene>
#include <QPointer>
#include <QSignalSpy>
#include <QUndoStack>
#include <QtTest>

using namespace Kavrela;
using namespace Kavrelga;

namespace {

// Each test builds its own scene, network, view and editor in OpsFixture and calls the private
// editing operations straight on NetEditPrivate, without mouse events. The usual path is to set
// chainStartNode, pass the second node to an add or join operation, then look at the network's
// children and the undo stack. Nodes are put in by the fixture without a command, so the stack
// counts only what the operation under test has pushed.
struct OpsFixture
{
    OpsFixture()
    {
        net = new Networkg(&scene);
        view = new TestHostView(&scene);
        edit = new NetEdit(net, view);
        d = NetEditTestAccess::d(edit);
        stack = edit->createUndoStack();
    }
    // The scene is a member, destroyed after this body, so it outlives the view and the network
    // that were built on it.
    ~OpsFixture()
    {
        delete view;
        delete net;
    }
    // The type is set before addItem, so the network takes the node in with its final type.
    Node *node(const QPointF &p, Node::Type type = Node::Junction)
    {
        auto *n = new Node(p, net);
        n->setType(type);
        net->addItem(n, 0);
        return n;
    }
    // Looks at direct children of the network only; an edge parented to another object would not
    // be counted.
    QList<Edge *> edges() const { return net->findChildren<Edge *>(QString(), Qt::FindDirectChildrenOnly); }

    QGraphicsScene scene;
    Networkg *net = nullptr;
    TestHostView *view = nullptr;
    NetEdit *edit = nullptr;
    NetEditPrivate *d = nullptr;
    QUndoStack *stack = nullptr;
};

} // namespace

class NetEditOpsTest : public QObject
{
    Q_OBJECT

private slots:
    void edgeChain();
    void reverseEdgeMakesGroup();
    void templateCopied();
    void edgeGroupDrawn();
    void failedJoinRecordsNothing();
    void itemNearGivesLowerItem();
    void objectAtEmptyPlace();
    void unchangedGeometryEditRecordsNothing();
    void removeObjectSkipsStopline();
};

void NetEditOpsTest::edgeChain()
{
    OpsFixture f;
    Node *a = f.node(QPointF(0, 0));
    Node *b = f.node(QPointF(100, 0));
    f.d->chainStartNode = a;
    // A null end node must create nothing, even with a start node set.
    f.d->addEdge(nullptr);
    QVERIFY(f.edges().isEmpty());
    f.d->addEdge(b);
    QCOMPARE(f.edges().size(), 1);
    Edge *e = f.edges().first();
    QCOMPARE(e->start(), a);
    QCOMPARE(e->end(), b);
    QCOMPARE(e->lanes().size(), 2);
    // The chain moves on: b, the end of this edge, is the start of the next one, and the
    // connection line stays up for it.
    QCOMPARE(f.d->chainStartNode.data(), b);
    QVERIFY(f.d->connectionLine);
    QCOMPARE(f.stack->count(), 1);
    QCOMPARE(f.stack->command(0)->id(), 7);
    f.stack->undo();
    QVERIFY(f.edges().isEmpty());
}

void NetEditOpsTest::reverseEdgeMakesGroup()
{
    OpsFixture f;
    Node *a = f.node(QPointF(0, 0));
    Node *b = f.node(QPointF(100, 0));
    // The first edge runs from b to a. Alone it must not form a group; only the opposite edge does
    // that.
    f.d->chainStartNode = b;
    f.d->addEdge(a);
    QVERIFY(f.net->findChildren<EdgeGroup *>().isEmpty());
    f.d->chainStartNode = a;
    f.d->addEdge(b);
    const QList<EdgeGroup *> groups = f.net->findChildren<EdgeGroup *>();
    QCOMPARE(groups.size(), 1);
    QCOMPARE(groups.first()->edges().size(), 2);
    // The group belongs to the second edge's command: two edges give two commands, and one undo
    // takes away both the group and the second edge, leaving 1 edge.
    QCOMPARE(f.stack->count(), 2);
    f.stack->undo();
    QVERIFY(f.net->findChildren<EdgeGroup *>().isEmpty());
    QCOMPARE(f.edges().size(), 1);
}

void NetEditOpsTest::templateCopied()
{
    OpsFixture f;
    Node *a = f.node(QPointF(0, 0));
    Node *b = f.node(QPointF(100, 0));
    Node *c = f.node(QPointF(0, 100));
    auto *tpl = new Edge(f.net);
    tpl->setStart(a);
    tpl->setEnd(c);
    f.net->addItem(tpl, 0);
    // Widths 3, 4, 5 and speeds 40, 41, 42 differ per lane, so a swapped or repeated lane would
    // show in the copy.
    for (int i = 0; i < 3; ++i) {
        auto *lane = new Lane(tpl);
        lane->setWidth(3.0 + i);
        tpl->insertLane(i, lane);
        f.net->addItem(lane, 0);
        lane->setMaxSpeed(40 + i);
    }
    tpl->lane(1)->setAllowed(Lane::vcBus);
    tpl->lane(2)->stopline()->setAutoDistance(false);
    tpl->lane(2)->stopline()->setDistance(4.5);
    f.d->templateEdge = tpl;
    f.d->chainStartNode = a;
    f.d->addEdge(b);
    Edge *e = nullptr;
    // The template is itself a child of the network, so the new edge is the one that is not tpl.
    for (Edge *x : f.edges())
        if (x != tpl)
            e = x;
    QVERIFY(e);
    QCOMPARE(e->lanes().size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(e->lane(i)->width(), 3.0 + i);
        QCOMPARE(e->lane(i)->maxSpeed(), 40.0 + i);
    }
    QCOMPARE(e->lane(1)->allowed(), Lane::VehicleClasses(Lane::vcBus));
    QCOMPARE(e->lane(2)->stopline()->distance(), 4.5);
}

void NetEditOpsTest::edgeGroupDrawn()
{
    OpsFixture f;
    Node *a = f.node(QPointF(0, 0));
    Node *b = f.node(QPointF(100, 0));
    f.d->chainStartNode = a;
    // One call draws both directions, a to b first and b to a second, under a single command.
    f.d->addEdgeGroup(b);
    const QList<EdgeGroup *> groups = f.net->findChildren<EdgeGroup *>();
    QCOMPARE(groups.size(), 1);
    const QList<Edge *> edges = groups.first()->edges();
    QCOMPARE(edges.size(), 2);
    QCOMPARE(edges.at(0)->start(), a);
    QCOMPARE(edges.at(1)->start(), b);
    QCOMPARE(f.stack->count(), 1);
    QCOMPARE(f.d->chainStartNode.data(), b);
}

void NetEditOpsTest::failedJoinRecordsNothing()
{
    OpsFixture f;
    Node *a = f.node(QPointF(0, 0));
    Node *b = f.node(QPointF(100, 0));
    QSignalSpy log(f.edit, SIGNAL(logMessage(QString,QtMsgType)));
    f.d->chainStartNode = a;
    f.d->joinNodes(b);
    QCOMPARE(log.size(), 1);
    // The join reports through the editor's log, with the network's own error text.
    QCOMPARE(log.at(0).at(0).toString(), f.net->errorString());
    QVERIFY(!f.net->errorString().isEmpty());
    QCOMPARE(f.stack->count(), 0);
    // Unlike a successful addEdge, a failed join ends the chain: start node and connection line
    // are both cleared.
    QVERIFY(!f.d->chainStartNode);
    QVERIFY(!f.d->connectionLine);
}

void NetEditOpsTest::itemNearGivesLowerItem()
{
    OpsFixture f;
    Node *a = f.node(QPointF(0, 0));
    Node *b = f.node(QPointF(1, 1));
    GenericGraphicsItem *ia = f.net->object2item(a);
    GenericGraphicsItem *ib = f.net->object2item(b);
    if (!ia || !ib)
        QSKIP("no node items in this scene library");
    const QPointF mid = f.d->geoPos(QPointF(0.5, 0.5)); // the scene point between them
    ia->setZValue(5);
    f.view->setTransform(QTransform());
    ib->setZValue(1);
    // Both nodes lie within 10.0 of mid. The item with Z value 1 wins over the one with 5, and
    // itemsNear below lists it first.
    QCOMPARE(f.d->itemNear(mid, NodeType, 10.0), static_cast<QGraphicsItem *>(ib));
    QVERIFY(!f.d->itemNear(mid, EdgeType, 10.0));
    const QList<QGraphicsItem *> both = f.d->itemsNear(mid, {NodeType}, 10.0);
    QCOMPARE(both.size(), 2);
    QCOMPARE(both.first(), static_cast<QGraphicsItem *>(ib));
}

void NetEditOpsTest::objectAtEmptyPlace()
{
    OpsFixture f;
    f.node(QPointF(0, 0));
    QVERIFY(!f.d->objectAt(f.d->geoPos(QPointF(5000, 5000)), -1));
}

void NetEditOpsTest::unchangedGeometryEditRecordsNothing()
{
    OpsFixture f;
    Node *a = f.node(QPointF(0, 0));
    GenericGraphicsItem *item = f.net->object2item(a);
    QVERIFY(item);
    f.d->startGeometryEdit(item);
    QVERIFY(f.d->pendingGeometryCommand);
    // Starting again on the same item must not enter it twice. As nothing moves before the end,
    // the pending command is dropped instead of pushed.
    f.d->startGeometryEdit(item);
    QCOMPARE(f.d->geometryEditItems.size(), 1);
    f.d->endGeometryEdit();
    QVERIFY(f.d->geometryEditItems.isEmpty());
    QVERIFY(!f.d->pendingGeometryCommand);
    QCOMPARE(f.stack->count(), 0);
}

void NetEditOpsTest::removeObjectSkipsStopline()
{
    OpsFixture f;
    Node *a = f.node(QPointF(0, 0));
    Node *b = f.node(QPointF(100, 0));
    f.d->chainStartNode = a;
    f.d->addEdge(b);
    Edge *e = f.edges().first();
    QPointer<Stopline> sl = e->lane(0)->stopline();
    QVERIFY(sl);
    f.d->removeObject(sl);
    // Deferred deletes wait for the event loop. Forcing them here shows that removeObject did not
    // even queue the stop line for deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(sl);
    QPointer<Node> guard = a;
    const int rows = f.d->objectItems.values(a).size();
    QVERIFY(rows > 0);
    f.d->removeObject(a);
    // The rows must be gone as soon as the call returns, while the node is checked only after the
    // deferred deletes have run.
    QVERIFY(f.d->objectItems.values(a).isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!guard);
}

KAV_TEST(NetEditOpsTest)
#include "tst_neteditops.moc"
