// The scene click of the legacy editor: the step of each drawing tool on a
// left press in the scene (queued by the event filter), then the end of the
// edit aids that a click away from them ends.

#include "legacy/editor/netedit.h"
#include "legacy/editor/netedit_p.h"

#include "editor/common/neteditcommon_p.h"
#include "legacy/editor/undocommands.h"

#include "legacy/control/compositedetector.h"
#include "legacy/control/detector.h"
#include "legacy/control/detectorgroup.h"
#include "legacy/control/emergencydetector.h"
#include "legacy/control/granule.h"
#include "legacy/control/ptstop.h"
#include "legacy/control/route.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/geometry/geopolyline.h"
#include "legacy/road/connection.h"
#include "legacy/road/crosswalk.h"
#include "legacy/road/edge.h"
#include "legacy/road/lane.h"
#include "legacy/road/node.h"
#include "legacy/road/stopline.h"
#include "legacy/road/walkingarea.h"
#include "legacy/scene/connectionline.h"
#include "legacy/scene/genericgraphicsitem.h"
#include "legacy/scene/itemtypes.h"
#include "legacy/scene/kavrelg.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QLineF>
#include <QMessageBox>
#include <QTreeWidget>
#include <QUndoStack>

#include <limits>

namespace {

// Hands a left press in the scene to the step of the current tool, then ends the edit aids the
// click left behind. Tools that need two clicks keep the first pick in chainStartNode,
// connectionStartLane or compositeStartGroup, with a preview line beside it; the finishing click
// builds the object, adds it to the network and then records it for undo. A click that finds
// nothing usually drops the pick. The walking area and route tools instead keep one object that
// grows from click to click.
bool controlHeld()
{
    return QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
}

// pointOn reports the distance through its out parameter; the point it returns is not needed here.
double distanceAlong(const GeoPolyline &line, const QPointF &p)
{
    double along = 0;
    line.pointOn(p, &along, true, nullptr, nullptr);
    return along;
}

} // namespace

void NetEdit::sceneMousePressed(int button, QPointF pt)
{
    if (button != Qt::LeftButton || !d->net)
        return;
    // Collected before any tool runs, so the polygon and default cases judge the scene as it was
    // at the press.
    const QList<QGraphicsItem *> items = d->itemsUnderClick(pt, false);

    switch (d->mode) {
    case NetEditPrivate::AddNodeMode:
    case NetEditPrivate::AddJunctionMode: d->addNodeAt(pt); break;
    case NetEditPrivate::AddEdgeMode: d->edgeClick(pt); break;
    case NetEditPrivate::LanesConnectionMode: d->laneConnectionClick(pt); break;
    case NetEditPrivate::AddDetectorMode: d->detectorClick(pt); break;
    case NetEditPrivate::AddEmergencyDetectorMode: d->emergencyDetectorClick(pt); break;
    case NetEditPrivate::AddCompositeDetectorMode: d->compositeDetectorClick(pt); break;
    case NetEditPrivate::AddCrosswalkMode: d->crosswalkClick(pt); break;
    case NetEditPrivate::AddWalkingAreaMode: d->walkingAreaClick(pt); break;
    case NetEditPrivate::JoinNodesMode: d->joinNodesClick(pt); break;
    case NetEditPrivate::AddRouteMode: d->routeClick(pt); break;
    case NetEditPrivate::AddPolygonMode: d->addPolygonPointAt(items, pt); break;
    case NetEditPrivate::AddPtStopMode:
        for (PtStop *stop : d->addPtStopsAt(d->itemsUnderClick(pt, true), pt))
            emit stop->dirty();
        break;
    default:
        // Without a drawing tool, a click on empty ground also empties the tree's selection.
        if (items.isEmpty() && d->objectsTree)
            d->objectsTree->clearSelection();
        break;
    }
    // Runs after the tool's step, in every mode.
    d->endEditsAtClick(pt);
}

void NetEditPrivate::endRelationEdits()
{
    endConnectionsLanesEdit();
    endCrossWalksLanesEdit();
    endWalkingAreasEdit();
}

