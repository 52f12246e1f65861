// The network's geometry pass over its pending objects against the pass over
// its whole tree. Two networks are built alike and get the same random edits;
// one updates from its pending objects, the other (the reference) goes over
// its whole tree in every pass. After every edit both must have reported the
// same objects in the same order and must hold the same derived geometry in
// every object.
#include "legacygrid.h"
#include "testregistry.h"

#include "legacy/control/detector.h"
#include "legacy/control/detectorgroup.h"
#include "legacy/control/emergencydetector.h"
#include "legacy/control/granule.h"
#include "legacy/control/ptstop.h"
#include "legacy/control/route.h"
#include "legacy/control/signalgroup.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/geometry/projection_p.h"
#include "legacy/model/geometrypass_p.h"
#include "legacy/model/kavrel.h"
#include "legacy/model/polygonobject.h"
#include "legacy/road/connection.h"
#include "legacy/road/crosswalk.h"
#include "legacy/road/edge.h"
#include "legacy/road/lane.h"
#include "legacy/road/node.h"
#include "legacy/road/split.h"
#include "legacy/road/stopline.h"
#include "legacy/road/walkingarea.h"

#include <QRandomGenerator>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The origin of the plane set in initTestCase and the point at() counts its offsets from, so at(0,
// 0) lies at the plane's origin.
const QPointF kBase(30.5, 50.4);

QPointF at(double x, double y)
{
    return translatePoint(kBase, x, y);
}

// A network that writes down what its passes report.
class Twin : public Kavrel
{
public:
    QStringList reported;

protected:
    // Class name and id stand for the object, because the two networks hold different pointers for
    // the same thing. The comparison therefore needs both networks to give out their ids in the
    // same order.
    void objectChanged(NetObject *obj) override
    {
        reported << QStringLiteral("%1 %2").arg(QLatin1String(obj->metaObject()->className()))
                        .arg(obj->id());
    }
};

// Seventeen significant digits bring back every finite double exactly, so two equal texts mean two
// equal values: 0.1 becomes 0.10000000000000001. A shorter format would hide small differences
// between the two kinds of pass.
QString num(double v)
{
    return QString::number(v, 'g', 17);
}

QString text(const QPointF &p)
{
    return num(p.x()) + QLatin1Char(',') + num(p.y());
}

QString text(const QLineF &line)
{
    return text(line.p1()) + QLatin1Char(' ') + text(line.p2());
}

// The brackets keep neighbouring lists apart and make an empty one visible as [], so a point that
// slips from one list into the next still changes the line.
QString text(const QVector<QPointF> &points)
{
    QStringList parts;
    for (const QPointF &p : points)
        parts << text(p);
    return QLatin1Char('[') + parts.join(QLatin1Char(' ')) + QLatin1Char(']');
}

// The ids stay in the order of the edge's list, so lanes that swap places count as a difference.
QString ids(const QList<Lane *> &lanes)
{
    QStringList parts;
    for (Lane *lane : lanes)
        parts << QString::number(lane->id());
    return parts.join(QLatin1Char(','));
}

