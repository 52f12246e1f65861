// Edge: lanes, skeletons and lane skeletons, element reading and writing.
#include "testregistry.h"

#include "roadfixtures.h"

#include <QtTest>

#include <climits>

#include <cmath>

using namespace Kavrela;
using namespace RoadTest;

namespace {

// Collects the distinct objects that emit changed while edit runs. The listeners are attached
// beforehand, so an object created inside edit is not heard, and several signals from one sender
// count once.
QSet<NetObject *> reportedSenders(Network *net, const std::function<void()> &edit)
{
    QSet<NetObject *> senders;
    QList<QMetaObject::Connection> connections;
    for (NetObject *obj : allObjects(net)) {
        connections.append(
            QObject::connect(obj, &NetObject::changed,
                             [&senders](NetObject *sender, int) { senders.insert(sender); }));
    }
    edit();
    // The lambdas hold a reference to the local set, so they must be detached before the function
    // returns; a later signal would otherwise write to a dead variable. An object deleted by edit
    // has already lost its connection, and disconnecting that handle again does nothing.
    for (const auto &c : connections)
        QObject::disconnect(c);
    return senders;
}

} // namespace

// Qt Test runs a slot once per row of the slot with the same name plus _data. Each test builds its
// own Network, so no state passes between tests or rows.
class TestEdge : public QObject
{
    Q_OBJECT
private slots:
    void laneSkeletons_data()
    {
        QTest::addColumn<QPointF>("end");
        QTest::addColumn<QList<double>>("widths");
        QTest::addColumn<double>("offset");
        // Expected distance of each lane's centre to the left of the edge's line, with lane 0
        // rightmost. Widths 3.5 and 3.0 make 6.5, so the right border lies at -3.25; lane 0 is
        // centred at -3.25 + 1.75 = -1.5 and lane 1 at -3.25 + 3.5 + 1.5 = 1.75.
        QTest::addColumn<QList<double>>("lefts");
        const QPointF east(100, 0);
        QTest::newRow("one lane") << east << QList<double>{3.75} << 0.0 << QList<double>{0};
        QTest::newRow("two lanes")
            << east << QList<double>{3.5, 3.0} << 0.0 << QList<double>{-1.5, 1.75};
        // A positive offset shifts the lanes to the right, so 1.0 is subtracted from both centres:
        // -1.5 becomes -2.5 and 1.75 becomes 0.75.
        QTest::newRow("offset moves right")
            << east << QList<double>{3.5, 3.0} << 1.0 << QList<double>{-2.5, 0.75};
        QTest::newRow("three lanes")
            << east << QList<double>{3, 3, 3} << 0.0 << QList<double>{-3, 0, 3};
        // The same widths as the eastward row must give the same left distances, which shows that
        // sides are taken from the direction of travel and not from the axes.
        QTest::newRow("northwards")
            << QPointF(0, 100) << QList<double>{3.5, 3.0} << 0.0 << QList<double>{-1.5, 1.75};
    }
    void laneSkeletons()
    {
        QFETCH(QPointF, end);
        QFETCH(QList<double>, widths);
        QFETCH(double, offset);
        QFETCH(QList<double>, lefts);
        Network net;
        Edge *edge = addEdge(&net, addNode(&net, QPointF(0, 0)), addNode(&net, end), widths.size());
        for (int i = 0; i < widths.size(); ++i)
            edge->lane(i)->setWidth(widths.at(i));
        edge->setLanesOffset(offset);
        double total = 0;
        for (double w : widths)
            total += w;
        // The width is the plain sum of the lane widths; the offset set just before must not enter
        // into it.
        QCOMPARE(edge->width(), total);
        // The left of the direction of travel: +y going east, -x going north.
        const QPointF left = end.x() > 0 ? QPointF(0, 1) : QPointF(-1, 0);
        for (int i = 0; i < widths.size(); ++i) {
            const GeoPolyline full = edge->lane(i)->fullSkeleton();
            QCOMPARE(full.count(), 2);
            QCOMPARE(full.at(0), left * lefts.at(i));
            QCOMPARE(full.at(1), end + left * lefts.at(i));
            // Moving a straight line sideways keeps its length, so each lane is as long as the 100
            // between the nodes.
            QCOMPARE(edge->lane(i)->fullLength(), 100.0);
        }
    }