void NetEditPrivate::removePreviewLine()
{
    // The pointer is nulled along with the delete, so a second call or the destructor deletes
    // nothing twice, and crosswalkClick can test whether there is a line.
    delete previewLine;
    previewLine = nullptr;
}

// --- picking ------------------------------------------------------------------

NetObject *NetEditPrivate::pickObject(const QPointF &pt, int type, bool takeHover)
{
    // The hovered item is looked up in the network's table, not asked: an
    // item that went since is simply not found there.
    NetObject *obj = hoverItem ? net->item2object(hoverItem) : nullptr;
    // The order of this test matters: a non-null obj proves the hovered item is still in the
    // network's table, and only then may its type be asked.
    if (obj && hoverItem->type() != type)
        obj = nullptr;
    // The hover is used up even when its type did not match, so the next pick goes by the point
    // until a new item is hovered.
    if (takeHover)
        hoverItem = nullptr;
    return obj ? obj : objectAt(pt, type);
}

Node *NetEditPrivate::pickNode(const QPointF &pt, bool takeHover)
{
    return qobject_cast<Node *>(pickObject(pt, NodeType, takeHover));
}

// --- the tools -------------------------------------------------------------------

void NetEditPrivate::addNodeAt(const QPointF &pt)
{
    auto *node = new Node(nullptr);
    node->setPos(documentPoint(pt));
    // Both node tools share this step; the mode alone decides between a dead end and a junction.
    node->setType(mode == AddNodeMode ? Node::DeadEnd : Node::Junction);
    net->addItem(node, 0);
    pushAddItem(node);
}

void NetEditPrivate::edgeClick(const QPointF &pt)
{
    Node *node = pickNode(pt, true);
    if (!node) {
        removePreviewLine();
        chainStartNode = nullptr;
    } else if (!chainStartNode) {
        chainStartNode = node;
        startPreviewLine(node->pos());
    } else if (node != chainStartNode) {
        // A click on the start node itself matches no branch: the pick stays and no edge joins a
        // node to itself.
        addEdge(node); // the chain goes on from node
    }
}

// The lane under a click of a two-lane tool (modes 4 and 8) once a first
// lane is picked; null while the click picks the first lane or, on nothing,
// ends the pick.
Lane *NetEditPrivate::secondLaneClick(const QPointF &pt)
{
    auto *lane = qobject_cast<Lane *>(objectAt(pt, LaneType));
    if (!lane) {
        removePreviewLine();
        connectionStartLane = nullptr;
        return nullptr;
    }
    // The first lane is only remembered here. Callers get null and return, so their own code runs
    // from the second lane on.
    if (!connectionStartLane) {
        connectionStartLane = lane;
        startPreviewLine(pt);
        return nullptr;
    }
    return lane;
}

void NetEditPrivate::laneConnectionClick(const QPointF &pt)
{
    Lane *lane = secondLaneClick(pt);
    if (!lane)
        return;
    // A lane that starts at a dead end cannot be entered: the first pick stays.
    if (!lane->hasStartline(nullptr))
        return;
    // A lane that ends at a dead end cannot be left: no connection, the
    // pick ends.
    if (!connectionStartLane->hasStopline(nullptr)) {
        emit q->logMessage(NetEdit::tr("Lane %1 ends at a dead end: no connection can leave it")
                               .arg(connectionStartLane->printableName()),
                           QtCriticalMsg);
        removePreviewLine();
        connectionStartLane = nullptr;
        return;
    }
    // Read only now that both checks have passed: the first lane has a stop line to leave by and
    // the second a start line to enter by.
    Stopline *from = connectionStartLane->stopline();
    Stopline *to = lane->startline();
    bool exists = false;
    // A duplicate is a connection at the target line that comes from the same stop line; two lanes
    // may still be joined through other lines.
    for (Connection *c : to->connections())
        exists = exists || c->from() == from;
    if (exists) {
        emit q->logMessage(NetEdit::tr("Connection alreay exists"), QtCriticalMsg);
    } else {
        auto *connection = new Connection(net);
        connection->setFrom(from);
        connection->setTo(to);
        net->addItem(connection, 0);
        pushAddItem(connection);
    }
    // Reached whether the connection was made or already existed: either way the next click picks
    // a first lane again.
    removePreviewLine();
    connectionStartLane = nullptr;
}

