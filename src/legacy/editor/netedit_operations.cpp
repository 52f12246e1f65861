// The legacy editor's operations on the road model started from the tool
// bar and the context menus: the add-edge step, lane sections, junction
// insertion and duplication, lane insertion, detector groups, the
// vehicle-class commands and vertex editing of an edge.
#include "legacy/editor/netedit.h"
#include "legacy/editor/netedit_p.h"

#include "legacy/editor/topologycommands.h"
#include "legacy/editor/undocommands.h"
#include "editor/common/neteditcommon_p.h"

#include "legacy/control/detector.h"
#include "legacy/control/detectorgroup.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/geometry/geopolyline.h"
#include "legacy/road/connection.h"
#include "legacy/road/crosswalk.h"
#include "legacy/road/edge.h"
#include "legacy/road/lane.h"
#include "legacy/road/node.h"
#include "legacy/road/split.h"
#include "legacy/road/stopline.h"
#include "legacy/scene/edgeg.h"
#include "legacy/scene/genericgraphicsitem.h"
#include "legacy/scene/kavrelg.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QMenu>
#include <QMetaObject>
#include <QUndoStack>

#include <algorithm>
#include <limits>

namespace {

// The allowed classes of a new lane section.
const Split::VehicleClasses defaultClasses(9046307);

// The one selected scene item's object when it is a T, else null.
template <class T> T *singleSelected(NetEditPrivate *d)
{
    // Needs a scene and a network. Two or more selected items give null, just as an empty
    // selection does, so callers need one test for both.
    const QList<QGraphicsItem *> items = d->scene->selectedItems();
    return items.size() == 1 ? qobject_cast<T *>(d->net->item2object(items.first())) : nullptr;
}

// The clicked scene point that a context action carries.
bool clickedPoint(QObject *sender, QPointF *point)
{
    // sender() is set while a slot runs because of a signal; a direct call gives null and ends
    // here. On false the point is left untouched.
    auto *action = qobject_cast<QAction *>(sender);
    if (!action || action->data().userType() != QMetaType::QPointF)
        return false;
    *point = action->data().toPointF();
    return true;
}

// Gives to the first section of lane the classes and speed of source's
// first section; every later section of source whose distance is at most
// limit becomes a new section of lane, registered with net (with none, the
// lane's own registration takes them).
void copySections(Kavrel *net, Lane *source, Lane *lane, double limit, bool copyFirstDistance)
{
    // The new lane's first section is changed in place, not added, so the loop below starts at 1.
    Split *first = lane->split(0);
    Split *sourceFirst = source->split(0);
    if (first && sourceFirst) {
        if (copyFirstDistance)
            first->setDistance(sourceFirst->distance());
        first->setAllowed(sourceFirst->allowed());
        first->setMaxSpeed(sourceFirst->maxSpeed());
    }
    for (int i = 1; i < source->splitCount(); ++i) {
        Split *from = source->split(i);
        // Stopping at the first section past the limit relies on the sections being in order of
        // distance. With sections at 0, 30 and 70 and a limit of 50, the one at 30 is copied and
        // the one at 70 ends the loop.
        if (from->distance() > limit)
            break;
        auto *split = new Split(lane);
        split->setDistance(from->distance());
        split->setMaxSpeed(from->maxSpeed());
        split->setAllowed(from->allowed());
        lane->addSplit(split);
        if (net)
            net->addItem(split, 0);
    }
}

// A fixed distance of a line of source goes to the same line of lane.
void copyLineDistance(Stopline *from, bool fromPresent, Stopline *to, bool toPresent)
{
    // A source line whose distance is automatic is not copied, so the target keeps its own
    // setting. Both flags and both pointers are tested, so callers may pass a line that is absent.
    if (fromPresent && toPresent && from && to && !from->autoDistance())
        to->setDistance(from->distance());
}

// The method is called by name through the meta-object, so renaming it breaks this call at run
// time, not at compile time. The direct connection makes it finish before the caller goes on.
void updateNetwork(Kavrel *net)
{
    QMetaObject::invokeMethod(net, "updateGeometry", Qt::DirectConnection);
}

} // namespace

// --- the add-edge step ------------------------------------------------------

