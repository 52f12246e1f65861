// The operations behind the context-menu entries: granules and groups,
// vehicle classes, stop-line offsets and junction connections, geometry and
// relation edits, junction and lane operations, selection commands and
// granule saving.

#include "netedit.h"
#include "netedit_p.h"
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

#include "dialogs/signalgroupcontenta.h"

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

QString tg(const char *text)
{
    return QCoreApplication::translate("NetEditPrivate", text);
}

template <class T>
T *exactly(QObject *o)
{
    return o && o->metaObject() == &T::staticMetaObject ? static_cast<T *>(o) : nullptr;
}

bool isJunction(const Kavrela::Node *n)
{
    return n && n->type() != Kavrela::Node::DeadEnd;
}

// Pushes cmd, or without an undo stack carries it out once and drops it.
void pushOrRun(QUndoStack *stack, QUndoCommand *cmd)
{
    if (stack) {
        stack->push(cmd);
    } else {
        cmd->redo();
        delete cmd;
    }
}

const Kavrela::Lane::VehicleClasses kAllClasses(Kavrela::Lane::vcAll);
const Kavrela::Lane::VehicleClasses kDefaultClasses(int(Kavrela::Lane::vcAll) & ~int(Kavrela::Lane::vcPedestrian)
                                                    & ~int(Kavrela::Lane::vcTram));

QString groupLine(Kavrela::SignalGroup *g)
{
    return QStringLiteral("%1(number in TL=%2)").arg(g->id()).arg(g->tlId());
}

} // namespace

// The junctions among the scene's selected items, in selection order.
static QList<Kavrela::Node *> selectedJunctions(NetEditPrivate *d)
{
    QList<Kavrela::Node *> list;
    for (Kavrela::NetObject *o : d->sceneSelectedObjects()) {
        auto *n = qobject_cast<Kavrela::Node *>(o);
        if (isJunction(n))
            list << n;
    }
    return list;
}

// --- vehicle classes, stop lines, connections ----------------------------------