void NetEditPrivate::detectorClick(const QPointF &pt)
{
    Detector *detector = nullptr;
    // The first connection, lane or route under the click becomes the owner. The item's type and
    // the object's class must both fit, so an item with no object in the network is passed over.
    for (QGraphicsItem *gi : itemsUnderClick(pt, true)) {
        NetObject *owner = nullptr;
        const GeoPolyline *skeleton = nullptr;
        NetObject *obj = net->item2object(gi);
        if (gi->type() == ConnectionType && qobject_cast<Connection *>(obj)) {
            owner = obj;
            skeleton = &static_cast<Connection *>(obj)->skeleton();
        } else if (gi->type() == LaneType && qobject_cast<Lane *>(obj)) {
            owner = obj;
            skeleton = &static_cast<Lane *>(obj)->skeleton();
        } else if (gi->type() == RouteType && qobject_cast<Route *>(obj)) {
            owner = obj;
            skeleton = &static_cast<Route *>(obj)->skeleton();
        }
        if (!owner)
            continue;
        detector = new Detector(owner);
        // Measured along the owner's own skeleton, which is why it is chosen together with the
        // owner.
        detector->setDistance(distanceAlong(*skeleton, pt));
        break;
    }
    if (!detector)
        return;
    net->addItem(detector, 0);

    DetectorGroup *newGroup = nullptr;
    // Without Ctrl the new detector becomes the anchor for later groups. With Ctrl the anchor
    // stays: click A, then Ctrl-click B and C on the same edge, and B makes the group with A while
    // C joins that group.
    if (!lastDetector || !controlHeld()) {
        lastDetector = detector;
    } else if (auto *lane = qobject_cast<Lane *>(detector->parent()); !lane) {
        emit q->logMessage(NetEdit::tr("Detector for the group must be owned by Lane"),
                           QtWarningMsg);
    } else {
        DetectorGroup *group = lastDetector->group();
        // A group holds detectors of its own edge only: the document lists
        // them under the edge, and one from another edge would make it
        // unreadable. A previous detector on another edge makes no group.
        auto *lastLane = qobject_cast<Lane *>(lastDetector->parent());
        if (!group && lastLane && lastLane->edge() == lane->edge()) {
            group = new DetectorGroup(lane->edge());
            group->addDetector(lastDetector);
            net->addItem(group, 0);
            newGroup = group;
        }
        if (group && group->parent() == lane->edge()) {
            group->addDetector(detector);
            // Passes the group as the parent, so the detector is placed under it.
            q->objectAdded(detector, group);
        } else {
            // The refused detector stays in the network outside the group and is still recorded
            // below.
            emit q->logMessage(
                NetEdit::tr("You can not add detector from different edge to group"),
                QtWarningMsg);
        }
    }
    // A group made here is recorded with the detector that made it, not at
    // the end of the mode: undone before that end, it would stay behind.
    if (newGroup && undoStack) {
        undoStack->push(new AddItemCommand(q, QList<NetObject *>{detector, newGroup}));
        recordedGroup = newGroup;
    } else {
        pushAddItem(detector);
    }
    emit detector->dirty();
}

void NetEditPrivate::emergencyDetectorClick(const QPointF &pt)
{
    Node *start = chainStartNode;
    if (!start) {
        // The hover is left in place here, unlike in the edge and join tools. When no node is
        // found the pick stays null, and the next click tries again.
        Node *node = pickNode(pt, false);
        chainStartNode = node;
        if (node)
            startPreviewLine(node->pos());
        return;
    }
    // The second click always places a detector, owned by the node picked first, whatever lies
    // under the pointer.
    auto *detector = new EmergencyDetector(start);
    detector->setPos(pt);
    if (auto *lane = qobject_cast<Lane *>(objectAt(pt, LaneType))) {
        // Against the lane's direction at the click.
        const QLineF segment = lane->fullSkeleton().lineAtPoint(pt);
        if (!segment.isNull()) {
            // The points are projected to plane coordinates before the angle is taken. The half
            // turn is brought back below 360: a lane at 270 gives 450, then 90. A segment of no
            // length sets no angle.
            double angle = QLineF(geoToXY(segment.p1()), geoToXY(segment.p2())).angle() + 180;
            while (angle >= 360)
                angle -= 360;
            detector->setDirectionAngle(angle);
        }
    } else {
        // Off any lane, the detector faces from its node towards the click.
        detector->setDirectionAngle(QLineF(geoToXY(start->pos()), geoToXY(pt)).angle());
    }
    if (Granule *granule = start->granule())
        detector->setTl(granule->tlId());
    net->addItem(detector, 0);
    pushAddItem(detector);
    emit detector->dirty();
    removePreviewLine();
    chainStartNode = nullptr;
}

