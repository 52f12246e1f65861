// The operations behind the context-menu entries: granules and groups,
// vehicle classes, stop-line offsets and junction connections, geometry and
// relation edits, junction and lane operations, selection commands and
// granule saving.

#include "netedit.h"
#include "netedit_p.h"
#include "neteditcommon_p.h"
#include "adjuststoplinesoffset.h"
#include "connectiong.h"
#include "crosswalkg.h"
#include "genericgraphicsitem.h"
#include "itemtypes.h"
#include "membershipcommands.h"
#include "networkg.h"
#include "tazg.h"
#include "topologycommands.h"
#include "undocommands.h"
#include "walkingareag.h"

#include "signalgroupcontenta.h"

#include "control/detector.h"
#include "control/detectorgroup.h"
#include "control/granule.h"
#include "control/route.h"
#include "control/signalgroup.h"
#include "geometry/geopolyline.h"
#include "geometry/geoutil.h"
#include "model/netobject.h"
#include "road/connection.h"
#include "road/crosswalk.h"
#include "road/edge.h"
#include "road/edgegroup.h"
#include "road/lane.h"
#include "road/node.h"
#include "road/stopline.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QInputDialog>
#include <QPointer>
#include <QSet>
#include <QSettings>
#include <QTreeWidget>
#include <QUndoStack>

#include <algorithm>
#include <climits>

