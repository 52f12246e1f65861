// Nodes and edges: automatic connections, conflict removal, lane counts per
// direction, route skeletons, weights, moves and junction outlines; deletion
// with every back reference dropped.
#include "roadfixture.h"
#include "testregistry.h"

#include "legacy/road/crosswalk.h"
#include "legacy/control/granule.h"
#include "messagelog.h"
#include "legacy/control/signalgroup.h"
#include "legacy/road/walkingarea.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace RoadFixture;

namespace {

constexpr int kPrivate = Split::vcPrivate;
constexpr int kBus = Split::vcBus;
constexpr int kTram = Split::vcTram;
// Edges and nodes give this weight where there is no direct way to the target.
const double kInfinity = std::numeric_limits<double>::infinity();

// Makes a connection between two lanes by hand, without makeConnections and its choice of lanes,
// so that a test decides which pairs exist. Both ends are set before the network registers it.
Connection *joinLanes(Kavrel &net, Lane *from, Lane *to)
{
    auto *connection = new Connection(&net);
    connection->setFrom(from->stopline());
    connection->setTo(to->startline());
    net.addItem(connection, 0);
    return connection;
}

// Lateral distance of a point from a polyline, in metres.
double offsetFrom(const GeoPolyline &line, const QPointF &p)
{
    double offset = 0;
    // pointOn hands the offset back through its last argument. The sign tells the side, which does
    // not matter to the callers.
    line.pointOn(p, nullptr, true, &offset);
    return std::fabs(offset);
}

} // namespace

// The tests build a small network, change it through the public setters or by deleting objects,
// and check the neighbouring objects for what must follow. QPointer is used where an object is
// expected to go, since it turns null on deletion and can still be tested.
class TestLegacyNodeEdge : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void makeConnectionsTwoInOneOut();
    void makeConnectionsRetriesAfterMismatch();
    void makeConnectionsWithoutNetwork();
    void removeConflictConnections_data();
    void removeConflictConnections();
    void lanesPerDirection();
    void laneCountBound();
    void newLanesOnOneWayAndEmptyEdges();
    void newLanesCopyFixedDistances();
    void lanesReadInDocumentOrder();
    void routeSkeletons();
    void weights();
    void setPosMovesCustomGeometry();
    void outlines();
    void emptyEdgeRemovedLater();
    void deletionDropsBackReferences_data();
    void deletionDropsBackReferences();
};

void TestLegacyNodeEdge::initTestCase()
{
    // QSignalSpy can record an argument only if its type is known to the meta-object system. The
    // name has to be registered before a test spies on a signal of the network that carries such a
    // pointer.
    qRegisterMetaType<NetObject *>("NetObject*");
}

void TestLegacyNodeEdge::makeConnectionsTwoInOneOut()
{
    Kavrel net;
    Node *a = addNode(net, 0, 0, Node::DeadEnd);
    Node *j = addNode(net, 100, 0);
    Node *b = addNode(net, 200, 0, Node::DeadEnd);
    Edge *in = addEdge(net, a, j, 2, 0);
    Edge *out = addEdge(net, j, b, 1, 0);
    j->makeConnections();
    const QList<Connection *> connections = j->connections();
    QCOMPARE(connections.size(), 1);
    // Straight on (a <= 180): the lists are walked from their last elements,
    // so the leftmost in lane takes the one out lane.
    QCOMPARE(connections.at(0)->startLane(), in->lane(1));
    QCOMPARE(connections.at(0)->endLane(), out->lane(0));
    QCOMPARE(connections.at(0)->junction(), j);
    QCOMPARE(in->lane(0)->stopline()->connectionCount(), 0);
    // Straight on may come out as just above 0 or just below 360 because of rounding, so both ends
    // of the circle are accepted.
    QVERIFY(std::fabs(connections.at(0)->lanesAngle()) < 1e-6 ||
            std::fabs(connections.at(0)->lanesAngle() - 360) < 1e-6);
    QVERIFY(connections.at(0)->skeleton().size() >= 2);

    // Again: the old connections go, the same one comes back.
    QPointer<Connection> old = connections.at(0);
    // makeConnections starts from nothing: it deletes the node's connections before it makes new
    // ones, so pointers taken earlier are dead after the call.
    j->makeConnections();
    QVERIFY(old.isNull());
    QCOMPARE(j->connections().size(), 1);
    // A dead end gets none.
    a->makeConnections();
    // The count at the junction also shows that the call on the dead end leaves the connections of
    // other nodes alone.
    QCOMPARE(j->connections().size(), 1);
}

