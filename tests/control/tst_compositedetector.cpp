// Composite detector: the section between two detector groups on one edge
// and over several edges, validity, links and cascades, the element and
// in-place reloading, the variant map.
#include "testregistry.h"

#include "signalfixtures.h"

#include "../geometry/warninglog.h"

#include "control/compositedetector.h"
#include "control/route.h"

#include <QtTest>

using namespace Kavrela;
using namespace ControlTest;

namespace {

// The comparison is strict and absolute, in the units of the coordinates: points exactly tolerance
// apart are not near. A NaN coordinate makes the length NaN, the comparison false and the check
// fail.
bool near(const QPointF &a, const QPointF &b, double tolerance = 1e-6)
{
    return QLineF(a, b).length() < tolerance;
}

// "x,y" with two decimals, as documents write points.
QString pointText(const QPointF &p)
{
    // The format is fixed, so 30 gives "30.00" and not "30". fullData() searches the written
    // element for this text, which has to match character for character.
    return QStringLiteral("%1,%2").arg(p.x(), 0, 'f', 2).arg(p.y(), 0, 'f', 2);
}

// The lateral offset of p from line (positive to the left).
double offsetFrom(const GeoPolyline &line, const QPointF &p)
{
    // NaN stands for "not written": should pointOn() leave the offset alone, every later check of
    // the form qAbs(offset - x) < tolerance is false, whereas a start value of 0 could pass for a
    // point on the line.
    double offset = qQNaN();
    line.pointOn(p, nullptr, true, &offset);
    return offset;
}

// A straight road from west to east through junctions length metres apart:
// count one-way edges of lanes lanes, 3.5 m each, centred on the edges, with
// a lane connection from each lane to the same lane of the next edge.
struct Road
{
    // The lists below hold plain pointers to objects of this network. When a test deletes a node
    // or an edge its entry stays in the list and dangles, so it may still be compared by address
    // but must not be dereferenced.
    Network net;
    QList<Node *> nodes;
    QList<Edge *> edges;

    // Count edges need count + 1 nodes. Road(3) gives nodes at x = 0, 100, 200 and 300 and edges 0
    // to 2 between them, all at y = 0.
    explicit Road(int count, int lanes = 2, double length = 100)
    {
        for (int i = 0; i <= count; ++i)
            nodes.append(addNode(&net, QPointF(i * length, 0)));
        for (int i = 0; i < count; ++i) {
            Edge *edge = addEdge(&net, nodes.at(i), nodes.at(i + 1), lanes, 3.5);
            // The new edge is appended only after it was connected, so constLast() is still the
            // edge before it. The test for i > 0 keeps the first round from asking an empty list
            // for its last element.
            if (i > 0) {
                for (int l = 0; l < lanes; ++l)
                    addConnection(&net, edges.constLast()->lane(l), edge->lane(l));
            }
            edges.append(edge);
        }
    }

    // Puts one detector at the same distance on each of the given lanes. The order of lanes is the
    // order in which members join the group, and the first member counts: noRouteIsInvalid() shows
    // a section treated differently when that one lies on a connection.
    DetectorGroup *group(Edge *edge, const QList<int> &lanes, double distance)
    {
        auto *group = new DetectorGroup(edge);
        net.addItem(group, 0);
        for (int l : lanes)
            group->addDetector(addDetector(&net, edge->lane(l), distance));
        return group;
    }

    // Nothing is asked of the section here, so a test can still attach a signal spy or a warning
    // log before the first skeleton() or isValid() sets off the calculation. The detector is
    // registered before it gets its groups; sameCurvedEdge() does it the other way round.
    CompositeDetector *composite(DetectorGroup *start, DetectorGroup *end)
    {
        auto *composite = new CompositeDetector(&net);
        net.addItem(composite, 0);
        composite->setStart(start);
        composite->setEnd(end);
        return composite;
    }
};

// For positive checks: a link is complete only when each side lists the other, since either side
// may be the one deleted first and has to find its partner.
bool linkedBothWays(Edge *edge, CompositeDetector *composite)
{
    return edge->linkedObjects().contains(composite) && composite->linkedObjects().contains(edge);
}

// For negative checks, used negated. Negating linkedBothWays() would also pass with half a link
// left over, and such a half is a pointer that dangles once the other side is deleted.
bool linkedEitherWay(Edge *edge, CompositeDetector *composite)
{
    return edge->linkedObjects().contains(composite) || composite->linkedObjects().contains(edge);
}

// Counts the changes the network hears of, per object.
class CountingNetwork : public Network
{
public:
    // Keyed by address only. An object that never reported has no entry, and value() then gives 0,
    // so a loop over the hash sees just the objects that did report.
    QHash<NetObject *, int> reports;

protected:
    void objectChanged(NetObject *obj, int) override { ++reports[obj]; }
};

} // namespace

// Each slot is one test and builds the objects it needs, so no state passes from one test to the
// next. A slot ending in _data fills the table of rows for the slot of the same name. Most tests
// share one pattern: build a road with two groups and a section, ask the section once so that it
// is calculated and linked, change something, then check first what happened at once and after
// that what the next query makes of it.
class TestCompositeDetector : public QObject
{
    Q_OBJECT
private slots:
    void newDetector()
    {
        // Without parent, network or groups the detector still answers every query. It counts as
        // valid from the start, which is why later tests expect a validChanged signal only when a
        // search fails.
        CompositeDetector composite;
        QCOMPARE(composite.start(), nullptr);
        QCOMPARE(composite.end(), nullptr);
        QVERIFY(composite.isValid());
        QVERIFY(composite.skeleton().isEmpty());
        QCOMPARE(composite.length(), 0.0);
        QCOMPARE(composite.max_present_time(), 180);
        QCOMPARE(composite.max_unconnected_time(), 30);
        QCOMPARE(composite.changesFlags(), 0);
        QCOMPARE(composite.jsonTag(), QStringLiteral("composite_detector"));
        QCOMPARE(composite.className(), QStringLiteral("Composite detector"));
        // The two setters treat a negative number differently: tl is raised to 0, prog keeps -3.
        // Neither leaves a change flag, as the controller numbers have no bearing on the path.
        composite.setTl(-3);
        composite.setProg(-3);
        QCOMPARE(composite.tl(), 0);
        QCOMPARE(composite.prog(), -3);
        QCOMPARE(composite.changesFlags(), 0);
    }

