// The controller's operations on granules, signal groups, detector groups
// and junctions, and the selection commands of the context menus.

#include KAV_EDITOR_GENERATION_HEADER
#include "contentcommands.h"
#include "neteditcommon_p.h"
#include "nodecommands.h"
#include "undocommands.h"

#include "dialogs/common/signalgroupcontenta.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QInputDialog>
#include <QPointer>
#include <QTreeWidget>
#include <QUndoStack>

#include <algorithm>
#include <climits>

// Runs the commands that act on the current selection: connections of junctions, membership of
// granules, content of signal groups and detector groups, and selection of related objects.
// Selected scene items become net objects through item2object and tree items through
// treeItemObjects; objectItems leads back from an object to its tree items, of which there may be
// several. Some changes go through undo commands when a stack exists, while others are made
// directly and reported with changedWithoutUndo. Operations that change membership directly also
// repair the tree themselves, through removeTreeItems and objectAdded.
KAV_EDITOR_BEGIN

namespace {

// chooseGroup finds the picked group again by this text, so the id is part of it: two groups with
// the same number still give different lines. A group with id 7 and number 3 reads "7(number in
// TL=3)".
QString groupLine(SignalGroup *g)
{
    return QStringLiteral("%1(number in TL=%2)").arg(g->id()).arg(g->tlId());
}

} // namespace

// Accepts null, so callers can pass the result of a failed cast directly.
bool isJunction(const Node *n)
{
    return n && n->type() != Node::DeadEnd;
}

// The junctions among the scene's selected items, in selection order.
QList<Node *> selectedJunctions(NetEditPrivate *d)
{
    QList<Node *> list;
    for (NetObject *o : d->sceneSelectedObjects()) {
        auto *n = qobject_cast<Node *>(o);
        if (isJunction(n))
            list << n;
    }
    return list;
}

// Replaces selected lanes by their edges or, outside the legacy generation and with groups set, by
// the groups of those edges. The lanes are collected and deselected first, and their owners are
// selected in a second pass.
void selectLaneOwners(NetEditPrivate *d, bool groups)
{
    if (!d->scene || !d->net)
        return;
    QList<Lane *> lanes;
    for (QGraphicsItem *gi : d->scene->selectedItems()) {
        if (auto *lane = exactly<Lane>(d->net->item2object(gi))) {
            gi->setSelected(false);
            lanes << lane;
        }
    }
    for (int i = lanes.size() - 1; i >= 0; --i) {
        Edge *edge = lanes.at(i)->edge();
        NetObject *owner = edge;
#if KAV_EDITOR_LEGACY
        Q_UNUSED(groups)
#else
        if (groups)
            owner = edge ? edge->group() : nullptr;
#endif
        // A lane without an edge, or whose edge has no group when groups are wanted, has already
        // been deselected and gets nothing in its place.
        if (!owner)
            continue;
        GenericGraphicsItem *oi = d->net->object2item(owner);
        if (!oi)
            continue;
        // Qt ignores setSelected(true) on an item without the selectable flag, so such an owner is
        // selected through its tree items instead.
        if (oi->flags() & QGraphicsItem::ItemIsSelectable) {
            oi->setSelected(true);
        } else {
            for (QTreeWidgetItem *ti : d->objectItems.values(owner))
                ti->setSelected(true);
        }
    }
}

void NetEdit::createJunctionConnections()
{
    if (!d->net)
        return;
    const QList<Node *> junctions = selectedJunctions(d);
    MakeConnectionsCommand *cmd = nullptr;
    if (d->undoStack) {
        cmd = new MakeConnectionsCommand(d->net, junctions);
        // push() calls the command's redo() at once, so that first redo runs before
        // makeConnections below has changed anything. The stack owns the command from here on.
        d->undoStack->push(cmd);
    }
    for (Node *n : junctions)
        n->makeConnections();
    // Has to follow the loop, because the command can only take in the new connections once every
    // junction has made them.
    if (cmd)
        cmd->saveState(junctions, false);
}