void NetEditPrivate::addEdge(Node *node)
{
    // Needs a start picked earlier, by enterMode() or by a previous step. Each call makes one edge
    // and leaves its node as the next start, so repeated calls build a chain.
    if (!node || !chainStartNode || !net)
        return;
    Node *from = chainStartNode;
    Node *to = node;
    // An edge from a junction to a dead end runs from the dead end.
    if (chainStartNode->type() != Node::DeadEnd && node->type() == Node::DeadEnd)
        std::swap(from, to);
    // Both ends are set before the edge is registered, so the network does not receive an edge
    // without nodes. The lanes follow after registration.
    auto *edge = new Edge();
    edge->setStart(from);
    edge->setEnd(to);
    net->addItem(edge, 0);

    if (Edge *model = templateEdge) {
        edge->setLanesOffset(model->lanesOffset());
        for (int i = 0; i < model->lanesCount(); ++i) {
            Lane *source = model->lane(i);
            auto *lane = new Lane(edge);
            lane->setFroward(source->forward());
            lane->setWidth(source->width());
            edge->insertLane(i, lane);
            net->addItem(lane, 0);
            lane->setOffset(source->offset());
            // The length of the new lane is the limit, since the new edge may be shorter than the
            // template. With template sections at 0, 40 and 120 and a lane of 100, the one at 120
            // is left out. The first section keeps its own distance and takes classes and speed.
            copySections(net, source, lane, lane->fullLength(), false);
            copyLineDistance(source->stopline(), source->hasStopline(), lane->stopline(),
                             lane->hasStopline());
            copyLineDistance(source->startline(), source->hasStartline(), lane->startline(),
                             lane->hasStartline());
        }
    } else {
        // Without a template the edge gets two lanes: the forward one at index 0 and the backward
        // one at index 1.
        for (const bool forward : {true, false}) {
            auto *lane = new Lane(edge);
            lane->setFroward(forward);
            edge->insertLane(forward ? 0 : 1, lane);
            net->addItem(lane, 0);
        }
    }
    edge->setDirty(Edge::DirtyFlags(255));
    emit from->dirty();
    emit to->dirty();

    // The chain goes on from the node that was passed in, not from the end of the edge, because
    // the two can differ after the swap. From junction J to dead end D the edge runs from D to J,
    // yet the next edge starts at D.
    chainStartNode = node;
    startPreviewLine(node->pos());
    // Pushed when the edge has its lanes. A push runs the command's redo() at once, so that first
    // redo meets an edge that is already in the network.
    if (undoStack)
        undoStack->push(new AddItemCommand(q, edge));
}

// --- sections, junctions and lanes ------------------------------------------

void NetEdit::addSplit()
{
    // Works on a single selected lane and on the point carried by the context action that was
    // triggered; without either it does nothing.
    QPointF point;
    auto *lane = singleSelected<Lane>(d);
    if (!lane || !clickedPoint(sender(), &point))
        return;
    const GeoPolyline &skeleton = lane->fullSkeleton();
    // Fewer than two points make no line on which a distance could be measured.
    if (skeleton.size() < 2)
        return;
    double distance = 0.0;
    skeleton.pointOn(point, &distance, false);
    // Looked up before the new section joins the lane, as otherwise the search could find the new
    // section itself. Taking over speed and classes means that the cut alone does not change the
    // rules along the lane.
    Split *previous = lane->splitAtDistance(distance);
    auto *split = new Split(lane);
    split->setDistance(distance);
    // The fallback for a lane with no section at that distance: speed 60 and the default classes.
    split->setMaxSpeed(previous ? previous->maxSpeed() : 60.0);
    split->setAllowed(previous ? previous->allowed() : defaultClasses);
    lane->addSplit(split);
    d->net->addItem(split, 0);
    emit lane->dirty();
    if (d->undoStack)
        d->undoStack->push(new AddItemCommand(this, split));
}