void TestLegacyNodeEdge::makeConnectionsRetriesAfterMismatch()
{
    Kavrel net;
    Node *a = addNode(net, 0, 0, Node::DeadEnd);
    Node *j = addNode(net, 100, 0);
    Node *b = addNode(net, 200, 0, Node::DeadEnd);
    Edge *in = addEdge(net, a, j, 2, 0);
    Edge *out = addEdge(net, j, b, 1, 0);
    // The left lane is tried first but shares no class with the bus lane beyond the junction. The
    // out lane must not be used up by that failed pair; it goes to the next in lane, the bus lane
    // on the right.
    in->lane(0)->setAllowed(Split::VehicleClasses(kBus));
    in->lane(1)->setAllowed(Split::VehicleClasses(kPrivate));
    out->lane(0)->setAllowed(Split::VehicleClasses(kBus));
    j->makeConnections();
    const QList<Connection *> connections = j->connections();
    QCOMPARE(connections.size(), 1);
    QCOMPARE(connections.at(0)->startLane(), in->lane(0));
}

void TestLegacyNodeEdge::makeConnectionsWithoutNetwork()
{
    // The node stands on its own, with no network as its parent, so makeConnections has to give up
    // with a warning.
    Node node;
    node.setType(Node::Junction);
    MessageLog log;
    node.makeConnections();
    // Comparing the whole list also fails the test if a second warning appears.
    QCOMPARE(log.texts(QtWarningMsg),
             QStringList{QStringLiteral("Node::makeConnections: can't find parent net")});
}

void TestLegacyNodeEdge::removeConflictConnections_data()
{
    QTest::addColumn<bool>("tramOn150");
    QTest::addColumn<bool>("tramOn175");
    QTest::addColumn<bool>("keeps175");
    // The 175 connection gives way unless its lane carries trams and the lane of the 150
    // connection does not. Trams on both lanes cancel out, and the 175 one goes again.
    QTest::newRow("no trams") << false << false << false;
    QTest::newRow("trams on the 175 lane only") << false << true << true;
    QTest::newRow("trams on both") << true << true << false;
    QTest::newRow("trams on the 150 lane only") << true << false << false;
}

void TestLegacyNodeEdge::removeConflictConnections()
{
    QFETCH(bool, tramOn150);
    QFETCH(bool, tramOn175);
    QFETCH(bool, keeps175);

    Kavrel net;
    Node *a = addNode(net, 0, 0, Node::DeadEnd);
    Node *j = addNode(net, 100, 0);
    // Out edges leaving at 150 and 175 degrees (QLineF angles in the plane)
    // against the in edge's direction.
    const auto away = [](double degrees) {
        const double r = degrees * M_PI / 180;
        return QPointF(100 + 100 * std::cos(r), -100 * std::sin(r));
    };
    Node *x = addNode(net, away(150).x(), away(150).y(), Node::DeadEnd);
    Node *y = addNode(net, away(175).x(), away(175).y(), Node::DeadEnd);
    Edge *in = addEdge(net, a, j, 2, 0);
    Edge *outX = addEdge(net, j, x, 1, 0);
    Edge *outY = addEdge(net, j, y, 1, 0);
    Lane *l150 = in->lane(0);
    Lane *l175 = in->lane(1);
    l150->setAllowed(Split::VehicleClasses(kBus | (tramOn150 ? kTram : 0)));
    l175->setAllowed(Split::VehicleClasses(kBus | (tramOn175 ? kTram : 0)));
    QPointer<Connection> c150 = joinLanes(net, l150, outX->lane(0));
    QPointer<Connection> c175 = joinLanes(net, l175, outY->lane(0));
    // The paths are set by hand so that they surely cross, at (100, 0). Without a crossing there
    // would be no conflict to solve.
    c150->setSkeleton(GeoPolyline(QVector<QPointF>{at(95, -5), at(105, 5)}));
    c175->setSkeleton(GeoPolyline(QVector<QPointF>{at(95, 5), at(105, -5)}));
    // The angle comes from the lanes and not from the path just set, whose straight line would lie
    // at 45 degrees to the road.
    QVERIFY(std::fabs(c150->lanesAngle() - 150) < 1e-6);
    QVERIFY(std::fabs(c175->lanesAngle() - 175) < 1e-6);

    // Lines of another edge are not compared.
    QCOMPARE(l150->stopline()->removeConflictConnections(outX->lane(0)->stopline()), 0);
    QVERIFY(c150 && c175);

    // The call returns 1 in every row, also in the one where both connections stay, so the value
    // must not be read as the number of deleted connections.
    QCOMPARE(l150->stopline()->removeConflictConnections(l175->stopline()), 1);
    QVERIFY(c150);
    QCOMPARE(!c175.isNull(), keeps175);
}