    // While the skeleton is automatic it is the straight line between the two nodes and is derived
    // again after either one moves. The second position gives a 30-40-50 triangle, hence the
    // length of 50.
    void automaticSkeletonFollowsNodes()
    {
        Network net;
        Node *a = addNode(&net, QPointF(0, 0));
        Node *b = addNode(&net, QPointF(100, 0));
        Edge *edge = addEdge(&net, a, b);
        QCOMPARE(edge->skeleton(), GeoPolyline(QVector<QPointF>{{0, 0}, {100, 0}}));
        QCOMPARE(edge->length(), 100.0);
        a->setPos(QPointF(0, 30));
        b->setPos(QPointF(40, 0));
        QCOMPARE(edge->skeleton(), GeoPolyline(QVector<QPointF>{{0, 30}, {40, 0}}));
        QCOMPARE(edge->length(), 50.0);
        edge->translate(QPointF(1, 1));
        // Translating the edge turns its line into a manual one. Switching back to automatic must
        // drop the shift by (1, 1) and return to the node positions.
        QVERIFY(!edge->autoSkeleton());
        edge->setAutoSkeleton(true);
        QCOMPARE(edge->skeleton(), GeoPolyline(QVector<QPointF>{{0, 30}, {40, 0}}));
    }

    void manualSkeletonEnds_data()
    {
        QTest::addColumn<bool>("follow");
        QTest::newRow("ends follow") << true;
        QTest::newRow("ends stay") << false;
    }
    // Checks what a manual skeleton does when a node moves. With following on, the end keeps its
    // distance from the node: the first point starts 2 above node a, so moving a to (-10, 5) puts
    // it at (-10, 7). The inner point and the end at the unmoved node stay put in both rows.
    void manualSkeletonEnds()
    {
        QFETCH(bool, follow);
        Network net;
        Node *a = addNode(&net, QPointF(0, 0));
        Node *b = addNode(&net, QPointF(100, 0));
        Edge *edge = addEdge(&net, a, b);
        edge->setAllowSkeletonEndpointsOffset(follow);
        QVERIFY(edge->setSkeleton(GeoPolyline(QVector<QPointF>{{0, 2}, {50, 10}, {100, 2}})));
        QVERIFY(!edge->autoSkeleton());
        // The result is dropped on purpose: the read brings the geometry up to date while node a
        // is still at (0, 0), so the later read has to handle the move on its own.
        edge->skeleton();
        a->setPos(QPointF(-10, 5));
        const GeoPolyline moved = edge->skeleton();
        QCOMPARE(moved.count(), 3);
        QCOMPARE(moved.at(0), follow ? QPointF(-10, 7) : QPointF(0, 2));
        QCOMPARE(moved.at(1), QPointF(50, 10));
        QCOMPARE(moved.at(2), QPointF(100, 2));
    }

    // Setting the line the edge already has changes no geometry, so no object may report a change
    // and no flag may be left pending. The call still makes the skeleton manual, and that switch
    // is announced once by its own signal.
    void setSkeletonWithTheCurrentLine()
    {
        Network net;
        Edge *edge = addEdge(&net, addNode(&net, QPointF(0, 0)), addNode(&net, QPointF(100, 0)));
        // Settles pending geometry first; otherwise leftover flags would spoil the check that
        // changesFlags() is 0 at the end.
        refreshAll(&net);
        int autoChanges = 0;
        connect(edge, &Edge::autoSkeletonChanged, [&autoChanges] { ++autoChanges; });
        // A failing QVERIFY returns only from the lambda, so the listeners are still disconnected
        // and the test goes on, though the failure is recorded.
        const QSet<NetObject *> senders =
            reportedSenders(&net, [edge] { QVERIFY(edge->setSkeleton(edge->skeleton())); });
        QVERIFY(senders.isEmpty());
        QVERIFY(!edge->autoSkeleton());
        QCOMPARE(autoChanges, 1);
        QCOMPARE(edge->changesFlags(), 0);
    }

