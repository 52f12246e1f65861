// What goes with a destroyed node, edge, lane or connection, and which
// objects report a change when a node moves.
#include "testregistry.h"

#include "roadfixtures.h"

#include <QtTest>

using namespace Kavrela;
using namespace RoadTest;

namespace {

// Counts the changes the network hears of, per object.
class CountingNetwork : public Network
{
public:
    QHash<NetObject *, int> reports;

protected:
    // An unknown object starts at 0 in the hash, so its first report leaves 1; an object that
    // reports nothing has no entry at all.
    void objectChanged(NetObject *obj, int) override { ++reports[obj]; }
};

// The lanes, lines and connections of the edges.
QSet<NetObject *> withDependants(const QList<Edge *> &edges)
{
    // A set, because a connection hangs on two lines, the stopline it leaves and the startline it
    // enters, and is met twice when both of its edges are in the list.
    QSet<NetObject *> set;
    for (Edge *edge : edges) {
        set.insert(edge);
        for (Lane *lane : edge->lanes()) {
            set.insert(lane);
            for (Stopline *line : {lane->stopline(), lane->startline()}) {
                set.insert(line);
                for (Connection *connection : line->connections())
                    set.insert(connection);
            }
        }
    }
    return set;
}

// A QPointer turns null when its object is destroyed, so the tests can ask about it after the
// delete without touching freed memory.
QList<QPointer<NetObject>> guarded(const QSet<NetObject *> &objects)
{
    QList<QPointer<NetObject>> list;
    for (NetObject *obj : objects)
        list.append(obj);
    return list;
}

} // namespace

class TestRoadCascades : public QObject
{
    Q_OBJECT
private slots:
    // The set, its ids and the object count are gathered before the delete, since the edges of the
    // node can't be walked afterwards.
    void destroyedNodeTakesItsEdges()
    {
        Network net;
        Grid grid = buildGrid(&net, 3);
        Node *centre = grid.node(1, 1);
        const QSet<NetObject *> doomedSet = withDependants(centre->edges()) << centre;
        const QList<QPointer<NetObject>> doomed = guarded(doomedSet);
        QList<int> doomedIds;
        for (NetObject *obj : doomedSet)
            doomedIds.append(obj->id());
        const int before = allObjects(&net).size();
        int removed = 0;
        connect(&net, &Network::objectRemoved, [&removed] { ++removed; });

        delete centre;
        for (const QPointer<NetObject> &obj : doomed)
            QVERIFY(obj.isNull());
        for (int id : doomedIds)
            QCOMPARE(net.findObject(id), nullptr);
        // A connection between two doomed edges is reached from both, so the count would come out
        // too high if it were announced twice.
        QCOMPARE(removed, doomedSet.size());
        QCOMPARE(allObjects(&net).size(), before - doomedSet.size());
        // 8 edges go; of the 4 x 6 connections at the middle nodes of the
        // sides, 4 x 4 used them, as did all 12 at the centre.
        QCOMPARE(topLevel<Edge>(&net).size(), 24 - 8);
        // The four corner nodes have 2 connections each and the four side nodes 6, so 8 + 24 - 16
        // = 16 stay.
        QCOMPARE(topLevel<Connection>(&net).size(), 4 * 2 + 4 * 6 - 4 * 4);
        // No refresh has run since the grid was built, so the corner nodes, which lost no edge,
        // are expected to carry the flag as well.
        for (Node *node : topLevel<Node>(&net))
            QVERIFY(node->changesFlags() & Node::dfOwnGeometry);
        // What is left must still form a readable document; an empty string from the reader means
        // no error.
        refreshAll(&net);
        Network copy;
        QCOMPARE(readRoadDocument(&copy, writeRoadDocument(&net)), QString());
    }

    void destroyedEdgeTakesLanesLinesAndConnections()
    {
        Network net;
        Grid grid = buildGrid(&net, 3);
        // Clears the flags left from building, so that those found on the two end nodes below come
        // from the delete.
        refreshAll(&net);
        Edge *edge = grid.edge(grid.node(0, 1), grid.node(1, 1));
        const QSet<NetObject *> doomedSet = withDependants({edge});
        // The edge, its lane, two lines, 3 connections at the centre and 2 at the side node make 9
        // objects.
        QCOMPARE(doomedSet.size(), 1 + 1 + 2 + 3 + 2);
        const QList<QPointer<NetObject>> doomed = guarded(doomedSet);
        QPointer<Node> start = edge->start();
        QPointer<Node> end = edge->end();
        delete edge;
        for (const QPointer<NetObject> &obj : doomed)
            QVERIFY(obj.isNull());
        QVERIFY(start && end);
        // From here on the deleted edge is just an address to compare with; it isn't dereferenced.
        QVERIFY(!start->edges().contains(edge));
        QVERIFY(start->changesFlags() & Node::dfOwnGeometry);
        QVERIFY(end->changesFlags() & Node::dfOwnGeometry);
        for (Stopline *line : net.findChildren<Stopline *>()) {
            for (Connection *connection : line->connections()) {
                QVERIFY(connection->from()->lane()->edge() != edge);
                QVERIFY(connection->to()->lane()->edge() != edge);
            }
        }
    }