void NetEditPrivate::processAllowCommand(QAction *action, int command)
{
    if (!action)
        return;
    const Kavrela::Lane::VehicleClasses classes =
        Kavrela::Lane::String2VehicleClasses(action->data().toString());
    for (Kavrela::NetObject *o : sceneSelectedObjects()) {
        auto *lane = exactly<Kavrela::Lane>(o);
        if (!lane)
            continue;
        ChangePropertyCommand *cmd = nullptr;
        if (undoStack) {
            cmd = new ChangePropertyCommand(q);
            cmd->addObject(lane, QByteArrayLiteral("allowed"));
            cmd->saveBefore();
        }
        switch (command) {
        case 1:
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

void NetEdit::createJunctionConnections()
{
    if (!d->net)
        return;
    const QList<Kavrela::Node *> junctions = selectedJunctions(d);
    MakeConnectionsCommand *cmd = nullptr;
    if (d->undoStack) {
        cmd = new MakeConnectionsCommand(d->net, junctions);
        d->undoStack->push(cmd);
    }
    for (Kavrela::Node *n : junctions)
        n->makeConnections();
    if (cmd)
        cmd->saveState(junctions, false);
}

// --- selection commands --------------------------------------------------------

void NetEdit::selectJunctionConnections()
{
    if (!d->scene || !d->net)
        return;
    const QList<QGraphicsItem *> selected = d->scene->selectedItems();
    for (QGraphicsItem *gi : selected) {
        auto *node = qobject_cast<Kavrela::Node *>(d->net->item2object(gi));
        if (!isJunction(node))
            continue;
        gi->setSelected(false);
        for (int i = node->edgesCount() - 1; i >= 0; --i) {
            Kavrela::Edge *edge = node->edge(i);
            for (int j = edge->lanesCount() - 1; j >= 0; --j) {
                Kavrela::Lane *lane = edge->lane(j);
                if (lane->endNode() != node || !lane->hasStopline(nullptr) || !lane->stopline())
                    continue;
                Kavrela::Stopline *line = lane->stopline();
                for (int k = line->connectionCount() - 1; k >= 0; --k) {
                    if (GenericGraphicsItem *ci = d->net->object2item(line->connection(k)))
                        ci->setSelected(true);
                }
            }
        }
    }
}

void NetEdit::selectJunctionStoplines()
{
    if (!d->scene || !d->net)
        return;
    const QList<QGraphicsItem *> selected = d->scene->selectedItems();
    for (QGraphicsItem *gi : selected) {
        auto *node = qobject_cast<Kavrela::Node *>(d->net->item2object(gi));
        if (!isJunction(node))
            continue;
        for (int i = node->edgesCount() - 1; i >= 0; --i) {
            Kavrela::Edge *edge = node->edge(i);
            for (int j = edge->lanesCount() - 1; j >= 0; --j) {
                Kavrela::Lane *lane = edge->lane(j);
                Kavrela::NetObject *line = nullptr;
                if (lane->startNode() == node && lane->hasStartline(nullptr))
                    line = lane->startline();
                if (lane->endNode() == node && lane->hasStopline(nullptr))
                    line = lane->stopline();
                if (GenericGraphicsItem *li = line ? d->net->object2item(line) : nullptr)
                    li->setSelected(true);
            }
        }
    }
}

static void selectLaneOwners(NetEditPrivate *d, bool groups)
{
    if (!d->scene || !d->net)
        return;
    QList<Kavrela::Lane *> lanes;
    for (QGraphicsItem *gi : d->scene->selectedItems()) {
        if (auto *lane = exactly<Kavrela::Lane>(d->net->item2object(gi))) {
            gi->setSelected(false);
            lanes << lane;
        }
    }
    for (int i = lanes.size() - 1; i >= 0; --i) {
        Kavrela::Edge *edge = lanes.at(i)->edge();
        Kavrela::NetObject *owner = edge;
        if (groups)
            owner = edge ? edge->group() : nullptr;
        if (!owner)
            continue;
        GenericGraphicsItem *oi = d->net->object2item(owner);
        if (!oi)
            continue;
        if (oi->flags() & QGraphicsItem::ItemIsSelectable) {
            oi->setSelected(true);
        } else {
            for (QTreeWidgetItem *ti : d->objectItems.values(owner))
                ti->setSelected(true);
        }
    }
}

void NetEdit::selectLanesEdge()
{
    selectLaneOwners(d, false);
}

void NetEdit::selectLanesEdgeGroup()
{
    selectLaneOwners(d, true);
}

// Asks which of the connection's signal groups is meant; null when the
// user cancels.
static Kavrela::SignalGroup *chooseGroup(NetEditPrivate *d, const QList<Kavrela::SignalGroup *> &groups,
                                         const QString &label)
{
    if (groups.size() == 1)
        return groups.first();
    QStringList lines;
    for (Kavrela::SignalGroup *g : groups)
        lines << groupLine(g);
    bool ok = false;
    const QString answer = QInputDialog::getItem(d->view, QString(), label, lines, 0, false, &ok);
    if (!ok || answer.isEmpty())
        return nullptr;
    const int i = lines.indexOf(answer);
    return i < 0 ? nullptr : groups.at(i);
}

void NetEdit::selectSg()
{
    if (!d->view)
        return;
    for (QTreeWidgetItem *ti : d->objectsTree->selectedItems()) {
        Kavrela::NetObject *o = d->treeItemObjects.value(ti);
        Kavrela::SignalGroup *group = nullptr;
        if (auto *sg = exactly<Kavrela::SignalGroup>(o)) {
            group = sg;
        } else if (auto *c = exactly<Kavrela::Connection>(o)) {
            const QList<Kavrela::SignalGroup *> groups = c->signalGroups();
            if (groups.isEmpty())
                continue;
            group = chooseGroup(d, groups, tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Signal group to select:")));
            if (!group)
                return;
        } else if (auto *cw = exactly<Kavrela::CrossWalk>(o)) {
            group = cw->signalGroup();
        }
        if (!group)
            continue;
        if (d->scene)
            d->scene->clearSelection();
        selectObjectInTree(group);
        return;
    }
}

// --- junction, lane and group operations ---------------------------------------

void NetEdit::removeJunctionFromGranule()
{
    if (!d->scene || !d->net)
        return;
    QList<QTreeWidgetItem *> doomed;
    // A tree item shows obj under g when its parent or grandparent is g's.
    auto itemsUnder = [this](Kavrela::NetObject *obj, Kavrela::Granule *g) {
        QList<QTreeWidgetItem *> list;
        for (QTreeWidgetItem *ti : d->objectItems.values(obj)) {
            QTreeWidgetItem *p = ti->parent();
            Kavrela::NetObject *owner = p ? d->treeItemObjects.value(p) : nullptr;
            if (!owner && p && p->parent())
                owner = d->treeItemObjects.value(p->parent());
            if (owner == g)
                list << ti;
        }
        return list;
    };
    for (Kavrela::NetObject *o : d->sceneSelectedObjects()) {
        auto *node = qobject_cast<Kavrela::Node *>(o);
        if (!isJunction(node) || !node->granule())
            continue;
        Kavrela::Granule *g = node->granule();
        const QList<Kavrela::Edge *> before = g->edges();
        g->removeNode(node);
        const QList<Kavrela::Edge *> after = g->edges();
        doomed << itemsUnder(node, g);
        for (Kavrela::Edge *e : before) {
            if (!after.contains(e))
                doomed << itemsUnder(e, g);
        }
        d->net->setChanged(true);
    }
    // An item may have come twice; remove each once.
    QList<QTreeWidgetItem *> unique;
    for (QTreeWidgetItem *ti : qAsConst(doomed)) {
        if (!unique.contains(ti))
            unique << ti;
    }
    d->removeTreeItems(unique);
}

void NetEdit::removeJunctionWithJoin()
{
    if (!d->net)
        return;
    QList<Kavrela::Node *> nodes;
    for (Kavrela::Node *n : selectedJunctions(d)) {
        if (n->edgesCount() == 2 || n->edgeGroups().size() == 2)
            nodes << n;
    }
    if (nodes.isEmpty())
        return;
    pushOrRun(d->undoStack, new RemoveJuncWithJoinCommand(d->net, nodes));
}

void NetEdit::uniteNodes()
{
    if (!d->net)
        return;
    QList<Kavrela::Node *> nodes;
    for (Kavrela::NetObject *o : d->selectedObjects()) {
        if (auto *n = qobject_cast<Kavrela::Node *>(o))
            nodes << n;
    }
    if (nodes.isEmpty())
        return;
    pushOrRun(d->undoStack, new UniteNodesCommand(d->net, nodes));
}

// The click position of the sending entry in model metres and the one
// selected scene object; false when the entry or the selection does not fit.
static bool insertTarget(NetEditPrivate *d, QObject *sender, Kavrela::NetObject **obj, QPointF *pos)
{
    auto *action = qobject_cast<QAction *>(sender);
    if (!action || !d->scene || !d->net)
        return false;
    const QList<QGraphicsItem *> selected = d->scene->selectedItems();
    if (selected.size() != 1)
        return false;
    *obj = d->net->item2object(selected.first());
    *pos = action->data().toPointF();
    Kavrela::GeoUtil *geo = d->net->geoUtil();
    if (isProjected(geo))
        *pos = geo->geoToXY(*pos);
    return *obj != nullptr;
}

void NetEdit::insertJunctionOnEdge()
{
    Kavrela::NetObject *obj = nullptr;
    QPointF pos;
    if (!insertTarget(d, sender(), &obj, &pos))
        return;
    Kavrela::Edge *edge = exactly<Kavrela::Edge>(obj);
    if (auto *lane = exactly<Kavrela::Lane>(obj))
        edge = lane->edge();
    if (!edge)
        return;
    double distance = 0;
    edge->skeleton().pointOn(pos, &distance);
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
    if (auto *lane = exactly<Kavrela::Lane>(obj))
        group = lane->edge() ? lane->edge()->group() : nullptr;
    if (!group)
        return;
    double distance = 0;
    group->skeleton().pointOn(pos, &distance);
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
    const bool right = action ? action->data().toBool() : true;
    QList<Kavrela::NetObject *> added;
    for (Kavrela::NetObject *o : d->sceneSelectedObjects()) {
        auto *lane = exactly<Kavrela::Lane>(o);
        if (!lane)
            continue;
        Kavrela::Edge *edge = lane->edge();
        const int i = edge ? edge->laneIndex(lane) : -1;
        if (i < 0) {
            emit logMessage(tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Invalid lane %1 for edge %2"))
                                .arg(lane->objectName(), edge ? edge->objectName() : QString()),
                            QtCriticalMsg);
            return;
        }
        auto *fresh = new Kavrela::Lane(edge);
        fresh->setWidth(lane->width());
        edge->insertLane(right ? i : i + 1, fresh);
        d->net->addItem(fresh, 0);
        if (lane->stopline() && fresh->stopline() && !lane->stopline()->autoDistance())
            fresh->stopline()->setDistance(lane->stopline()->distance());
        if (lane->startline() && fresh->startline() && !lane->startline()->autoDistance())
            fresh->startline()->setDistance(lane->startline()->distance());
        fresh->setAllowed(lane->allowed());
        fresh->setMaxSpeed(lane->maxSpeed());
        added << fresh;
    }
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
        if (auto *lane = qobject_cast<Kavrela::Lane *>(o))
            edge = lane->edge();
        if (edge && edge->group() && !edges.contains(edge))
            edges << edge;
    }
    if (edges.isEmpty())
        return;
    pushOrRun(d->undoStack, new RemoveEdgeFromGroupCommand(d->net, edges));
}

void NetEdit::removeSelectedDtFromGroup()
{
    QList<QPointer<Kavrela::DetectorGroup>> groups;
    for (Kavrela::NetObject *o : d->sceneSelectedObjects()) {
        auto *det = exactly<Kavrela::Detector>(o);
        if (!det || !det->group())
            continue;
        Kavrela::DetectorGroup *g = det->group();
        g->removeDetector(det);
        if (!groups.contains(g))
            groups << g;
    }
    for (const QPointer<Kavrela::DetectorGroup> &g : qAsConst(groups)) {
        if (!g)
            continue;
        d->removeTreeItems(d->objectItems.values(g));
        d->objectItems.remove(g);
        objectAdded(g, nullptr);
    }
}

void NetEdit::useAsTemplate(bool checked)
{
    Kavrela::NetObject *obj = nullptr;
    const QList<QGraphicsItem *> selected =
        d->scene ? d->scene->selectedItems() : QList<QGraphicsItem *>();
    const QList<QTreeWidgetItem *> treeSelected = d->objectsTree->selectedItems();
    if (selected.size() == 1 && d->net)
        obj = d->net->item2object(selected.first());
    else if (treeSelected.size() == 1)
        obj = d->treeItemObjects.value(treeSelected.first());
    if (!obj)
        return;
    auto *lane = qobject_cast<Kavrela::Lane *>(obj);
    if (checked) {
        if (obj->inherits("Kavrela::Edge"))
            d->templateEdge = static_cast<Kavrela::Edge *>(obj);
        else if (obj->inherits("Kavrela::EdgeGroup"))
            d->templateEdgeGroup = static_cast<Kavrela::EdgeGroup *>(obj);
        else if (obj->inherits("Kavrela::CrossWalk"))
            d->templateCrosswalk = static_cast<Kavrela::CrossWalk *>(obj);
        else if (lane)
            d->templateEdge = lane->edge();
        return;
    }
    Kavrela::Edge *edge = lane ? lane->edge() : qobject_cast<Kavrela::Edge *>(obj);
    if (lane || edge) {
        if (edge && d->templateEdge.data() == edge)
            d->templateEdge = nullptr;
    } else if (auto *g = qobject_cast<Kavrela::EdgeGroup *>(obj)) {
        if (d->templateEdgeGroup.data() == g)
            d->templateEdgeGroup = nullptr;
    } else if (auto *cw = qobject_cast<Kavrela::CrossWalk *>(obj)) {
        if (d->templateCrosswalk.data() == cw)
            d->templateCrosswalk = nullptr;
    }
}

void NetEdit::recalculateSelectedRoutes()
{
    for (Kavrela::NetObject *o : d->sceneSelectedObjects()) {
        if (auto *route = exactly<Kavrela::Route>(o))
            route->setChanged(nullptr, Kavrela::Route::dfRecalculate);
    }
}

// --- granules and groups -------------------------------------------------------

void NetEdit::createGranule()
{
    if (!d->net)
        return;
    Kavrela::Granule *target = nullptr;
    QList<Kavrela::Node *> junctions;
    for (Kavrela::NetObject *o : d->sceneSelectedObjects()) {
        auto *node = exactly<Kavrela::Node>(o);
        if (!isJunction(node))
            continue;
        if (Kavrela::Granule *g = node->granule()) {
            if (!target) {
                target = g;
            } else if (g != target) {
                emit logMessage(tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Node %1 already in another granule %2"))
                                    .arg(node->printableName(), g->printableName()),
                                QtCriticalMsg);
                return;
            }
        }
        junctions << node;
    }
    if (target) {
        ChangePropertyCommand *cmd = nullptr;
        if (d->undoStack) {
            cmd = new ChangePropertyCommand(this);
            cmd->addObject(target, QByteArray());
            cmd->saveBefore();
        }
        for (Kavrela::Node *n : qAsConst(junctions))
            target->addNode(n);
        if (cmd) {
            cmd->finish();
            d->undoStack->push(cmd);
        }
        return;
    }
    // Asked before anything is made: a cancel makes nothing.
    QList<QPointer<Kavrela::Node>> guarded;
    for (Kavrela::Node *node : qAsConst(junctions))
        guarded << node;
    bool ok = false;
    const int number = QInputDialog::getInt(d->view, QString(),
                                            tg(QT_TRANSLATE_NOOP("NetEditPrivate", "TL number:")),
                                            -1, -1, INT_MAX, 1, &ok);
    if (!ok)
        return;
    // The junctions as they are after the dialog's own event loop.
    QList<Kavrela::Node *> members;
    for (const QPointer<Kavrela::Node> &node : qAsConst(guarded)) {
        if (node)
            members << node;
    }
    auto *granule = new Kavrela::Granule(members, d->net);
    granule->setTlId(number);
    d->net->addItem(granule, 0);
    selectObjectInTree(granule);
    d->pushAddItem(granule);
}

void NetEdit::addJunctionToGranule()
{
    if (!d->net)
        return;
    Kavrela::Granule *target = nullptr;
    for (QTreeWidgetItem *ti : d->objectsTree->selectedItems()) {
        if (auto *g = exactly<Kavrela::Granule>(d->treeItemObjects.value(ti))) {
            target = g;
            break;
        }
    }
    if (!target) {
        for (Kavrela::NetObject *o : d->selectedObjects()) {
            auto *n = qobject_cast<Kavrela::Node *>(o);
            if (n && n->granule()) {
                target = n->granule();
                break;
            }
        }
    }
    if (!target)
        return;
    const QList<Kavrela::Edge *> before = target->edges();
    for (Kavrela::NetObject *o : d->sceneSelectedObjects()) {
        auto *n = qobject_cast<Kavrela::Node *>(o);
        if (!isJunction(n) || n->granule())
            continue;
        target->addNode(n);
        objectAdded(n, target);
        d->net->setChanged(true);
    }
    for (Kavrela::Edge *e : target->edges()) {
        if (!before.contains(e))
            objectAdded(e, target);
    }
}

bool NetEditPrivate::commonGranule(const QList<Kavrela::Node *> &junctions,
                                   Kavrela::Granule **granule) const
{
    *granule = nullptr;
    for (Kavrela::Node *n : junctions) {
        Kavrela::Granule *g = n ? n->granule() : nullptr;
        if (!*granule)
            *granule = g;
        else if (g != *granule)
            return false;
    }
    return true;
}

void NetEdit::createSg()
{
    if (!d->net)
        return;
    QList<Kavrela::Connection *> connections;
    QList<Kavrela::CrossWalk *> crosswalks;
    QList<Kavrela::Node *> junctions;
    for (Kavrela::NetObject *o : d->sceneSelectedObjects()) {
        if (auto *c = qobject_cast<Kavrela::Connection *>(o)) {
            connections << c;
            junctions << c->junction();
        } else if (auto *cw = qobject_cast<Kavrela::CrossWalk *>(o)) {
            crosswalks << cw;
            junctions << cw->junction();
        }
    }
    Kavrela::Granule *granule = nullptr;
    if (!d->commonGranule(junctions, &granule)) {
        emit logMessage(
            tg(QT_TRANSLATE_NOOP("NetEditPrivate", "You cannot create signal group for different granules")),
            QtCriticalMsg);
        return;
    }
    if (connections.isEmpty() && crosswalks.isEmpty())
        return;
    QList<Kavrela::NetObject *> created;
    if (!granule) {
        QList<Kavrela::Node *> nodes;
        for (Kavrela::Node *n : qAsConst(junctions)) {
            if (n)
                nodes << n;
        }
        granule = new Kavrela::Granule(nodes, d->net);
        d->net->addItem(granule, 0);
        // The new granule is part of the group's step: undo takes both away.
        created << granule;
    }
    QList<int> numbers;
    for (Kavrela::SignalGroup *g : granule->findChildren<Kavrela::SignalGroup *>()) {
        if (!numbers.contains(g->tlId()))
            numbers << g->tlId();
    }
    std::sort(numbers.begin(), numbers.end());
    const int proposal = numbers.isEmpty() ? 1 : numbers.last() + 1;
    // With an undo stack the group starts empty and gets its content from
    // a content command of the same step: a crosswalk taken from another
    // group goes back to it on undo.
    QList<Kavrela::Connection *> noConnections;
    QList<Kavrela::CrossWalk *> noCrosswalks;
    auto *group = d->undoStack ? new Kavrela::SignalGroup(noConnections, noCrosswalks, granule)
                               : new Kavrela::SignalGroup(connections, crosswalks, granule);
    bool ok = false;
    const int number = QInputDialog::getInt(d->view, QString(),
                                            tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Number in TL:")),
                                            proposal, -1, INT_MAX, 1, &ok);
    group->setTlId(ok ? number : proposal);
    d->net->addItem(group, 0);
    created << group;
    if (d->undoStack) {
        auto *step = new QUndoCommand;
        step->setText((new AddItemCommand(this, created, step))->text());
        new ChangeSgContentCommand(d->net, group, connections, crosswalks, step);
        d->undoStack->push(step);
    }
    selectObjectInTree(group);
}

void NetEdit::changeSgContent()
{
    if (!d->view || !d->net)
        return;
    if (d->view->findChild<SignalGroupContenta *>())
        return;
    Kavrela::SignalGroup *group = nullptr;
    for (QTreeWidgetItem *ti : d->objectsTree->selectedItems()) {
        Kavrela::NetObject *o = d->treeItemObjects.value(ti);
        if (auto *sg = exactly<Kavrela::SignalGroup>(o)) {
            group = sg;
        } else if (auto *c = exactly<Kavrela::Connection>(o)) {
            const QList<Kavrela::SignalGroup *> groups = c->signalGroups();
            if (groups.isEmpty())
                continue;
            group = chooseGroup(d, groups,
                                tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Select signal group to edit:")));
            if (!group)
                return;
        } else if (auto *cw = exactly<Kavrela::CrossWalk>(o)) {
            group = cw->signalGroup();
        }
        if (group)
            break;
    }
    if (!group)
        return;
    auto selectItem = [this](Kavrela::NetObject *o) {
        GenericGraphicsItem *gi = o ? d->net->object2item(o) : nullptr;
        if (gi && !gi->isSelected())
            gi->setSelected(true);
    };
    for (Kavrela::Connection *c : group->connections())
        selectItem(c);
    for (Kavrela::CrossWalk *cw : group->crossWalks())
        selectItem(cw);
    auto *dlg = new SignalGroupContenta(d->net, group, d->view, d->undoStack);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->show();
}

void NetEdit::createDtGroup()
{
    if (!d->net)
        return;
    QList<QPair<Kavrela::Detector *, Kavrela::Lane *>> members;
    for (Kavrela::NetObject *o : d->sceneSelectedObjects()) {
        auto *det = exactly<Kavrela::Detector>(o);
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
                    changed = new ChangePropertyCommand(this, step);
                }
                changed->addObject(g, QByteArray());
            }
        }
        if (changed)
            changed->saveBefore();
    }
    // A detector that is grouped already pulls the other selected detectors
    // of its edge into its group, whichever comes first in the selection.
    QHash<Kavrela::Edge *, Kavrela::DetectorGroup *> chosen;
    for (const auto &m : qAsConst(members)) {
        Kavrela::Edge *edge = m.second->edge();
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
            group = new Kavrela::DetectorGroup(edge);
            d->net->addItem(group, 0);
            group->setAllowed(lane->allowed());
            created << group;
        }
        chosen.insert(edge, group);
        group->setAllowed(group->allowed() | lane->allowed());
        group->addDetector(det);
    }
    if (!d->undoStack)
        return;
    if (!step) {
        if (!created.isEmpty())
            d->undoStack->push(new AddItemCommand(this, created));
        return;
    }
    changed->finish();
    step->setText(changed->text());
    if (!created.isEmpty())
        step->setText((new AddItemCommand(this, created, step))->text());
    d->undoStack->push(step);
}