// Takes an edge or a lane; for a lane, the edge it belongs to is the one that is cut. Needs one
// selected item and a clicked point.
void NetEdit::insertJunction()
{
    QPointF point;
    const QList<QGraphicsItem *> items = d->scene->selectedItems();
    if (items.size() != 1 || !clickedPoint(sender(), &point))
        return;
    NetObject *obj = d->net->item2object(items.first());
    auto *edge = qobject_cast<Edge *>(obj);
    if (auto *lane = qobject_cast<Lane *>(obj))
        edge = lane->edge();
    if (!edge)
        return;
    const GeoPolyline &skeleton = edge->skeleton();
    if (skeleton.size() < 2)
        return;
    double distance = 0.0;
    skeleton.pointOn(point, &distance, true);
    // Made first, so that it records the edge as it was.
    auto *command = d->undoStack ? new InsertNondeCommand(d->net, edge) : nullptr;
    Node *node = d->net->insertNode(edge, distance);
    // A failed insertion is reported with the network's own error text. The command has not been
    // pushed, so the undo stack does not own it and it must be deleted here.
    if (!node) {
        emit logMessage(d->net->errorString(), QtCriticalMsg);
        delete command;
        return;
    }
    objectAdded(edge);
    updateNetwork(d->net);
    if (command) {
        // The node has to be handed over before the push, because pushing runs redo() straight
        // away.
        command->setInsertedNode(node);
        d->undoStack->push(command);
    }
}

// Adds a neighbour to the selected lanes one by one, skipping other items. The action's data tells
// the side, true for right; without an action, right is taken.
void NetEdit::insertLane()
{
    auto *action = qobject_cast<QAction *>(sender());
    const bool right = action ? action->data().toBool() : true;
    QList<NetObject *> made;
    const QList<QGraphicsItem *> items = d->scene->selectedItems();
    for (QGraphicsItem *item : items) {
        auto *lane = qobject_cast<Lane *>(d->net->item2object(item));
        if (!lane)
            continue;
        Edge *edge = lane->edge();
        // Asked anew for each lane, since an insertion earlier in the loop may have shifted the
        // indexes on the same edge.
        const int index = edge ? edge->laneIndex(lane) : -1;
        if (index < 0) {
            emit logMessage(tr("Invalid lane %1 for edge %2")
                                .arg(lane->objectName(), edge ? edge->objectName() : QString()),
                            QtCriticalMsg);
            // The lanes inserted before stay, without an undo step.
            if (!made.isEmpty())
                d->changedWithoutUndo();
            return;
        }
        // Right and left are seen in the lane's own direction of travel. For a forward lane at
        // index 1, right inserts at 1, ahead of it, and left inserts at 2. For a backward lane the
        // two are swapped.
        const bool after = right ? !lane->forward() : lane->forward();
        auto *added = new Lane(edge);
        added->setFroward(lane->forward());
        added->setWidth(lane->width());
        // The new lane is not on the edge yet, so its lines are passed as present instead of being
        // asked for; copyLineDistance() still skips a null one.
        copyLineDistance(lane->stopline(), lane->hasStopline(), added->stopline(), true);
        copyLineDistance(lane->startline(), lane->hasStartline(), added->startline(), true);
        // The sections are registered with the lane, below it in the tree.
        copySections(nullptr, lane, added, std::numeric_limits<double>::infinity(), false);
        // The sections and line distances are already in place when the lane joins the edge and is
        // registered.
        edge->insertLane(after ? index + 1 : index, added);
        d->net->addItem(added, 0);
        emit lane->dirty();
        made.append(added);
    }
    // One command covers the lanes made in this call, so a single undo removes them together.
    if (d->undoStack && !made.isEmpty())
        d->undoStack->push(new AddItemCommand(this, made));
}

// --- duplicating a junction -------------------------------------------------

namespace {

// 10 m east and north, where the document puts it.
QPointF shifted(const QPointF &p)
{
    return documentPoint(translatePoint(p, 10.0, 10.0));
}

// The line gets the source line's fixed distance; a line already at that
// value is moved off it first, so that it ends fixed.
void copyFixedLine(Stopline *from, bool present, Stopline *to)
{
    if (!present || !from || !to || from->autoDistance())
        return;
    const double value = from->distance();
    // With both lines at 12, the new line is set to 11 and then back to 12.
    if (to->distance() == value)
        to->setDistance(value - 1.0);
    to->setDistance(value);
}

} // namespace