    void missingNodeGivesEmptyGeometry_data()
    {
        QTest::addColumn<bool>("withStart");
        QTest::addColumn<QString>("missing");
        QTest::newRow("no end") << true << "end";
        QTest::newRow("no nodes") << false << "start";
    }
    // An edge lacking a node must answer geometry queries with empty lines and zero length, plus a
    // warning. With both nodes absent the warning names the start.
    void missingNodeGivesEmptyGeometry()
    {
        QFETCH(bool, withStart);
        QFETCH(QString, missing);
        Network net;
        auto *edge = new Edge(&net);
        if (withStart)
            edge->setStart(addNode(&net, QPointF(0, 0)));
        net.addItem(edge, 0);
        edge->setLanesCount(2);
        const QString warning = QStringLiteral("Edge::updateGeometry: edge %1 lacks its %2 node")
                                    .arg(edge->id())
                                    .arg(missing);
        // Qt Test fails the test if an announced message never arrives, so this line also demands
        // the warning. Each announcement covers one message.
        QTest::ignoreMessage(QtWarningMsg, warning.toLatin1().constData());
        QVERIFY(edge->skeleton().isEmpty());
        QCOMPARE(edge->length(), 0.0);
        QVERIFY(edge->lane(0)->fullSkeleton().isEmpty());
        QVERIFY(edge->lane(1)->skeleton().isEmpty());
        QVERIFY(edge->carriagewaySkeleton().isEmpty());
        // A manual skeleton without both nodes is no geometry either.
        QVERIFY(edge->setSkeleton(GeoPolyline(QVector<QPointF>{{0, 0}, {5, 5}})));
        // Setting the manual skeleton makes the edge work out its geometry again, so the warning
        // comes a second time and needs its own announcement.
        QTest::ignoreMessage(QtWarningMsg, warning.toLatin1().constData());
        QVERIFY(edge->skeleton().isEmpty());
        // Neither row sets an end node, so the written element must leave out the attribute
        // instead of writing a placeholder id.
        const QByteArray text = elementText(edge, true);
        QVERIFY(!text.contains(" to="));
    }

    void lanesCountShrinksAndGrows()
    {
        Network net;
        Edge *edge = addEdge(&net, addNode(&net, QPointF(0, 0)), addNode(&net, QPointF(100, 0)), 3);
        // Guarded pointers turn null when a lane is destroyed, which lets the test check deletion
        // after the count drops to 0.
        QList<QPointer<Lane>> lanes;
        for (Lane *lane : edge->lanes()) {
            lanes.append(lane);
            QVERIFY(lane->id() != 0);
            QCOMPARE(net.findObject(lane->id()), lane);
        }
        QList<int> counts;
        connect(edge, &Edge::lanesCountChanged,
                [&counts](const QVariant &n) { counts.append(n.toInt()); });
        // A negative count and the current count of 3 are both ignored without a signal, so only
        // the step to 0 appears in counts. The lanes must be gone at once, as no event loop runs
        // here to carry out a deferred deletion.
        edge->setLanesCount(-1);
        edge->setLanesCount(3);
        edge->setLanesCount(0);
        QCOMPARE(counts, QList<int>{0});
        for (const QPointer<Lane> &lane : lanes)
            QVERIFY(lane.isNull());
        QVERIFY(edge->findChildren<Lane *>().isEmpty());
        edge->setLanesCount(2);
        QCOMPARE(edge->lanesCount(), 2);
        QVERIFY(edge->lane(1)->stopline()->autoDistance());
        QVERIFY(edge->lane(1)->startline()->autoDistance());
        // The automatic distance is 7.5, the combined width of the two new lanes at the default
        // 3.75 each.
        QCOMPARE(edge->lane(1)->stopline()->distance(), 3.75 * 2);
    }

