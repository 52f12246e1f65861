// Scene and object-tree input: the event filter, presses, releases and keys of the editing modes,
// and removal of the selection.

#include "netedit.h"
#include "netedit_p.h"

#include "connectionline.h"
#include "crosswalkg.h"
#include "connectiong.h"
#include "dragdropmarker.h"
#include "genericgraphicsitem.h"
#include "geometryeditor.h"
#include "itemtypes.h"
#include "layer.h"
#include "membershipcommands.h"
#include "mimekavrel.h"
#include "networkg.h"
#include "undocommands.h"
#include "walkingareag.h"

#include "control/compositedetector.h"
#include "control/detector.h"
#include "control/detectorgroup.h"
#include "control/emergencydetector.h"
#include "control/granule.h"
#include "control/ptstop.h"
#include "control/route.h"
#include "control/taz.h"
#include "geometry/flatgeometry.h"
#include "geometry/geopolyline.h"
#include "model/netobject.h"
#include "road/connection.h"
#include "road/crosswalk.h"
#include "road/edge.h"
#include "road/lane.h"
#include "road/node.h"
#include "road/stopline.h"
#include "road/walkingarea.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QPointF>
#include <QSet>
#include <QTreeWidget>
#include <QUndoStack>

#include <limits>

namespace Kavrelga {

namespace {

// Returns null both for a null item and for scene items of another class, so callers can pass the
// result of a failed lookup straight in, as sceneMousePressed() does with the first entry of a
// list that may be empty.
GenericGraphicsItem *asGeneric(QGraphicsItem *item)
{
    return item ? dynamic_cast<GenericGraphicsItem *>(item) : nullptr;
}

// A missing key, a value that is no QObject pointer and an object of another class all give null.
// removeMarker() and dropOnLaneMore() rely on this: they tell the kinds of drag marker apart by
// which key yields an object.
template <class T> T *mapObject(const QVariantMap &map, const char *key)
{
    const QVariant v = map.value(QString::fromLatin1(key));
    if (!v.isValid() || !v.canConvert<QObject *>())
        return nullptr;
    return qobject_cast<T *>(v.value<QObject *>());
}

// The scene's press signal carries just a button and a point, so the modifier is read from the
// application at the moment of the call.
bool ctrlHeld()
{
    return QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
}

// Runs a command that makes its change in redo(): pushed on the stack, or
// without one run once and dropped.
void runCommand(QUndoStack *stack, QUndoCommand *cmd)
{
    if (stack) {
        // push() calls redo() itself and takes ownership of the command, so the change happens
        // exactly once on either branch. The caller must neither apply the change beforehand nor
        // use the pointer afterwards.
        stack->push(cmd);
    } else {
        cmd->redo();
        delete cmd;
    }
}

double distanceAlong(const Kavrela::GeoPolyline &line, const QPointF &p)
{
    // pointOn() is called for the distance it writes here; its return value is dropped. The start
    // value 0 is what callers get if nothing is written.
    double d = 0;
    line.pointOn(p, &d);
    return d;
}

} // namespace

// ---------------------------------------------------------------------------
// Scene clicks

// The items under a scene point, topmost first, as the user sees them.
static QList<QGraphicsItem *> itemsUnder(NetEditPrivate *d, const QPointF &pt)
{
    return d->itemsUnderClick(pt, true);
}

void NetEditPrivate::endRelationEdits()
{
    endConnectionsLanesEdit();
    endCrosswalksLanesEdit();
    endWalkingAreasEdit();
    endTazsEdit();
}

// Hands a left click to the handler of the current mode, then does the work common to all modes:
// it ends open edits and reports the item at the point. Handlers that return early still get this
// second part, because they return to the switch and not out of this method.
void NetEdit::sceneMousePressed(int button, QPointF pt)
{
    // The handlers below use the network without testing it, so this check has to stay ahead of
    // the switch.
    if (button != Qt::LeftButton || !d->net)
        return;
    const QList<QGraphicsItem *> items = itemsUnder(d, pt);
    // Two coordinate systems are in use. Lookups of items and the connection line take the scene
    // point pt; positions stored in network objects take mp. geoPos() goes the other way, from a
    // network position to the scene.
    const QPointF mp = d->netPos(pt);

    switch (d->mode) {
    case 1:
    case 2: {
        auto *node = new Kavrela::Node(mp, nullptr);
        // Mode 1 places a dead end and mode 2 a junction; the rest of the step is the same. The
        // node enters the network first and is recorded for undo second, an order the other
        // handlers follow too.
        node->setType(d->mode == 1 ? Kavrela::Node::DeadEnd : Kavrela::Node::Junction);
        d->net->addItem(node, 0);
        d->pushAddItem(node);
        break;
    }
    case 3:
    case 4:
    case 11: {
        Kavrela::Node *node = nullptr;
        // The node that hoverMoved() snapped to goes before the one exactly under the point, so a
        // click a little beside a node still takes the node the marker shows.
        if (d->hoverItem && d->hoverItem->type() == NodeType)
            node = qobject_cast<Kavrela::Node *>(d->net->item2object(d->hoverItem));
        if (!node)
            node = qobject_cast<Kavrela::Node *>(d->objectAt(pt, NodeType));
        // The hovered item has served its purpose and is dropped before the actions below change
        // the network; the next mouse move sets it again.
        d->hoverItem = nullptr;
        // A click on no node cancels the chain, a first node starts it, and a different second
        // node triggers the action of the mode. A second click on the start node matches no branch
        // and leaves the chain as it is.
        if (!node) {
            d->removeConnectionLine();
            d->chainStartNode = nullptr;
        } else if (!d->chainStartNode) {
            d->chainStartNode = node;
            d->updateConnectionLine(d->geoPos(node->pos()));
        } else if (node != d->chainStartNode) {
            if (d->mode == 3)
                d->addEdge(node);
            else if (d->mode == 4)
                d->addEdgeGroup(node);
            else
                d->joinNodes(node);
        }
        break;
    }
    case 5: d->connectionClick(pt); break;
    case 6: d->detectorClick(items, mp); break;
    case 7: d->emergencyDetectorClick(pt); break;
    case 8: d->compositeDetectorClick(pt); break;
    case 9: d->crosswalkClick(pt); break;
    case 10: d->walkingAreaClick(pt); break;
    case 12: d->routeClick(pt); break;
    case 15: d->addPolygonPointAt(items, pt); break;
    case 16: d->addPtStopsAt(items, mp); break;
    case 17: d->tazClick(pt); break;
    case 18: d->pasteClicked(pt); break;
    // Modes without a click handler use a click on empty ground to clear the selection in the
    // object tree.
    default:
        if (items.isEmpty() && d->objectsTree)
            d->objectsTree->clearSelection();
        break;
    }

    // Whatever the mode did: a click beside every item ends the open edits,
    // a click on an item other than a marker too.
    d->endEditsAtClick(pt);
    // The edits ended above may have changed the items at the point.
    const QList<QGraphicsItem *> now = itemsUnder(d, pt);
    // value(0) gives null on an empty list, so a click on empty ground emits no signal.
    if (GenericGraphicsItem *gi = asGeneric(now.value(0)))
        emit itemClicked(gi);
}

// Works over two clicks. The first stores a lane in firstLane and starts the connection line; the
// second joins the stop line of that lane to the start line of the clicked one. A click beside all
// lanes drops the first pick.
void NetEditPrivate::connectionClick(const QPointF &pt)
{
    auto *lane = qobject_cast<Kavrela::Lane *>(objectAt(pt, LaneType));
    if (!lane) {
        removeConnectionLine();
        firstLane = nullptr;
        return;
    }
    if (!firstLane) {
        firstLane = lane;
        updateConnectionLine(pt);
        return;
    }
    // A target lane without a start line is ignored but the first pick is kept, so the user can go
    // on to try another lane.
    if (!lane->hasStartline(nullptr))
        return;
    Kavrela::Lane *from = firstLane.data();
    // A lane that ends at a dead end cannot be left: no connection, the
    // pick ends.
    if (!from->hasStopline(nullptr)) {
        emit q->logMessage(NetEdit::tr("Lane %1 ends at a dead end: no connection can leave it")
                               .arg(from->printableName()),
                           QtCriticalMsg);
        removeConnectionLine();
        firstLane = nullptr;
        return;
    }
    auto *connection = new Kavrela::Connection(net);
    connection->setFrom(from->stopline());
    connection->setTo(lane->startline());
    // The angle is read after both ends are set, since it depends on them. It decides the speed:
    // an angle of 10 or 350 counts as nearly straight and keeps the speed of the lane being left,
    // while a turn of 90 gets 20.0.
    const double a = connection->lanesAngle();
    if ((a >= 0 && a < 30) || (a > 330 && a <= 360))
        connection->setMaxSpeed(from->maxSpeed());
    else if (a >= 30 && a < 330)
        connection->setMaxSpeed(20.0);
    net->addItem(connection, 0);
    removeConnectionLine();
    firstLane = nullptr;
    pushAddItem(connection);
}

// Puts a detector on the topmost suitable item under the click. With Ctrl held it also joins the
// detector to the group of currentDetector, the anchor left by the last click without Ctrl.
void NetEditPrivate::detectorClick(const QList<QGraphicsItem *> &items, const QPointF &mp)
{
    Kavrela::Detector *detector = nullptr;
    // The list runs from the top down, so the first lane, connection or route with a non-empty
    // skeleton wins. Unsuitable items above it are passed over and do not block the click.
    for (QGraphicsItem *gi : items) {
        const int t = gi->type();
        if (t != ConnectionType && t != LaneType && t != RouteType)
            continue;
        Kavrela::NetObject *owner = net->item2object(gi);
        if (!owner
            || !(qobject_cast<Kavrela::Connection *>(owner) || qobject_cast<Kavrela::Lane *>(owner)
                 || qobject_cast<Kavrela::Route *>(owner)))
            continue;
        const Kavrela::GeoPolyline &skeleton = owner->skeleton();
        if (skeleton.isEmpty())
            continue;
        // The owner becomes the parent of the detector, which the grouping below reads back to
        // find the lane. The distance is measured along the owner's own skeleton.
        detector = new Kavrela::Detector(owner);
        detector->setDistance(distanceAlong(skeleton, mp));
        break;
    }
    if (!detector)
        return;
    // The detector is in the network before grouping is tried. If grouping is refused below, it
    // stays as a single detector and is still recorded for undo.
    net->addItem(detector, 0);

    Kavrela::DetectorGroup *newGroup = nullptr;
    // The anchor is not moved in this branch, so several Ctrl clicks in a row keep adding to the
    // same group. Without an anchor, a Ctrl click acts like a plain one and sets it.
    if (ctrlHeld() && currentDetector) {
        auto *lane = qobject_cast<Kavrela::Lane *>(detector->parent());
        if (!lane) {
            emit q->logMessage(NetEdit::tr("Detector for the group must be owned by Lane"),
                               QtWarningMsg);
        } else {
            Kavrela::DetectorGroup *group = currentDetector->group();
            // The group is made when a second detector asks for it: the anchor goes in first, and
            // the new detector follows further down.
            if (!group) {
                group = new Kavrela::DetectorGroup(lane->edge());
                group->addDetector(currentDetector);
                group->setAllowed(lane->allowed());
                net->addItem(group, 0);
                newGroup = group;
            }
            if (group->parent() != lane->edge()) {
                emit q->logMessage(
                    NetEdit::tr("You can not add detector from different edge to group"),
                    QtWarningMsg);
            } else {
                // The allowed classes are bit flags, and the group takes the union over its lanes:
                // a group with 1 that gains a lane with 4 ends up with 5.
                group->setAllowed(group->allowed() | lane->allowed());
                group->addDetector(detector);
                // The detector entered the network before it had a group, so the editor is told
                // here where it now belongs.
                q->objectAdded(detector, group);
            }
        }
    } else {
        currentDetector = detector;
    }
    // A group made here is recorded with the detector that made it: recorded
    // only at the end of the mode, a group of an earlier anchor would stay
    // behind, empty, after every undo.
    if (undoStack) {
        if (newGroup) {
            // Both objects go into one command, so a single undo takes away the detector together
            // with the group it caused.
            undoStack->push(
                new AddItemCommand(q, QList<Kavrela::NetObject *>{detector, newGroup}));
            recordedAnchorGroup = newGroup;
        }
        else
            undoStack->push(new AddItemCommand(q, detector));
    }
}

// Works over two clicks: the first picks the node that will own the detector, the second sets its
// position and direction. A first click that finds no node changes nothing and the handler keeps
// waiting.
void NetEditPrivate::emergencyDetectorClick(const QPointF &pt)
{
    Kavrela::Node *start = chainStartNode.data();
    if (!start) {
        Kavrela::Node *node = nullptr;
        if (hoverItem && hoverItem->type() == NodeType)
            node = qobject_cast<Kavrela::Node *>(net->item2object(hoverItem));
        if (!node)
            node = qobject_cast<Kavrela::Node *>(objectAt(pt, NodeType));
        if (node) {
            chainStartNode = node;
            updateConnectionLine(geoPos(node->pos()));
        }
        return;
    }
    const QPointF mp = netPos(pt);
    auto *detector = new Kavrela::EmergencyDetector(start);
    detector->setPos(mp);
    if (auto *lane = qobject_cast<Kavrela::Lane *>(objectAt(pt, LaneType))) {
        const QLineF line = lane->fullSkeleton().lineAtPoint(mp, 20.0);
        if (!line.isNull()) {
            // The detector faces against the lane. QLineF::angle() is below 360, so after adding
            // 180 the sum may need one turn taken off: 270 becomes 450 and then 90. If no lane
            // line is found within 20.0, the direction is left as constructed.
            double angle = line.angle() + 180;
            while (angle >= 360)
                angle -= 360;
            detector->setDirectionAngle(angle);
        }
    } else {
        // Beside the lanes there is no traffic direction to go by, so the detector points from its
        // node towards the click.
        detector->setDirectionAngle(QLineF(start->pos(), mp).angle());
    }
    if (Kavrela::Granule *granule = start->granule())
        detector->setTl(granule->tlId());
    net->addItem(detector, 0);
    pushAddItem(detector);
    removeConnectionLine();
    chainStartNode = nullptr;
}

// Joins two detector groups into a composite detector over two clicks. Each click may hit an
// existing group or a lane, in which case a group across the whole road is built first and then
// used as if it had been clicked.
void NetEditPrivate::compositeDetectorClick(const QPointF &pt)
{
    const QPointF mp = netPos(pt);
    auto reset = [this] {
        startDetectorGroup = nullptr;
        removeConnectionLine();
    };
    Kavrela::DetectorGroup *group = nullptr;
    if (hoverItem && hoverItem->type() == DetectorGroupType)
        group = qobject_cast<Kavrela::DetectorGroup *>(net->item2object(hoverItem));
    if (!group)
        group = qobject_cast<Kavrela::DetectorGroup *>(objectAt(pt, DetectorGroupType));
    hoverItem = nullptr;

    if (!group) {
        // A lane beside every group: a new group across the lane's road.
        Kavrela::Lane *lane = nullptr;
        // The lane comes from the highlight that hoverMoved() sets when no group is near, not from
        // a new lookup at the click.
        if (highlightedItem && highlightedItem->type() == LaneType)
            lane = qobject_cast<Kavrela::Lane *>(net->item2object(highlightedItem));
        Kavrela::Edge *edge = lane ? lane->edge() : nullptr;
        if (!edge) {
            reset();
            return;
        }
        // The lane must share at least one vehicle class with the start group: 4 against 3 has no
        // common bit and is refused. The start group is kept, so another lane can be tried.
        if (startDetectorGroup && !(lane->allowed() & startDetectorGroup->allowed())) {
            emit q->logMessage(
                NetEdit::tr("Impossible movement from first getector group to this lane"),
                QtCriticalMsg);
            return;
        }
        // The lane count bounds both walks over the neighbours, so they end even if the links
        // between lanes formed a ring. From the rightmost of three lanes, the first walk takes two
        // steps left and stops when there is no further neighbour.
        const int count = edge->lanesCount();
        Kavrela::Lane *cur = lane;
        for (int i = 0; i < count; ++i) {
            Kavrela::Lane *left = cur->left(false);
            if (!left)
                break;
            cur = left;
        }
        QList<Kavrela::NetObject *> made;
        for (int i = 0; cur && i <= count; ++i, cur = cur->right(false)) {
            auto *detector = new Kavrela::Detector(cur);
            // The same click is projected onto each lane's own skeleton, so the detectors line up
            // across the road although their distances may differ from lane to lane.
            detector->setDistance(distanceAlong(cur->skeleton(), mp));
            net->addItem(detector, 0);
            made << detector;
            if (!group) {
                group = new Kavrela::DetectorGroup(edge);
                group->setAllowed(cur->allowed() | lane->allowed());
                net->addItem(group, 0);
                made << group;
            } else {
                group->setAllowed(group->allowed() | cur->allowed());
            }
            group->addDetector(detector);
        }
        if (!group)
            return;
        // The detectors joined after the group was shown: show them under it.
        q->objectAdded(group);
        // The new group and its detectors form one undo step, separate from the composite made
        // below. The step stays on the stack even if the checks that follow refuse the composite.
        if (undoStack)
            undoStack->push(new AddItemCommand(q, made));
    }

    Kavrela::DetectorGroup *first = startDetectorGroup.data();
    if (!first) {
        startDetectorGroup = group;
        updateConnectionLine(geoPos(group->pos()));
        return;
    }
    // The start group is kept here, so a different end group can be clicked next; the failures
    // further down end the pick instead.
    if (compositeAlreadyJoined(first, group))
        return;
    Kavrela::Edge *edge1 = nullptr;
    Kavrela::Edge *edge2 = nullptr;
    if (!compositeEdges(first, group, &edge1, &edge2)) {
        reset();
        return;
    }
    // -1 means that no traffic light was found, and setTl() is then not called.
    int tl = -1;
    // On a single road the start must not lie beyond the end. The first detector of each group
    // stands for the whole group: 40 to 25 is refused, 25 to 40 is accepted.
    if (edge1 == edge2) {
        Kavrela::Detector *d1 = first->detectors().value(0);
        Kavrela::Detector *d2 = group->detectors().value(0);
        if (d1 && d2 && qobject_cast<Kavrela::Lane *>(d1->parent())
            && qobject_cast<Kavrela::Lane *>(d2->parent()) && d1->distance() > d2->distance()) {
            emit q->logMessage(NetEdit::tr("Invalid direction for composite detector"),
                               QtCriticalMsg);
            reset();
            return;
        }
    } else {
        const QList<Kavrela::Edge *> route =
            net->findRoute({edge1, edge2}, Kavrela::Lane::VehicleClasses());
        if (route.size() >= 2) {
            // The end of the last but one edge is the node through which the route enters its
            // final edge. For a route of edge1, X and edge2 it is the end of X. That node's
            // granule supplies the light.
            Kavrela::Node *node = route.at(route.size() - 2)->end();
            if (Kavrela::Granule *granule = node ? node->granule() : nullptr)
                tl = granule->tlId();
        }
    }
    auto *composite = new Kavrela::CompositeDetector(net);
    composite->setStart(first);
    composite->setEnd(group);
    if (tl != -1)
        composite->setTl(tl);
    net->addItem(composite, 0);
    pushAddItem(composite);
    reset();
}

// Works over two clicks on lanes: the first stores the lane, the second picks the junction from
// both clicks and creates the crosswalk with one offset per lane.
void NetEditPrivate::crosswalkClick(const QPointF &pt)
{
    auto *lane = qobject_cast<Kavrela::Lane *>(objectAt(pt, LaneType));
    if (!lane) {
        removeConnectionLine();
        firstLane = nullptr;
        return;
    }
    if (!firstLane) {
        firstLane = lane;
        updateConnectionLine(pt);
        return;
    }
    Kavrela::Lane *lane1 = firstLane.data();
    // The position of the first click is kept nowhere but in the connection line, whose first
    // point is read back here. Without a line, the second click stands in for it.
    const QPointF p1 = netPos(connectionLine && !connectionLine->points().isEmpty()
                                  ? connectionLine->points().first()
                                  : pt);
    const QPointF p2 = netPos(pt);
    const double inf = std::numeric_limits<double>::infinity();
    // A missing node and a dead end get an infinite distance, so either loses to any real junction
    // in the comparison below.
    auto nodeDistance = [inf](Kavrela::Node *node, const QPointF &p) {
        return node && node->type() != Kavrela::Node::DeadEnd ? Kavrela::flatDistance(p, node->pos())
                                                              : inf;
    };
    Kavrela::Node *junction = nullptr;
    // The first lane decides if it touches any junction; the second is consulted when both ends of
    // the first are ruled out.
    const QPair<Kavrela::Lane *, QPointF> probes[] = {{lane1, p1}, {lane, p2}};
    for (const auto &probe : probes) {
        const double toStart = nodeDistance(probe.first->startNode(), probe.second);
        const double toEnd = nodeDistance(probe.first->endNode(), probe.second);
        if (toStart == inf && toEnd == inf)
            continue;
        // The nearer end wins. With 12 to the start and 80 to the end it is the start node; with
        // an infinite distance to the start and 30 to the end it is the end node, which also wins
        // a tie.
        junction = toEnd > toStart ? probe.first->startNode() : probe.first->endNode();
        break;
    }
    if (!junction) {
        emit q->logMessage(NetEdit::tr("Can't find junction for given lanes"), QtWarningMsg);
        removeConnectionLine();
        firstLane = nullptr;
        return;
    }
    // Offsets count from the junction, whichever way the lane runs. On a lane of length 100 that
    // ends there, a click at 92 gives 8; on one that starts there, a click at 8 gives 8 as well.
    auto offsetOn = [junction](Kavrela::Lane *l, const QPointF &p) {
        const double along = distanceAlong(l->fullSkeleton(), p);
        return l->endNode() == junction ? l->fullLength() - along : along;
    };
    auto *crosswalk = new Kavrela::CrossWalk(net);
    crosswalk->setJunction(junction);
    crosswalk->setLane1(lane1);
    crosswalk->setOffset1(offsetOn(lane1, p1));
    crosswalk->setLane2(lane);
    crosswalk->setOffset2(offsetOn(lane, p2));
    net->addItem(crosswalk, 0);
    // Width and speed come from the template crosswalk if there is one. They are set before the
    // crosswalk is recorded for undo.
    if (Kavrela::CrossWalk *tpl = templateCrosswalk.data()) {
        crosswalk->setWidth(tpl->width());
        crosswalk->setMaxSpeed(tpl->maxSpeed());
    }
    pushAddItem(crosswalk);
    removeConnectionLine();
    firstLane = nullptr;
}

// Collects stop lines and crosswalks into one area over any number of clicks. The area is opened
// by the first click, whatever it hits, and is recorded for undo once a click on something else
// closes it.
void NetEditPrivate::walkingAreaClick(const QPointF &pt)
{
    if (!currentWalkingArea) {
        auto *area = new Kavrela::WalkingArea(net);
        net->addItem(area, 0);
        currentWalkingArea = area;
    }
    Kavrela::NetObject *target = nullptr;
    // The item shown as marked or highlighted has priority, so the click acts on what the user
    // sees; the lookup at the point is the last resort.
    if (hoverItem)
        target = net->item2object(hoverItem);
    if (!target && highlightedItem)
        target = net->item2object(highlightedItem);
    if (!target)
        target = objectAt(pt, -1);

    if (auto *line = qobject_cast<Kavrela::Stopline *>(target)) {
        // A stop line that pedestrians cannot use is passed over, but the area stays open: the
        // return below applies in both cases.
        if (line->lane() && (line->lane()->allowed() & Kavrela::Lane::vcPedestrian))
            currentWalkingArea->addStopline(line);
        return;
    }
    auto *crosswalk = qobject_cast<Kavrela::CrossWalk *>(target);
    // A crosswalk joins by the end nearer to the click: 2 to the first point and 9 to the last
    // selects lane1. With fewer than two points it has no ends to compare, and the click closes
    // the area.
    if (crosswalk && crosswalk->skeleton().count() >= 2) {
        const Kavrela::GeoPolyline &sk = crosswalk->skeleton();
        const QPointF mp = netPos(pt);
        const double toFirst = Kavrela::flatDistance(mp, sk.points().first());
        const double toLast = Kavrela::flatDistance(mp, sk.points().last());
        currentWalkingArea->addCrossWalk(crosswalk,
                                         toLast > toFirst ? crosswalk->lane1() : crosswalk->lane2(),
                                         true);
        return;
    }
    // Anything else closes the area; the next click starts a new one. The
    // field is cleared first: the area's removal must not end the mode.
    Kavrela::WalkingArea *area = currentWalkingArea.data();
    currentWalkingArea = nullptr;
    // An area that gathered nothing leaves no undo step. This also covers a click on empty ground
    // with no area open, which creates one above and drops it again here.
    if (area->items().isEmpty())
        delete area;
    else
        pushAddItem(area);
}

// Extends the route by the edge of the clicked lane, creating the route on the first such click.
// In this mode firstLane is the lane under the pointer, kept up to date by hoverMoved(), and not
// an earlier pick.
void NetEditPrivate::routeClick(const QPointF &pt)
{
    if (!firstLane)
        return;
    Kavrela::Lane *lane = nullptr;
    if (hoverItem && hoverItem->type() == LaneType)
        lane = qobject_cast<Kavrela::Lane *>(net->item2object(hoverItem));
    if (!lane)
        lane = qobject_cast<Kavrela::Lane *>(objectAt(pt, LaneType));
    hoverItem = nullptr;
    if (lane) {
        if (!currentRoute) {
            auto *route = new Kavrela::Route(net);
            currentRoute = route;
            // The first lane fixes the vehicle classes of the route; later clicks add edges
            // without changing them. Its edge is added before the route enters the network, so the
            // route is never shown there without one.
            route->setAllowedVehicles(lane->allowed());
            route->addControlEdge(lane->edge());
            net->addItem(route, 0);
            // The graphics item can be looked up only after the route has been added to the
            // network, so the switch to editing comes last.
            GenericGraphicsItem *gi = net->object2item(route);
            if (gi && gi->type() == RouteType)
                gi->setEdit(true);
        } else {
            currentRoute->addControlEdge(lane->edge());
        }
        return;
    }
    if (QMessageBox::question(view, QString(), NetEdit::tr("Finish the route?"),
                              QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::No)
        finishMode();
}

// The first click creates the zone at the point, and each later one links the edge of the
// highlighted lane to it. A click with no lane highlighted ends the mode.
void NetEditPrivate::tazClick(const QPointF &pt)
{
    const QPointF mp = netPos(pt);
    if (!currentTaz) {
        auto *taz = new Kavrela::Taz(nullptr);
        taz->setPos(mp);
        net->addItem(taz, 0);
        currentTaz = taz;
    } else {
        Kavrela::Lane *lane = nullptr;
        if (highlightedItem && highlightedItem->type() == LaneType)
            lane = qobject_cast<Kavrela::Lane *>(net->item2object(highlightedItem));
        if (!lane) {
            finishMode();
            return;
        }
        // The link is part of the zone that the end of the mode records.
        ChangeTazItemCommand link(net, currentTaz, nullptr, lane->edge(), mp);
        link.redo();
    }
    // After the first click and after each link, the line is drawn from the zone again, ready for
    // the next lane.
    if (currentTaz)
        updateConnectionLine(geoPos(currentTaz->pos()));
}

void NetEdit::sceneKeyPressed(int key, int)
{
    switch (key) {
    // Ends the mode before hiding the markers, so nothing the end of the mode leaves highlighted
    // remains on screen.
    case Qt::Key_Escape:
        d->finishMode();
        d->hideMarkers();
        break;
    case Qt::Key_Backspace:
        if (d->mode == 12 && d->currentRoute) {
            d->hideMarkers();
            // Takes back the last control edge: with three edges, index 2 goes. An empty route is
            // left alone.
            if (d->currentRoute->controlEdgeCount() > 0) {
                d->currentRoute->removeControlEdge(d->currentRoute->controlEdgeCount() - 1);
                // Forgetting the lane under the pointer makes hoverMoved() treat it as new and
                // highlight it again; until then, routeClick() ignores clicks.
                d->firstLane = nullptr;
            }
        }
        break;
    case Qt::Key_Delete:
        removeSelectedItems();
        break;
    case Qt::Key_Control:
        // The special cursor is for point editing, so it needs open geometry edits or a polygon
        // being drawn. An override cursor covers the whole application and stays until it is
        // restored.
        if (!d->geometryEditItems.isEmpty() || d->newPolygonItem)
            QApplication::setOverrideCursor(
                QCursor(QPixmap(QStringLiteral(":/kavrelga/cursors/add_mid_point_cursor.png")), 2,
                        2));
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Removal of the selection

bool NetEditPrivate::removeMarker(QGraphicsItem *gi)
{
    // The result tells the caller whether the item was a marker. It is true for any drag marker,
    // even if its map leads to no change, and false for an ordinary item.
    if (gi->type() == GeometryEditorMarkerType) {
        static_cast<GeometryEditorMarker *>(gi)->removePoint();
        return true;
    }
    if (gi->type() != DragDropMarkerType)
        return false;
    // The map is copied, so its entries can still be read if carrying out the command removes the
    // marker.
    const QVariantMap map = static_cast<DragDropMarker *>(gi)->map;
    if (auto *area = mapObject<Kavrela::WalkingArea>(map, "walkingarea")) {
        auto *item = map.value(QStringLiteral("wa_item")).value<Kavrela::WalkingArea::Item *>();
        if (item)
            runCommand(undoStack,
                       new ChangeWaItemCommand(net, area, item, nullptr, QPointF(0, 0)));
    } else if (auto *taz = mapObject<Kavrela::Taz>(map, "taz")) {
        // The two edges given to this command are the old and the new one. A null new edge
        // unlinks, as here; a null old edge links, as in tazClick(); two edges move the link, as
        // in dropOnLaneMore().
        if (auto *edge = mapObject<Kavrela::Edge>(map, "edge"))
            runCommand(undoStack,
                       new ChangeTazItemCommand(net, taz, edge, nullptr, QPointF(0, 0)));
    } else if (auto *route = mapObject<Kavrela::Route>(map, "route")) {
        if (mapObject<Kavrela::Edge>(map, "edge")) {
            // This command is built before the route changes and pushed after it, unlike those
            // given to runCommand(), which make the change themselves. Building it later would
            // show it a route that has already lost the edge.
            ChangeItemCommand *cmd = undoStack ? new ChangeItemCommand(q, route) : nullptr;
            route->removeControlEdge(map.value(QStringLiteral("index")).toInt());
            if (cmd)
                undoStack->push(cmd);
        }
    }
    return true;
}

// No object is refused here; the argument is not looked at.
bool NetEditPrivate::removableTreeEntry(Kavrela::NetObject *) const
{
    return true;
}

// ---------------------------------------------------------------------------
// Event filter hooks (the filter: editor/common/netedit_filter.cpp)

void NetEditPrivate::hoverMoved(const QPointF &pos)
{
    auto showMarkerAt = [this](QGraphicsItem *gi) {
        if (!hoverMarker)
            return;
        hoverMarker->setPos(gi->scenePos());
        hoverMarker->show();
    };
    // Gives the uppermost lane even if other kinds of item lie over it, or null if there is none.
    auto topmostLane = [this, &pos]() -> GenericGraphicsItem * {
        for (QGraphicsItem *gi : itemsUnder(this, pos)) {
            if (gi->type() == LaneType)
                return asGeneric(gi);
        }
        return nullptr;
    };

    switch (mode) {
    case 3:
    case 4:
    case 7:
    case 11:
        // A node within 10.0 of the pointer is taken as hovered, and sceneMousePressed() then uses
        // it as the click's target.
        hoverItem = asGeneric(itemNear(pos, NodeType, 10.0));
        if (hoverItem)
            showMarkerAt(hoverItem);
        else
            hideMarkers();
        break;
    case 8:
        hoverItem = asGeneric(itemNear(pos, DetectorGroupType, 10.0));
        if (hoverItem) {
            // The start group is not offered as its own end: it is cleared as the hovered item and
            // gets no new marker.
            if (startDetectorGroup && net
                && net->item2object(hoverItem) == startDetectorGroup.data()) {
                hoverItem = nullptr;
            } else {
                hideMarkers();
                showMarkerAt(hoverItem);
            }
        } else {
            hideMarkers();
            // With no group near, the lane is highlighted instead, and compositeDetectorClick()
            // takes it as the place for a new group.
            if (GenericGraphicsItem *lane = topmostLane())
                setHighlightedItem(lane);
        }
        break;
    case 10: {
        // Only the item shown as marked or highlighted is the click's
        // target: nothing near, or only stop lines that pedestrians cannot
        // use, leave none.
        hoverItem = nullptr;
        // The first usable item wins. A stop line closed to pedestrians is skipped and the search
        // goes on, so it cannot hide a crosswalk behind it.
        for (QGraphicsItem *gi : itemsNear(pos, {CrossWalkType, StoplineType}, 2.0)) {
            GenericGraphicsItem *item = asGeneric(gi);
            if (!item)
                continue;
            if (gi->type() == StoplineType) {
                auto *line = qobject_cast<Kavrela::Stopline *>(net ? net->item2object(gi) : nullptr);
                if (!line || !line->lane()
                    || !(line->lane()->allowed() & Kavrela::Lane::vcPedestrian))
                    continue;
                showMarkerAt(gi);
            } else {
                if (hoverMarker)
                    hoverMarker->hide();
                setHighlightedItem(item);
            }
            hoverItem = item;
            break;
        }
        if (!hoverItem)
            hideMarkers();
        break;
    }
    case 12: {
        const QList<QGraphicsItem *> under = itemsUnder(this, pos);
        GenericGraphicsItem *target = nullptr;
        // The list is topmost first and is searched from its end, so the lowest lane is taken.
        // With a connection, lane A and lane B from top to bottom, the result is B, where
        // topmostLane() would give A.
        for (int i = under.size() - 1; i >= 0; --i) {
            GenericGraphicsItem *gi = under.at(i)->type() == LaneType ? asGeneric(under.at(i))
                                                                      : nullptr;
            if (gi && gi->networkObject()) {
                target = gi;
                break;
            }
        }
        if (!target) {
            hideMarkers();
            firstLane = nullptr;
        } else {
            auto *lane = qobject_cast<Kavrela::Lane *>(target->networkObject());
            // Moves within the same lane change nothing; the highlight is replaced when the
            // pointer reaches another lane.
            if (lane != firstLane.data()) {
                if (firstLane)
                    hideMarkers();
                setHighlightedItem(target);
                firstLane = lane;
            }
        }
        break;
    }
    case 17:
        // Until the zone exists, a click needs just a position, so no lane is highlighted before
        // then.
        if (currentTaz) {
            if (GenericGraphicsItem *lane = topmostLane())
                setHighlightedItem(lane);
            else
                hideMarkers();
        }
        break;
    case 18: pastePreviewMoved(pos); break;
    default: break;
    }

    // The free end of the line snaps to the hovered item, which shows where a click would land,
    // and otherwise follows the pointer.
    if (connectionLine)
        connectionLine->setEnd(hoverItem ? hoverItem->scenePos() : pos);
}

bool NetEditPrivate::pressKeptFromScene(QGraphicsSceneMouseEvent *event)
{
    const QPointF pos = event->scenePos();
    // The chain modes work on nodes: a press on one picks the node the mode
    // takes, not an item drawn over it (a zone's circle on a dead end, which
    // would be selected and dragged).
    if ((mode == 3 || mode == 4 || mode == 11) && event->button() == Qt::LeftButton && net) {
        // The node is chosen in the same order as in sceneMousePressed(), hovered first and then
        // under the point, so the node selected here is the one the chain uses.
        GenericGraphicsItem *node = hoverItem && hoverItem->type() == NodeType ? hoverItem : nullptr;
        if (!node)
            node = net->object2item(objectAt(pos, NodeType));
        if (node) {
            // The old selection is cleared first, leaving the node as the one selected item, as a
            // normal click would.
            if (scene)
                scene->clearSelection();
            node->setSelected(true);
            return true;
        }
    }
    switch (mode) {
    // In these modes a press places or links something, so it is kept from the scene with any
    // button and whatever lies under it. Otherwise the item there could be selected or dragged.
    case 6:
    case 7:
    case 8:
    case 16:
    case 17:
    case 18: return true;
    default: return false;
    }
}

// Handles a marker dropped on a lane: a zone marker moves its link to the lane's edge, a route
// marker changes the control edges of its route. A map with neither object does nothing.
void NetEditPrivate::dropOnLaneMore(Kavrela::Lane *lane, const QVariantMap &map,
                                    const QPointF &pos, Qt::KeyboardModifiers modifiers)
{
    if (auto *taz = mapObject<Kavrela::Taz>(map, "taz")) {
        runCommand(undoStack, new ChangeTazItemCommand(net, taz, mapObject<Kavrela::Edge>(map, "edge"),
                                                       lane->edge(), netPos(pos)));
    } else if (auto *route = mapObject<Kavrela::Route>(map, "route")) {
        const int i = map.value(QStringLiteral("index")).toInt();
        ChangeItemCommand *cmd = undoStack ? new ChangeItemCommand(q, route) : nullptr;
        // For control edges A, B, C, a marker with index 1 and a lane on X, Ctrl keeps B and gives
        // A, B, X, C. Without Ctrl, X replaces B and gives A, X, C.
        if (modifiers & Qt::ControlModifier) {
            route->insertControlEdge(lane->edge(), i + 1);
        } else {
            // The removal comes first: inserting at the same index first would push the old edge
            // one place up, and the removal would then hit the new one.
            route->removeControlEdge(i);
            route->insertControlEdge(lane->edge(), i);
        }
        if (cmd)
            undoStack->push(cmd);
    }
}

// ---------------------------------------------------------------------------
// Layers

void NetEdit::setLayerVisible(const QString &name, bool visible)
{
    if (!d->scene)
        return;
    // Layers are found by object name among the scene's children. An unknown name is ignored
    // without a message.
    if (Layer *layer = d->scene->findChild<Layer *>(name))
        layer->setVisible(visible);
}

} // namespace Kavrelga