// Replaces each selected junction by the connections that start from the stoplines of the lanes
// ending there. Selected objects that are not junctions stay selected.
void NetEdit::selectJunctionConnections()
{
    if (!d->scene || !d->net)
        return;
    // The loop changes the selection, so it walks a list taken beforehand; the connections it
    // selects are not visited themselves.
    const QList<QGraphicsItem *> selected = d->scene->selectedItems();
    for (QGraphicsItem *gi : selected) {
        auto *node = qobject_cast<Node *>(d->net->item2object(gi));
        if (!isJunction(node))
            continue;
        gi->setSelected(false);
        for (int i = node->edgesCount() - 1; i >= 0; --i) {
            Edge *edge = node->edge(i);
            for (int j = edge->lanesCount() - 1; j >= 0; --j) {
                Lane *lane = edge->lane(j);
                // Only lanes that run into the junction count. A lane leaving it has its stopline
                // at the other end, and the connections there belong to another junction.
                if (lane->endNode() != node || !lane->hasStopline(nullptr) || !lane->stopline())
                    continue;
                Stopline *line = lane->stopline();
                for (int k = line->connectionCount() - 1; k >= 0; --k) {
                    if (GenericGraphicsItem *ci = d->net->object2item(line->connection(k)))
                        ci->setSelected(true);
                }
            }
        }
    }
}

// Adds the lines lying at each selected junction to the selection: the startline of a lane that
// leaves it, the stopline of a lane that enters it. The junction itself stays selected, unlike in
// selectJunctionConnections.
void NetEdit::selectJunctionStoplines()
{
    if (!d->scene || !d->net)
        return;
    const QList<QGraphicsItem *> selected = d->scene->selectedItems();
    for (QGraphicsItem *gi : selected) {
        auto *node = qobject_cast<Node *>(d->net->item2object(gi));
        if (!isJunction(node))
            continue;
        for (int i = node->edgesCount() - 1; i >= 0; --i) {
            Edge *edge = node->edge(i);
            for (int j = edge->lanesCount() - 1; j >= 0; --j) {
                Lane *lane = edge->lane(j);
                NetObject *line = nullptr;
                if (lane->startNode() == node && lane->hasStartline(nullptr))
                    line = lane->startline();
                if (lane->endNode() == node && lane->hasStopline(nullptr))
                    line = lane->stopline();
                // A lane without a line at this junction leaves line null and is passed over, as
                // is a line that has no graphics item.
                if (GenericGraphicsItem *li = line ? d->net->object2item(line) : nullptr)
                    li->setSelected(true);
            }
        }
    }
}

void NetEdit::selectLanesEdge()
{
    selectLaneOwners(d, false);
}

// Asks which of the connection's signal groups is meant; null when the
// user cancels.
static SignalGroup *chooseGroup(NetEditPrivate *d, const QList<SignalGroup *> &groups,
                                         const QString &label)
{
    // A single group needs no question. Callers rule out an empty list before they call.
    if (groups.size() == 1)
        return groups.first();
    QStringList lines;
    for (SignalGroup *g : groups)
        lines << groupLine(g);
    bool ok = false;
    // The list is not editable, so an accepted answer is one of the lines offered.
    const QString answer = QInputDialog::getItem(d->view, QString(), label, lines, 0, false, &ok);
    if (!ok || answer.isEmpty())
        return nullptr;
    // lines was filled in the order of groups, so a position in one is valid in the other.
    const int i = lines.indexOf(answer);
    return i < 0 ? nullptr : groups.at(i);
}