// Builds each copy in stages: the node, its edges with fresh dead ends and lanes, then crosswalks,
// then connections. The later stages look lanes up through the copied edges, so the order matters.
void NetEdit::duplicateJunction()
{
    QList<NetObject *> made;
    const QList<QGraphicsItem *> items = d->scene->selectedItems();
    // The loop runs over a list taken beforehand, so clearing the selection inside it does not cut
    // it short. Dead ends are skipped.
    for (QGraphicsItem *item : items) {
        auto *junction = qobject_cast<Node *>(d->net->item2object(item));
        if (!junction || junction->type() == Node::DeadEnd)
            continue;
        d->scene->clearSelection();
        auto *copy = new Node(d->net);
        copy->setPos(shifted(junction->pos()));
        copy->setType(junction->type());
        d->net->addItem(copy, 0);
        made.append(copy);

        // Source edge to its copy, for this junction alone. The counterpart lookup below depends
        // on it.
        QMap<Edge *, Edge *> copies;
        const QList<Edge *> edges = junction->edges();
        for (Edge *source : edges) {
            // Copied edges run from the new dead end to the new junction. A source edge that
            // starts at the junction is therefore turned round, and its points, lane order and
            // lane directions have to turn with it.
            const bool reversed = source->start() == junction;
            Node *other = reversed ? source->end() : source->start();
            auto *far = new Node(d->net);
            far->setPos(shifted(other ? other->pos() : junction->pos()));
            far->setType(Node::DeadEnd);
            d->net->addItem(far, 0);
            made.append(far);
            auto *edgeCopy = new Edge(d->net);
            edgeCopy->setStart(far);
            edgeCopy->setEnd(copy);
            d->net->addItem(edgeCopy, 0);
            copies.insert(source, edgeCopy);
            // Just a hand-set shape is copied. For an edge with an automatic skeleton the copy's
            // shape is left to the copy itself.
            if (!source->autoSkeleton()) {
                QVector<QPointF> points;
                for (const QPointF &p : source->skeleton().points())
                    points.append(shifted(p));
                if (reversed)
                    std::reverse(points.begin(), points.end());
                edgeCopy->setSkeleton(GeoPolyline(points, false), true);
            }
            const int n = source->lanesCount();
            for (int k = 0; k < n; ++k) {
                // On a turned edge the lanes are taken from the far side. With three lanes, source
                // lanes 2, 1 and 0 become lanes 0, 1 and 2, and a forward lane becomes a backward
                // one.
                Lane *from = source->lane(reversed ? n - 1 - k : k);
                auto *lane = new Lane(edgeCopy);
                lane->setFroward(reversed ? !from->forward() : from->forward());
                lane->setWidth(from->width());
                lane->setOffset(from->offset());
                d->net->addItem(lane, 0);
                // An infinite limit copies the sections whatever their distance, here with the
                // distance of the first one too.
                copySections(d->net, from, lane, std::numeric_limits<double>::infinity(), true);
                copyFixedLine(from->startline(), from->hasStartline(), lane->startline());
                copyFixedLine(from->stopline(), from->hasStopline(), lane->stopline());
                edgeCopy->insertLane(k, lane);
            }
        }

        // The lane of the copy that stands for a lane at the junction.
        auto counterpart = [&copies, junction](Lane *lane) -> Lane * {
            // Null for a null lane or one whose edge was not copied, so callers must expect it.
            // The index is mirrored as in the lane loop: on a turned edge with three lanes, source
            // lane 0 is lane 2 of the copy.
            Edge *edge = lane ? lane->edge() : nullptr;
            Edge *edgeCopy = copies.value(edge);
            if (!edgeCopy)
                return nullptr;
            const int index = edge->laneIndex(lane);
            return edgeCopy->lane(edge->start() == junction ? edge->lanesCount() - 1 - index
                                                             : index);
        };
        // Searches the whole network and keeps the crosswalks of this junction. The list is taken
        // before the first copy is made, so new crosswalks do not enter the loop.
        const QList<CrossWalk *> crosswalks = d->net->findChildren<CrossWalk *>();
        for (CrossWalk *source : crosswalks) {
            if (source->junction() != junction)
                continue;
            auto *crosswalk = new CrossWalk(d->net);
            crosswalk->setJunction(copy);
            crosswalk->setLane1(counterpart(source->lane1()));
            crosswalk->setLane2(counterpart(source->lane2()));
            crosswalk->setOffset1(source->offset1());
            crosswalk->setOffset2(source->offset2());
            d->net->addItem(crosswalk, 0);
            crosswalk->setWidth(source->width());
            crosswalk->setMaxSpeed(source->maxSpeed());
            made.append(crosswalk);
        }
        // A second pass over the edges, because a connection can end on a lane of another edge and
        // the copies of both lanes must exist by then.
        for (Edge *source : edges) {
            const bool reversed = source->start() == junction;
            const int n = source->lanesCount();
            for (int k = 0; k < n; ++k) {
                Lane *lane = source->lane(reversed ? n - 1 - k : k);
                // Connections are read from the stop line of a lane that runs into the junction;
                // lanes leading away are reached as their ends.
                if (lane->endNode() != junction || !lane->hasStopline())
                    continue;
                Lane *start = counterpart(lane);
                const QList<Connection *> connections = lane->stopline()->connections();
                for (Connection *source : connections) {
                    // In this loop source is the connection and hides the edge of the same name
                    // outside. A connection with an end that has no copy is left out.
                    Lane *end = counterpart(source->endLane());
                    if (!start || !end)
                        continue;
                    auto *connection = new Connection(d->net);
                    connection->setFrom(start->stopline());
                    connection->setTo(end->startline());
                    d->net->addItem(connection, 0);
                }
            }
        }
    }
    // Holds the new nodes and crosswalks; the copied edges, lanes and connections are not in the
    // list and stay unselected.
    for (NetObject *obj : qAsConst(made)) {
        if (GenericGraphicsItem *item = d->net->object2item(obj))
            item->setSelected(true);
    }
    // The copies are made without an undo step.
    if (!made.isEmpty())
        d->changedWithoutUndo();
}