void TestLegacyNodeEdge::lanesPerDirection()
{
    Kavrel net;
    Node *a = addNode(net, 0, 0, Node::DeadEnd);
    Node *b = addNode(net, 100, 0, Node::DeadEnd);
    Edge *edge = addEdge(net, a, b, 1, 2);
    // A copy of the list in its order, forward lane first and then the two backward ones; it
    // serves to check that existing lanes keep their identity.
    const QList<Lane *> before = edge->lanes();
    QSignalSpy forwardChanged(edge, &Edge::forwardLanesChanged);
    QSignalSpy added(&net, &Kavrel::objectAdded);
    edge->setforwardLanes(3);
    QCOMPARE(forwardChanged.size(), 1);
    QCOMPARE(forwardChanged.at(0).at(0).toInt(), 3);
    QCOMPARE(edge->forwardLanes(), 3);
    QCOMPARE(edge->backwardLanes(), 2);
    // New forward lanes go in behind the existing forward ones and before the backward ones: 1 + 2
    // lanes become 3 + 2, and the old backward lanes move from 1 and 2 to 3 and 4.
    QCOMPARE(edge->lane(0), before.at(0));
    QCOMPARE(edge->lane(3), before.at(1));
    QCOMPARE(edge->lane(4), before.at(2));
    QVERIFY(edge->lane(1)->forward() && edge->lane(2)->forward());
    // A new lane brings four objects: itself, a stop line, a start line and a split. Two lanes
    // make eight signals.
    QCOMPARE(added.size(), 2 * 4); // each lane with its lines and split
    // Lanes made by the edge get negative ids.
    QVERIFY(edge->lane(1)->id() < 0 && edge->lane(1)->parent() == edge);

    QPointer<Lane> second = edge->lane(1);
    QPointer<Lane> third = edge->lane(2);
    // Shrinking deletes the forward lanes with the highest indices, here the two just added, so
    // the list is the same as at the beginning.
    edge->setforwardLanes(1);
    QVERIFY(second.isNull() && third.isNull());
    QCOMPARE(edge->lanes(), before);
    // The count is already 1, so no third signal follows.
    edge->setforwardLanes(1);
    QCOMPARE(forwardChanged.size(), 2);
    // A negative count is ignored.
    edge->setBackwardLanes(-1);
    QCOMPARE(edge->backwardLanes(), 2);

    // An edge without a network cannot make lanes, as they have to be registered there. It warns
    // and stays empty.
    auto *loose = new Edge();
    MessageLog log;
    loose->setforwardLanes(2);
    QCOMPARE(loose->lanesCount(), 0);
    QCOMPARE(log.texts(QtWarningMsg),
             QStringList{QStringLiteral("EdgePrivate::setLanesCount: can't get Kavrel object")});
    delete loose;
}