    void sameStraightEdge()
    {
        Road road(1);
        Edge *edge = road.edges.at(0);
        DetectorGroup *start = road.group(edge, {0}, 20);
        DetectorGroup *end = road.group(edge, {0}, 70);
        CompositeDetector *composite = road.composite(start, end);
        // Secures the premise of the next check: the edge itself has only two points, so two
        // points in the section mean a plain cut with no extra vertex.
        QCOMPARE(edge->skeleton().count(), 2);
        const GeoPolyline &line = composite->skeleton();
        QCOMPARE(line.count(), 2);
        QVERIFY(near(line.constFirst(), start->pos()));
        QVERIFY(near(line.constLast(), end->pos()));
        // The groups stand at 20 and 70 on the same edge, so the section is 70 - 20 = 50 long.
        QVERIFY(qAbs(composite->length() - 50) < 1e-9);
        QVERIFY(composite->isValid());
        QCOMPARE(composite->edges(), QList<Edge *>{edge});
        QVERIFY(linkedBothWays(edge, composite));
        // Asking for the skeleton has worked off the pending recalculation, so no flag is left.
        QCOMPARE(composite->changesFlags(), 0);
    }

    // The section follows the bend of the edge on the start group's side
    // line and ends exactly at the end group.
    void sameCurvedEdge()
    {
        Network net;
        Node *a = addNode(&net, QPointF(0, 0), Node::DeadEnd);
        Node *b = addNode(&net, QPointF(100, 60), Node::DeadEnd);
        Edge *edge = addEdge(&net, a, b, 2, 3);
        // The bend lies at (60, 0). The first leg is 60 long and the second about 72, so the
        // distances 20 and 90 put one group on each leg and the section has to go round the bend.
        edge->setSkeleton(GeoPolyline(QVector<QPointF>{{0, 0}, {60, 0}, {100, 60}}));
        auto *start = new DetectorGroup(edge);
        auto *end = new DetectorGroup(edge);
        net.addItem(start, 0);
        net.addItem(end, 0);
        // Lane 1 runs 1.5 m left of the centre line.
        start->addDetector(addDetector(&net, edge->lane(1), 20));
        end->addDetector(addDetector(&net, edge->lane(1), 90));
        auto *composite = new CompositeDetector(&net);
        composite->setStart(start);
        composite->setEnd(end);
        net.addItem(composite, 0);

        const GeoPolyline line = composite->skeleton();
        const GeoPolyline centre = edge->skeleton();
        QVERIFY(qAbs(offsetFrom(centre, start->pos()) - 1.5) < 1e-6);
        // At least the start, one point for the bend and the end; a straight line between the
        // groups would have two.
        QVERIFY(line.count() >= 3);
        QVERIFY(near(line.constFirst(), start->pos()));
        QCOMPARE(line.constLast(), end->pos());
        // The loop stops one short of the last point, which is the end group's own position and
        // was compared just above. All points before it must keep the start group's offset of 1.5
        // from the centre line.
        for (int i = 0; i + 1 < line.count(); ++i)
            QVERIFY2(qAbs(offsetFrom(centre, line.at(i)) - 1.5) < 1e-6,
                     qPrintable(QString::number(i)));
        // Along the lane from the one position to the other.
        const GeoPolyline &lane = edge->lane(1)->skeleton();
        // The expected length is measured on the lane's own skeleton between the two group
        // positions and not taken as 90 - 20, so the check does not depend on how distances run
        // round the bend. If pointOn() wrote neither value the difference would be 0 and the check
        // would fail.
        double from = 0;
        double to = 0;
        lane.pointOn(start->pos(), &from);
        lane.pointOn(end->pos(), &to);
        QVERIFY(qAbs(composite->length() - (to - from)) < 1e-6);
        QVERIFY(composite->isValid());
        QCOMPARE(composite->edges(), QList<Edge *>{edge});
    }

    void overTwoEdges_data()
    {
        QTest::addColumn<QList<int>>("startLanes");
        QTest::addColumn<QList<int>>("endLanes");
        QTest::addColumn<double>("startY");
        QTest::addColumn<double>("endY");
        // Groups over both lanes run on the middle of the lanes; a group of
        // one member on its lane.
        QTest::newRow("groups over both lanes")
            << QList<int>{0, 1} << QList<int>{0, 1} << 0.0 << 0.0;
        // Two lanes of 3.5 m centred on y = 0 have their middles at -1.75 (lane 0) and 1.75 (lane
        // 1). Groups over both lanes average to 0, as in the row above; here the section starts on
        // one lane and ends on the other.
        QTest::newRow("groups of one member") << QList<int>{0} << QList<int>{1} << -1.75 << 1.75;
    }

    void overTwoEdges()
    {
        QFETCH(QList<int>, startLanes);
        QFETCH(QList<int>, endLanes);
        QFETCH(double, startY);
        QFETCH(double, endY);
        Road road(2);
        Edge *first = road.edges.at(0);
        Edge *second = road.edges.at(1);
        DetectorGroup *start = road.group(first, startLanes, 30);
        DetectorGroup *end = road.group(second, endLanes, 40);
        CompositeDetector *composite = road.composite(start, end);

        // The spy is attached before the first query, where the calculation happens. A section
        // starts out valid, so a successful search must not signal anything; noRouteIsInvalid()
        // expects one signal from the same signature, which shows that the spy does hear it.
        QSignalSpy valid(composite, SIGNAL(validChanged(QVariant)));
        const GeoPolyline line = composite->skeleton();
        QVERIFY(composite->isValid());
        QCOMPARE(valid.count(), 0);
        QCOMPARE(composite->edges(), (QList<Edge *>{first, second}));
        QVERIFY(linkedBothWays(first, composite));
        QVERIFY(linkedBothWays(second, composite));
        QVERIFY(near(line.constFirst(), start->pos()));
        QVERIFY(near(line.constLast(), end->pos()));
        QVERIFY(qAbs(line.constFirst().y() - startY) < 1e-9);
        QVERIFY(qAbs(line.constLast().y() - endY) < 1e-9);
        // Along the first edge's lanes, across the junction, along the
        // second edge's lanes.
        QVERIFY(line.boundingRect().left() >= start->pos().x() - 1e-9);
        // Together with the left bound this shows that the path neither starts behind the start
        // group nor runs past the end group, so both edges are cut at the groups.
        QVERIFY(line.boundingRect().right() <= end->pos().x() + 1e-9);
        // Two points at least for the part on each edge.
        QVERIFY(line.count() >= 4);
        // The path cannot be shorter than the distance in x. In the second row it also moves 3.5 m
        // sideways, from -1.75 to 1.75; a line that never turns back is at most the sum of both
        // distances long, so 4 m of allowance covers it.
        QVERIFY(composite->length() >= end->pos().x() - start->pos().x());
        QVERIFY(composite->length() < end->pos().x() - start->pos().x() + 4);

        // The partial document of the section needs its groups, edges and
        // the lane connections between them.
        const QSet<NetObject *> needed = composite->neededToplevelObjects();
        // The casts give the braced list a single element type. With DetectorGroup and Edge
        // pointers mixed, the list type could not be deduced.
        for (NetObject *obj : {static_cast<NetObject *>(start), static_cast<NetObject *>(end),
                               static_cast<NetObject *>(first), static_cast<NetObject *>(second)})
            QVERIFY(needed.contains(obj));
        for (Lane *lane : first->lanes()) {
            for (Connection *connection : lane->stopline()->connections())
                QVERIFY(needed.contains(connection));
        }
        // All three nodes count as needed, the outer ones included, although the section itself
        // begins and ends inside the edges.
        for (Node *node : road.nodes)
            QVERIFY(needed.contains(node));
    }