// A new detector group across the side of the road of the highlighted lane,
// recorded with its detectors; null when no lane with an edge is highlighted.
DetectorGroup *NetEditPrivate::groupAcrossHighlightedLane(const QPointF &pt)
{
    NetObject *obj = highlightedItem ? net->item2object(highlightedItem) : nullptr;
    auto *lane = obj && highlightedItem->type() == LaneType ? qobject_cast<Lane *>(obj) : nullptr;
    Edge *edge = lane ? lane->edge() : nullptr;
    if (!edge)
        return nullptr;
    QList<Lane *> lanes{lane};
    // Walks outwards from the highlighted lane, first to the left and then to the right. The
    // contains test ends the walk should the neighbours lead back to a lane already listed.
    for (Lane *l = lane->left(false); l && !lanes.contains(l); l = l->left(false))
        lanes << l;
    for (Lane *l = lane->right(false); l && !lanes.contains(l); l = l->right(false))
        lanes << l;
    DetectorGroup *group = nullptr;
    QList<NetObject *> made;
    for (Lane *l : qAsConst(lanes)) {
        auto *detector = new Detector(l);
        // The same click point is measured on each lane's own skeleton, so the distances may
        // differ from lane to lane.
        detector->setDistance(distanceAlong(l->skeleton(), pt));
        net->addItem(detector, 0);
        made << detector;
        // The group is made only once a first detector exists. For three lanes the record
        // therefore holds a detector, the group and two more detectors, in that order.
        if (!group) {
            group = new DetectorGroup(edge);
            net->addItem(group, 0);
            made << group;
        }
        group->addDetector(detector);
    }
    // One record for the group and its detectors: recorded one by one, the
    // group would come back without them.
    if (undoStack)
        undoStack->push(new AddItemCommand(q, made));
    return group;
}