// A count beyond the bound is refused with a warning and changes nothing;
// the bound itself is reached.
void TestLegacyNodeEdge::laneCountBound()
{
    Kavrel net;
    Node *a = addNode(net, 0, 0, Node::DeadEnd);
    Node *b = addNode(net, 100, 0, Node::DeadEnd);
    Edge *edge = addEdge(net, a, b, 1, 1);
    QSignalSpy forwardChanged(edge, &Edge::forwardLanesChanged);
    QSignalSpy backwardChanged(edge, &Edge::backwardLanesChanged);
    MessageLog log;
    // setProperty returns true because the property exists and takes an int. It does not tell
    // whether the setter accepted the value, so the counts are checked below.
    QVERIFY(edge->setProperty("forwardLanes", 51));
    QVERIFY(edge->setProperty("backwardLanes", 1000000));
    // The largest int must be refused before a lane is made; the bound is what keeps such a value
    // from starting a huge loop.
    edge->setBackwardLanes(std::numeric_limits<int>::max());
    QCOMPARE(edge->forwardLanes(), 1);
    QCOMPARE(edge->backwardLanes(), 1);
    QVERIFY(forwardChanged.isEmpty() && backwardChanged.isEmpty());
    const QString refused = QStringLiteral(
        "EdgePrivate::setLanesCount: %1 lanes refused, an edge has at most 50 in one direction");
    QCOMPARE(log.texts(QtWarningMsg),
             QStringList({refused.arg(51), refused.arg(1000000),
                          refused.arg(std::numeric_limits<int>::max())}));
    // The bound holds for one direction: 50 forward lanes are reached although the edge also has a
    // backward one.
    edge->setforwardLanes(Edge::maxLanes);
    QCOMPARE(edge->forwardLanes(), 50);
    QCOMPARE(edge->backwardLanes(), 1);
}

void TestLegacyNodeEdge::newLanesOnOneWayAndEmptyEdges()
{
    Kavrel net;
    Node *a = addNode(net, 0, 0, Node::DeadEnd);
    Node *b = addNode(net, 100, 0, Node::DeadEnd);
    Edge *backOnly = addEdge(net, a, b, 0, 2);
    const QList<Lane *> backward = backOnly->lanes();
    // With no forward lane to follow, the new one has to go to the front, before the backward
    // lanes, which keep their order.
    backOnly->setforwardLanes(1);
    QVERIFY(backOnly->lane(0)->forward());
    QCOMPARE(backOnly->lanes().mid(1), backward);

    Edge *empty = addEdge(net, b, a, 0, 0);
    QCOMPARE(empty->lanesCount(), 0);
    empty->setBackwardLanes(2);
    QCOMPARE(empty->lanesCount(), 2);
    QVERIFY(!empty->lane(0)->forward() && !empty->lane(1)->forward());
    // In creation order: the first one got the id handed out first.
    QVERIFY(empty->lane(0)->id() > empty->lane(1)->id());
}

void TestLegacyNodeEdge::newLanesCopyFixedDistances()
{
    Kavrel net;
    Node *a = addNode(net, 0, 0);
    Node *b = addNode(net, 100, 0);
    Edge *edge = addEdge(net, a, b, 1, 0);
    Lane *reference = edge->lane(0);
    // Distances set by hand make both lines fixed, and fixed distances are what new lanes take
    // over. The two values differ so that a mix-up shows.
    reference->stopline()->setDistance(5);
    reference->startline()->setDistance(3);
    edge->setforwardLanes(2);
    Lane *same = edge->lane(1);
    QCOMPARE(same->stopline()->distance(), 5.0);
    QCOMPARE(same->startline()->distance(), 3.0);
    QVERIFY(!same->stopline()->autoDistance());

    // The other direction: the stop distance goes to the start line.
    edge->setBackwardLanes(1);
    Lane *opposite = edge->lane(2);
    QVERIFY(!opposite->forward());
    // The distances belong to the ends of the edge. The forward lane stops at b, where the
    // backward lane starts, so the 5 moves to the start line and the 3 at a to the stop line.
    QCOMPARE(opposite->startline()->distance(), 5.0);
    QCOMPARE(opposite->stopline()->distance(), 3.0);

    // Automatic distances are not copied.
    Edge *plain = addEdge(net, b, a, 1, 0);
    plain->setforwardLanes(2);
    QVERIFY(plain->lane(1)->stopline()->autoDistance());
}