// Goes to the signal group of the first selected tree item that leads to one. Connections and
// crosswalks without a group are passed over, but cancelling the choice for a connection ends the
// whole command.
void NetEdit::selectSg()
{
    if (!d->view)
        return;
    for (QTreeWidgetItem *ti : d->objectsTree->selectedItems()) {
        NetObject *o = d->treeItemObjects.value(ti);
        SignalGroup *group = nullptr;
        if (auto *sg = exactly<SignalGroup>(o)) {
            group = sg;
        } else if (auto *c = exactly<Connection>(o)) {
            const QList<SignalGroup *> groups = c->signalGroups();
            if (groups.isEmpty())
                continue;
            group = chooseGroup(d, groups, tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Signal group to select:")));
            if (!group)
                return;
        } else if (auto *cw = exactly<CrossWalk>(o)) {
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

void NetEdit::removeJunctionFromGranule()
{
    if (!d->scene || !d->net)
        return;
    // Tree items are only gathered during the loop and removed together at the end, so the lookups
    // through parents still work on an intact tree.
    QList<QTreeWidgetItem *> doomed;
    // A tree item shows obj under g when its parent or grandparent is g's.
    auto itemsUnder = [this](NetObject *obj, Granule *g) {
        QList<QTreeWidgetItem *> list;
        for (QTreeWidgetItem *ti : d->objectItems.values(obj)) {
            QTreeWidgetItem *p = ti->parent();
            NetObject *owner = p ? d->treeItemObjects.value(p) : nullptr;
            // The grandparent is asked only when the parent row stands for no object, as a mere
            // grouping row does.
            if (!owner && p && p->parent())
                owner = d->treeItemObjects.value(p->parent());
            if (owner == g)
                list << ti;
        }
        return list;
    };
    for (NetObject *o : d->sceneSelectedObjects()) {
        auto *node = qobject_cast<Node *>(o);
        if (!isJunction(node) || !node->granule())
            continue;
        // Kept before removeNode, since the granule is still needed afterwards to compare edges
        // and find tree items.
        Granule *g = node->granule();
        const QList<Edge *> before = g->edges();
        g->removeNode(node);
        const QList<Edge *> after = g->edges();
        doomed << itemsUnder(node, g);
        // Removing a junction can also take edges out of the granule. With edges A, B, C before
        // and A, B after, the items of C under this granule go too; its items elsewhere in the
        // tree stay.
        for (Edge *e : before) {
            if (!after.contains(e))
                doomed << itemsUnder(e, g);
        }
        d->changedWithoutUndo();
    }
    // An item may have come twice; remove each once.
    QList<QTreeWidgetItem *> unique;
    for (QTreeWidgetItem *ti : qAsConst(doomed)) {
        if (!unique.contains(ti))
            unique << ti;
    }
    d->removeTreeItems(unique);
}

// Takes every selected node, dead ends included, since isJunction is not asked here.
void NetEdit::uniteNodes()
{
    if (!d->net)
        return;
    QList<Node *> nodes;
    for (NetObject *o : d->selectedObjects()) {
        if (auto *n = qobject_cast<Node *>(o))
            nodes << n;
    }
    if (nodes.isEmpty())
        return;
    pushOrRun(d->undoStack, new UniteNodesCommand(d->net, nodes));
}

void NetEdit::removeSelectedDtFromGroup()
{
    // Guarded pointers: a group that is destroyed before the tree is rebuilt reads as null and is
    // skipped below.
    QList<QPointer<DetectorGroup>> groups;
    for (NetObject *o : d->sceneSelectedObjects()) {
        auto *det = exactly<Detector>(o);
        if (!det || !det->group())
            continue;
        DetectorGroup *g = det->group();
        g->removeDetector(det);
        // Several detectors of one group may be selected; its tree items are rebuilt once.
        if (!groups.contains(g))
            groups << g;
    }
    if (!groups.isEmpty())
        d->changedWithoutUndo();
    for (const QPointer<DetectorGroup> &g : qAsConst(groups)) {
        if (!g)
            continue;
        // The group's rows are rebuilt rather than edited: the old items go, their entries in
        // objectItems are dropped, and objectAdded enters the group afresh.
        d->removeTreeItems(d->objectItems.values(g));
        d->objectItems.remove(g);
        objectAdded(g, nullptr);
    }
}

// Joins the selected junctions to the granule that some of them already have, or makes a new one
// when none has any. With A in G1 and B free, B joins G1; with A in G1 and B in G2 an error is
// logged and nothing changes.
void NetEdit::createGranule()
{
    if (!d->net)
        return;
    Granule *target = nullptr;
    QList<Node *> junctions;
    for (NetObject *o : d->sceneSelectedObjects()) {
        auto *node = exactly<Node>(o);
        if (!isJunction(node))
            continue;
        if (Granule *g = node->granule()) {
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
            // The state before must be saved ahead of addNode and finish() called after it,
            // otherwise the step would not span the change.
            cmd->saveBefore();
        }
        for (Node *n : qAsConst(junctions))
            target->addNode(n);
        if (cmd) {
            cmd->finish();
            d->undoStack->push(cmd);
        }
        return;
    }
    // Asked before anything is made: a cancel makes nothing.
    QList<QPointer<Node>> guarded;
    for (Node *node : qAsConst(junctions))
        guarded << node;
    bool ok = false;
    const int number = QInputDialog::getInt(d->view, QString(),
                                            tg(QT_TRANSLATE_NOOP("NetEditPrivate", "TL number:")),
                                            -1, -1, INT_MAX, 1, &ok);
    if (!ok)
        return;
    // The junctions as they are after the dialog's own event loop.
    QList<Node *> members;
    for (const QPointer<Node> &node : qAsConst(guarded)) {
        if (node)
            members << node;
    }
    auto *granule = new Granule(members, d->net);
    granule->setTlId(number);
    d->net->addItem(granule, 0);
    selectObjectInTree(granule);
    d->pushAddItem(granule);
}

// Adds the selected free junctions to one granule: the first one selected in the tree, or else
// that of the first selected node that has one. A junction already in a granule is left where it
// is.
void NetEdit::addJunctionToGranule()
{
    if (!d->net)
        return;
    Granule *target = nullptr;
    for (QTreeWidgetItem *ti : d->objectsTree->selectedItems()) {
        if (auto *g = exactly<Granule>(d->treeItemObjects.value(ti))) {
            target = g;
            break;
        }
    }
    if (!target) {
        for (NetObject *o : d->selectedObjects()) {
            auto *n = qobject_cast<Node *>(o);
            if (n && n->granule()) {
                target = n->granule();
                break;
            }
        }
    }
    if (!target)
        return;
    // Taken before the junctions join, so that the last loop can tell which edges came with them
    // and add tree items for those alone.
    const QList<Edge *> before = target->edges();
    for (NetObject *o : d->sceneSelectedObjects()) {
        auto *n = qobject_cast<Node *>(o);
        if (!isJunction(n) || n->granule())
            continue;
        target->addNode(n);
        objectAdded(n, target);
        d->changedWithoutUndo();
    }
    for (Edge *e : target->edges()) {
        if (!before.contains(e))
            objectAdded(e, target);
    }
}

// Also returns true with a null granule when the list is empty or no junction has one; createSg
// takes that as the sign to make a granule. The output is written even when the result is false.
bool NetEditPrivate::commonGranule(const QList<Node *> &junctions,
                                   Granule **granule) const
{
    *granule = nullptr;
    for (Node *n : junctions) {
        Granule *g = n ? n->granule() : nullptr;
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
    QList<Connection *> connections;
    QList<CrossWalk *> crosswalks;
    QList<Node *> junctions;
    for (NetObject *o : d->sceneSelectedObjects()) {
        if (auto *c = qobject_cast<Connection *>(o)) {
            connections << c;
            // The junction may be null; commonGranule and the making of a new granule both allow
            // for that.
            junctions << c->junction();
        } else if (auto *cw = qobject_cast<CrossWalk *>(o)) {
            crosswalks << cw;
            junctions << cw->junction();
        }
    }
    Granule *granule = nullptr;
    if (!d->commonGranule(junctions, &granule)) {
        emit logMessage(
            tg(QT_TRANSLATE_NOOP("NetEditPrivate", "You cannot create signal group for different granules")),
            QtCriticalMsg);
        return;
    }
    // Checked before anything is created, so a selection without connections and crosswalks leaves
    // the net as it was.
    if (connections.isEmpty() && crosswalks.isEmpty())
        return;
    QList<NetObject *> created;
    if (!granule) {
        QList<Node *> nodes;
        for (Node *n : qAsConst(junctions)) {
            if (n)
                nodes << n;
        }
        granule = new Granule(nodes, d->net);
        d->net->addItem(granule, 0);
        // The new granule is part of the group's step: undo takes both away.
        created << granule;
    }
    QList<int> numbers;
    for (SignalGroup *g : granule->findChildren<SignalGroup *>()) {
        if (!numbers.contains(g->tlId()))
            numbers << g->tlId();
    }
    std::sort(numbers.begin(), numbers.end());
    // One above the highest number in use, without filling gaps: 2, 5 and 3 give 6, and a granule
    // without groups gives 1.
    const int proposal = numbers.isEmpty() ? 1 : numbers.last() + 1;
    // With an undo stack the group starts empty and gets its content from
    // a content command of the same step: a crosswalk taken from another
    // group goes back to it on undo.
    QList<Connection *> noConnections;
    QList<CrossWalk *> noCrosswalks;
    SignalGroup *group = d->undoStack ? newSignalGroup(noConnections, noCrosswalks, granule)
                                      : newSignalGroup(connections, crosswalks, granule);
    bool ok = false;
    const int number = QInputDialog::getInt(d->view, QString(),
                                            tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Number in TL:")),
                                            proposal, -1, INT_MAX, 1, &ok);
    // Cancelling the dialog does not cancel the group; it then gets the proposed number.
    group->setTlId(ok ? number : proposal);
    d->net->addItem(group, 0);
    created << group;
    if (d->undoStack) {
        // Both commands are children of one step. Qt redoes children in order and undoes them in
        // reverse, so the group is added before it is filled and emptied before it is taken away.
        // The step shows the text of the add command, as it has none of its own.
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
    // One content dialog at a time: while one exists under the view, the command does nothing.
    if (d->view->findChild<SignalGroupContenta *>())
        return;
    SignalGroup *group = nullptr;
    for (QTreeWidgetItem *ti : d->objectsTree->selectedItems()) {
        NetObject *o = d->treeItemObjects.value(ti);
        if (auto *sg = exactly<SignalGroup>(o)) {
            group = sg;
        } else if (auto *c = exactly<Connection>(o)) {
            const QList<SignalGroup *> groups = c->signalGroups();
            if (groups.isEmpty())
                continue;
            group = chooseGroup(d, groups,
                                tg(QT_TRANSLATE_NOOP("NetEditPrivate", "Select signal group to edit:")));
            if (!group)
                return;
        } else if (auto *cw = exactly<CrossWalk>(o)) {
            group = cw->signalGroup();
        }
        if (group)
            break;
    }
    if (!group)
        return;
    // Accepts null and objects without a graphics item, and leaves items alone that are already
    // selected.
    auto selectItem = [this](NetObject *o) {
        GenericGraphicsItem *gi = o ? d->net->object2item(o) : nullptr;
        if (gi && !gi->isSelected())
            gi->setSelected(true);
    };
    // The group's members are added to the scene's selection; what was selected before stays so.
    for (Connection *c : group->connections())
        selectItem(c);
    for (CrossWalk *cw : group->crossWalks())
        selectItem(cw);
    auto *dlg = new SignalGroupContenta(d->net, group, d->view, d->undoStack);
    // show() returns at once and no pointer to the dialog is kept, so it has to delete itself on
    // closing. That also lets the findChild test above pass again.
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->show();
}

KAV_EDITOR_END