    // A count beyond the bound is refused with a warning and changes nothing;
    // the bound itself is reached.
    void lanesCountBound()
    {
        Network net;
        Edge *edge = addEdge(&net, addNode(&net, QPointF(0, 0)), addNode(&net, QPointF(100, 0)), 1);
        QList<int> counts;
        connect(edge, &Edge::lanesCountChanged,
                [&counts](const QVariant &n) { counts.append(n.toInt()); });
        for (int count : {51, 1000000, INT_MAX}) {
            QTest::ignoreMessage(QtWarningMsg,
                                 qPrintable(QStringLiteral("Edge::setLanesCount: %1 lanes refused, "
                                                           "an edge has at most 50")
                                                .arg(count)));
            // setProperty returns true because the property exists and accepts an int; it does not
            // tell whether the setter took the value. The refusal shows only in the warning, the
            // unchanged count and the absent signal.
            QVERIFY(edge->setProperty("lanesCount", count));
        }
        QCOMPARE(edge->lanesCount(), 1);
        QVERIFY(counts.isEmpty());
        edge->setLanesCount(Edge::maxLanesCount);
        QCOMPARE(edge->lanesCount(), 50);
        QCOMPARE(counts, QList<int>{50});
    }

    // Lanes added by raising the count take over a manually set stopline distance, here 12 from
    // the only existing lane, and stay manual. The startline was left automatic, so the new lanes'
    // startlines are automatic too.
    void newLanesCopyManualDistances()
    {
        Network net;
        Edge *edge = addEdge(&net, addNode(&net, QPointF(0, 0)), addNode(&net, QPointF(100, 0)), 1);
        edge->lane(0)->stopline()->setDistance(12);
        edge->setLanesCount(3);
        for (int i = 1; i < 3; ++i) {
            Stopline *stop = edge->lane(i)->stopline();
            QVERIFY(!stop->autoDistance());
            QCOMPARE(stop->distance(), 12.0);
            QVERIFY(edge->lane(i)->startline()->autoDistance());
        }
    }

    void insertLaneMovesBetweenEdges_data()
    {
        QTest::addColumn<bool>("deleteOwnEdgeFirst");
        QTest::newRow("own edge goes first") << true;
        QTest::newRow("other edge goes first") << false;
    }
    // Inserting a lane into another edge moves it between the two lane lists, but its edge() and
    // its QObject parent remain the first edge. Listing and ownership therefore differ, and both
    // orders of deletion have to work.
    void insertLaneMovesBetweenEdges()
    {
        QFETCH(bool, deleteOwnEdgeFirst);
        Network net;
        Node *a = addNode(&net, QPointF(0, 0));
        Node *b = addNode(&net, QPointF(100, 0));
        QPointer<Edge> own = addEdge(&net, a, b, 2);
        QPointer<Edge> other = addEdge(&net, b, a, 1);
        refreshAll(&net);
        QPointer<Lane> moved = own->lane(1);
        const QSet<NetObject *> senders =
            reportedSenders(&net, [&] { other->insertLane(0, moved); });
        QVERIFY(senders.contains(own));
        QVERIFY(senders.contains(other));
        QCOMPARE(own->lanesCount(), 1);
        // The lane goes in at index 0, so the lane that was there before moves up to index 1.
        QCOMPARE(other->lanes(), (QList<Lane *>{moved, other->lane(1)}));
        QCOMPARE(moved->edge(), own.data());
        QCOMPARE(moved->parent(), own.data());
        // Whichever edge goes first, no list keeps a lane that is gone.
        if (deleteOwnEdgeFirst) {
            // Deleting the owning edge destroys the moved lane as its child, and the other edge
            // must drop it from its list, going from two lanes to one.
            delete own;
            QVERIFY(moved.isNull());
            QCOMPARE(other->lanesCount(), 1);
            // Recomputes the geometry after the deletion, which would reach the destroyed lane if
            // the list still held it.
            other->skeleton();
        } else {
            // The edge that merely lists the lane does not own it, so the lane survives here and
            // is deleted separately. The owner's list lost it at the insertion and stays at one
            // lane.
            delete other;
            QVERIFY(!moved.isNull());
            delete moved;
            QCOMPARE(own->lanesCount(), 1);
        }
    }