void NetEditPrivate::compositeDetectorClick(const QPointF &pt)
{
    auto *group = qobject_cast<DetectorGroup *>(pickObject(pt, DetectorGroupType, true));
    // A group made here has its own undo step, separate from the composite's, and stays even if
    // the composite is refused further down.
    if (!group)
        group = groupAcrossHighlightedLane(pt);
    auto reset = [this] {
        compositeStartGroup = nullptr;
        removePreviewLine();
    };
    if (!group) {
        reset();
        return;
    }
    DetectorGroup *first = compositeStartGroup;
    if (!first) {
        compositeStartGroup = group;
        startPreviewLine(group->pos());
        return;
    }
    // Returns without a reset: the first group stays picked, so another end can be clicked.
    if (compositeAlreadyJoined(first, group))
        return;
    Edge *edge1 = nullptr;
    Edge *edge2 = nullptr;
    if (!compositeEdges(first, group, &edge1, &edge2)) {
        reset();
        return;
    }
    // The first detector stands for the whole group. value(0) gives null for an empty group, and
    // the lane then stays null too.
    Detector *firstDetector = first->detectors().value(0);
    Lane *firstLane = firstDetector ? qobject_cast<Lane *>(firstDetector->parent()) : nullptr;
    // Only builds the object. Adding it to the network is left to each branch, because the route
    // branch must first insert its edges and set the controller.
    auto makeComposite = [this, first, group] {
        auto *composite = new CompositeDetector(net);
        composite->setStart(first);
        composite->setEnd(group);
        return composite;
    };
    if (edge1 == edge2) {
        Detector *second = group->detectors().value(0);
        Lane *secondLane = second ? qobject_cast<Lane *>(second->parent()) : nullptr;
        // On one edge both lanes must run the same way and the start may not lie beyond the end:
        // from 25 to 40 is accepted, from 40 to 25 refused. Equal distances pass.
        if (firstLane && secondLane
            && (firstLane->forward() != secondLane->forward()
                || firstDetector->distance() > second->distance())) {
            emit q->logMessage(NetEdit::tr("Invalid direction for composite detector"),
                               QtCriticalMsg);
            reset();
            return;
        }
        CompositeDetector *composite = makeComposite();
        net->addItem(composite, 0);
        pushAddItem(composite);
        reset();
        return;
    }
    Route *found = net->findRoute(edge1, firstLane ? firstLane->endNode() : nullptr, edge2);
    if (!found) {
        emit q->logMessage(net->errorString(), QtCriticalMsg);
        reset();
        return;
    }
    CompositeDetector *composite = makeComposite();
    const QList<RouteStep> steps = found->steps();
    // The first and last steps are the edges of the two groups, so only those between them are
    // inserted: a route A, B, C, D adds B and C, and a route of two steps adds none.
    for (int i = 1; i + 1 < steps.size(); ++i)
        composite->insertEdge(steps.at(i).edge, -1);
    Node *controlled = nullptr;
    // Later steps overwrite earlier ones, so the last end node found before the final edge decides
    // the controller. A step without an end node keeps the previous choice.
    for (int i = 0; i + 1 < steps.size(); ++i) {
        if (Node *end = found->endNode(i))
            controlled = end;
    }
    if (Granule *granule = controlled ? controlled->granule() : nullptr)
        composite->setTl(granule->tlId());
    // The route served only as a search result and is never added to the network, so it is deleted
    // here, after its last use.
    delete found;
    net->addItem(composite, 0);
    pushAddItem(composite);
    reset();
}

void NetEditPrivate::crosswalkClick(const QPointF &pt)
{
    Lane *lane = secondLaneClick(pt);
    if (!lane)
        return;
    Lane *lane1 = connectionStartLane;
    // The start of the preview line stands for the point of the first click; without a line the
    // current point has to serve.
    const QPointF p1 =
        previewLine && !previewLine->points().isEmpty() ? previewLine->points().first() : pt;
    // Infinity marks a lane end that cannot carry a crosswalk, being missing or a dead end, so it
    // loses every comparison with a real distance.
    const double none = std::numeric_limits<double>::infinity();
    auto toNode = [none](Node *node, const QPointF &p) {
        return node && node->type() != Node::DeadEnd ? geoDistance(node->pos(), p) : none;
    };
    Node *junction = nullptr;
    // The first lane decides alone whenever it has a usable end; the second is asked only when it
    // has none.
    const QPair<Lane *, QPointF> probes[] = {{lane1, p1}, {lane, pt}};
    for (const auto &probe : probes) {
        const double toStart = toNode(probe.first->startNode(), probe.second);
        const double toEnd = toNode(probe.first->endNode(), probe.second);
        if (toStart == none && toEnd == none)
            continue;
        // The nearer end wins, and a tie goes to the end node. With 12 to the start and 30 to the
        // end, the start node is taken.
        junction = toEnd <= toStart ? probe.first->endNode() : probe.first->startNode();
        break;
    }
    if (!junction) {
        emit q->logMessage(NetEdit::tr("Can't find junction for given lanes"), QtWarningMsg);
    } else {
        auto offsetOn = [junction](Lane *l, const QPointF &p) {
            // Offsets count from the junction, while the distance along a lane counts from its
            // start. On a lane of 100 that ends at the junction, a click at 92 gives an offset of
            // 8; on one that starts there, the distance is used as it is.
            const double along = distanceAlong(l->fullSkeleton(), p);
            return l->endNode() == junction ? l->fullLength() - along : along;
        };
        auto *crosswalk = new CrossWalk(net);
        crosswalk->setJunction(junction);
        crosswalk->setLane1(lane1);
        crosswalk->setOffset1(offsetOn(lane1, p1));
        crosswalk->setLane2(lane);
        crosswalk->setOffset2(offsetOn(lane, pt));
        net->addItem(crosswalk, 0);
        if (CrossWalk *model = templateCrosswalk) {
            // The template passes on width and speed only; junction, lanes and offsets come from
            // the clicks.
            crosswalk->setWidth(model->width());
            crosswalk->setMaxSpeed(model->maxSpeed());
            emit crosswalk->dirty();
        }
        pushAddItem(crosswalk);
    }
    removePreviewLine();
    connectionStartLane = nullptr;
}