// An edge that reads its element again (an undo or redo) ends with the
// document's lanes in the document's order, also where a lane the document
// no longer has stood before the lanes it keeps.
void TestLegacyNodeEdge::lanesReadInDocumentOrder()
{
    Kavrel net;
    Node *a = addNode(net, 0, 0, Node::DeadEnd);
    Node *b = addNode(net, 100, 0, Node::DeadEnd);
    Edge *edge = addEdge(net, a, b, 1, 1);
    const QString before = written(edge, false);
    Lane *backward = edge->lane(1);
    // The edge now holds the old backward lane and a new one, and the forward lane is gone.
    // Against the first text, one lane is missing and one is too many.
    edge->setBackwardLanes(2);
    edge->setforwardLanes(0);
    QCOMPARE(edge->lane(0), backward);
    const QString after = written(edge, false);
    // The element is loaded into the existing edge and not into a new one, as an undo does it.
    const auto read = [&](const QString &element) {
        QXmlStreamReader reader;
        openElement(reader, element);
        edge->load(reader, &net);
    };
    // The forward lane has to be made again and put before the backward lane, which is kept as the
    // same object and moves from index 0 back to 1.
    read(before);
    QCOMPARE(written(edge, false), before);
    QCOMPARE(edge->lane(1), backward);
    read(after);
    QCOMPARE(written(edge, false), after);
    QCOMPARE(edge->lane(0), backward);
    // Lanes read again in another order take that order.
    QString swapped = after;
    const int first = swapped.indexOf(QStringLiteral("<Lane "));
    const int second = swapped.indexOf(QStringLiteral("<Lane "), first + 1);
    const int end = swapped.indexOf(QStringLiteral("</Edge>"));
    // Exchanges the two lane elements: the text before them, the second lane up to the closing
    // tag, the first lane, and the rest. Nothing else may change, as the text is compared in full
    // afterwards.
    swapped = swapped.left(first) + swapped.mid(second, end - second)
              + swapped.mid(first, second - first) + swapped.mid(end);
    read(swapped);
    QCOMPARE(written(edge, false), swapped);
    // The order changes by moving the lane objects, not by making new ones, so pointers to them
    // stay valid.
    QCOMPARE(edge->lane(1), backward);
}

void TestLegacyNodeEdge::routeSkeletons()
{
    Kavrel net;
    Node *a = addNode(net, 0, 0, Node::DeadEnd);
    Node *b = addNode(net, 100, 0, Node::DeadEnd);
    Edge *edge = addEdge(net, a, b, 1, 0);
    const GeoPolyline forward = edge->fwRouteSkeleton();
    QCOMPARE(forward.size(), 2);
    Lane *lane = edge->lane(0);
    // The mean is taken in great-circle metres and applied in the plane:
    // centimetres apart on this probe.
    for (const QPointF &p : forward)
        QVERIFY(offsetFrom(lane->fullSkeleton(), p) < 0.05);
    QVERIFY(std::fabs(forward.length() - 98) < 0.05);

    // No backward lanes: the skeleton moved 2 m aside and cut by 2 m at
    // both ends.
    const GeoPolyline backward = edge->bwRouteSkeleton();
    QCOMPARE(backward.size(), 2);
    // The edge is 100 m long; 2 m off at both ends leaves 96.
    QVERIFY(std::fabs(backward.length() - 96) < 0.01);
    QVERIFY(std::fabs(offsetFrom(edge->skeleton(), backward.at(0)) - 2) < 0.01);
    // The route starts near b, so it runs against the edge. Its first point lies 2 m from the one
    // at 98 m, because of the shift to the side.
    QVERIFY(metres(backward.at(0), at(98, 0)) < 2.1);
}