    // A new lane given its width before it joins its edge (as an editor
    // copies a neighbour's): the insertion still reports the edge and every
    // lane of it, which all move aside.
    void laneValuesBeforeInsertion()
    {
        Network net;
        Edge *edge = addEdge(&net, addNode(&net, QPointF(0, 0)), addNode(&net, QPointF(100, 0)), 2);
        refreshAll(&net);
        // The edge given here becomes the parent only; the lane is not among lanes() until
        // insertLane, which is why the list taken below holds just the two old lanes.
        auto *fresh = new Lane(edge);
        fresh->setWidth(3.0);
        fresh->setMaxSpeed(40);
        const QList<Lane *> before = edge->lanes();
        const QSet<NetObject *> senders = reportedSenders(&net, [&] {
            edge->insertLane(2, fresh);
            net.addItem(fresh, 0);
        });
        QVERIFY(senders.contains(edge));
        // The lane id is passed as the failure message, so a failing run tells which lane stayed
        // silent.
        for (Lane *lane : before)
            QVERIFY2(senders.contains(lane), qPrintable(QString::number(lane->id())));
        QCOMPARE(edge->lanes(), before + QList<Lane *>{fresh});
    }

    void lanesOffsetChanges()
    {
        Network net;
        Edge *edge = addEdge(&net, addNode(&net, QPointF(0, 0)), addNode(&net, QPointF(100, 0)));
        QList<QVariant> offsets;
        connect(edge, &Edge::lanesOffsetChanged,
                [&offsets](const QVariant &v) { offsets.append(v); });
        // The offset is 0 from the start, so setting 0 is no change and sends no signal.
        edge->setLanesOffset(0);
        QVERIFY(offsets.isEmpty());
        // NaN compares unequal even to itself, so the second call counts as a change as well and
        // two signals are expected.
        edge->setLanesOffset(qQNaN());
        edge->setLanesOffset(qQNaN());
        QCOMPARE(offsets.size(), 2);
        QVERIFY(qIsNaN(edge->lanesOffset()));
    }

    // Reads the length after each move and expects one reported value per read: 100 at first,
    // about 100.5 once node a is 10 higher, 100 when b is level with it again, then 200. The first
    // entry shows that the initial computation is reported too.
    void lengthChangedOnlyOnRealChange()
    {
        Network net;
        Node *a = addNode(&net, QPointF(0, 0));
        Node *b = addNode(&net, QPointF(100, 0));
        Edge *edge = addEdge(&net, a, b);
        QList<double> lengths;
        connect(edge, &Edge::lengthChanged,
                [&lengths](const QVariant &v) { lengths.append(v.toDouble()); });
        edge->length();
        a->setPos(QPointF(0, 10));
        edge->length();
        b->setPos(QPointF(100, 10));
        edge->length();
        b->setPos(QPointF(200, 10));
        edge->length();
        QCOMPARE(lengths, (QList<double>{100, std::hypot(100.0, 10.0), 100, 200}));
    }