    void destroyedLaneTakesItsLines()
    {
        Network net;
        Grid grid = buildGrid(&net, 2, 100, 2);
        Edge *edge = grid.edge(grid.node(0, 0), grid.node(1, 0));
        Lane *lane = edge->lane(0);
        Lane *other = edge->lane(1);
        const QList<QPointer<NetObject>> doomed =
            guarded({lane, lane->stopline(), lane->startline(), lane->startline()->connection(0)});
        // This connection hangs on the sibling lane of the same edge, so it shows that the cascade
        // stops at the deleted lane.
        QPointer<Connection> kept = other->startline()->connection(0);
        QVERIFY(kept);
        delete lane;
        for (const QPointer<NetObject> &obj : doomed)
            QVERIFY(obj.isNull());
        QCOMPARE(edge->lanes(), QList<Lane *>{other});
        // The remaining lane moves up from index 1 to 0, and the edge shrinks to the width of that
        // one lane.
        QCOMPARE(edge->laneIndex(other), 0);
        QVERIFY(kept);
        QCOMPARE(edge->width(), 3.5);
    }

    void destroyedConnectionLeavesItsLines()
    {
        Network net;
        Grid grid = buildGrid(&net, 2);
        Connection *connection = grid.connections.first();
        Stopline *from = connection->from();
        Stopline *to = connection->to();
        const int id = connection->id();
        delete connection;
        QVERIFY(!from->connections().contains(connection));
        QVERIFY(!to->connections().contains(connection));
        QCOMPARE(net.findObject(id), nullptr);
    }

    void clearedNetworkIsEmpty()
    {
        Network net;
        buildGrid(&net, 4, 50, 2);
        net.clear();
        QVERIFY(allObjects(&net).isEmpty());
    }

    void movedNodeReportsItsNeighbourhoodOnce()
    {
        CountingNetwork net;
        Grid grid = buildGrid(&net, 4);
        // Needed before counting: an object still waiting to be refreshed isn't reported again, as
        // the second move below shows.
        refreshAll(&net);
        for (NetObject *obj : allObjects(&net))
            QCOMPARE(obj->changesFlags(), 0);
        net.reports.clear();

        Node *moved = grid.node(1, 1);
        QSet<NetObject *> expected = withDependants(moved->edges()) << moved;
        // Each neighbour is joined by one edge each way, so it turns up twice here and the set
        // keeps it once.
        for (Edge *edge : moved->edges())
            expected << (edge->start() == moved ? edge->end() : edge->start());
        // The node, 4 far nodes, 8 edges, 8 lanes, 16 lines, the 12
        // connections at the node and those at the far ends of its edges:
        // 2 each way at the two border nodes, 3 at the two inner ones.
        QCOMPARE(expected.size(), 1 + 4 + 8 + 8 + 16 + 12 + 2 * (2 + 3 + 2 + 3));

        moved->setPos(QPointF(110, 95));
        QCOMPARE(QSet<NetObject *>(net.reports.keyBegin(), net.reports.keyEnd()), expected);
        for (auto it = net.reports.cbegin(); it != net.reports.cend(); ++it)
            QCOMPARE(it.value(), 1);

        // Until the geometry is read again, a further move is news only of
        // the node itself.
        net.reports.clear();
        moved->setPos(QPointF(120, 95));
        QCOMPARE(net.reports.keys(), QList<NetObject *>{moved});
        refreshAll(&net);
        net.reports.clear();
        // The refresh has cleared the flags, so the whole neighbourhood is news again.
        moved->setPos(QPointF(100, 100));
        QCOMPARE(net.reports.size(), expected.size());
    }
};

// The moc file is included below because a Q_OBJECT class defined in a .cpp file needs its
// meta-object code in the same translation unit.
KAV_TEST(TestRoadCascades)
#include "tst_cascades.moc"