void NetEdit::addDtToGroup()
{
    Kavrela::DetectorGroup *group = nullptr;
    QList<Kavrela::Detector *> candidates;
    for (Kavrela::NetObject *o : d->sceneSelectedObjects()) {
        if (!group) {
            if (auto *g = exactly<Kavrela::DetectorGroup>(o))
                group = g;
        }
        if (auto *det = exactly<Kavrela::Detector>(o))
            candidates << det;
    }
    if (!group)
        return;
    for (Kavrela::Detector *det : qAsConst(candidates)) {
        auto *lane = qobject_cast<Kavrela::Lane *>(det->parent());
        if (!det->group() && lane && lane->edge() == group->edge())
            group->addDetector(det);
    }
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
    QString dir = stored.type() == QVariant::ByteArray ? QString::fromUtf8(stored.toByteArray())
                                                       : stored.toString();
    if (!QFileInfo::exists(dir))
        dir = QCoreApplication::applicationDirPath();
    const QString fileName = QFileDialog::getSaveFileName(
        d->view, tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Save granule")), dir,
        tg(QT_TRANSLATE_NOOP("NetEditPrivate",
                             "kavrel files (*.kvla);;Full geometry network files (*.kvlaf);;All files (*.*)")));
    if (fileName.isNull()) {
        settings.endGroup();
        return;
    }
    settings.setValue(QStringLiteral("last_save_dir"), QFileInfo(fileName).absolutePath().toUtf8());
    if (!d->net->saveGranules(fileName, {granule}, false)) {
        emit logMessage(tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Error saving granule to %1: %2"))
                            .arg(fileName, d->net->errorString()),
                        QtCriticalMsg);
    }
    settings.endGroup();
}