// --- detector groups --------------------------------------------------------

void NetEdit::createDtGroup()
{
    // The group picked for an edge in this run. Selected detectors on the same edge end up in one
    // group, while those on different edges are kept apart.
    QMap<Edge *, DetectorGroup *> chosen;
    QList<NetObject *> made;
    bool changedGroups = false;
    const QList<QGraphicsItem *> items = d->scene->selectedItems();
    for (QGraphicsItem *item : items) {
        auto *detector = exactly<Detector>(d->net->item2object(item));
        if (!detector)
            continue;
        // The edge is found through the parents, detector to lane to edge. A detector placed
        // otherwise is skipped.
        auto *lane = qobject_cast<Lane *>(detector->parent());
        auto *edge = lane ? qobject_cast<Edge *>(lane->parent()) : nullptr;
        if (!edge)
            continue;
        // The order of choice is the group already picked for the edge, then the detector's own
        // group, then a new one. If an ungrouped detector comes first, a new group is made and a
        // later detector of group G moves into it; if the one from G comes first, the ungrouped
        // one joins G.
        DetectorGroup *group = chosen.value(edge);
        if (!group)
            group = detector->group();
        if (!group) {
            group = new DetectorGroup(edge);
            d->net->addItem(group, 0);
            made.append(group);
        }
        chosen.insert(edge, group);
        // A group that was there takes the detector, or the detector leaves
        // one, without an undo step.
        if (detector->group() != group && (detector->group() || !made.contains(group)))
            changedGroups = true;
        group->addDetector(detector);
    }
    if (d->undoStack && !made.isEmpty())
        d->undoStack->push(new AddItemCommand(this, made));
    // Both can happen in one run: new groups get their undo step, and changes to older groups are
    // reported as made without one.
    if (changedGroups)
        d->changedWithoutUndo();
}

// --- vehicle classes --------------------------------------------------------

void NetEditPrivate::addVehicleClassMenus(Split *split, QMenu *menu)
{
    // With a section given, the actions carry it and act on it. With null they carry none, and
    // processAllowCommand() turns to the selected lanes instead.
    if (!menu)
        return;
    const char *names[] = {QT_TRANSLATE_NOOP("NetEditPrivate", "Allow"),
                           QT_TRANSLATE_NOOP("NetEditPrivate", "Allow only"),
                           QT_TRANSLATE_NOOP("NetEditPrivate", "Disallow only")};
    // Goes by index with the names above, so the two arrays must keep the same order. The slots
    // are named as text and are resolved when the connection is made.
    const char *receivers[] = {SLOT(allow(QAction*)), SLOT(allowOnly(QAction*)),
                           SLOT(disallowOnly(QAction*))};
    const QStringList keys = Split::VehicleClassesStringList();
    for (int i = 0; i < 3; ++i) {
        QMenu *sub = menu->addMenu(tg(names[i]));
        auto *group = new QActionGroup(sub);
        group->setExclusive(true);
        for (const QString &key : keys) {
            QAction *action = sub->addAction(q->dn(key));
            // The text shown is the display name, while the data holds the plain key that
            // processAllowCommand() parses. Parsing the shown text would tie the command to the
            // language.
            action->setData(key);
            if (split)
                action->setProperty("split", QVariant::fromValue(split));
            // Checkable in the Allow menu alone, whose command reads the checked state; the other
            // two replace the whole set.
            action->setCheckable(i == 0);
            group->addAction(action);
        }
        // Connected once through the group, which passes on the action that was triggered, so the
        // slot can read its key and section.
        QObject::connect(group, SIGNAL(triggered(QAction*)), q, receivers[i]);
    }
    QAction *none = menu->addAction(tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Disallow all")), q,
                                    SLOT(disallowAll()));
    QAction *standard = menu->addAction(tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Default")), q,
                                        SLOT(allowDefault()));
    if (split) {
        // The slots of these two entries take no argument and find the action through sender(), so
        // the section has to travel on the action here as well.
        none->setProperty("split", QVariant::fromValue(split));
        standard->setProperty("split", QVariant::fromValue(split));
    }
}