    void noRouteIsInvalid()
    {
        Road road(2);
        Edge *first = road.edges.at(0);
        Edge *second = road.edges.at(1);
        DetectorGroup *start = road.group(first, {0, 1}, 30);
        DetectorGroup *end = road.group(second, {0, 1}, 40);
        // Road joins each lane to just one lane of the next edge, so removing connection 0 of
        // every stop line cuts the two edges apart. This happens before the section exists, and
        // its very first search fails.
        for (Lane *lane : first->lanes())
            delete lane->stopline()->connection(0);
        CompositeDetector *composite = road.composite(start, end);
        QSignalSpy valid(composite, SIGNAL(validChanged(QVariant)));
        // The log has to be in place before isValid(), because the search that writes the warning
        // runs inside that call.
        WarningLog log;
        QVERIFY(!composite->isValid());
        const QStringList warnings = log.take();
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().startsWith(
                     QString("no route from %1 to %2").arg(first->id()).arg(second->id())),
                 qPrintable(warnings.first()));
        // One signal for the step from valid to invalid, carrying the new value as its argument.
        QCOMPARE(valid.count(), 1);
        QCOMPARE(valid.at(0).at(0).value<QVariant>().toBool(), false);
        // The section reaches as far as the search got: the start group's
        // cut of the first edge.
        QCOMPARE(composite->edges(), QList<Edge *>{first});
        QVERIFY(!linkedEitherWay(second, composite));
        QVERIFY(near(composite->skeleton().constFirst(), start->pos()));
        QVERIFY(composite->skeleton().constLast().x() <= 100);

        // A recalculation with the same result reports nothing new.
        end->setAllowed(Lane::VehicleClasses(Lane::vcBus));
        QVERIFY(!composite->isValid());
        // The repeated search may warn again; that text is dropped unchecked. What counts is the
        // signal: the validity was false before and after, so the spy stays at 1.
        log.take();
        QCOMPARE(valid.count(), 1);