// --- geometry and relation edits -----------------------------------------------

static QList<QGraphicsItem *> sceneSelection(NetEditPrivate *d)
{
    return d->scene ? d->scene->selectedItems() : QList<QGraphicsItem *>();
}

// Clears the selection and puts the item into geometry edit.
static void geometryEdit(NetEditPrivate *d, QGraphicsItem *item)
{
    if (d->scene)
        d->scene->clearSelection();
    d->startGeometryEdit(static_cast<GenericGraphicsItem *>(item));
}

static void editSingle(NetEditPrivate *d, int type)
{
    const QList<QGraphicsItem *> sel = sceneSelection(d);
    if (sel.size() != 1 || sel.first()->type() != type)
        return;
    geometryEdit(d, sel.first());
    if (d->pendingGeometryCommand)
        d->pendingGeometryCommand->saveBefore();
}

void NetEdit::editEdgeSkeleton()
{
    QList<QGraphicsItem *> items = sceneSelection(d);
    const QList<QTreeWidgetItem *> treeSel = d->objectsTree->selectedItems();
    if (items.size() != 1 && treeSel.size() == 1 && d->net) {
        if (GenericGraphicsItem *gi = d->net->object2item(d->treeItemObjects.value(treeSel.first())))
            items << gi;
    }
    if (items.size() != 1)
        return;
    QGraphicsItem *item = items.first();
    if (item->type() == EdgeType || item->type() == EdgeGroupType)
        geometryEdit(d, item);
    if (d->pendingGeometryCommand)
        d->pendingGeometryCommand->saveBefore();
}