namespace Kavrelga {

namespace {

// The full set serves as a mask when classes are removed and as the argument that disallows
// everything.
const Kavrela::Lane::VehicleClasses kAllClasses(Kavrela::Lane::vcAll);
// The default is every class except pedestrians and trams, whose bits are cleared from the full
// set.
const Kavrela::Lane::VehicleClasses kDefaultClasses(int(Kavrela::Lane::vcAll) & ~int(Kavrela::Lane::vcPedestrian)
                                                    & ~int(Kavrela::Lane::vcTram));

} // namespace

// --- vehicle classes, stop lines, connections ----------------------------------

void NetEditPrivate::processAllowCommand(QAction *action, int command)
{
    if (!action)
        return;
    // The classes come as text in the action's data. Commands 4 and 5 do not use them, yet they
    // still need an action because of the null check above.
    const Kavrela::Lane::VehicleClasses classes =
        Kavrela::Lane::String2VehicleClasses(action->data().toString());
    for (Kavrela::NetObject *o : sceneSelectedObjects()) {
        auto *lane = exactly<Kavrela::Lane>(o);
        if (!lane)
            continue;
        // A command is made and pushed for each lane separately, so three selected lanes lead to
        // three pushes. Without an undo stack the lanes are changed directly.
        ChangePropertyCommand *cmd = nullptr;
        if (undoStack) {
            cmd = new ChangePropertyCommand(q);
            cmd->addObject(lane, QByteArrayLiteral("allowed"));
            // saveBefore() must come ahead of the switch and finish() after it, since the two
            // calls enclose the change that undo has to reverse.
            cmd->saveBefore();
        }
        switch (command) {
        case 1:
            // A checked entry adds its classes and an unchecked one takes them away; the others
            // stay as they are. With allowed bits 0110 and classes 0010, checked leaves 0110 and
            // unchecked gives 0100. The mask also drops bits outside the full set.
            if (action->isChecked())
                lane->setAllowed(classes | lane->allowed());
            else
                lane->setAllowed(lane->allowed() & ~classes & kAllClasses);
            break;
        case 2:
            lane->setAllowed(classes);
            break;
        case 3:
            lane->setDisallowed(classes);
            break;
        case 4:
            lane->setDisallowed(kAllClasses);
            break;
        case 5:
            lane->setAllowed(kDefaultClasses);
            break;
        default:
            break;
        }
        if (cmd) {
            cmd->finish();
            // The stack takes ownership, and push() calls the command's redo() at once, on a lane
            // that already has its new classes.
            undoStack->push(cmd);
        }
    }
}

void NetEdit::allow(QAction *action)
{
    d->processAllowCommand(action, 1);
}

void NetEdit::allowOnly(QAction *action)
{
    d->processAllowCommand(action, 2);
}

void NetEdit::disallowOnly(QAction *action)
{
    d->processAllowCommand(action, 3);
}

void NetEdit::disallowAll()
{
    // Called directly rather than from an action's signal, this passes null and
    // processAllowCommand() returns without touching a lane.
    d->processAllowCommand(qobject_cast<QAction *>(sender()), 4);
}

void NetEdit::allowDefault()
{
    d->processAllowCommand(qobject_cast<QAction *>(sender()), 5);
}

void NetEdit::adjustStoplinesOffset()
{
    if (!d->net)
        return;
    pushOrRun(d->undoStack, new AdjustStoplinesOffset(d->net, selectedJunctions(d)));
}

// --- selection commands --------------------------------------------------------


void NetEdit::selectLanesEdgeGroup()
{
    selectLaneOwners(d, true);
}

// --- junction, lane and group operations ---------------------------------------

void NetEdit::removeJunctionWithJoin()
{
    if (!d->net)
        return;
    QList<Kavrela::Node *> nodes;
    for (Kavrela::Node *n : selectedJunctions(d)) {
        // A junction qualifies with exactly two edges or exactly two edge groups. Four edges in
        // two groups pass by the second test, while three edges in three groups fail both.
        if (n->edgesCount() == 2 || n->edgeGroups().size() == 2)
            nodes << n;
    }
    if (nodes.isEmpty())
        return;
    pushOrRun(d->undoStack, new RemoveJuncWithJoinCommand(d->net, nodes));
}

// The click position of the sending entry in model metres and the one
// selected scene object; false when the entry or the selection does not fit.
static bool insertTarget(NetEditPrivate *d, QObject *sender, Kavrela::NetObject **obj, QPointF *pos)
{
    auto *action = qobject_cast<QAction *>(sender);
    if (!action || !d->scene || !d->net)
        return false;
    // Exactly one item must be selected, as the click position has to belong to one object.
    const QList<QGraphicsItem *> selected = d->scene->selectedItems();
    if (selected.size() != 1)
        return false;
    *obj = d->net->item2object(selected.first());
    *pos = action->data().toPointF();
    Kavrela::GeoUtil *geo = d->net->geoUtil();
    // In a projected net the entry carries geographic coordinates, which are converted here;
    // otherwise the point is used as it came.
    if (isProjected(geo))
        *pos = geo->geoToXY(*pos);
    // Both outputs have been written by now even if the result is false, so callers may use them
    // only after true.
    return *obj != nullptr;
}

void NetEdit::insertJunctionOnEdge()
{
    Kavrela::NetObject *obj = nullptr;
    QPointF pos;
    if (!insertTarget(d, sender(), &obj, &pos))
        return;
    Kavrela::Edge *edge = exactly<Kavrela::Edge>(obj);
    // A selected lane stands for its edge, so clicking either one leads to the same insertion. A
    // lane without an edge leaves null and ends the call below.
    if (auto *lane = exactly<Kavrela::Lane>(obj))
        edge = lane->edge();
    if (!edge)
        return;
    double distance = 0;
    // pointOn() is called for the distance it writes through its second argument; its return value
    // is not needed. That distance tells the command where along the skeleton to insert.
    edge->skeleton().pointOn(pos, &distance);
    // The command may delete the edge it works on. The guard then reads null, and objectAdded() is
    // not called with a dangling pointer.
    QPointer<Kavrela::Edge> guard(edge);
    pushOrRun(d->undoStack, new InsertJunctionCommand(d->net, edge, distance));
    if (guard)
        objectAdded(guard, nullptr);
}

void NetEdit::insertJunctionOnEdgeGroup()
{
    Kavrela::NetObject *obj = nullptr;
    QPointF pos;
    if (!insertTarget(d, sender(), &obj, &pos))
        return;
    Kavrela::EdgeGroup *group = exactly<Kavrela::EdgeGroup>(obj);
    // The group is reached from a lane through its edge. A lane with no edge, or an edge outside
    // any group, gives null and nothing is inserted.
    if (auto *lane = exactly<Kavrela::Lane>(obj))
        group = lane->edge() ? lane->edge()->group() : nullptr;
    if (!group)
        return;
    double distance = 0;
    group->skeleton().pointOn(pos, &distance);
    // As with a single edge, the group may not outlive the command, so it is reported only if the
    // guard still holds it.
    QPointer<Kavrela::EdgeGroup> guard(group);
    pushOrRun(d->undoStack, new InsertJunctionCommand(d->net, group, distance));
    if (guard)
        objectAdded(guard, nullptr);
}

void NetEdit::insertLane()
{
    if (!d->net)
        return;
    auto *action = qobject_cast<QAction *>(sender());
    // The entry's data chooses the side; a call that no action sent inserts on the right.
    const bool right = action ? action->data().toBool() : true;
    QList<Kavrela::NetObject *> added;
    for (Kavrela::NetObject *o : d->sceneSelectedObjects()) {
        auto *lane = exactly<Kavrela::Lane>(o);
        if (!lane)
            continue;
        Kavrela::Edge *edge = lane->edge();
        // A missing edge and a lane its edge does not know both give -1. Either one stops the
        // whole run, not just this lane, and later selected lanes are not reached.
        const int i = edge ? edge->laneIndex(lane) : -1;
        if (i < 0) {
            emit logMessage(tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Invalid lane %1 for edge %2"))
                                .arg(lane->objectName(), edge ? edge->objectName() : QString()),
                            QtCriticalMsg);
            // The lanes inserted before stay, without an undo step.
            if (!added.isEmpty())
                d->changedWithoutUndo();
            return;
        }
        auto *fresh = new Kavrela::Lane(edge);
        fresh->setWidth(lane->width());
        // The right side passes the lane's own index and the left side the next one: for a lane at
        // index 1, that is 1 or 2.
        edge->insertLane(right ? i : i + 1, fresh);
        d->net->addItem(fresh, 0);
        // A distance is copied only if it was fixed on the source lane. Where the source works it
        // out automatically, the new lane keeps its own setting. The start line below follows the
        // same rule.
        if (lane->stopline() && fresh->stopline() && !lane->stopline()->autoDistance())
            fresh->stopline()->setDistance(lane->stopline()->distance());
        if (lane->startline() && fresh->startline() && !lane->startline()->autoDistance())
            fresh->startline()->setDistance(lane->startline()->distance());
        fresh->setAllowed(lane->allowed());
        fresh->setMaxSpeed(lane->maxSpeed());
        added << fresh;
    }
    // All new lanes go into a single command, so one undo removes them together. They are already
    // in the net when it is pushed.
    if (d->undoStack && !added.isEmpty())
        d->undoStack->push(new AddItemCommand(this, added));
}

void NetEdit::removeEdgeFromGroup()
{
    if (!d->net)
        return;
    QList<Kavrela::Edge *> edges;
    for (Kavrela::NetObject *o : d->selectedObjects()) {
        Kavrela::Edge *edge = qobject_cast<Kavrela::Edge *>(o);
        // A lane counts as its edge. Two selected lanes of one edge would list it twice, which the
        // contains() test below prevents; edges without a group are left out.
        if (auto *lane = qobject_cast<Kavrela::Lane *>(o))
            edge = lane->edge();
        if (edge && edge->group() && !edges.contains(edge))
            edges << edge;
    }
    if (edges.isEmpty())
        return;
    pushOrRun(d->undoStack, new RemoveEdgeFromGroupCommand(d->net, edges));
}

void NetEdit::recalculateSelectedRoutes()
{
    for (Kavrela::NetObject *o : d->sceneSelectedObjects()) {
        // The routes are only told to recalculate; no undo step is pushed for it.
        if (auto *route = exactly<Kavrela::Route>(o))
            route->setChanged(nullptr, Kavrela::Route::dfRecalculate);
    }
}

// --- granules and groups -------------------------------------------------------

void NetEdit::createDtGroup()
{
    if (!d->net)
        return;
    QList<QPair<Kavrela::Detector *, Kavrela::Lane *>> members;
    for (Kavrela::NetObject *o : d->sceneSelectedObjects()) {
        auto *det = exactly<Kavrela::Detector>(o);
        // Only detectors whose parent is a lane take part, because the grouping below goes by the
        // lane's edge.
        auto *lane = det ? qobject_cast<Kavrela::Lane *>(det->parent()) : nullptr;
        if (lane)
            members << qMakePair(det, lane);
    }
    // Groups that exist already take in further detectors: their state
    // before goes into the same step as the new groups, so that undo gives
    // them back their members (undo takes the new groups away first).
    QUndoCommand *step = nullptr;
    ChangePropertyCommand *changed = nullptr;
    if (d->undoStack) {
        for (const auto &m : qAsConst(members)) {
            if (Kavrela::DetectorGroup *g = m.first->group()) {
                if (!step) {
                    step = new QUndoCommand;
                    // Made as a child of the step, the command is owned by it and is undone and
                    // redone with it. The step exists only if at least one selected detector
                    // already has a group.
                    changed = new ChangePropertyCommand(this, step);
                }
                changed->addObject(g, QByteArray());
            }
        }
        // The old state has to be taken here, before the loop below changes members and allowed
        // classes of these groups.
        if (changed)
            changed->saveBefore();
    }
    // A detector that is grouped already pulls the other selected detectors
    // of its edge into its group, whichever comes first in the selection.
    QHash<Kavrela::Edge *, Kavrela::DetectorGroup *> chosen;
    for (const auto &m : qAsConst(members)) {
        Kavrela::Edge *edge = m.second->edge();
        // The first grouped detector on an edge decides. If D1 has no group, D2 is in G and D3 is
        // in H, all on one edge and in that order, G is chosen and all three are added to G. H was
        // recorded above too, so undo covers its loss.
        if (m.first->group() && !chosen.contains(edge))
            chosen.insert(edge, m.first->group());
    }
    QList<Kavrela::NetObject *> created;
    for (const auto &m : qAsConst(members)) {
        Kavrela::Detector *det = m.first;
        Kavrela::Lane *lane = m.second;
        Kavrela::Edge *edge = lane->edge();
        Kavrela::DetectorGroup *group = chosen.value(edge);
        if (!group)
            group = det->group();
        if (!group) {
            // This is reached when no selected detector of the edge has a group. The first one
            // creates it, and the entry made in the hash below lets the rest of that edge join
            // instead of creating more.
            group = new Kavrela::DetectorGroup(edge);
            d->net->addItem(group, 0);
            // The new group starts with the classes of the first lane only, replacing what it was
            // constructed with; the union below adds the others.
            group->setAllowed(lane->allowed());
            created << group;
        }
        chosen.insert(edge, group);
        // The group allows whatever at least one of its added lanes allows. Lanes with bits 0001
        // and 0100 give 0101. Nothing is taken away, so an existing group keeps its earlier
        // classes.
        group->setAllowed(group->allowed() | lane->allowed());
        group->addDetector(det);
    }
    // Without a stack the groups and memberships simply stay as made above.
    if (!d->undoStack)
        return;
    // No step means that no existing group was touched, so a plain add command is enough, and with
    // no new groups nothing is pushed.
    if (!step) {
        if (!created.isEmpty())
            d->undoStack->push(new AddItemCommand(this, created));
        return;
    }
    // The new state is recorded only now, when all detectors have been added.
    changed->finish();
    step->setText(changed->text());
    // The add command becomes the step's second child. Children are undone in reverse order, which
    // is what takes the new groups away before the old ones are restored. The step owns it, so it
    // needs no delete here.
    if (!created.isEmpty())
        step->setText((new AddItemCommand(this, created, step))->text());
    d->undoStack->push(step);
}

void NetEdit::addDtToGroup()
{
    Kavrela::DetectorGroup *group = nullptr;
    QList<Kavrela::Detector *> candidates;
    for (Kavrela::NetObject *o : d->sceneSelectedObjects()) {
        // The first group in the selection is the target; further groups are ignored.
        if (!group) {
            if (auto *g = exactly<Kavrela::DetectorGroup>(o))
                group = g;
        }
        if (auto *det = exactly<Kavrela::Detector>(o))
            candidates << det;
    }
    if (!group)
        return;
    bool added = false;
    for (Kavrela::Detector *det : qAsConst(candidates)) {
        auto *lane = qobject_cast<Kavrela::Lane *>(det->parent());
        // Only detectors that are still free and lie on the group's own edge are taken. Unlike
        // createDtGroup(), this never moves a detector out of another group.
        if (!det->group() && lane && lane->edge() == group->edge()) {
            group->addDetector(det);
            added = true;
        }
    }
    // The group takes them without an undo step.
    if (added)
        d->changedWithoutUndo();
}

void NetEdit::addEdgeToGroup()
{
    if (!d->net)
        return;
    Kavrela::EdgeGroup *group = nullptr;
    QList<Kavrela::Edge *> edges;
    for (Kavrela::NetObject *o : d->sceneSelectedObjects()) {
        if (auto *g = exactly<Kavrela::EdgeGroup>(o)) {
            if (!group)
                group = g;
        } else if (auto *e = exactly<Kavrela::Edge>(o)) {
            edges << e;
        }
    }
    // The tree is asked only when the scene selection holds no group. Edges already collected from
    // the scene are kept, and the test below stops the same edge from being added again from the
    // tree.
    if (!group) {
        for (QTreeWidgetItem *ti : d->objectsTree->selectedItems()) {
            Kavrela::NetObject *o = d->treeItemObjects.value(ti);
            if (auto *g = exactly<Kavrela::EdgeGroup>(o)) {
                if (!group)
                    group = g;
            } else if (auto *e = exactly<Kavrela::Edge>(o)) {
                if (!edges.contains(e))
                    edges << e;
            }
        }
    }
    if (!group)
        return;
    pushOrRun(d->undoStack, new AddEdgeToGroupCommand(d->net, group, edges));
}

// --- granule files -------------------------------------------------------------

void NetEdit::saveGranule()
{
    if (!d->net)
        return;
    Kavrela::Granule *granule = nullptr;
    // Only one granule is saved: the first found among the selected tree items.
    for (QTreeWidgetItem *ti : d->objectsTree->selectedItems()) {
        if (auto *g = qobject_cast<Kavrela::Granule *>(d->treeItemObjects.value(ti))) {
            granule = g;
            break;
        }
    }
    if (!granule)
        return;
    QSettings settings;
    settings.setIniCodec("UTF-8");
    settings.beginGroup(QStringLiteral("netedit"));
    const QVariant stored = settings.value(QStringLiteral("last_save_dir"),
                                           QCoreApplication::applicationDirPath());
    // The folder is written below as UTF-8 bytes and has to be decoded the same way. The default,
    // or a value stored as text, is read as a string.
    QString dir = stored.type() == QVariant::ByteArray ? QString::fromUtf8(stored.toByteArray())
                                                       : stored.toString();
    // The remembered folder may have been removed since, in which case the dialog starts in the
    // application's folder.
    if (!QFileInfo::exists(dir))
        dir = QCoreApplication::applicationDirPath();
    const QString fileName = QFileDialog::getSaveFileName(
        d->view, tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Save granule")), dir,
        tg(QT_TRANSLATE_NOOP("NetEditPrivate",
                             "kavrel files (*.kvla);;Full geometry network files (*.kvlaf);;All files (*.*)")));
    // A null name means that the dialog was cancelled. The remembered folder then stays unchanged.
    if (fileName.isNull()) {
        settings.endGroup();
        return;
    }
    // The folder is remembered before the save is tried, so it is kept even if writing the file
    // fails.
    settings.setValue(QStringLiteral("last_save_dir"), QFileInfo(fileName).absolutePath().toUtf8());
    if (!d->net->saveGranules(fileName, {granule}, false)) {
        emit logMessage(tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Error saving granule to %1: %2"))
                            .arg(fileName, d->net->errorString()),
                        QtCriticalMsg);
    }
    settings.endGroup();
}

// --- geometry and relation edits -----------------------------------------------

void NetEdit::editEdgeSkeleton()
{
    QList<QGraphicsItem *> items = sceneSelection(d);
    const QList<QTreeWidgetItem *> treeSel = d->objectsTree->selectedItems();
    // The tree item is appended to the scene selection, not put in its place. With nothing
    // selected in the scene this gives one item and the edit goes on; with two selected it gives
    // three, and the check below stops.
    if (items.size() != 1 && treeSel.size() == 1 && d->net) {
        if (GenericGraphicsItem *gi = d->net->object2item(d->treeItemObjects.value(treeSel.first())))
            items << gi;
    }
    if (items.size() != 1)
        return;
    QGraphicsItem *item = items.first();
    if (item->type() == EdgeType || item->type() == EdgeGroupType)
        geometryEdit(d, item);
    // The starting state is stored after geometryEdit() has run, for whichever geometry command is
    // pending at that point.
    if (d->pendingGeometryCommand)
        d->pendingGeometryCommand->saveBefore();
}

void NetEdit::editPolygonShape()
{
    editSingle(d, PolygonObjectType);
}

void NetEdit::editTaz()
{
    startRelationEdit(d, TazType, d->tazsEdit, &Tazg::setConnectionsEdit);
}

} // namespace Kavrelga