// The derived geometry of every object, in tree order. Reading it runs the
// passes the getters ask for.
QString geometry(Kavrel &net)
{
    QStringList lines;
    // The search goes down through all levels in child order, so two networks whose objects are
    // equal but stand in another order give different texts.
    const QList<NetObject *> all = net.findChildren<NetObject *>();
    for (NetObject *obj : all) {
        QString line = QStringLiteral("%1 %2:").arg(QLatin1String(obj->metaObject()->className()))
                           .arg(obj->id());
        // The first cast that succeeds decides what is written, and a cast also succeeds for a
        // derived class, so a new branch for a subclass has to stand before its base. An object
        // that fits no branch still adds its class and id.
        if (auto *node = qobject_cast<Node *>(obj)) {
            line += text(node->pos()) + QString::number(int(node->type())) + text(node->shape().points());
        } else if (auto *edge = qobject_cast<Edge *>(obj)) {
            line += text(edge->skeleton().points()) + num(edge->length()) +
                    text(edge->fwRouteSkeleton().points()) + text(edge->bwRouteSkeleton().points()) +
                    ids(edge->lanes());
        } else if (auto *lane = qobject_cast<Lane *>(obj)) {
            line += text(lane->fullSkeleton().points()) + text(lane->skeleton().points()) +
                    num(lane->fullLength()) + num(lane->length()) + num(lane->startDistance()) +
                    num(lane->stopDistance());
            for (Split *split : lane->splits())
                line += QLatin1Char(' ') + QString::number(split->id());
        } else if (auto *stop = qobject_cast<Stopline *>(obj)) {
            line += num(stop->distance()) + text(stop->line());
        } else if (auto *split = qobject_cast<Split *>(obj)) {
            line += num(split->distance()) + text(split->pos()) + text(split->skeleton().points()) +
                    text(split->shape().points());
        } else if (auto *connection = qobject_cast<Connection *>(obj)) {
            line += text(connection->skeleton().points()) + num(connection->lanesAngle());
        } else if (auto *walk = qobject_cast<CrossWalk *>(obj)) {
            line += text(walk->shape().points()) + text(walk->skeleton().points()) +
                    text(walk->line1()) + text(walk->line2());
        } else if (auto *route = qobject_cast<Route *>(obj)) {
            line += text(route->skeleton().points());
        } else if (auto *detector = qobject_cast<Detector *>(obj)) {
            line += text(detector->pos()) + text(detector->shape().points());
        } else if (auto *group = qobject_cast<DetectorGroup *>(obj)) {
            line += text(group->pos());
        } else if (auto *ptStop = qobject_cast<PtStop *>(obj)) {
            line += text(ptStop->pos()) + text(ptStop->shape().points());
        } else if (auto *area = qobject_cast<WalkingArea *>(obj)) {
            line += text(area->pos()) + text(area->shape().points());
        } else if (auto *granule = qobject_cast<Granule *>(obj)) {
            line += text(granule->pos());
        } else if (auto *polygon = qobject_cast<PolygonObject *>(obj)) {
            line += text(polygon->shape().points());
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

// The saved document is the second yardstick beside geometry(): it compares what the network
// writes out, whatever the list of getters above leaves aside.
QString fullDocument(Kavrel &net)
{
    QString document;
    QXmlStreamWriter writer(&document);
    writer.setAutoFormatting(true);
    net.save(writer, false, true);
    return document;
}

// The registered objects of class T in id order.
template <class T> QList<int> idsOf(Kavrel &net)
{
    QList<int> result;
    const QList<T *> objects = net.findChildren<T *>();
    for (T *obj : objects) {
        // Edits look their objects up by id, so a child that the network does not find under its
        // own id, or finds another object for, must not be offered to them.
        if (net.findObject(obj->id()) == obj)
            result << obj->id();
    }
    // Sorting makes the random choice depend on the set of ids alone and not on the order of the
    // tree.
    std::sort(result.begin(), result.end());
    return result;
}

// Gives null when the id is gone or belongs to another class. Most edits use the result unchecked,
// because the id was picked from the first network just before and the second is expected to hold
// the same objects.
template <class T> T *find(Kavrel &net, int id)
{
    return qobject_cast<T *>(net.findObject(id));
}

using LegacyGrid::addEdge;
using LegacyGrid::addNode;
using LegacyGrid::build;

using Edit = std::function<void(Kavrel &)>;

// One random edit, chosen on the first network and applied to either by ids.
Edit randomEdit(Kavrel &net, QRandomGenerator &rng, QString *name)
{
    // The list must hold at least one id. The cases for splits, crosswalks, connections and the
    // like look for an empty list first and draw another case.
    const auto any = [&rng](const QList<int> &list) { return list.at(rng.bounded(list.size())); };
    // generateDouble() gives values from 0 up to but not including 1, so real(-6, 6) starts at -6
    // and its middle draw of 0.5 gives 0.
    const auto real = [&rng](double lo, double hi) { return lo + (hi - lo) * rng.generateDouble(); };
    const QList<int> nodes = idsOf<Node>(net);
    const QList<int> edges = idsOf<Edge>(net);
    const QList<int> lanes = idsOf<Lane>(net);
    // Inside the switch a continue goes back to this loop and draws a new case; the other ways out
    // of a case return an edit. A case that cannot be applied to the present network thus costs
    // some random numbers but never yields an empty edit.
    for (;;) {
        // The draw runs from 0 to 25. Moving a node holds two of the numbers and so comes up twice
        // as often as each other case; the default case stands for 25 alone.
        switch (rng.bounded(26)) {
        case 0:
        case 1: {
            const int id = any(nodes);
            const double dx = real(-6, 6);
            const double dy = real(-6, 6);
            *name = QStringLiteral("move node %1").arg(id);
            // The random values are drawn before the lambda is made and captured by value. Drawn
            // inside it, they would differ between the first and the second network, since each
            // call would move the generator on.
            return [=](Kavrel &n) {
                Node *node = find<Node>(n, id);
                node->setPos(translatePoint(node->pos(), dx, dy));
            };
        }
        case 2: {
            const int id = any(lanes);
            const double w = real(2.5, 4.5);
            *name = QStringLiteral("lane width %1").arg(id);
            return [=](Kavrel &n) { find<Lane>(n, id)->setWidth(w); };
        }
        case 3: {
            const int id = any(lanes);
            // One of three offsets, 0, 0.5 or 1; the 0 lets a lane lose an offset it got from an
            // earlier edit.
            const double o = rng.bounded(3) * 0.5;
            *name = QStringLiteral("lane offset %1").arg(id);
            return [=](Kavrel &n) { find<Lane>(n, id)->setOffset(o); };
        }
        case 4: {
            const int id = any(edges);
            const double o = real(-1, 1);
            *name = QStringLiteral("lanes offset %1").arg(id);
            return [=](Kavrel &n) { find<Edge>(n, id)->setLanesOffset(o); };
        }
        case 5: {
            // Backward counts run from 0 to 2 and forward counts from 0 to 3, so one draw in
            // twelve asks for no lanes in either direction.
            const int id = any(edges);
            const int backward = rng.bounded(3);
            // An edge without lanes goes, which a route driving it must not see.
            const int forward = rng.bounded(4);
            *name = QStringLiteral("lane counts %1").arg(id);
            return [=](Kavrel &n) {
                Edge *edge = find<Edge>(n, id);
                edge->setforwardLanes(forward);
                edge->setBackwardLanes(backward);
            };
        }
        case 6: {
            const int id = any(lanes);
            const double d = real(5, 40);
            // One new split in three allows no vehicle class at all, the others the default
            // classes.
            const int classes = rng.bounded(3) == 0 ? 0 : Split::defaultClasses;
            *name = QStringLiteral("add split %1").arg(id);
            return [=](Kavrel &n) {
                Lane *lane = find<Lane>(n, id);
                // The split gets its distance and classes while it is merely a child of the lane;
                // it joins the lane's list next and the network last, so both see it with its
                // values set.
                auto *split = new Split(lane);
                split->setDistance(d);
                split->setAllowed(Split::VehicleClasses(classes));
                lane->addSplit(split);
                n.addItem(split);
            };
        }
        case 7: {
            const QList<int> splits = idsOf<Split>(net);
            if (splits.isEmpty())
                continue;
            const int id = any(splits);
            // Whether the split may go is decided on the first network while choosing, so the edit
            // itself has no condition that could turn out differently in the two networks.
            Split *split = find<Split>(net, id);
            auto *lane = qobject_cast<Lane *>(split->parent());
            // The split at index 0 of its lane is left in place and another case is drawn.
            if (lane && lane->split(0) == split)
                continue;
            *name = QStringLiteral("remove split %1").arg(id);
            return [=](Kavrel &n) { delete find<Split>(n, id); };
        }
        case 8: {
            const QList<int> splits = idsOf<Split>(net);
            if (splits.isEmpty())
                continue;
            const int id = any(splits);
            // No class, pedestrians alone, the default set or buses alone, each as likely as the
            // others.
            const int classes = QList<int>{0, int(Split::vcPedestrian), int(Split::defaultClasses),
                                           int(Split::vcBus)}
                                    .at(rng.bounded(4));
            *name = QStringLiteral("split classes %1").arg(id);
            return [=](Kavrel &n) { find<Split>(n, id)->setAllowed(Split::VehicleClasses(classes)); };
        }
        case 9: {
            const int id = any(lanes);
            const bool start = rng.bounded(2);
            const bool automatic = rng.bounded(3) == 0;
            const double d = real(1, 8);
            *name = QStringLiteral("line distance %1").arg(id);
            return [=](Kavrel &n) {
                Lane *lane = find<Lane>(n, id);
                // A lane can lack the line asked for; the edit then does nothing in either
                // network.
                Stopline *line = start ? lane->startline() : lane->stopline();
                if (!line)
                    return;
                if (automatic)
                    line->setAutoDistance(true);
                else
                    line->setDistance(d);
            };
        }
        case 10: {
            const int id = any(edges);
            const bool automatic = rng.bounded(3) == 0;
            const double off = real(-8, 8);
            *name = QStringLiteral("edge skeleton %1").arg(id);
            return [=](Kavrel &n) {
                Edge *edge = find<Edge>(n, id);
                // The bent line below needs the positions of both end nodes, so an edge that lacks
                // one goes back to the automatic skeleton, as does one draw in three.
                if (automatic || !edge->start() || !edge->end()) {
                    edge->setAutoSkeleton(true);
                    return;
                }
                const QPointF a = edge->start()->pos();
                const QPointF b = edge->end()->pos();
                // The bend sits at the midpoint, shifted by the offset along x and by its opposite
                // along y: with an offset of 3 it moves by 3 and -3. Both ends stay on their
                // nodes.
                const QPointF middle = translatePoint((a + b) / 2, off, -off);
                edge->setSkeleton(GeoPolyline(QVector<QPointF>{a, middle, b}, false), true);
            };
        }
        case 11: {
            const int id = any(nodes);
            *name = QStringLiteral("node type %1").arg(id);
            return [=](Kavrel &n) {
                Node *node = find<Node>(n, id);
                // The type is read when the edit runs and swapped between these two; a node of
                // another type, such as a dead end, keeps its type.
                if (node->type() == Node::Junction)
                    node->setType(Node::Controlled);
                else if (node->type() == Node::Controlled)
                    node->setType(Node::Junction);
            };
        }
        case 12: {
            const int id = any(nodes);
            *name = QStringLiteral("connections %1").arg(id);
            return [=](Kavrel &n) { find<Node>(n, id)->makeConnections(); };
        }
        case 13: {
            const int id = any(edges);
            // The new edge may lose itself on the way (a pass in the middle
            // of the insertion can find it without lanes), which a route
            // driving the edge must not see.
            *name = QStringLiteral("insert node %1").arg(id);
            return [=](Kavrel &n) {
                Edge *edge = find<Edge>(n, id);
                // length() is one of the getters that can start a pass, so this edit may update
                // the geometry in its middle. The conditions are tested on each network, and an
                // edge without lanes or without both ends is left whole.
                if (edge->start() && edge->end() && edge->lanesCount() > 0)
                    n.insertNode(edge, edge->length() / 2);
            };
        }
        case 14: {
            // With five edges or fewer no edge is removed by this case, which keeps the later
            // draws from running out of edges.
            if (edges.size() < 6)
                continue;
            const int id = any(edges);
            *name = QStringLiteral("remove edge %1").arg(id);
            return [=](Kavrel &n) { delete find<Edge>(n, id); };
        }
        case 15: {
            if (nodes.size() < 6)
                continue;
            const int id = any(nodes);
            *name = QStringLiteral("remove node %1").arg(id);
            return [=](Kavrel &n) { delete find<Node>(n, id); };
        }
        case 16: {
            const int id = any(nodes);
            const double dx = real(-30, 30);
            const double dy = real(-30, 30);
            *name = QStringLiteral("add stub at %1").arg(id);
            return [=](Kavrel &n) {
                Node *node = find<Node>(n, id);
                // Node, edge and lanes are made in the same order in both networks. Their new ids
                // have to agree, because later edits and the reports refer to objects by id.
                auto *end = new Node(&n);
                end->setPos(translatePoint(node->pos(), dx, dy));
                end->setType(Node::DeadEnd);
                n.addItem(end);
                auto *edge = new Edge(&n);
                edge->setStart(node);
                edge->setEnd(end);
                n.addItem(edge);
                edge->setforwardLanes(1);
                edge->setBackwardLanes(1);
            };
        }
        case 17: {
            const QList<int> walks = idsOf<CrossWalk>(net);
            if (walks.isEmpty())
                continue;
            const int id = any(walks);
            const double o = real(2, 12);
            const double w = real(2, 6);
            *name = QStringLiteral("crosswalk %1").arg(id);
            return [=](Kavrel &n) {
                CrossWalk *walk = find<CrossWalk>(n, id);
                walk->setOffset1(o);
                walk->setWidth(w);
            };
        }
        case 18: {
            const QList<int> detectors = idsOf<Detector>(net);
            const QList<int> stops = idsOf<PtStop>(net);
            if (detectors.isEmpty() && stops.isEmpty())
                continue;
            // Without stops a detector is taken, without detectors a stop; a coin is tossed just
            // when both exist, so the list handed to any() is never empty.
            const bool detector = stops.isEmpty() || (!detectors.isEmpty() && rng.bounded(2));
            const int id = any(detector ? detectors : stops);
            const double d = real(2, 30);
            *name = QStringLiteral("distance %1").arg(id);
            return [=](Kavrel &n) {
                if (detector)
                    find<Detector>(n, id)->setDistance(d);
                else
                    find<PtStop>(n, id)->setDistance(d);
            };
        }
        case 19: {
            const int from = any(edges);
            const int to = any(edges);
            *name = QStringLiteral("route %1 %2").arg(from).arg(to);
            return [=](Kavrel &n) {
                Edge *a = find<Edge>(n, from);
                Edge *b = find<Edge>(n, to);
                // The same edge can be drawn twice, and a route needs the end node to start
                // through; in both cases the network stays as it is. A search that finds no way
                // gives null and adds nothing either.
                if (a == b || !a->end())
                    return;
                if (Route *route = n.findRoute(a, a->end(), b))
                    n.addItem(route);
            };
        }
        case 20: {
            QList<int> ends;
            // Two dead ends with a single edge each are the candidates for a join. Fewer than two
            // make the case draw again.
            for (int id : nodes) {
                Node *node = find<Node>(net, id);
                if (node->type() == Node::DeadEnd && node->edgesCount() == 1)
                    ends << id;
            }
            if (ends.size() < 2)
                continue;
            // Both draws use the whole list, so they can hit the same node; the edit then does
            // nothing, which is still compared.
            const int a = any(ends);
            const int b = any(ends);
            *name = QStringLiteral("join %1 %2").arg(a).arg(b);
            return [=](Kavrel &n) {
                if (a != b)
                    n.joinNodes(find<Node>(n, a), find<Node>(n, b));
            };
        }
        case 21: {
            const int id = any(lanes);
            const bool automatic = rng.bounded(2);
            const double off = real(-1, 1);
            *name = QStringLiteral("lane skeleton %1").arg(id);
            return [=](Kavrel &n) {
                Lane *lane = find<Lane>(n, id);
                if (automatic) {
                    lane->setAutoSkeleton(true);
                    return;
                }
                // The skeleton is read on the network being edited, which may run its pending pass
                // first. The points are then all shifted by the same offset along x and y, so the
                // lane keeps its form.
                QVector<QPointF> points = lane->fullSkeleton().points();
                for (QPointF &p : points)
                    p = translatePoint(p, off, off);
                // A line needs two points; a lane whose skeleton has fewer is left alone.
                if (points.size() >= 2)
                    lane->setFullSkeleton(GeoPolyline(points, false));
            };
        }
        case 22: {
            const QList<int> connections = idsOf<Connection>(net);
            if (connections.isEmpty())
                continue;
            const int id = any(connections);
            // The start offset is 0, 1.5 or 3 and the end offset half of it, so 3 gives 1.5 at the
            // end.
            const double o = rng.bounded(3) * 1.5;
            *name = QStringLiteral("connection %1").arg(id);
            return [=](Kavrel &n) {
                Connection *connection = find<Connection>(n, id);
                connection->setStartOffset(o);
                connection->setEndOffset(o / 2);
            };
        }
        case 23: {
            const int id = any(nodes);
            const bool automatic = rng.bounded(2);
            const double dx = real(-2, 2);
            *name = QStringLiteral("node shape %1").arg(id);
            return [=](Kavrel &n) {
                Node *node = find<Node>(n, id);
                // An empty outline has no point 0 to read or move, so such a node has its
                // automatic shape toggled instead, as happens in every other draw on average.
                if (automatic || node->shape().isEmpty())
                    node->setAutoShape(!node->autoShape());
                else
                    node->changeShapePoint(0, translatePoint(node->shape().at(0), dx, dx));
            };
        }
        case 24: {
            const int id = any(lanes);
            *name = QStringLiteral("node outline without line of %1").arg(id);
            return [=](Kavrel &n) {
                Stopline *line = find<Lane>(n, id)->stopline();
                if (line)
                    line->setExcludeFromNodeShape(!line->excludeFromNodeShape());
            };
        }
        default: {
            // The ids come from the first network once, before either network is edited. Without
            // groups and polygons the loops have nothing to do and the edit changes nothing.
            const QList<int> groups = idsOf<SignalGroup>(net);
            const QList<int> polygons = idsOf<PolygonObject>(net);
            const double v = real(4, 12);
            *name = QStringLiteral("group and polygon");
            return [=](Kavrel &n) {
                for (int id : groups)
                    find<SignalGroup>(n, id)->setMidVehicleLength(v);
                for (int id : polygons) {
                    // The ring closes on its first point. With a value of 10 it runs through (0,
                    // -10), (10, -25), (15, -40) and back to (0, -10).
                    find<PolygonObject>(n, id)->setShape(GeoShape(
                        QVector<QPointF>{at(0, -v), at(v, -25), at(15, -40), at(0, -v)}, false));
                }
            };
        }
        }
    }
}

// The posted dirty calls and deferred deletions of both networks.
void settle()
{
    QCoreApplication::sendPostedEvents();
    // The call above leaves deferred deletions in the queue when no event loop is running, so they
    // are asked for by type. They come second because a posted call may itself ask for a deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void runPass(Kavrel &net)
{
    // The slot is called by name, and the direct connection runs it before this returns, so the
    // caller finds the pass done and not merely posted.
    QMetaObject::invokeMethod(&net, "updateGeometry", Qt::DirectConnection);
}

// Keeps the child list a network should have from the child events it gets:
// each added child appended, each removed one taken out, each event once.
class ChildLog : public QObject
{
public:
    // The log starts from the children present now, so it has to be made after the network is
    // built; from then on the child events alone keep it up to date.
    explicit ChildLog(QObject *watched) : kids(watched->children()) { watched->installEventFilter(this); }

    // The pointers serve for comparison alone and are not followed, since a child may be half
    // destroyed when its removal is announced.
    QObjectList kids;
    QStringList faults;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            // A child announces itself while its QObject part is being constructed, so its real
            // class cannot be asked for yet; the address is enough.
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (kids.contains(child))
                faults << QStringLiteral("added twice");
            kids.append(child);
        } else if (event->type() == QEvent::ChildRemoved) {
            if (!kids.removeOne(static_cast<QChildEvent *>(event)->child()))
                faults << QStringLiteral("removed unknown child");
        }
        // False hands the event on to the network, whose own handling must not change because it
        // is watched.
        return false;
    }
};

// The skeletons of the network's routes, by id.
QString routeSkeletons(Kavrel &net)
{
    QStringList lines;
    for (Route *route : net.findChildren<Route *>())
        lines << QStringLiteral("%1:").arg(route->id()) + text(route->skeleton().points());
    // Sorted as text, the lines do not depend on where the routes stand in the tree. Id 10 comes
    // before id 9 this way, which does no harm as both sides are sorted alike.
    lines.sort();
    return lines.join(QLatin1Char('\n'));
}

// One change of the network's routes and its reversal.
struct RouteEdit
{
    // Each edit takes the network as its argument and looks its objects up there, so one RouteEdit
    // can change several networks built alike. An empty undo means that there is no way back, and
    // the test stops before calling it.
    std::function<void(Kavrel &)> apply;
    std::function<void(Kavrel &)> undo;
};

// The kinds are the values of the data rows of routesFollowTheirEdges. The route is looked up at
// each call, and first() needs the network to have one.
RouteEdit routeEdit(int kind)
{
    // The route across the grid: the first route of the tree.
    const auto across = [](Kavrel &n) { return n.findChildren<Route *>().first(); };
    switch (kind) {
    case 0: {
        // Its last step goes, then comes back.
        auto removed = std::make_shared<RouteStep>();
        return {[=](Kavrel &n) {
                    Route *route = across(n);
                    const int last = route->edgeCount() - 1;
                    *removed = RouteStep{route->edge(last), route->isForward(last)};
                    route->removeEdge(last);
                },
                [=](Kavrel &n) { across(n)->addEdge(removed->edge, removed->forward); }};
    }
    case 1: {
        // A second route down the first column of junctions, later deleted.
        return {[](Kavrel &n) {
                    QList<Edge *> stubs;
                    for (Edge *edge : n.findChildren<Edge *>()) {
                        if (edge->start()->type() == Node::DeadEnd)
                            stubs << edge;
                    }
                    // The route starts on the first stub, leaves it through its end node and has
                    // to reach the last stub, both in tree order.
                    Route *route = n.findRoute(stubs.first(), stubs.first()->end(), stubs.last());
                    // A failed check returns from this lambda and not from the test that called
                    // it; it also keeps a null route from being added.
                    QVERIFY(route);
                    n.addItem(route);
                },
                [](Kavrel &n) { delete n.findChildren<Route *>().last(); }};
    }
    default:
        // The route goes (nothing to bring back: the edit is checked alone).
        return {[=](Kavrel &n) { delete across(n); }, nullptr};
    }
}

} // namespace

class TestLegacyGeometryPass : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        clearProjection();
        // One plane serves all tests of the class, because at() and the node positions are
        // compared exactly and have to come from the same conversions.
        initProjection(kBase.x(), kBase.y());
    }

    // The same edits give the same reports and the same geometry.
    void randomEdits_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("edits");
        for (quint32 seed = 1; seed <= 12; ++seed) {
            // The sizes follow from the seed: columns run from 2 to 4 and rows from 2 to 3. Seed 5
            // gives 4 columns and 3 rows.
            QTest::addRow("seed %u", seed) << seed << int(2 + seed % 3) << int(2 + seed % 2)
                                           << 100;
        }
    }

    void randomEdits()
    {
        QFETCH(quint32, seed);
        QFETCH(int, cols);
        QFETCH(int, rows);
        QFETCH(int, edits);
        Twin pending;
        Twin whole;
        // Set before the network is built, so that the passes run while building already go over
        // the whole tree.
        setWholeGeometryPasses(&whole, true);
        build(pending, cols, rows);
        build(whole, cols, rows);
        // The posted passes run here, so the first comparison starts from two networks that have
        // caught up.
        settle();
        QCOMPARE(pending.reported, whole.reported);
        QCOMPARE(geometry(pending), geometry(whole));
        QCOMPARE(fullDocument(pending), fullDocument(whole));

        // The generator is seeded from the data row, so a failing row repeats the same edits when
        // run again.
        QRandomGenerator rng(seed);
        for (int i = 0; i < edits; ++i) {
            pending.reported.clear();
            whole.reported.clear();
            QString name;
            // The edit is chosen on one network and applied to both. That works as long as they
            // hold the same ids, which the comparisons at the end of each round check.
            const Edit edit = randomEdit(pending, rng, &name);
            // How the pass starts: a getter, the slot, a break request that
            // stops the first pass at once or one made by a split the pass
            // moves, or the getters of the comparison below.
            const int start = rng.bounded(5);
            // These ids are picked before the edit, which may delete the very object; the lookups
            // below therefore test for null.
            const QList<int> edgeIds = idsOf<Edge>(pending);
            const int getterEdge = edgeIds.at(rng.bounded(edgeIds.size()));
            const QList<int> splitIds = idsOf<Split>(pending);
            const int breakingSplit = splitIds.isEmpty() ? 0 : splitIds.at(rng.bounded(splitIds.size()));
            for (Kavrel *net : {static_cast<Kavrel *>(&pending), static_cast<Kavrel *>(&whole)}) {
                edit(*net);
                if (start == 0) {
                    if (Edge *edge = find<Edge>(*net, getterEdge))
                        edge->length();
                } else if (start == 1) {
                    runPass(*net);
                } else if (start == 2) {
                    // The break request stops the first pass at once, so the second one has to do
                    // the work that was left pending.
                    net->breakLoad();
                    runPass(*net);
                    runPass(*net);
                } else if (start == 3) {
                    Split *split = find<Split>(*net, breakingSplit);
                    if (!split)
                        continue;
                    // The flag limits the requests to one, even if the pass moves the split
                    // several times. Whatever the broken pass left undone is then finished by the
                    // posted calls or by the getters.
                    bool asked = false;
                    const QMetaObject::Connection breaking =
                        QObject::connect(split, &Split::posChanged, net, [net, &asked]() {
                            if (!asked)
                                net->breakLoad();
                            asked = true;
                        });
                    runPass(*net);
                    // The lambda holds a reference to the local flag. It has to be disconnected
                    // before the flag goes out of scope, or a later move of the split would write
                    // to a dead variable.
                    QObject::disconnect(breaking);
                }
            }
            // Posted passes of the last step run before the reports are compared; with a start of
            // 4 nothing else has started one explicitly.
            settle();
            const QString context = QStringLiteral("edit %1: %2").arg(i).arg(name);
            // The reports are compared before geometry() is called, because its getters can run
            // further passes and add reports that would blur which step went wrong.
            QVERIFY2(pending.reported == whole.reported,
                     qPrintable(context + QLatin1String(": ") + pending.reported.join(QLatin1Char(';')) +
                                QLatin1String(" | ") + whole.reported.join(QLatin1Char(';'))));
            // Going line by line lets the message show the first object that differs and not two
            // whole networks. The loop ends with the shorter list, so the sizes are compared after
            // it.
            const QStringList a = geometry(pending).split(QLatin1Char('\n'));
            const QStringList b = geometry(whole).split(QLatin1Char('\n'));
            for (int k = 0; k < qMin(a.size(), b.size()); ++k)
                QVERIFY2(a.at(k) == b.at(k), qPrintable(context + QLatin1String(": ") + a.at(k) + QLatin1String(" | ") + b.at(k)));
            QVERIFY2(a.size() == b.size(), qPrintable(context));
            // Reading the geometry may have run passes in both networks; those have to report
            // alike too.
            QVERIFY2(pending.reported == whole.reported, qPrintable(context));
            QCOMPARE(pending.isChanged(), whole.isChanged());
            // The whole document is compared after the edits 9, 19, 29 and so on, and once more at
            // the end.
            if (i % 10 == 9)
                QVERIFY2(fullDocument(pending) == fullDocument(whole), qPrintable(context));
        }
        QCOMPARE(fullDocument(pending), fullDocument(whole));
    }

    // A joining load tries the document on a copy of the network, which
    // converts points in a plane of its own (here the custom skeleton of an
    // edge it reads before it fails); the network's plane comes back, and so
    // do the conversions made in it.
    void failedJoinKeepsThePlanesConversions()
    {
        initProjection(kBase.x(), kBase.y());
        Kavrel net;
        Node *a = addNode(net, 500, 300, Node::Junction);
        Node *b = addNode(net, 800, 300, Node::DeadEnd);
        addEdge(net, a, b, 1, 1);
        // Reading the outline brings the network's geometry up to date in its own plane before the
        // load is tried.
        a->shape();
        const QString skeleton =
            GeoPolyline(QVector<QPointF>{a->pos(), at(650, 340), b->pos()}, false).toString(false);
        // The point as the reader gets it from the text.
        const QPointF bend = GeoPolyline::fromString(skeleton).at(1);
        const QPointF before = geoToXY(bend);
        // The first edge is valid and brings the bent skeleton, so its points get converted; the
        // second names a node 12345 that the network lacks, which makes the load fail afterwards.
        // Both edges use %1, and one call of arg() fills both places.
        QXmlStreamReader reader(QStringLiteral("<Network version=\"0.9\">"
                                               "<Edge from=\"%1\" to=\"%2\" skeleton=\"%3\"/>"
                                               "<Edge from=\"%1\" to=\"12345\"/></Network>")
                                    .arg(a->id())
                                    .arg(b->id())
                                    .arg(skeleton));
        QVERIFY(!net.load(reader, true));
        const QPointF after = geoToXY(bend);
        // The values are compared exactly and not within a tolerance: the same point must give the
        // very same doubles as before the failed load.
        QVERIFY2(after.x() == before.x() && after.y() == before.y(),
                 qPrintable(QStringLiteral("%1,%2 became %3,%4").arg(before.x()).arg(before.y())
                                .arg(after.x()).arg(after.y())));
    }

    // A drag step costs what the dragged node's neighbourhood costs: about
    // the same PROJ conversions on a small grid and on a four times larger
    // one.
    void dragStepIsLocal()
    {
        quint64 calls[2] = {0, 0};
        // Five by five gives 25 junctions and ten by ten gives 100, so a step whose cost grew with
        // the network would need about four times the conversions.
        const int sizes[2] = {5, 10};
        for (int k = 0; k < 2; ++k) {
            Kavrel net;
            build(net, sizes[k], sizes[k]);
            Node *node = nullptr;
            for (Node *candidate : net.findChildren<Node *>()) {
                // Exact equality works because the grid's positions are expected from the same
                // translatePoint() call as at(); the check after the loop catches a grid without
                // such a node.
                if (candidate->pos() == at(120, 120))
                    node = candidate;
            }
            QVERIFY(node);
            const QPointF home = node->pos();
            // The first move and its pass lie outside the count. They absorb whatever building the
            // network left pending, so the two counted steps show the cost of dragging alone.
            node->setPos(translatePoint(home, 1.5, 0.5));
            node->shape();
            const quint64 before = projectionCallCount();
            // The two counted positions are new ones, since a point converted before could be
            // answered from the table of conversions and cost nothing. Reading the outline after
            // each move makes its pass run inside the count.
            node->setPos(translatePoint(home, 0.5, -1.5));
            node->shape();
            node->setPos(translatePoint(home, -0.5, 1.5));
            node->shape();
            calls[k] = projectionCallCount() - before;
        }
        QVERIFY2(calls[0] > 0, "a drag step converts points");
        // The larger grid may need a tenth more, rounded down: 205 conversions on the small grid
        // allow 225 on the large one.
        QVERIFY2(calls[1] <= calls[0] + calls[0] / 10,
                 qPrintable(QStringLiteral("%1 and %2 conversions").arg(calls[0]).arg(calls[1])));
    }

    // Without a route in the network the pass leaves the edges' route
    // skeletons to their first reader, who gets what the pass of a network
    // with routes computed, also after a node moved. The reference goes over
    // its whole tree in every pass: it builds every edge's route skeletons.
    void routeSkeletonsWithoutRoutes()
    {
        const auto skeletons = [](Kavrel &net) {
            QStringList lines;
            for (Edge *edge : net.findChildren<Edge *>()) {
                lines << text(edge->fwRouteSkeleton().points()) +
                             text(edge->bwRouteSkeleton().points());
            }
            return lines;
        };
        const auto moveNode = [](Kavrel &net) {
            // The second node in tree order is the same junction in both networks, as they are
            // built alike.
            Node *node = net.findChildren<Node *>().at(1);
            node->setPos(translatePoint(node->pos(), 2.5, -1.5));
        };
        Kavrel without;
        build(without, 3, 2);
        QVERIFY(!without.findChildren<Route *>().isEmpty());
        // The grid comes with routes, so they are deleted first; the check before makes sure that
        // there was something to delete.
        qDeleteAll(without.findChildren<Route *>());
        settle();
        // Built after the other network's, the reference would leave the
        // points in the projection's table of conversions: the network
        // without routes goes first in each step.
        std::unique_ptr<Kavrel> withRoutes;
        // Step 0 reads the skeletons as built, step 1 after the same node moved in both networks.
        for (int step = 0; step < 2; ++step) {
            if (step == 1)
                moveNode(without);
            runPass(without);
            quint64 before = projectionCallCount();
            const QStringList lazy = skeletons(without);
            // The rise in the count proves that the pass had not built the skeletons: it is the
            // reading that converted their points.
            QVERIFY2(projectionCallCount() > before, "built by their first reader");
            if (step == 0) {
                withRoutes.reset(new Kavrel);
                setWholeGeometryPasses(withRoutes.get(), true);
                build(*withRoutes, 3, 2);
            } else {
                moveNode(*withRoutes);
            }
            runPass(*withRoutes);
            before = projectionCallCount();
            QCOMPARE(skeletons(*withRoutes), lazy);
            // Here the count must not move: the reference built its skeletons during the pass, so
            // reading them converts nothing more.
            QCOMPARE(projectionCallCount(), before);
            QVERIFY(!lazy.isEmpty());
        }
    }

    // Routes that change (a step removed, a route added, a route deleted)
    // before an edge of theirs moves: each pass finds the routes through the
    // moved edges as they are then, so a route's skeleton follows the move
    // as in a network that got the same changes before its first pass, and
    // reversing the change gives back the skeletons.
    void routesFollowTheirEdges_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("step removed") << 0;
        QTest::newRow("route added") << 1;
        QTest::newRow("route deleted") << 2;
    }

    void routesFollowTheirEdges()
    {
        QFETCH(int, kind);
        const RouteEdit edit = routeEdit(kind);
        // A junction of the first row, which the route across the grid and
        // the added one pass.
        const auto moved = [](Kavrel &n) {
            // The node is accepted at its old and at its new place, so the same lookup serves
            // before the move and after it. The new place is computed by the same expression as
            // away, which makes the exact comparison hold.
            for (Node *node : n.findChildren<Node *>()) {
                if (node->pos() == at(0, 0) || node->pos() == translatePoint(at(0, 0), 4, -3))
                    return node;
            }
            // The cast gives both returns the type Node *, which a lambda without a declared
            // return type needs.
            return static_cast<Node *>(nullptr);
        };
        const QPointF home = at(0, 0);
        const QPointF away = translatePoint(home, 4, -3);

        Twin net;
        build(net, 4, 3);
        settle();
        // This network runs a pass between the steps, so anything it remembers about the routes of
        // an edge dates from before the edit and has to be renewed for the move.
        runPass(net);
        const QString skeletonsBefore = routeSkeletons(net);
        edit.apply(net);
        runPass(net);
        const QString skeletonsEdited = routeSkeletons(net);
        // From here on the list holds the reports of the move alone; the check for the changed
        // route would otherwise be met by an earlier pass.
        net.reported.clear();
        moved(net)->setPos(away);
        runPass(net);
        settle();

        // The same changes before any pass.
        Twin fresh;
        build(fresh, 4, 3);
        edit.apply(fresh);
        moved(fresh)->setPos(away);
        settle();
        runPass(fresh);
        QCOMPARE(routeSkeletons(net), routeSkeletons(fresh));
        if (kind != 2) {
            // Equality with the fresh network would also hold if neither had followed the move, so
            // the skeletons must differ from those before it.
            QVERIFY(routeSkeletons(net) != skeletonsEdited);
            // The shortened route is the first in the tree and the added one the last. A deleted
            // route leaves nothing to look for, so that row skips these checks.
            const Route *changed = kind == 0 ? net.findChildren<Route *>().first()
                                             : net.findChildren<Route *>().last();
            QVERIFY2(net.reported.contains(QStringLiteral("Route %1").arg(changed->id())),
                     qPrintable(net.reported.join(QLatin1Char(';'))));
        }
        if (!edit.undo)
            return;
        edit.undo(net);
        moved(net)->setPos(home);
        runPass(net);
        settle();
        QCOMPARE(routeSkeletons(net), skeletonsBefore);
    }

    // Objects of the network's top level that go (connections a junction
    // deletes and makes again, conflicting ones it drops, objects deleted at
    // the front, in the middle and at the end) leave the other children in
    // their order, each with one child event; the network's teardown deletes
    // every child once.
    void childListAcrossRemovals()
    {
        auto net = std::make_unique<Kavrel>();
        build(*net, 4, 3);
        ChildLog log(net.get());
        const QList<Node *> nodes = net->findChildren<Node *>();
        for (Node *node : nodes)
            node->makeConnections();
        QCOMPARE(net->children(), log.kids);
        // Deleting one child can take others of this list with it. The guarded pointers turn null
        // then, and the loop passes over them.
        QList<QPointer<QObject>> doomed;
        const QObjectList kids = net->children();
        // The front, the middle, a third of the way and the end: with 60 children these are the
        // indices 0, 30, 20 and 59.
        for (int i : {0, int(kids.size()) / 2, int(kids.size()) / 3, int(kids.size()) - 1})
            doomed << kids.at(i);
        for (const QPointer<QObject> &obj : qAsConst(doomed)) {
            if (!obj)
                continue;
            delete obj.data();
            QCOMPARE(net->children(), log.kids);
        }
        // The nodes are collected anew, since the deletions above may have taken some; every third
        // one then makes its connections again.
        const QList<Node *> left = net->findChildren<Node *>();
        for (int i = 0; i < left.size(); i += 3)
            left.at(i)->makeConnections();
        QCOMPARE(net->children(), log.kids);
        QVERIFY2(log.faults.isEmpty(), qPrintable(log.faults.join(QLatin1String(", "))));

        QHash<QObject *, int> deleted;
        int total = 0;
        // Objects at all levels are counted, not just the network's direct children, so lanes and
        // other nested objects are checked as well.
        for (NetObject *obj : net->findChildren<NetObject *>()) {
            ++total;
            // The signal comes from the QObject destructor, when the object is no longer a
            // NetObject; the address is used as a key and not followed.
            connect(obj, &QObject::destroyed, this, [&deleted](QObject *o) { ++deleted[o]; });
        }
        net.reset();
        // Equal numbers mean that every object was deleted, and the counts checked next that none
        // was announced twice.
        QCOMPARE(deleted.size(), total);
        for (int count : qAsConst(deleted))
            QCOMPARE(count, 1);
    }

    // Children moved within the network's list land right behind the child
    // named (the front for none) in the order given, the others keeping
    // theirs; a list with a child twice, with the child named, or with an
    // object of no network is refused and changes nothing. Many moves into
    // one place leave every child found where it is.
    void movedChildrenTakeTheirPlaces()
    {
        Kavrel net;
        build(net, 4, 3);
        for (Node *node : net.findChildren<Node *>())
            node->makeConnections();
        ChildLog log(&net);
        // The model of what moveChildren() should do, on a plain list. The block is taken out
        // first and the place looked up afterwards, so moved children that stood before it do not
        // shift it. Moving D and A behind B in A B C D E leaves B C E and gives B D A C E.
        const auto moved = [](QObjectList kids, const QObjectList &block, QObject *after) {
            for (QObject *obj : block)
                kids.removeOne(obj);
            const int at = after ? kids.indexOf(after) + 1 : 0;
            for (int i = 0; i < block.size(); ++i)
                kids.insert(at + i, block.at(i));
            return kids;
        };
        QObjectList kids = net.children();
        QVERIFY(kids.size() > 40);
        // The moves name objects of the list as it was at the start. Their places change from one
        // move to the next, so the expected list is computed from the children of that moment.
        const QList<QPair<QObjectList, QObject *>> moves{
            {{kids.at(5), kids.last(), kids.at(2)}, kids.at(10)},
            {{kids.at(20), kids.at(3)}, nullptr},
            {{kids.at(0), kids.at(1)}, kids.last()},
            {{kids.at(30)}, kids.at(29)},
        };
        for (const auto &move : moves) {
            const QObjectList expected = moved(net.children(), move.first, move.second);
            QVERIFY(net.moveChildren(move.first, move.second));
            QCOMPARE(net.children(), expected);
        }
        Node stray;
        kids = net.children();
        // Four refusals: a child named twice, a block holding the child it should follow, an
        // object without a network in the block, and such an object as the place. The first entry
        // is valid in the mixed blocks, so a partial move would show in the comparison after them.
        QVERIFY(!net.moveChildren({kids.at(4), kids.at(4)}, kids.at(9)));
        QVERIFY(!net.moveChildren({kids.at(4), kids.at(9)}, kids.at(9)));
        QVERIFY(!net.moveChildren({kids.at(4), &stray}, kids.at(9)));
        QVERIFY(!net.moveChildren({kids.at(4)}, &stray));
        QCOMPARE(net.children(), kids);
        // One place taken again and again: the numbers between two children
        // run out and are made afresh.
        QObject *anchor = kids.at(12);
        // Each child lands right behind the anchor and pushes the one moved before it a place
        // back, so the moved ones end up in reverse order.
        for (int i = 0; i < 40; ++i) {
            QObject *obj = kids.at(20 + i);
            const QObjectList expected = moved(net.children(), {obj}, anchor);
            QVERIFY(net.moveChildren({obj}, anchor));
            QCOMPARE(net.children(), expected);
        }
        kids = net.children();
        // Each child is sent to the place it already has. The call must succeed and leave the
        // order alone, and it shows that every child is found at its own place.
        for (int i = 1; i < kids.size(); ++i)
            QVERIFY2(net.moveChildren({kids.at(i)}, kids.at(i - 1)), qPrintable(QString::number(i)));
        QCOMPARE(net.children(), kids);
        // No child left or arrived; the ones deleted now go from their places.
        QObjectList logged = log.kids;
        QObjectList sorted = kids;
        // Sorting by address drops the order, which the log does not follow since moves send it no
        // events; what remains is whether both lists hold the same children.
        std::sort(logged.begin(), logged.end());
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(logged, sorted);
        for (int i : {kids.size() - 1, 40, 12, 0})
            delete kids.at(i);
        kids = net.children();
        // A move after the deletions checks that the remaining children are still found where they
        // stand once others have gone from between them.
        QVERIFY(net.moveChildren({kids.at(7)}, kids.at(30)));
        QCOMPARE(net.children(), moved(kids, {kids.at(7)}, kids.at(30)));
        QVERIFY2(log.faults.isEmpty(), qPrintable(log.faults.join(QLatin1String(", "))));
    }
};

KAV_TEST(TestLegacyGeometryPass)
#include "tst_geometrypass.moc"