        // A start group whose first member lies on a lane connection gives
        // the straight line between the groups and leaves the validity.
        Connection *joint = addConnection(&road.net, first->lane(0), second->lane(0));
        Detector *onConnection = addDetector(&road.net, joint, 1);
        // A copy of the member list, since removeDetector() changes the group's own list while the
        // loop runs.
        const QList<Detector *> members = start->detectors();
        for (Detector *member : members)
            start->removeDetector(member);
        start->addDetector(onConnection);
        const GeoPolyline line = composite->skeleton();
        QCOMPARE(line.count(), 2);
        QCOMPARE(line.constFirst(), start->pos());
        QCOMPARE(line.constLast(), end->pos());
        // This branch does not judge the section: it keeps the false of the failed search although
        // a connection now joins the edges. It does clear the edge list and the links, so an
        // invalid section need not have edges.
        QVERIFY(!composite->isValid());
        QVERIFY(composite->edges().isEmpty());
        QVERIFY(!linkedEitherWay(first, composite));
        QCOMPARE(valid.count(), 1);
    }

    void withoutNetworkIsInvalid()
    {
        Road road(2);
        DetectorGroup *start = road.group(road.edges.at(0), {0}, 30);
        DetectorGroup *end = road.group(road.edges.at(1), {0}, 40);
        // Made without a parent, so it belongs to no network although its groups do. It is
        // declared after road and is therefore destroyed first, while the end group that still
        // lists it is alive.
        CompositeDetector composite;
        composite.setStart(start);
        composite.setEnd(end);
        QVERIFY(composite.skeleton().isEmpty());
        QVERIFY(!composite.isValid());
        QCOMPARE(composite.edges(), QList<Edge *>{});
        // Clearing one group takes the detector out of that group's list alone; the other end
        // stays registered.
        composite.setStart(nullptr);
        QVERIFY(start->compositeDetectors().isEmpty());
        QCOMPARE(end->compositeDetectors(), QList<CompositeDetector *>{&composite});
    }

    // With no members in the start group there is nothing to search from: the path becomes empty
    // and the length 0, but validity and edges keep their last values. Code that needs a path must
    // therefore look at the skeleton and not rely on isValid() alone.
    void emptyStartGroupKeepsValidityAndEdges()
    {
        Road road(2);
        DetectorGroup *start = road.group(road.edges.at(0), {0, 1}, 30);
        DetectorGroup *end = road.group(road.edges.at(1), {0, 1}, 40);
        CompositeDetector *composite = road.composite(start, end);
        QVERIFY(composite->isValid());
        const QList<Edge *> edges = composite->edges();
        const QList<Detector *> members = start->detectors();
        for (Detector *member : members)
            delete member;
        // Read before any query, as the following skeleton() call works off this flag.
        QCOMPARE(composite->changesFlags(), int(CompositeDetector::dfRecalculate));
        QVERIFY(composite->skeleton().isEmpty());
        QCOMPARE(composite->length(), 0.0);
        QVERIFY(composite->isValid());
        QCOMPARE(composite->edges(), edges);
    }

    // An edge of the section that goes leaves the edge list at once and
    // reports the change; the next recalculation finds no route.
    void destroyedEdgeOfTheSection()
    {
        Road road(3);
        DetectorGroup *start = road.group(road.edges.at(0), {0, 1}, 30);
        DetectorGroup *end = road.group(road.edges.at(2), {0, 1}, 40);
        CompositeDetector *composite = road.composite(start, end);
        QVERIFY(composite->isValid());
        QCOMPARE(composite->edges(), road.edges);
        // Attached after the first calculation, so the count covers only what the deletion causes.
        QSignalSpy changed(composite, SIGNAL(changed(NetObject *, int)));
        delete road.edges.at(1);
        QCOMPARE(changed.count(), 1);
        // The state between deletion and recalculation: the dead edge is gone from the list, while
        // edge 2 beyond the gap is still there. Only the query further down starts the search
        // again, which gets no further than edge 0 and drops edge 2 with its link.
        QCOMPARE(composite->edges(), (QList<Edge *>{road.edges.at(0), road.edges.at(2)}));
        QCOMPARE(composite->changesFlags(), int(CompositeDetector::dfRecalculate));
        WarningLog log;
        QVERIFY(!composite->isValid());
        QCOMPARE(log.take().size(), 1);
        QCOMPARE(composite->edges(), QList<Edge *>{road.edges.at(0)});
        QVERIFY(!linkedEitherWay(road.edges.at(2), composite));
    }

    // The end group goes with its edge and takes the detector with it; the
    // start group and the edges of the section forget it.
    void destroyedEdgeOfAGroup()
    {
        Road road(3);
        DetectorGroup *start = road.group(road.edges.at(0), {0, 1}, 30);
        DetectorGroup *end = road.group(road.edges.at(2), {0, 1}, 40);
        CompositeDetector *composite = road.composite(start, end);
        QVERIFY(composite->isValid());
        // The id is kept because the detector can no longer be asked for it after the deletion
        // below.
        const int id = composite->id();
        const QPointer<CompositeDetector> guard(composite);
        const QPointer<DetectorGroup> endGuard(end);
        delete road.edges.at(2);
        // Checked straight after the delete with no event loop in between, so group and section
        // must be destroyed directly; a deferred deletion would still show them here.
        QVERIFY(endGuard.isNull());
        QVERIFY(guard.isNull());
        QCOMPARE(road.net.findObject(id), nullptr);
        QVERIFY(start->compositeDetectors().isEmpty());
        for (int i = 0; i < 2; ++i) {
            // The section is dead by now, so the linked objects are tested by type. The loop
            // covers edges 0 and 1 only, because entry 2 of the list dangles.
            for (NetObject *obj : road.edges.at(i)->linkedObjects())
                QVERIFY(!qobject_cast<CompositeDetector *>(obj));
        }
    }

    // A network that brings a section up to date as soon as it hears of its
    // change (as a view does) while the edge of a group goes: the section
    // is deleted with the group while the edge is still whole.
    void sectionRecalculatedWhileItsEdgeGoes()
    {
        class EagerNetwork : public Network
        {
        protected:
            void objectChanged(NetObject *obj, int) override
            {
                // Called for its side effect: the recalculation runs inside the notification, and
                // so in the middle of whatever destructor or setter sent it. Any object that is
                // half taken down at that moment would be reached through the section.
                if (auto *composite = qobject_cast<CompositeDetector *>(obj))
                    composite->skeleton();
            }
        };
        EagerNetwork net;
        Node *a = addNode(&net, QPointF(0, 0));
        Node *b = addNode(&net, QPointF(100, 0));
        Node *c = addNode(&net, QPointF(200, 0));
        Edge *first = addEdge(&net, a, b, 1, 3.5);
        Edge *second = addEdge(&net, b, c, 1, 3.5);
        addConnection(&net, first->lane(0), second->lane(0));
        auto *start = new DetectorGroup(first);
        auto *end = new DetectorGroup(second);
        net.addItem(start, 0);
        net.addItem(end, 0);
        start->addDetector(addDetector(&net, first->lane(0), 30));
        end->addDetector(addDetector(&net, second->lane(0), 40));
        auto *composite = new CompositeDetector(&net);
        net.addItem(composite, 0);
        composite->setStart(start);
        composite->setEnd(end);
        QVERIFY(composite->isValid());
        const QPointer<CompositeDetector> guard(composite);
        // The start group goes with this edge and the section goes with the group. The end group
        // and the second edge survive, and they must not keep a pointer to the section.
        delete first;
        QVERIFY(guard.isNull());
        QVERIFY(end->compositeDetectors().isEmpty());
        for (NetObject *obj : second->linkedObjects())
            QVERIFY(!qobject_cast<CompositeDetector *>(obj));
    }

    // An edge in the middle of the section that goes while the section is
    // brought up to date at once: the search must not take the edge again.
    void sectionRecalculatedWhileAnEdgeOfItGoes()
    {
        // Road holds a plain Network, so the chain of three edges is built by hand below on a
        // network that queries sections and routes at once.
        class EagerNetwork : public Network
        {
        protected:
            void objectChanged(NetObject *obj, int) override
            {
                if (auto *composite = qobject_cast<CompositeDetector *>(obj))
                    composite->skeleton();
                if (auto *route = qobject_cast<Route *>(obj))
                    route->skeleton();
            }
        };
        EagerNetwork net;
        QList<Node *> nodes;
        QList<Edge *> edges;
        for (int i = 0; i <= 3; ++i)
            nodes.append(addNode(&net, QPointF(i * 100, 0)));
        for (int i = 0; i < 3; ++i) {
            edges.append(addEdge(&net, nodes.at(i), nodes.at(i + 1), 1, 3.5));
            if (i > 0)
                addConnection(&net, edges.at(i - 1)->lane(0), edges.at(i)->lane(0));
        }
        auto *start = new DetectorGroup(edges.at(0));
        auto *end = new DetectorGroup(edges.at(2));
        net.addItem(start, 0);
        net.addItem(end, 0);
        start->addDetector(addDetector(&net, edges.at(0)->lane(0), 30));
        end->addDetector(addDetector(&net, edges.at(2)->lane(0), 40));
        auto *composite = new CompositeDetector(&net);
        net.addItem(composite, 0);
        composite->setStart(start);
        composite->setEnd(end);
        auto *route = new Route(&net);
        net.addItem(route, 0);
        // Only the first and last edge are given to the route. That routeEdges() equals all three
        // shows that the middle edge was found by a search, so the route and the section both
        // depend on it.
        route->addControlEdge(edges.at(0));
        route->addControlEdge(edges.at(2));
        QVERIFY(composite->isValid());
        QVERIFY(route->isValid());
        QCOMPARE(route->routeEdges(), edges);

        WarningLog log;
        delete edges.at(1);
        // The pointer dangles here and is only compared by address. A recalculation during the
        // deletion that still found the edge would have put it back into the list.
        QVERIFY(!composite->edges().contains(edges.at(1)));
        QVERIFY(!route->routeEdges().contains(edges.at(1)));
        // Forces a fresh search for the section after the deletion is complete; it must find the
        // gap and not fall back on anything remembered.
        start->setAllowed(Lane::VehicleClasses(Lane::vcBus));
        QVERIFY(!composite->isValid());
        QVERIFY(!route->isValid());
        log.take();
    }

    // Node insertion moves a section's link from an edge of its list to
    // another edge and marks it: the next recalculation goes by the links,
    // also when the former edge is gone by then.
    void linkMovedToAnotherEdge()
    {
        Road road(3);
        DetectorGroup *start = road.group(road.edges.at(0), {0, 1}, 30);
        DetectorGroup *end = road.group(road.edges.at(2), {0, 1}, 40);
        CompositeDetector *composite = road.composite(start, end);
        QVERIFY(composite->isValid());
        Edge *former = road.edges.at(1);
        Edge *other = addEdge(&road.net, addNode(&road.net, QPointF(0, 50)),
                              addNode(&road.net, QPointF(100, 50)), 1, 3.5);
        // All four calls are needed: a link is kept on both sides, so it is taken off both ends of
        // the former edge and set on both ends of the other.
        former->unlinkObject(composite);
        composite->unlinkObject(former);
        other->linkObject(composite);
        composite->linkObject(other);
        // The flag is set by hand here, and with it the section will search again at the next
        // query.
        composite->setChanged(nullptr, CompositeDetector::dfRecalculate);
        // The section is no longer linked to this edge when it goes. The recalculation has to
        // clean up by the links it holds now and must not touch the former edge through an older
        // list.
        delete former;
        WarningLog log;
        QVERIFY(!composite->isValid());
        QCOMPARE(log.take().size(), 1);
        QCOMPARE(composite->edges(), QList<Edge *>{road.edges.at(0)});
        // The other edge was linked but never part of a route. Its link has to go too, otherwise
        // deleting that edge later would disturb a section that has nothing to do with it.
        QVERIFY(!linkedEitherWay(other, composite));
        QVERIFY(!linkedEitherWay(road.edges.at(2), composite));
        QVERIFY(linkedBothWays(road.edges.at(0), composite));
    }

    // The same with the members' lane and carrier connection alone.
    void sectionRecalculatedWhileItsMembersGo()
    {
        class EagerNetwork : public Network
        {
        protected:
            void objectChanged(NetObject *obj, int) override
            {
                if (auto *composite = qobject_cast<CompositeDetector *>(obj))
                    composite->skeleton();
            }
        };
        EagerNetwork net;
        Node *a = addNode(&net, QPointF(0, 0));
        Node *b = addNode(&net, QPointF(100, 0));
        Node *c = addNode(&net, QPointF(200, 0));
        Edge *first = addEdge(&net, a, b, 2, 3.5);
        Edge *second = addEdge(&net, b, c, 2, 3.5);
        Connection *joint = addConnection(&net, first->lane(0), second->lane(0));
        addConnection(&net, first->lane(1), second->lane(1));
        auto *start = new DetectorGroup(first);
        auto *end = new DetectorGroup(second);
        net.addItem(start, 0);
        net.addItem(end, 0);
        // Three members on lane 0 and one on lane 1, and at the end two on the connection and one
        // on lane 1. Deleting the lane or the connection thus removes several members in a row,
        // with a recalculation possible after each.
        for (double distance : {20, 30, 40})
            start->addDetector(addDetector(&net, first->lane(0), distance));
        start->addDetector(addDetector(&net, first->lane(1), 30));
        end->addDetector(addDetector(&net, joint, 1));
        end->addDetector(addDetector(&net, joint, 2));
        end->addDetector(addDetector(&net, second->lane(1), 40));
        auto *composite = new CompositeDetector(&net);
        net.addItem(composite, 0);
        composite->setStart(start);
        composite->setEnd(end);
        // Only sets off the calculation; no result is checked while the first end member lies on a
        // connection.
        composite->skeleton();
        delete joint;
        // Two of the three end members went with the connection. The section is still valid,
        // because the lanes numbered 1 are joined by a connection of their own.
        QCOMPARE(end->detectors().size(), 1);
        QVERIFY(composite->isValid());
        delete first->lane(0);
        // Three of the four start members went with lane 0, leaving the one on lane 1, from which
        // the section still reaches the second edge.
        QCOMPARE(start->detectors().size(), 1);
        QVERIFY(composite->isValid());
        QCOMPARE(composite->edges(), (QList<Edge *>{first, second}));
    }

    void destroyedNodeTakesEverything()
    {
        Road road(2);
        DetectorGroup *start = road.group(road.edges.at(0), {0, 1}, 30);
        DetectorGroup *end = road.group(road.edges.at(1), {0}, 40);
        CompositeDetector *composite = road.composite(start, end);
        QVERIFY(composite->isValid());
        const QPointer<CompositeDetector> guard(composite);
        delete road.nodes.at(1);
        QVERIFY(guard.isNull());
        // Road(2) has three nodes. The middle one takes both edges with it and, through them,
        // lanes, connections, detectors, groups and the section, so just the two outer nodes
        // remain.
        QVERIFY(road.net.findChildren<NetObject *>().size() == 2);
    }

    // One section spans all three edges and the other lies within the middle one. Both are
    // calculated first, because without a skeleton() call they would not yet be linked to their
    // edges and clear() would have less to undo.
    void clearedNetworkWithSections()
    {
        Road road(3);
        road.composite(road.group(road.edges.at(0), {0, 1}, 30),
                       road.group(road.edges.at(2), {0}, 40))
            ->skeleton();
        road.composite(road.group(road.edges.at(1), {1}, 30), road.group(road.edges.at(1), {1}, 60))
            ->skeleton();
        road.net.clear();
        QVERIFY(road.net.findChildren<NetObject *>().isEmpty());
    }

    void destroyedDetectorLeavesItsGroups()
    {
        Road road(2);
        DetectorGroup *start = road.group(road.edges.at(0), {0, 1}, 30);
        DetectorGroup *end = road.group(road.edges.at(1), {0, 1}, 40);
        CompositeDetector *composite = road.composite(start, end);
        // Sets up the links to the edges; without this call the loop over the linked objects below
        // would have nothing to find and prove nothing.
        composite->skeleton();
        delete composite;
        QVERIFY(start->compositeDetectors().isEmpty());
        QVERIFY(end->compositeDetectors().isEmpty());
        for (Edge *edge : road.edges) {
            for (NetObject *obj : edge->linkedObjects())
                QVERIFY(!qobject_cast<CompositeDetector *>(obj));
        }
    }

    // A node move reaches the section through the detectors and their
    // group; every object reports once when the batch closes.
    void movedNodeReportsTheSectionOnce()
    {
        CountingNetwork net;
        Node *a = addNode(&net, QPointF(0, 0));
        Node *b = addNode(&net, QPointF(100, 0));
        Node *c = addNode(&net, QPointF(200, 0));
        Edge *first = addEdge(&net, a, b, 2, 3.5);
        Edge *second = addEdge(&net, b, c, 2, 3.5);
        for (int l = 0; l < 2; ++l)
            addConnection(&net, first->lane(l), second->lane(l));
        auto *start = new DetectorGroup(first);
        auto *end = new DetectorGroup(second);
        net.addItem(start, 0);
        net.addItem(end, 0);
        Detector *d0 = addDetector(&net, first->lane(0), 30);
        Detector *d1 = addDetector(&net, first->lane(1), 30);
        start->addDetector(d0);
        start->addDetector(d1);
        end->addDetector(addDetector(&net, second->lane(0), 40));
        auto *composite = new CompositeDetector(&net);
        composite->setStart(start);
        composite->setEnd(end);
        net.addItem(composite, 0);
        // Brings everything up to date before the move, group and detector positions and the
        // section included, so that the counts taken afterwards come from the move alone.
        RoadTest::refreshAll(&net);
        d0->pos();
        d1->pos();
        start->pos();
        end->pos();
        composite->skeleton();
        // A copy and not a reference, since the path is compared with the one after the move.
        const GeoPolyline before = composite->skeleton();
        net.reports.clear();

        a->setPos(QPointF(0, 20));
        // The move reaches the group through both d0 and d1, and the section through the group.
        // Without merging, the group and the section would report twice.
        for (NetObject *obj : {static_cast<NetObject *>(composite), static_cast<NetObject *>(start),
                               static_cast<NetObject *>(d0), static_cast<NetObject *>(d1)})
            QCOMPARE(net.reports.value(obj), 1);
        // Covers all other objects that reported, such as edges and lanes. Objects without a
        // report have no entry, which is why the four that must report are checked by name above.
        for (auto it = net.reports.cbegin(); it != net.reports.cend(); ++it)
            QCOMPARE(it.value(), 1);
        QVERIFY(composite->skeleton() != before);
        QVERIFY(near(composite->skeleton().constFirst(), start->pos()));
    }

    void element_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("attributes");
        QTest::newRow("defaults") << ""
                                  << "max_present_time=\"180\" max_unconnected_time=\"30\"";
        QTest::newRow("controller settings")
            << "settings"
            << "tl=\"3\" phase=\"2\" prog=\"5\" vorlexWI=\"4\" vorlexWO=\"6\" "
               "max_present_time=\"90\" max_unconnected_time=\"0\"";
        // Numbers of 0 or below are left out for tl, phase, prog and vorlexWI, but the two times
        // are written with any value: -1 here and 0 in the row above.
        QTest::newRow("zero and negative numbers are not written")
            << "negative"
            << "max_present_time=\"-1\" max_unconnected_time=\"30\"";
    }

    void element()
    {
        QFETCH(QString, setup);
        QFETCH(QString, attributes);
        Road road(2);
        DetectorGroup *start = road.group(road.edges.at(0), {0}, 30);
        DetectorGroup *end = road.group(road.edges.at(1), {0}, 40);
        CompositeDetector *composite = road.composite(start, end);
        if (setup == "settings") {
            composite->setTl(3);
            composite->setPhase(2);
            composite->setProg(5);
            composite->setVorlexWI(4);
            composite->setVorlexWO(6);
            composite->setMax_present_time(90);
            composite->setMax_unconnected_time(0);
        } else if (setup == "negative") {
            composite->setTl(-3);
            composite->setProg(-3);
            composite->setPhase(-1);
            composite->setVorlexWI(-2);
            composite->setMax_present_time(-1);
        }
        // The whole text is compared, so the order of the attributes is part of the check: id,
        // start, end, then the controller numbers, then the times.
        const QString expected = QStringLiteral("<CompositeDetector id=\"%1\" start=\"%2\" "
                                                "end=\"%3\" %4/>")
                                     .arg(composite->id())
                                     .arg(start->id())
                                     .arg(end->id())
                                     .arg(attributes);
        QCOMPARE(QString::fromUtf8(elementText(composite)), expected);

        // Read into a new detector, the element gives the same element.
        // (Not registered: it reads the other detector's id.)
        auto *copy = new CompositeDetector(&road.net);
        // reloadElement() hands back the error text; an empty string means that the element was
        // read without error.
        QCOMPARE(reloadElement(copy, &road.net, elementText(composite)), QString());
        QCOMPARE(copy->start(), start);
        QCOMPARE(copy->end(), end);
        // Of the controller numbers only tl is compared directly. In the row with negative numbers
        // prog stays -3 in the original but is not written, so the copy cannot learn it from the
        // element.
        QCOMPARE(copy->tl(), composite->tl());
        QCOMPARE(QString::fromUtf8(elementText(copy)), expected);
    }

    void fullData()
    {
        Road road(2);
        DetectorGroup *start = road.group(road.edges.at(0), {0, 1}, 30);
        DetectorGroup *end = road.group(road.edges.at(1), {0, 1}, 40);
        CompositeDetector *composite = road.composite(start, end);
        const QByteArray text = elementText(composite, true);
        // The trailing space is the separator before the next point, so the first coordinate pair
        // must be complete and more points must follow.
        const QByteArray first = (" skeleton=\"" + pointText(start->pos()) + " ").toUtf8();
        const QByteArray last = (" " + pointText(end->pos()) + "\" valid=\"true\"/>").toUtf8();
        QVERIFY2(text.contains(first), text.constData());
        QVERIFY2(text.contains(last), text.constData());

        // Read with full data, the detector keeps the path it was stored
        // with and knows no edges until one of its groups changes.
        auto *copy = new CompositeDetector(&road.net);
        QSignalSpy changed(copy, SIGNAL(changed(NetObject *, int)));
        QCOMPARE(reloadElement(copy, &road.net, text, true), QString());
        QCOMPARE(changed.count(), 1);
        // Unlike a detector that was just given its groups, this one has no recalculation pending;
        // a query returns the stored path.
        QCOMPARE(copy->changesFlags(), 0);
        QCOMPARE(copy->skeleton(), composite->skeleton());
        // The length is not part of the element and is not derived from the stored path either: it
        // stays 0 until the section is calculated.
        QCOMPARE(copy->length(), 0.0);
        QVERIFY(copy->edges().isEmpty());
        QCOMPARE(elementText(copy, true), text);
        // Both sections start at this group, so one change makes both recalculate. From here on
        // the copy has edges and a length of its own.
        start->setAllowed(Lane::VehicleClasses(Lane::vcPassenger));
        QVERIFY(copy->isValid());
        QVERIFY(composite->isValid());
        QCOMPARE(copy->edges(), composite->edges());
        QCOMPARE(copy->edges(), road.edges);
        QCOMPARE(copy->length(), composite->length());

        // An invalid section writes no path; "valid" is read with full data
        // only.
        CompositeDetector *invalid = road.composite(start, end);
        const QByteArray element = "<CompositeDetector id=\"" + QByteArray::number(invalid->id()) +
                                   "\" start=\"" + QByteArray::number(start->id()) + "\" end=\"" +
                                   QByteArray::number(end->id()) + "\" valid=\"false\"/>";
        // A group without members lets the test see the value that was read: the recalculation
        // then finds no path to judge and leaves the validity as it is. With the real end group
        // the search would succeed and turn it to true.
        auto *empty = new DetectorGroup(road.edges.at(1));
        road.net.addItem(empty, 0);
        QCOMPARE(reloadElement(invalid, &road.net, element), QString());
        invalid->setEnd(empty);
        // Still true although the element says false, because it was read without full data.
        QVERIFY(invalid->isValid());
        QCOMPARE(reloadElement(invalid, &road.net, element, true), QString());
        // Needed a second time, since the reload has set the end group back to the one named in
        // the element.
        invalid->setEnd(empty);
        QVERIFY(!invalid->isValid());
        const QByteArray written = elementText(invalid, true);
        QVERIFY(!written.contains("skeleton="));
        QVERIFY(written.contains(" valid=\"false\""));
        // The element has no time attributes, and reading it gives 0 for both, not the 180 and 30
        // of a new detector.
        QCOMPARE(invalid->max_present_time(), 0);
        QCOMPARE(invalid->max_unconnected_time(), 0);
    }

    // The quoted letters S, E and N stand for the ids of the start group, the end group and a
    // node, which are known only once the road is built. An id of 0 counts as a missing attribute,
    // while text, an unknown id and an object of another class count as invalid.
    void readingErrors_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("message");
        QTest::newRow("no start") << "end=\"E\""
                                  << "'start' attribute not defined";
        QTest::newRow("start 0") << "start=\"0\" end=\"E\""
                                 << "'start' attribute not defined";
        QTest::newRow("start not a number") << "start=\"x\" end=\"E\""
                                            << "'start' attribute is invalid";
        QTest::newRow("start not a group") << "start=\"N\" end=\"E\""
                                           << "'start' attribute is invalid";
        QTest::newRow("no end") << "start=\"S\""
                                << "'end' attribute not defined";
        QTest::newRow("end of no object") << "start=\"S\" end=\"999\""
                                          << "'end' attribute is invalid";
        QTest::newRow("time not a number") << "start=\"S\" end=\"E\" max_present_time=\"long\""
                                           << "'max_present_time' attribute is invalid";
    }

    void readingErrors()
    {
        QFETCH(QString, attributes);
        QFETCH(QString, message);
        Road road(2);
        DetectorGroup *start = road.group(road.edges.at(0), {0}, 30);
        DetectorGroup *end = road.group(road.edges.at(1), {0}, 40);
        // The quotes are part of the search text, so only whole values are replaced and no letter
        // inside an attribute name. QFETCH gave this test its own copy of the string, and the
        // table row stays as it was.
        attributes.replace("\"S\"", QString("\"%1\"").arg(start->id()));
        attributes.replace("\"E\"", QString("\"%1\"").arg(end->id()));
        attributes.replace("\"N\"", QString("\"%1\"").arg(road.nodes.at(0)->id()));
        const QString element = "<CompositeDetector id=\"900\" " + attributes + "/>";
        QXmlStreamReader reader("<Network>" + element + "</Network>");
        RoadTest::startAtFirstChild(reader);
        QString error;
        try {
            // Reading reports an error by throwing a QString. Should it succeed instead, the
            // scoped pointer deletes the object, error stays empty and the comparison below fails.
            QScopedPointer<NetObject> obj(CompositeDetector::fromStream(reader, &road.net, false));
        } catch (const QString &text) {
            error = text;
        }
        // The reader has consumed the whole element when the error is raised, so the column is the
        // 9 characters of the opening Network tag plus the length of the element, whichever
        // attribute is at fault.
        QCOMPARE(error, QString("CompositeDetector (row 1, column %1): %2")
                            .arg(element.size() + QStringLiteral("<Network>").size())
                            .arg(message));
        // The detector is created before its attributes are read through, so this checks that a
        // failed read leaves no half-read child behind in the network.
        QCOMPARE(road.net.findChildren<CompositeDetector *>().size(), 0);
    }

    // Whole documents: the detector stands among the top-level elements
    // after the routes, reads back to the same document, and a document read
    // again into the network it came from changes nothing.
    void documentRoundTripAndReloadInPlace()
    {
        Road road(3);
        DetectorGroup *start = road.group(road.edges.at(0), {0, 1}, 30);
        DetectorGroup *end = road.group(road.edges.at(2), {1}, 40);
        CompositeDetector *composite = road.composite(start, end);
        composite->setObjectName("section");
        composite->setTl(7);
        composite->setProperty("lane_count", 2);
        const QByteArray document = saveNetwork(&road.net);
        QVERIFY(document.contains("<CompositeDetector name=\"section\""));
        QVERIFY(document.indexOf("<CompositeDetector") > document.lastIndexOf("<Connection"));

        Network copy;
        QVERIFY2(loadNetwork(&copy, document), qPrintable(copy.errorString()));
        // Ids are kept in the document, so an id from the first network finds the matching object
        // in the copy.
        auto *read = qobject_cast<CompositeDetector *>(copy.findObject(composite->id()));
        QVERIFY(read);
        QCOMPARE(read->start()->id(), start->id());
        QCOMPARE(read->end()->id(), end->id());
        QCOMPARE(read->start()->compositeDetectors(), QList<CompositeDetector *>{read});
        // The property was set as a number but is compared as text, the form it has in the
        // document.
        QCOMPARE(read->property("lane_count").toString(), QStringLiteral("2"));
        KAV_COMPARE_DOCUMENTS(saveNetwork(&copy), document);
        QVERIFY(read->isValid());
        QCOMPARE(read->edges().size(), 3);
        QVERIFY(qAbs(read->length() - composite->length()) < 1e-9);

        // A custom child is read again in place too.
        auto *custom = new CustomObject(read);
        custom->setObjectName("note");
        copy.addItem(custom, 0);
        const QByteArray full = saveNetwork(&copy, true);
        // Guarded pointers to every object, taken before the reload. All of them alive afterwards
        // and the same number of children together show that nothing was replaced, removed or
        // added, which equal documents alone would not prove.
        const QList<QPointer<NetObject>> before = [&] {
            QList<QPointer<NetObject>> list;
            for (NetObject *obj : copy.findChildren<NetObject *>())
                list.append(obj);
            return list;
        }();
        QVERIFY2(loadNetwork(&copy, full, true), qPrintable(copy.errorString()));
        for (const QPointer<NetObject> &obj : before)
            QVERIFY(obj);
        QCOMPARE(copy.findChildren<NetObject *>().size(), before.size());
        KAV_COMPARE_DOCUMENTS(saveNetwork(&copy, true), full);
        QCOMPARE(read->findChildren<CustomObject *>(), QList<CustomObject *>{custom});
        // Read again in place, the section relinks its edges when it is
        // recalculated, as a fresh one does.
        QCOMPARE(read->start()->compositeDetectors(), QList<CompositeDetector *>{read});
        // A reload with full data leaves the section without edges until it is recalculated, and
        // this change brings that about.
        read->start()->setAllowed(Lane::VehicleClasses(Lane::vcBus));
        QVERIFY(read->isValid());
        QCOMPARE(read->edges().size(), 3);
        for (Edge *edge : read->edges())
            QVERIFY(linkedBothWays(edge, read));
        // Deletes the copy's own middle edge, looked up by the id it shares with the original. The
        // list shrinks from 3 to 2 at once, which works only if the relinked edge tells the
        // section that it goes.
        delete copy.findObject(road.edges.at(1)->id());
        QCOMPARE(read->edges().size(), 2);
    }

    // Read again in place with other groups, the detector leaves the former
    // ones; a reload with full data forgets the edges of the former section.
    void reloadInPlace()
    {
        Road road(3);
        DetectorGroup *start = road.group(road.edges.at(0), {0}, 30);
        DetectorGroup *end = road.group(road.edges.at(2), {0}, 40);
        DetectorGroup *other = road.group(road.edges.at(1), {1}, 50);
        CompositeDetector *composite = road.composite(start, end);
        QVERIFY(composite->isValid());
        QCOMPARE(composite->edges().size(), 3);
        const QByteArray text = QString("<CompositeDetector id=\"%1\" start=\"%2\" end=\"%3\" "
                                        "max_present_time=\"60\"/>")
                                    .arg(composite->id())
                                    .arg(other->id())
                                    .arg(end->id())
                                    .toUtf8();
        // The element names another start group and is read with full data, so two things are
        // checked at once: the change of groups, and the loss of edges and links that belonged to
        // the old path.
        QCOMPARE(reloadElement(composite, &road.net, text, true), QString());
        QVERIFY(start->compositeDetectors().isEmpty());
        QCOMPARE(other->compositeDetectors(), QList<CompositeDetector *>{composite});
        QCOMPARE(end->compositeDetectors(), QList<CompositeDetector *>{composite});
        QVERIFY(composite->edges().isEmpty());
        for (Edge *edge : road.edges)
            QVERIFY(!linkedEitherWay(edge, composite));
        QCOMPARE(composite->max_present_time(), 60);
        // The missing attribute is read as 0; neither the former value nor the default of 30 is
        // kept.
        QCOMPARE(composite->max_unconnected_time(), 0);
        // An edge that goes before the next recalculation leaves nothing
        // behind.
        delete road.edges.at(0);
        other->setAllowed(Lane::VehicleClasses(Lane::vcBus));
        QVERIFY(composite->isValid());
        QCOMPARE(composite->edges(), (QList<Edge *>{road.edges.at(1), road.edges.at(2)}));
    }

    void variantMap()
    {
        Road road(2);
        DetectorGroup *start = road.group(road.edges.at(0), {0, 1}, 30);
        DetectorGroup *end = road.group(road.edges.at(1), {0, 1}, 40);
        CompositeDetector *composite = road.composite(start, end);
        composite->setPhase(4);
        composite->setVorlexWO(2);
        QMap<QString, QVariant> map = composite->toVariantMap(false, true);
        QCOMPARE(map.value("start").toInt(), start->id());
        QCOMPARE(map.value("end").toInt(), end->id());
        // Both checks are needed: value() also returns an invalid QVariant for a key that is
        // missing, so only contains() tells a number reported as null from one that is not
        // reported.
        QVERIFY(map.contains("tl"));
        QVERIFY(!map.value("tl").isValid());
        QCOMPARE(map.value("phase").toInt(), 4);
        QCOMPARE(map.value("vorlex_wo").toInt(), 2);
        QVERIFY(!map.value("vorlex_wi").isValid());
        QCOMPARE(map.value("max_present_time").toInt(), 180);
        QCOMPARE(map.value("max_unconnected_time").toInt(), 30);
        QCOMPARE(map.value("skeleton").toString(), composite->skeleton().toWKT2(2));
        QCOMPARE(map.value("valid").toBool(), true);
        QCOMPARE(map.value("id").toInt(), composite->id());

        // A value set back to 0 is reported as null.
        composite->setPhase(0);
        map = composite->toVariantMap(true, true);
        QVERIFY(map.contains("phase"));
        QVERIFY(!map.value("phase").isValid());
        // With true as the first argument the map shrinks to two entries, phase and one more,
        // instead of the full set above.
        QCOMPARE(map.size(), 2);
        // No setter was called since the last map, so there is no change left to report.
        QVERIFY(composite->toVariantMap(true, false).isEmpty());
    }
};

// Defines a static object whose constructor enters the class into the registry before main() runs.
// The class name becomes the text that KAV_TEST_CLASS is matched against. The generated moc code
// is included below because a class with Q_OBJECT that is defined in a source file needs it there.
KAV_TEST(TestCompositeDetector)
#include "tst_compositedetector.moc"