    // At a junction the carriageway stops short of the node, here by 3.75 at both ends, which is
    // the width of the single default lane; a dead end leaves the line whole. The node type is
    // stored as an int and cast back in the test.
    void carriageway_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("lanes");
        QTest::addColumn<GeoPolyline>("carriageway");
        QTest::newRow("junctions")
            << int(Node::Junction) << 1 << GeoPolyline(QVector<QPointF>{{3.75, 0}, {96.25, 0}});
        QTest::newRow("dead ends")
            << int(Node::DeadEnd) << 1 << GeoPolyline(QVector<QPointF>{{0, 0}, {100, 0}});
    }
    void carriageway()
    {
        QFETCH(int, type);
        QFETCH(int, lanes);
        QFETCH(GeoPolyline, carriageway);
        Network net;
        Edge *edge = addEdge(&net, addNode(&net, QPointF(0, 0), Node::Type(type)),
                             addNode(&net, QPointF(100, 0), Node::Type(type)), lanes);
        QCOMPARE(edge->carriagewaySkeleton(), carriageway);
    }

    // The route line runs midway between the outermost lanes of the first unbroken run of lanes
    // open to the class. Four lanes of 3.0 have their centres at -4.5, -1.5, 1.5 and 4.5, so a run
    // of lanes 1 to 3 gives (-1.5 + 4.5) / 2 = 1.5.
    void routeSkeleton()
    {
        Network net;
        Edge *edge = addEdge(&net, addNode(&net, QPointF(0, 0), Node::DeadEnd),
                             addNode(&net, QPointF(100, 0), Node::DeadEnd), 4, 3.0);
        const QList<Lane::VehicleClasses> allowed = {Lane::vcPassenger, Lane::vcBus, Lane::vcBus,
                                                     Lane::vcPassenger | Lane::vcBus};
        for (int i = 0; i < 4; ++i)
            edge->lane(i)->setAllowed(allowed.at(i));
        // Lanes 1 to 3 carry buses: the route runs between lanes 1 and 3.
        QCOMPARE(edge->routeSkeleton(Lane::vcBus),
                 GeoPolyline(QVector<QPointF>{{0, 1.5}, {100, 1.5}}));
        // The first run of passenger lanes is lane 0 alone.
        QCOMPARE(edge->routeSkeleton(Lane::vcPassenger),
                 GeoPolyline(QVector<QPointF>{{0, -4.5}, {100, -4.5}}));
        // With lane 3 closed to buses the run is lanes 1 and 2, whose centres -1.5 and 1.5 average
        // to 0.
        edge->lane(3)->setAllowed(Lane::vcPassenger);
        QCOMPARE(edge->routeSkeleton(Lane::vcBus), GeoPolyline(QVector<QPointF>{{0, 0}, {100, 0}}));
        QVERIFY(edge->routeSkeleton(Lane::vcTram).isEmpty());
        // An empty class set finds no lane here, whereas weight() takes an empty set as no
        // restriction.
        QVERIFY(edge->routeSkeleton(Lane::VehicleClasses()).isEmpty());
    }

    // The weight to a following edge is finite only if a lane connection leads there and the lanes
    // it joins admit the requested classes; otherwise it is infinite, so a route search can treat
    // the step as impossible.
    void weight()
    {
        Network net;
        Node *a = addNode(&net, QPointF(0, 0));
        Node *b = addNode(&net, QPointF(100, 0));
        Node *c = addNode(&net, QPointF(100, 100));
        Edge *ab = addEdge(&net, a, b);
        Edge *bc = addEdge(&net, b, c);
        Edge *ba = addEdge(&net, b, a);
        Edge *ca = addEdge(&net, c, a);
        ab->lane(0)->setAllowed(Lane::vcBus);
        bc->lane(0)->setAllowed(Lane::vcPassenger);
        addConnection(&net, ab->lane(0), bc->lane(0));
        QCOMPARE(ab->weight(bc, Lane::VehicleClasses()), 100.0);
        // Sharing one of the requested classes is enough for each lane: the first admits only
        // buses and the second only passenger cars, yet the pair passes. Asking for buses alone
        // fails at the second lane.
        QCOMPARE(ab->weight(bc, Lane::vcBus | Lane::vcPassenger), 100.0);
        QVERIFY(std::isinf(ab->weight(bc, Lane::vcBus)));
        // This edge starts at the node where the first one ends, but no connection joins their
        // lanes. The next edge does not even start there, and a null edge is accepted and gives
        // infinity as well.
        QVERIFY(std::isinf(ab->weight(ba, Lane::VehicleClasses())));
        QVERIFY(std::isinf(ab->weight(ca, Lane::VehicleClasses())));
        QVERIFY(std::isinf(ab->weight(nullptr, Lane::VehicleClasses())));
    }

    // Attributes at their default value stay out of the plain element, leaving just the ids and
    // the node references. With full data the derived values, such as skeleton, width and length,
    // are written too.
    void defaultsNotWritten()
    {
        Network net;
        Node *a = addNode(&net, QPointF(0, 0));
        Node *b = addNode(&net, QPointF(100, 0));
        Edge *edge = addEdge(&net, a, b);
        Lane *lane = edge->lane(0);
        const QString expected =
            QStringLiteral(R"(<Edge id="%1" from="%2" to="%3"><Lane id="%4"><Stopline id="%5"/>)"
                           R"(<Startline id="%6"/></Lane></Edge>)")
                .arg(edge->id())
                .arg(a->id())
                .arg(b->id())
                .arg(lane->id())
                .arg(lane->stopline()->id())
                .arg(lane->startline()->id());
        QCOMPARE(QString(elementText(edge)), expected);
        edge->setLanesOffset(-1.25);
        edge->setSlope(3);
        QVERIFY(elementText(edge).contains(R"( lanes_offset="-1.250" slope="3">)"));
        // An offset this close to zero counts as the default and is left out, so rounding noise
        // does not show up as an attribute.
        edge->setLanesOffset(1e-13);
        QVERIFY(!elementText(edge).contains("lanes_offset"));
        const QByteArray full = elementText(edge, true);
        QVERIFY(full.contains(R"( skeleton="0.00,0.00 100.00,0.00" auto_skeleton="true")"));
        QVERIFY(full.contains(" width=\"3.75\" length=\"100.00\" carriageway_skeleton="));
    }

    void documentRoundTrip_data()
    {
        QTest::addColumn<bool>("fullData");
        QTest::newRow("plain") << false;
        QTest::newRow("full data") << true;
    }
    // Writes a network, reads it into a second one and expects the same document from that. The
    // edges cover a name, an undeclared property, a non-zero offset and slope, a manual skeleton
    // and restricted lanes.
    void documentRoundTrip()
    {
        QFETCH(bool, fullData);
        Network net;
        Node *a = addNode(&net, QPointF(0, 0));
        Node *b = addNode(&net, QPointF(120, 35));
        Node *c = addNode(&net, QPointF(240, -20), Node::DeadEnd);
        Edge *ab = addEdge(&net, a, b, 3, 3.5);
        ab->setObjectName("Main street");
        ab->setProperty("surface", "asphalt");
        ab->setLanesOffset(1.75);
        ab->setSlope(-2);
        ab->lane(2)->setMaxSpeed(40);
        Edge *bc = addEdge(&net, b, c, 2);
        bc->setSkeleton(GeoPolyline(QVector<QPointF>{{120, 35}, {180, 60}, {240, -20}}));
        addEdge(&net, c, b, 1)->lane(0)->setAllowed(Lane::vcBus);
        const QByteArray written = writeRoadDocument(&net, fullData);
        Network second;
        QCOMPARE(readRoadDocument(&second, written), QString());
        Edge *readAb = qobject_cast<Edge *>(second.findObject(ab->id()));
        QVERIFY(readAb);
        // Full data carries the geometry along, so nothing is left to compute after reading. A
        // plain document leaves the edge's own geometry, its lanes and its carriageway marked as
        // pending. This is checked before later calls ask for geometry.
        QCOMPARE(readAb->changesFlags(),
                 fullData ? 0 : int(Edge::dfOwnGeometry | Edge::dfLanes | Edge::dfCarriageWay));
        KAV_COMPARE_DOCUMENTS(writeRoadDocument(&second, fullData), written);
        QCOMPARE(readAb->lanesCount(), 3);
        QCOMPARE(readAb->lanesOffset(), 1.75);
        QCOMPARE(readAb->objectName(), QString("Main street"));
        QCOMPARE(readAb->property("surface").toString(), QString("asphalt"));
        // Compares against the first network's lane, so in the plain row it also checks that the
        // recomputed line equals the original.
        QCOMPARE(readAb->lane(2)->skeleton(), ab->lane(2)->skeleton());
    }

    void readErrors_data()
    {
        QTest::addColumn<QString>("edge");
        QTest::addColumn<QString>("message");
        QTest::newRow("no from") << R"(<Edge id="5" to="2"/>)"
                                 << "'from' attribute not defined";
        // Id 0 counts as no reference, so it gives the same message as a missing attribute, while
        // text that is no number has a message of its own.
        QTest::newRow("from 0") << R"(<Edge id="5" from="0" to="2"/>)"
                                << "'from' attribute not defined";
        QTest::newRow("from text") << R"(<Edge id="5" from="x" to="2"/>)"
                                   << "'from' attribute is invalid";
        QTest::newRow("from names no node") << R"(<Edge id="5" from="7" to="2"/>)"
                                            << "node 'from' not exist";
        QTest::newRow("no to") << R"(<Edge id="5" from="1"/>)"
                               << "'to' attribute not defined";
        QTest::newRow("to names no node") << R"(<Edge id="5" from="1" to="8"/>)"
                                          << "node 'to' not exist";
    }
    void readErrors()
    {
        QFETCH(QString, edge);
        QFETCH(QString, message);
        const QString document =
            R"(<Network><Node id="1" pos="0,0"/><Node id="2" pos="10,0"/>)" + edge + "</Network>";
        Network net;
        QCOMPARE(readRoadDocument(&net, document.toUtf8()),
                 positionPrefix(document, "Edge") + message);
        // A failed read must leave no edge behind. Node 1 remains and must have no links, which
        // matters most in the rows with a bad 'to', where 'from' already named a valid node.
        QVERIFY(topLevel<Edge>(&net).isEmpty());
        QVERIFY(net.findObject(1)->linkedObjects().isEmpty());
    }

    // Reloading an element into an existing edge must give the same state as reading it into an
    // empty network: what the element does not mention returns to its default or is removed. That
    // covers the name, the undeclared property, the offset, the slope, the manual skeleton and the
    // child object.
    void inPlaceReloadEqualsFreshRead()
    {
        Network net;
        Node *a = addNode(&net, QPointF(0, 0));
        Node *b = addNode(&net, QPointF(100, 0));
        Edge *edge = addEdge(&net, a, b, 3);
        edge->setObjectName("Old");
        edge->setProperty("surface", "gravel");
        edge->setLanesOffset(2);
        edge->setSlope(5);
        edge->setSkeleton(GeoPolyline(QVector<QPointF>{{0, 0}, {50, 20}, {100, 0}}));
        new CustomObject(edge);
        // The element below names only this lane's id. The lane object must survive the reload and
        // move from index 2 to index 0, while the others are destroyed.
        QPointer<Lane> kept = edge->lane(2);
        QPointer<Lane> dropped = edge->lane(0);
        const QString element =
            QStringLiteral(R"(<Edge id="%1" from="%2" to="%3"><Lane id="%4">)"
                           R"(<Stopline id="%5"/><Startline id="%6"/></Lane></Edge>)")
                .arg(edge->id())
                .arg(a->id())
                .arg(b->id())
                .arg(kept->id())
                .arg(kept->stopline()->id())
                .arg(kept->startline()->id());
        QCOMPARE(reloadElement(edge, &net, element.toUtf8()), QString());
        QVERIFY(dropped.isNull());
        QCOMPARE(edge->lanes(), QList<Lane *>{kept.data()});
        QVERIFY(edge->autoSkeleton());
        QCOMPARE(edge->lanesOffset(), 0.0);
        QCOMPARE(edge->slope(), 0);
        QCOMPARE(edge->objectName(), QString());
        QVERIFY(edge->dynamicPropertyNames().isEmpty());
        QCOMPARE(edge->findChildren<CustomObject *>().size(), 0);

        // The second network repeats the ids, positions and type of the nodes, so the comparison
        // of full texts, derived geometry included, can differ only through the edge itself.
        Network freshNet;
        const QString document =
            QStringLiteral(R"(<Network><Node id="%1" pos="0,0" type="Junction"/>)"
                           R"(<Node id="%2" pos="100,0" type="Junction"/>%3</Network>)")
                .arg(a->id())
                .arg(b->id())
                .arg(element);
        QCOMPARE(readRoadDocument(&freshNet, document.toUtf8()), QString());
        Edge *fresh = topLevel<Edge>(&freshNet).first();
        QCOMPARE(elementText(edge, true), elementText(fresh, true));
    }
};

KAV_TEST(TestEdge)
#include "tst_edge.moc"