void NetEdit::editLaneSkeleton()
{
    for (QGraphicsItem *gi : sceneSelection(d)) {
        if (gi->type() == LaneType)
            geometryEdit(d, gi);
    }
    if (d->pendingGeometryCommand)
        d->pendingGeometryCommand->saveBefore();
}

void NetEdit::editNodeShape()
{
    editSingle(d, NodeType);
}

void NetEdit::editPolygonShape()
{
    editSingle(d, PolygonObjectType);
}

void NetEdit::editWAShape()
{
    editSingle(d, WalkingAreaType);
}

// Puts the selected scene items of one type into their relation edit and
// lists each once.
template <class Item>
static void startRelationEdit(NetEditPrivate *d, int type, QList<Item *> &edited,
                              void (Item::*start)(bool))
{
    for (QGraphicsItem *gi : sceneSelection(d)) {
        if (gi->type() != type)
            continue;
        auto *item = static_cast<Item *>(gi);
        if (edited.contains(item))
            continue;
        (item->*start)(true);
        edited << item;
    }
}

void NetEdit::editConnections()
{
    startRelationEdit(d, ConnectionType, d->connectionsEdit, &Connectiong::setLanesEdit);
}

void NetEdit::editCrosswalks()
{
    startRelationEdit(d, CrossWalkType, d->crosswalksEdit, &CrossWalkg::setLanesEdit);
}

void NetEdit::editWalkingArea()
{
    startRelationEdit(d, WalkingAreaType, d->walkingAreasEdit, &WalkingAreag::setConnectionsEdit);
}

void NetEdit::editTaz()
{
    startRelationEdit(d, TazType, d->tazsEdit, &Tazg::setConnectionsEdit);
}

} // namespace Kavrelga