void TestLegacyNodeEdge::weights()
{
    Kavrel net;
    Node *a = addNode(net, 0, 0, Node::DeadEnd);
    Node *j = addNode(net, 100, 0);
    Node *b = addNode(net, 200, 0, Node::DeadEnd);
    Node *c = addNode(net, 300, 0, Node::DeadEnd);
    Edge *in = addEdge(net, a, j, 1, 0);
    Edge *out = addEdge(net, j, b, 1, 0);
    Edge *far = addEdge(net, b, c, 1, 0);
    // Sharing a node is not enough: without a connection at the junction the next edge cannot be
    // reached.
    QCOMPARE(in->weight(out), kInfinity);
    j->makeConnections();
    // The weight counts both edges in full, 100 + 100.
    QVERIFY(std::fabs(in->weight(out) - 200) < 0.01);
    // Connections have a direction, so the way back stays closed.
    QCOMPARE(out->weight(in), kInfinity);
    QCOMPARE(in->weight(far), kInfinity);
    QCOMPARE(in->weight(nullptr), kInfinity);

    // Between nodes the weight is the length of the edge that joins them. It holds both ways,
    // although this edge has a forward lane and no backward one.
    QVERIFY(std::fabs(j->weight(a) - 100) < 0.01);
    QVERIFY(std::fabs(a->weight(j) - 100) < 0.01);
    // A node has no way to itself, and a node two or more edges away is not reached directly
    // either.
    QCOMPARE(j->weight(j), kInfinity);
    QCOMPARE(a->weight(c), kInfinity);
    QCOMPARE(a->weight(nullptr), kInfinity);
}

void TestLegacyNodeEdge::setPosMovesCustomGeometry()
{
    Kavrel net;
    Node *a = addNode(net, 0, 0, Node::DeadEnd);
    Node *j = addNode(net, 100, 0);
    Node *b = addNode(net, 200, 0, Node::DeadEnd);
    Edge *in = addEdge(net, a, j, 1, 0);
    Edge *out = addEdge(net, j, b, 1, 0);
    const GeoShape custom(QVector<QPointF>{at(95, -5), at(105, -5), at(105, 5), at(95, 5)});
    QVERIFY(j->setCustomShape(custom));
    // The result tells whether the shape changed, so the same shape given twice yields false.
    QVERIFY(!j->setCustomShape(custom));
    QVERIFY(!j->autoShape());
    Connection *fixed = joinLanes(net, in->lane(0), out->lane(0));
    const GeoPolyline path(QVector<QPointF>{at(97, 0), at(100, 1), at(103, 0)});
    // A path set by hand makes the connection's skeleton fixed. The second connection joins the
    // same two lanes but keeps its automatic path, so the two kinds are compared in one move.
    fixed->setSkeleton(path);
    Connection *automatic = joinLanes(net, in->lane(0), out->lane(0));
    // The automatic path has to be computed before it is copied; otherwise there is nothing to
    // compare with after the move.
    update(net);
    const GeoPolyline automaticBefore = automatic->skeleton();

    QSignalSpy moved(j, &Node::posChanged);
    const QPointF target = at(110, 5);
    const QPointF delta = target - j->pos();
    j->setPos(target);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(j->pos(), target);
    // The custom outline is shifted rigidly, every point by the same difference as the node. The
    // fixed path below follows the same rule.
    for (int i = 0; i < custom.size(); ++i)
        QCOMPARE(j->shape().at(i), custom.at(i) + delta);
    for (int i = 0; i < path.size(); ++i)
        QCOMPARE(fixed->skeleton().at(i), path.at(i) + delta);
    QVERIFY(!fixed->autoSkeleton());
    // The automatic path is recomputed from the lanes instead.
    QVERIFY(automatic->autoSkeleton());
    QVERIFY(metres(automatic->skeleton().constLast(), automaticBefore.constLast()) > 1);
    // Setting the position the node already has sends no signal.
    j->setPos(target);
    QCOMPARE(moved.size(), 1);
}