void NetEditPrivate::walkingAreaClick(const QPointF &pt)
{
    // The first click makes the area even when it hits nothing that can be added; later clicks
    // extend the same one for as long as walkingArea is set.
    if (!walkingArea) {
        auto *area = new WalkingArea(net);
        walkingArea = area;
        net->addItem(area, 0);
    }
    // The item the pointer marks (hoverItem, else highlightedItem), looked
    // up in the network's table: one that went since is not found.
    GenericGraphicsItem *marked = hoverItem ? hoverItem : highlightedItem;
    NetObject *target = marked ? net->item2object(marked) : nullptr;
    if (!target)
        target = objectAt(pt, -1);

    if (auto *line = qobject_cast<Stopline *>(target)) {
        if (closedToPedestrians(line))
            return;
        walkingArea->addStopline(line);
        emit walkingArea->dirty();
        return;
    }
    auto *crosswalk = qobject_cast<CrossWalk *>(target);
    // With fewer than two points there are no two ends to compare below, and an empty skeleton has
    // no first or last point to read.
    if (!crosswalk || crosswalk->skeleton().size() < 2)
        return;
    const GeoPolyline &skeleton = crosswalk->skeleton();
    // The lane is chosen by the nearer end of the crosswalk: with 3 to the first point and 11 to
    // the last, lane1 is passed. Equal distances give lane2.
    const bool nearFirst =
        geoDistance(pt, skeleton.constLast()) > geoDistance(pt, skeleton.constFirst());
    walkingArea->addCrossWalk(crosswalk, nearFirst ? crosswalk->lane1() : crosswalk->lane2(),
                              true);
    emit walkingArea->dirty();
}

void NetEditPrivate::joinNodesClick(const QPointF &pt)
{
    Node *node = pickNode(pt, true);
    if (!node) {
        removePreviewLine();
        chainStartNode = nullptr;
        return;
    }
    Node *start = chainStartNode;
    if (!start) {
        chainStartNode = node;
        startPreviewLine(node->pos());
        return;
    }
    if (node == start)
        return;
    if (Edge *edge = joinChainStartTo(node, true))
        emit edge->dirty();
    // Each join needs two fresh picks: unlike the edge tool, the chain does not go on from the
    // second node, and the pick ends even when no edge came back.
    removePreviewLine();
    chainStartNode = nullptr;
}

void NetEditPrivate::routeClick(const QPointF &pt)
{
    // Runs only while the pointer is over a lane (set by the hover step).
    if (!connectionStartLane)
        return;
    auto *lane = qobject_cast<Lane *>(pickObject(pt, LaneType, true));
    if (!lane) {
        // Any answer but Yes returns to drawing with the route as it is.
        if (QMessageBox::question(view, QString(), NetEdit::tr("Finish the route?"),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton)
            != QMessageBox::Yes)
            return;
        // A document holds no route of one edge: the tool goes on drawing.
        if (route && route->edgeCount() == 1) {
            emit q->logMessage(
                NetEdit::tr("A route needs at least two edges: click a lane of the next edge"),
                QtWarningMsg);
            return;
        }
        finishMode();
        return;
    }
    Edge *edge = lane->edge();
    if (!route) {
        auto *made = new Route(net);
        route = made;
        // The route gets its first edge before the network gets the route, so it is never added
        // empty. The lane's end node goes along with the edge to tell which way it is travelled.
        made->addEdge(edge, lane->endNode());
        net->addItem(made, 0);
        // Out of its layer until the mode ends and puts it on "Routes".
        if (GenericGraphicsItem *item = net->object2item(made))
            item->setParentItem(nullptr);
        emit made->dirty();
        return;
    }
    // An edge that does not continue the route is refused by the route.
    route->addEdge(edge, lane->endNode());
    emit route->dirty();
}