void NetEdit::allow(QAction *action)
{
    processAllowCommand(action, 1);
}

void NetEdit::allowOnly(QAction *action)
{
    processAllowCommand(action, 2);
}

void NetEdit::disallowOnly(QAction *action)
{
    processAllowCommand(action, 3);
}

// Depends on being called by an action's signal: with no sender the action is null and
// processAllowCommand() returns at once. The same goes for allowDefault().
void NetEdit::disallowAll()
{
    processAllowCommand(qobject_cast<QAction *>(sender()), 4);
}

void NetEdit::allowDefault()
{
    processAllowCommand(qobject_cast<QAction *>(sender()), 5);
}

// Shared by the five slots: 1 allows or withdraws a class, 2 allows just that class, 3 disallows
// just that class, 4 disallows everything and 5 restores the default set.
void NetEdit::processAllowCommand(QAction *action, int command)
{
    if (!action)
        return;
    // Null when the action has no such property, which selects the branch for selected lanes. The
    // parsed classes are used by commands 1 to 3.
    auto *split = action->property("split").value<Split *>();
    const Split::VehicleClasses classes = Split::String2VehicleClasses(action->data().toString());
    QList<Split *> targets;
    if (split) {
        targets.append(split);
    } else {
        const QList<QGraphicsItem *> items = d->scene->selectedItems();
        // Without a given section the command changes the first section of each selected lane.
        // Later sections keep their classes, and items that are not lanes are skipped.
        for (int i = items.size() - 1; i >= 0; --i) {
            auto *lane = qobject_cast<Lane *>(d->net->item2object(items.at(i)));
            if (lane && lane->split(0))
                targets.append(lane->split(0));
        }
    }
    // Every target is recorded before the first one changes: the state
    // before is that of all of them.
    auto *undo = d->undoStack ? new ChangePropertyCommand(this) : nullptr;
    if (undo) {
        for (Split *target : qAsConst(targets))
            undo->addObject(target, "allowed");
        undo->saveBefore();
    }
    for (Split *target : qAsConst(targets)) {
        switch (command) {
        case 1:
            // Checked adds the class bits, unchecked clears them. With allowed at 5 and a class of
            // 4, unchecking gives 1; with a class of 2, checking gives 7. The mask with vcAll
            // keeps the result within the known classes.
            target->setAllowed(action->isChecked()
                                   ? target->allowed() | classes
                                   : target->allowed() & ~classes & Split::vcAll);
            break;
        case 2:
            target->setAllowed(classes);
            break;
        case 3:
            target->setDisallowed(classes);
            break;
        case 4:
            target->setDisallowed(Split::vcAll);
            break;
        case 5:
            target->setAllowed(defaultClasses);
            break;
        default:
            break;
        }
        emit target->dirty();
    }
    if (undo) {
        // The command is finished after the targets have changed and before the push, which runs
        // its redo() at once.
        undo->finish();
        d->undoStack->push(undo);
    }
}

// --- vertex editing ---------------------------------------------------------

void NetEdit::editEdgeSkeleton()
{
    // Needs a single selected item, and vertex editing is started when that item is an edge's.
    const QList<QGraphicsItem *> items = d->scene->selectedItems();
    if (items.size() != 1)
        return;
    if (items.first()->type() == Edgeg::Type)
        geometryEdit(d, items.first());
    // The state before the edit is saved here, after geometryEdit() and before the user can move a
    // vertex. With no pending command there is nothing to save.
    if (d->pendingGeometryCommand)
        d->pendingGeometryCommand->saveBefore();
}