void TestLegacyNodeEdge::outlines()
{
    Kavrel net;
    Node *a = addNode(net, 0, 0, Node::DeadEnd);
    Node *j = addNode(net, 100, 0);
    addEdge(net, a, j, 1, 1);
    // One border: the lines at the node, then the node's position, closed.
    const GeoShape one = j->shape();
    QVERIFY(one.size() >= 4);
    QCOMPARE(one.constLast(), one.constFirst());
    // The last point repeats the first to close the ring, so the node's position is the one before
    // it.
    QCOMPARE(one.at(one.size() - 2), j->pos());
    QVERIFY(a->shape().isEmpty());

    // Several borders are joined into one ring.
    Node *b = addNode(net, 200, 0, Node::DeadEnd);
    Node *c = addNode(net, 100, 100, Node::DeadEnd);
    addEdge(net, j, b, 1, 1);
    addEdge(net, j, c, 1, 1);
    const GeoShape three = j->shape();
    QVERIFY(three.size() > 8);
    QCOMPARE(three.constLast(), three.constFirst());
    // The node's position is a corner only in the one-border case, where it is needed to close the
    // area.
    QVERIFY(!three.points().contains(j->pos()));
    // The bound is a rough one: it catches points that the joining has thrown far away from the
    // junction.
    for (const QPointF &p : three)
        QVERIFY(metres(p, j->pos()) < 15);

    // An attached edge without lanes leaves the outline empty.
    net.setRemoveEmptyEdges(false);
    Node *d = addNode(net, 100, -100, Node::DeadEnd);
    addEdge(net, d, j, 0, 0);
    QVERIFY(j->shape().isEmpty());

    // A custom outline stays; a dead end has none.
    j->setAutoShape(true);
    QVERIFY(j->shape().isEmpty());
}

void TestLegacyNodeEdge::emptyEdgeRemovedLater()
{
    for (const bool remove : {true, false}) {
        Kavrel net;
        net.setRemoveEmptyEdges(remove);
        Node *a = addNode(net, 0, 0, Node::DeadEnd);
        Node *b = addNode(net, 100, 0, Node::DeadEnd);
        QPointer<Edge> edge = addEdge(net, a, b, 1, 1);
        edge->length();
        // The higher index goes first. Deleting lane(0) first would move the other lane to index
        // 0, and lane(1) would then be null.
        delete edge->lane(1);
        delete edge->lane(0);
        QCOMPARE(edge->lanesCount(), 0);
        // The edge notices here that it has no lanes. It must not delete itself during its own
        // call, so it is still there afterwards and goes with the deferred deletion below.
        edge->length();
        QVERIFY(edge);
        // No event loop runs inside the test function, so the deferred deletions have to be
        // delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(edge.isNull(), remove);
        QCOMPARE(a->edgesCount(), remove ? 0 : 1);
    }
}

void TestLegacyNodeEdge::deletionDropsBackReferences_data()
{
    QTest::addColumn<QString>("what");
    // The text is both the row's name and its value. The "network" row has no branch of its own in
    // the test; it covers deleting the whole network at the end.
    for (const char *what : {"node", "edge", "lane", "stopline", "startline", "split",
                             "connection", "granule", "group", "area", "crosswalk", "clear",
                             "network"})
        QTest::newRow(what) << what;
}

void TestLegacyNodeEdge::deletionDropsBackReferences()
{
    QFETCH(QString, what);
    // The network is on the heap so that it can be deleted as the last step of every row, after
    // the row's own deletion.
    auto *net = new Kavrel();
    Node *a = addNode(*net, 0, 0, Node::DeadEnd);
    Node *j = addNode(*net, 100, 0);
    Node *b = addNode(*net, 200, 0, Node::DeadEnd);
    Node *c = addNode(*net, 100, 100, Node::DeadEnd);
    Edge *in = addEdge(*net, a, j, 2, 1);
    Edge *out = addEdge(*net, j, b, 1, 1);
    Edge *side = addEdge(*net, j, c, 1, 1);
    j->makeConnections();
    auto *granule = new Granule();
    net->addItem(granule, 0);
    granule->addNode(j);
    auto *group = new SignalGroup();
    net->addItem(group, 0);
    const QList<Connection *> connections = j->connections();
    QVERIFY(connections.size() >= 3);
    for (Connection *connection : connections)
        group->addConnection(connection);
    auto *area = new WalkingArea();
    net->addItem(area, 0);
    // One line comes from the in edge and one from the out edge, so deleting the out edge leaves
    // one of them, while deleting the junction leaves none.
    area->addStopline(in->lane(0)->stopline());
    area->addStopline(out->lane(1)->startline());
    auto *crosswalk = new CrossWalk();
    net->addItem(crosswalk, 0);
    crosswalk->setJunction(j);
    crosswalk->setLane1(out->lane(0));
    crosswalk->setLane2(out->lane(1));
    // The update runs before anything is deleted, so that what it works out from these objects is
    // in place and has to be dropped as well.
    update(*net);

    if (what == QLatin1String("node")) {
        // The node takes its edges with it, and with them the lanes, lines and connections that
        // the other objects refer to.
        delete j;
        QVERIFY(granule->nodes().isEmpty() && granule->edges().isEmpty());
        QVERIFY(group->connections().isEmpty());
        QVERIFY(area->stoplines().isEmpty());
        QCOMPARE(a->edgesCount(), 0);
        QCOMPARE(c->edgesCount(), 0);
    } else if (what == QLatin1String("edge")) {
        delete out;
        QCOMPARE(j->edgesCount(), 2);
        QCOMPARE(b->edgesCount(), 0);
        // The deleted edge's pointer serves as an address to look for and is not followed.
        QVERIFY(!granule->edges().contains(out));
        QCOMPARE(area->stoplines().size(), 1);
        QVERIFY(group->connections().size() < connections.size());
    } else if (what == QLatin1String("lane")) {
        Lane *lane = out->lane(0);
        delete lane;
        QCOMPARE(out->lanesCount(), 1);
        QVERIFY(out->lane(1) == nullptr);
        // The crosswalk joined both lanes. Losing one of them takes it off the remaining lane too.
        QCOMPARE(out->lane(0)->crosswalkCount(), 0);
    } else if (what == QLatin1String("stopline")) {
        Lane *lane = in->lane(0);
        delete lane->stopline();
        QCOMPARE(lane->stopline(), nullptr);
        QVERIFY(!lane->hasStopline(nullptr));
        QVERIFY(area->stoplines().size() == 1);
        // The lane stays in use without its stop line. Connecting, measuring and writing must get
        // through with a null line; their results do not matter here.
        j->makeConnections();
        lane->length();
        written(lane, true);
    } else if (what == QLatin1String("startline")) {
        Lane *lane = out->lane(1);
        delete lane->startline();
        QVERIFY(!lane->hasStartline(nullptr));
        update(*net);
    } else if (what == QLatin1String("split")) {
        Lane *lane = in->lane(0);
        delete lane->split(0);
        QCOMPARE(lane->splitCount(), 0);
        j->makeConnections();
        update(*net);
    } else if (what == QLatin1String("connection")) {
        Connection *first = connections.first();
        Stopline *from = first->from();
        delete first;
        // The line was read before the deletion, since the connection cannot be asked for it
        // afterwards.
        QVERIFY(!from->connections().contains(first));
        QCOMPARE(group->connections().size(), connections.size() - 1);
    } else if (what == QLatin1String("granule")) {
        delete granule;
        QCOMPARE(j->granule(), nullptr);
        // The edge had its granule through the junction, so it loses it together with the node.
        QVERIFY(in->granules().isEmpty());
    } else if (what == QLatin1String("group")) {
        delete group;
        for (Connection *connection : j->connections())
            QVERIFY(connection->signalGroups().isEmpty());
    } else if (what == QLatin1String("area")) {
        delete area;
        QVERIFY(in->lane(0)->stopline()->walkingAreas().isEmpty());
    } else if (what == QLatin1String("crosswalk")) {
        delete crosswalk;
        QCOMPARE(out->lane(0)->crosswalkCount(), 0);
        QCOMPARE(out->lane(1)->crosswalkCount(), 0);
    } else if (what == QLatin1String("clear")) {
        net->clear();
        QVERIFY(net->children().isEmpty());
    }
    Q_UNUSED(side);
    // Whatever was queued for deletion goes now, while the network still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Every row ends by destroying the network after a part of it is already gone, so a reference
    // left behind would show here.
    delete net;
}

KAV_TEST(TestLegacyNodeEdge)
#include "tst_legacynodeedge.moc"
