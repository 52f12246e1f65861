#include KAV_EDITOR_GENERATION_HEADER
#include "undocommands.h"
#include "undosnapshot_p.h"
#include "madeorder_p.h"
#include "scene/common/pointertable_p.h"
#if !KAV_EDITOR_LEGACY
#include "model/networkremoval.h"
#endif

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

KAV_EDITOR_BEGIN

namespace {

// The objects a closure has visited. A removal's closure in a large network
// holds tens of thousands of objects: one open-addressed array, not a node
// on the heap per object.
using SeenObjects = PointerTable<NetObject, bool>;

void collect(QList<NetObject *> &list, SeenObjects &seen, NetObject *obj)
{
    if (!obj || seen.contains(obj))
        return;
    seen.insert(obj, true);
    list.append(obj);
    const QList<NetObject *> linked = obj->linkedObjects();
    for (NetObject *other : linked)
        collect(list, seen, other);
    const QList<NetObject *> referrers = snapshotReferrers(obj);
    for (NetObject *other : referrers)
        collect(list, seen, other);
    const QObjectList kids = obj->children();
    for (QObject *child : kids) {
        if (auto *netChild = qobject_cast<NetObject *>(child))
            collect(list, seen, netChild);
    }
}

ModelNetwork *networkOf(NetEdit *edit)
{
    return edit ? edit->net() : nullptr;
}

} // namespace

// --- failed steps -----------------------------------------------------------

namespace {

QHash<const ModelNetwork *, QPointer<NetEdit>> &stepReporters()
{
    static QHash<const ModelNetwork *, QPointer<NetEdit>> reporters;
    return reporters;
}

int stepReportsHeld = 0;

} // namespace

void registerStepReporter(ModelNetwork *network, NetEdit *edit)
{
    if (network && edit)
        stepReporters().insert(network, edit);
}

void unregisterStepReporter(NetEdit *edit)
{
    auto &reporters = stepReporters();
    for (auto it = reporters.begin(); it != reporters.end();) {
        if (!it.value() || it.value() == edit)
            it = reporters.erase(it);
        else
            ++it;
    }
}

StepReportsHeld::StepReportsHeld()
{
    ++stepReportsHeld;
}

StepReportsHeld::~StepReportsHeld()
{
    --stepReportsHeld;
}

void failStep(ModelNetwork *network, QUndoCommand *command, StepAction action)
{
    command->setObsolete(true);
    NetEdit *edit = network && stepReportsHeld == 0 ? stepReporters().value(network) : nullptr;
    if (!edit)
        return;
    QString text = action == StepAction::Undo
                       ? NetEdit::tr("The step \"%1\" could not be undone and is dropped")
                       : NetEdit::tr("The step \"%1\" could not be redone and is dropped");
    text = text.arg(command->text());
    const QString reason = network->errorString();
    if (!reason.isEmpty())
        text += QStringLiteral(": ") + reason;
    emit edit->logMessage(text, QtCriticalMsg);
}

// --- closures ---------------------------------------------------------------

void collectLinkedObjects(QList<NetObject *> &list, NetObject *obj)
{
    if (!obj)
        return;
    SeenObjects seen;
    seen.reserve(list.size());
    for (NetObject *listed : qAsConst(list))
        seen.insert(listed, true);
    collect(list, seen, obj);
}

struct LinkedObjects::Seen
{
    SeenObjects objects;
};

LinkedObjects::LinkedObjects() : m_seen(new Seen) {}

LinkedObjects::~LinkedObjects() = default;

void LinkedObjects::add(NetObject *obj)
{
    collect(m_list, m_seen->objects, obj);
}

void LinkedObjects::append(NetObject *obj)
{
    if (!obj || m_seen->objects.contains(obj))
        return;
    m_seen->objects.insert(obj, true);
    m_list.append(obj);
}

#if KAV_EDITOR_LEGACY
QList<QPointer<NetObject>> emptiableBy(const QList<NetObject *> &objects)
{
    QList<QPointer<NetObject>> candidates;
    QSet<NetObject *> seen;
    const auto add = [&](NetObject *obj) {
        if (obj && !seen.contains(obj)) {
            seen.insert(obj);
            candidates.append(obj);
        }
    };
    for (NetObject *obj : objects) {
        if (!obj)
            continue;
        if (auto *lane = qobject_cast<Lane *>(obj))
            add(lane->edge());
        QList<Detector *> detectors = obj->findChildren<Detector *>();
        if (auto *detector = qobject_cast<Detector *>(obj))
            detectors.prepend(detector);
        for (Detector *detector : qAsConst(detectors))
            add(detector->group());
    }
    return candidates;
}

void removeEmptied(ModelNetwork *network, const QList<QPointer<NetObject>> &candidates)
{
    if (!network)
        return;
    QList<NetObject *> left;
    for (const QPointer<NetObject> &obj : candidates) {
        if (obj)
            left.append(obj.data());
    }
    if (!left.isEmpty())
        removeEmptiedObjects(network, left);
}
#endif

void deleteObjectsTogether(ModelNetwork *network, const QList<NetObject *> &objects,
                           bool takeEmptiedAreas)
{
    // In the order the objects were made.
    QList<NetObject *> made;
    made.reserve(objects.size());
    for (NetObject *obj : objects) {
        if (obj)
            made.append(obj);
    }
    std::stable_sort(made.begin(), made.end(),
                     [](NetObject *a, NetObject *b) { return madeBefore(a, b); });
    QList<QPointer<NetObject>> guarded;
    for (NetObject *obj : qAsConst(made))
        guarded.append(obj);
#if KAV_EDITOR_LEGACY
    // What the objects leave empty goes with them, as it went when they
    // were first removed (a detector group without detectors, with its
    // composite detectors; an edge without lanes), not at some later
    // geometry pass.
    const QList<QPointer<NetObject>> emptiable = emptiableBy(made);
    Q_UNUSED(takeEmptiedAreas)
#else
    // What may go with the objects: their closures.
    LinkedObjects going;
    for (NetObject *obj : qAsConst(made))
        going.add(obj);
    const bool together = network && Kavrela::beginRemoval(network, going.list());
    // The walking areas whose crosswalks or lines may go, with their item
    // counts before.
    QList<QPair<QPointer<WalkingArea>, int>> areas;
    for (NetObject *obj : takeEmptiedAreas ? going.list() : QList<NetObject *>()) {
        if (auto *area = qobject_cast<WalkingArea *>(obj))
            areas.append(qMakePair(QPointer<WalkingArea>(area), area->items().size()));
    }
#endif
    // An object may take a later one of the list with it.
    for (const QPointer<NetObject> &obj : qAsConst(guarded)) {
        if (obj)
            delete obj.data();
    }
#if KAV_EDITOR_LEGACY
    removeEmptied(network, emptiable);
#else
    // A walking area that the removal leaves with fewer than two items joins
    // nothing any more and goes with the objects (a document's reading would
    // give it up); the snapshot of the removal holds it whole.
    for (const auto &entry : qAsConst(areas)) {
        WalkingArea *area = entry.first.data();
        if (area && area->items().size() < 2 && area->items().size() < entry.second)
            delete area;
    }
    if (together && network)
        Kavrela::endRemoval(network);
#endif
}

// --- snapshots --------------------------------------------------------------

void Snapshot::clear()
{
    m_data.clear();
    m_places.clear();
}

bool Snapshot::write(ModelNetwork *network, const QList<NetObject *> &objects)
{
    clear();
    if (!network)
        return false;
    // Objects below the top level are written as part of their top-level
    // object: written on their own they would come back as separate
    // objects, and left out, their state (a signal group's content inside
    // its granule) would not come back at all.
    QList<NetObject *> top;
    PointerTable<QObject, bool> topSet;
    for (NetObject *obj : objects) {
        NetObject *owner = obj ? obj->topLevelObject() : nullptr;
        if (owner && owner->parent() == network && !topSet.contains(owner)) {
            top.append(owner);
            topSet.insert(owner, true);
        }
    }
    // Derived values that the writer reads are brought up to date first, so
    // that the snapshot holds what a later write of the network would (a
    // node on a group's course moves when the group's course is redone).
    for (int pass = 0; pass < 2; ++pass) {
        for (NetObject *obj : objects) {
            if (obj)
                refreshBeforeWrite(obj);
        }
    }
    // In child order, as the whole network is written; each top-level
    // object's place is the network object written just before it.
    // Only the objects written and the network object before each are
    // looked at: the others are passed by their addresses alone (in a large
    // network each of them would be a read from memory that no cache holds).
    QList<NetObject *> ordered;
    ordered.reserve(top.size());
    if (!top.isEmpty()) {
        const QObjectList &kids = network->children();
        // The search for the network object before one goes back no further
        // than the object written last, itself a network object.
        int lastWritten = -1;
        for (int i = 0; i < kids.size(); ++i) {
            if (!topSet.contains(kids.at(i)))
                continue;
            auto *obj = static_cast<NetObject *>(kids.at(i));
            int previous = 0;
            for (int j = i - 1; j >= 0 && j >= lastWritten; --j) {
                if (auto *before = qobject_cast<NetObject *>(kids.at(j))) {
                    previous = before->id();
                    break;
                }
            }
            ordered.append(obj);
            m_places.append(qMakePair(obj->id(), previous));
            lastWritten = i;
        }
    }
    QXmlStreamWriter writer(&m_data);
    if (!network->save(writer, ordered, false) || writer.hasError()) {
        qWarning().noquote() << network->errorString();
        clear();
        return false;
    }
    return true;
}

bool Snapshot::restore(ModelNetwork *network) const
{
    if (m_data.isEmpty())
        return true;
    if (!network)
        return false;
    QList<int> missing;
    for (const auto &place : m_places) {
        if (!network->findObject(place.first))
            missing.append(place.first);
    }
    // The snapshot is this network's own document: it is read straight in,
    // without the trial on a copy of the whole network.
    LinkOrderKept linkOrder(network);
    QXmlStreamReader reader(m_data);
    if (!readOwnDocument(network, reader)) {
        qWarning().noquote() << network->errorString();
        return false;
    }
    // An object that lost what it needs deletes itself later (a zone
    // without edges, a route without its edges, a detector group without
    // detectors): the command's own deletions just before may have set that
    // off for an object that is still there, at the top level or below it.
    // The snapshot has brought it back whole, in its place, so it stays.
    for (const auto &place : m_places) {
        NetObject *obj = network->findObject(place.first);
        if (!obj)
            continue;
        QCoreApplication::removePostedEvents(obj, QEvent::DeferredDelete);
        const QList<NetObject *> below = obj->findChildren<NetObject *>();
        for (NetObject *child : below)
            QCoreApplication::removePostedEvents(child, QEvent::DeferredDelete);
    }
    if (!missing.isEmpty())
        placeTopLevelObjects(network, m_places, missing);
    linkOrder.finish();
    return true;
}

void Snapshot::placeAll(ModelNetwork *network) const
{
    QList<int> ids;
    ids.reserve(m_places.size());
    for (const auto &place : m_places)
        ids.append(place.first);
    placeTopLevelObjects(network, m_places, ids);
}

QList<int> Snapshot::topLevelIds() const
{
    QList<int> ids;
    ids.reserve(m_places.size());
    for (const auto &place : m_places)
        ids.append(place.first);
    return ids;
}

namespace {

// Takes the objects placed behind obj off behind and puts them on pending,
// the first one last (pending is worked off from its end).
void pushFollowers(QHash<int, QList<QObject *>> *behind, NetObject *obj, QList<QObject *> *pending)
{
    const auto it = behind->find(obj->id());
    if (it == behind->end())
        return;
    const QList<QObject *> next = it.value();
    behind->erase(it);
    for (int i = next.size() - 1; i >= 0; --i)
        pending->append(next.at(i));
}

#if KAV_EDITOR_LEGACY
// The moves of placeTopLevelObjects as blocks of objects, each moved right
// behind the network child it follows, so that only the moving objects and
// the children they follow are looked at. False when the network refused a
// move (the objects moved so far stay where they are).
bool moveInBlocks(ModelNetwork *network, const QList<QObject *> &front,
                  QHash<int, QList<QObject *>> behind, const QList<QObject *> &moving)
{
    QSet<QObject *> movingSet(moving.cbegin(), moving.cend());
    QSet<QObject *> placed;
    // The object and, behind it, the chain of moving objects that follow it.
    const auto chainOf = [&](QObject *first, QObjectList *block) {
        QList<QObject *> pending{first};
        while (!pending.isEmpty()) {
            QObject *obj = pending.takeLast();
            if (movingSet.contains(obj)) {
                if (placed.contains(obj))
                    continue;
                placed.insert(obj);
                block->append(obj);
            }
            pushFollowers(&behind, static_cast<NetObject *>(obj), &pending);
        }
    };
    QObjectList block;
    for (QObject *obj : front)
        chainOf(obj, &block);
    if (!network->moveChildren(block, nullptr))
        return false;
    // Behind the children that stay, each followed by its chain.
    const QList<int> ids = behind.keys();
    for (int id : ids) {
        NetObject *anchor = network->findObject(id);
        if (!anchor || anchor->parent() != network || movingSet.contains(anchor))
            continue;
        block.clear();
        chainOf(anchor, &block);
        if (!network->moveChildren(block, anchor))
            return false;
    }
    // Objects whose predecessor is gone go to the end.
    block.clear();
    for (QObject *obj : moving) {
        if (!placed.contains(obj))
            chainOf(obj, &block);
    }
    if (block.isEmpty())
        return true;
    const QSet<QObject *> last(block.cbegin(), block.cend());
    const QObjectList &kids = network->children();
    QObject *after = nullptr;
    for (int i = kids.size() - 1; i >= 0 && !after; --i) {
        if (!last.contains(kids.at(i)))
            after = kids.at(i);
    }
    return network->moveChildren(block, after);
}
#endif

} // namespace

void placeTopLevelObjects(ModelNetwork *network, const QVector<QPair<int, int>> &places,
                          const QList<int> &createdIds)
{
    if (!network || createdIds.isEmpty())
        return;
    const QSet<int> created(createdIds.cbegin(), createdIds.cend());
    // The objects to place, each behind its predecessor; a predecessor may
    // itself be one of them.
    QList<QObject *> front;
    QHash<int, QList<QObject *>> behind;
    QList<QObject *> moving;
    QSet<QObject *> movingSet;
    for (const auto &place : places) {
        if (!created.contains(place.first))
            continue;
        NetObject *obj = network->findObject(place.first);
        if (!obj || obj->parent() != network || movingSet.contains(obj))
            continue;
        moving.append(obj);
        movingSet.insert(obj);
        if (place.second == 0)
            front.append(obj);
        else
            behind[place.second].append(obj);
    }
    if (moving.isEmpty())
        return;
#if KAV_EDITOR_LEGACY
    // The legacy network moves its children within its list: taken off and
    // appended again, each child would arrive anew, the next geometry update
    // would take in the whole network, and every child would be looked at.
    if (moveInBlocks(network, front, behind, moving))
        return;
#endif

    const QObjectList kids = network->children();
    QObjectList order;
    order.reserve(kids.size());
    QSet<QObject *> placed;
    // Appends obj and, behind it, the chain of objects that follow it.
    QList<QObject *> pending;
    const auto emitChain = [&](QObject *first) {
        pending.append(first);
        while (!pending.isEmpty()) {
            QObject *obj = pending.takeLast();
            order.append(obj);
            if (movingSet.contains(obj))
                placed.insert(obj);
            auto *netObj = qobject_cast<NetObject *>(obj);
            if (netObj && !behind.isEmpty())
                pushFollowers(&behind, netObj, &pending);
        }
    };
    for (QObject *obj : qAsConst(front))
        emitChain(obj);
    for (QObject *child : kids) {
        if (!movingSet.contains(child))
            emitChain(child);
    }
    // Objects whose predecessor is gone go to the end.
    for (QObject *obj : qAsConst(moving)) {
        if (!placed.contains(obj))
            emitChain(obj);
    }
    if (order == kids)
        return;
    // Children can only be appended: take them all off, from the front, and
    // append them again in the new order.
    for (QObject *child : kids)
        child->setParent(nullptr);
    for (QObject *child : qAsConst(order))
        child->setParent(network);
}

void moveChildToIndex(QObject *parent, QObject *child, int index)
{
    if (!parent || !child || child->parent() != parent)
        return;
    const QObjectList kids = parent->children();
    QObjectList order = kids;
    order.removeOne(child);
    order.insert(qBound(0, index, order.size()), child);
    int first = 0;
    while (first < kids.size() && kids.at(first) == order.at(first))
        ++first;
    if (first == kids.size())
        return;
    for (int i = first; i < kids.size(); ++i)
        kids.at(i)->setParent(nullptr);
    for (int i = first; i < order.size(); ++i)
        order.at(i)->setParent(parent);
}

// --- AddItemCommand ---------------------------------------------------------

AddItemCommand::AddItemCommand(NetEdit *edit, NetObject *obj, QUndoCommand *parent)
    : QUndoCommand(parent), m_edit(edit), m_snapshot(new Snapshot)
{
    if (!obj)
        return;
    QList<NetObject *> list;
    collectLinkedObjects(list, obj->topLevelObject());
    if (!m_snapshot->write(networkOf(edit), list))
        setObsolete(true);
    m_objectIds.append(obj->id());
    setText(QStringLiteral("Add item '%1'")
                .arg(edit ? edit->dn(QString::fromLatin1(obj->metaObject()->className()))
                          : QString::fromLatin1(obj->metaObject()->className())));
}

AddItemCommand::AddItemCommand(NetEdit *edit, QList<NetObject *> objects, QUndoCommand *parent)
    : QUndoCommand(parent), m_edit(edit), m_snapshot(new Snapshot)
{
    setText(QStringLiteral("Add items (%1)").arg(objects.size()));
    LinkedObjects closure;
    while (!objects.isEmpty()) {
        NetObject *obj = objects.takeFirst();
        if (!obj)
            continue;
        closure.add(obj->topLevelObject());
        m_objectIds.append(obj->id());
    }
    if (!m_snapshot->write(networkOf(edit), closure.list()))
        setObsolete(true);
}

AddItemCommand::~AddItemCommand()
{
    delete m_snapshot;
}

void AddItemCommand::undo()
{
    ModelNetwork *network = networkOf(m_edit);
    for (int id : qAsConst(m_objectIds)) {
        if (NetObject *obj = findAs<NetObject>(network, id))
            delete obj;
    }
    m_undone = true;
}

void AddItemCommand::redo()
{
    if (!m_undone)
        return;
    if (!m_snapshot->restore(networkOf(m_edit)))
        failStep(networkOf(m_edit), this, StepAction::Redo);
    m_undone = false;
}

// --- RemoveCommand ----------------------------------------------------------

RemoveCommand::RemoveCommand(ModelNetwork *network, QList<NetObject *> objects, QUndoCommand *parent)
    : QUndoCommand(parent), m_network(network), m_snapshot(new Snapshot)
{
    QSet<int> ids;
    LinkedObjects closure;
    int count = 0;
    NetObject *single = nullptr;
    for (NetObject *obj : qAsConst(objects)) {
        if (!obj)
            continue;
        ++count;
        single = obj;
        if (!ids.contains(obj->id())) {
            ids.insert(obj->id());
            m_objectIds.append(obj->id());
        }
        closure.add(obj->topLevelObject());
    }
    if (!m_snapshot->write(network, closure.list()))
        setObsolete(true);
    if (count == 1)
        setText(QStringLiteral("Remove %1").arg(single->printableName()));
    else
        setText(QStringLiteral("Remove %1 items").arg(count));
}

RemoveCommand::~RemoveCommand()
{
    delete m_snapshot;
}

int RemoveCommand::snapshotSize() const
{
    return m_snapshot->size();
}

void RemoveCommand::undo()
{
    if (!m_snapshot->restore(m_network))
        failStep(m_network, this, StepAction::Undo);
    m_undone = true;
}

void RemoveCommand::redo()
{
    if (!m_undone)
        return;
    QList<NetObject *> objects;
    for (int id : qAsConst(m_objectIds)) {
        NetObject *obj = findAs<NetObject>(m_network, id);
        // Stop lines are listed with what they hold but belong to their
        // lane: the lane keeps pointing to its lines.
        if (obj && obj->metaObject() != &Stopline::staticMetaObject)
            objects.append(obj);
    }
    deleteObjectsTogether(m_network, objects, true);
    m_undone = false;
}

// --- ChangeItemCommand ------------------------------------------------------

ChangeItemCommand::ChangeItemCommand(NetEdit *edit, NetObject *obj, QUndoCommand *parent)
    : QUndoCommand(parent), m_edit(edit), m_before(new Snapshot), m_after(new Snapshot)
{
    if (!obj)
        return;
    m_objectId = obj->id();
    QList<NetObject *> list;
    collectLinkedObjects(list, obj->topLevelObject());
    if (!m_before->write(networkOf(edit), list))
        setObsolete(true);
    setText(QStringLiteral("Change item '%1'")
                .arg(edit ? edit->dn(QString::fromLatin1(obj->metaObject()->className()))
                          : QString::fromLatin1(obj->metaObject()->className())));
}

ChangeItemCommand::~ChangeItemCommand()
{
    delete m_before;
    delete m_after;
}

void ChangeItemCommand::undo()
{
    ModelNetwork *network = networkOf(m_edit);
    if (m_after->isEmpty()) {
        if (NetObject *obj = findAs<NetObject>(network, m_objectId)) {
            QList<NetObject *> list;
            collectLinkedObjects(list, obj->topLevelObject());
            if (!m_after->write(network, list))
                failStep(network, this, StepAction::Undo);
        }
    }
    if (!m_before->isEmpty() && !m_before->restore(network))
        failStep(network, this, StepAction::Undo);
}

void ChangeItemCommand::redo()
{
    if (!m_after->isEmpty() && !m_after->restore(networkOf(m_edit)))
        failStep(networkOf(m_edit), this, StepAction::Redo);
}

// --- ChangePropertyCommand --------------------------------------------------

ChangePropertyCommand::ChangePropertyCommand(NetEdit *edit, QUndoCommand *parent)
    : QUndoCommand(parent), m_edit(edit), m_before(new Snapshot), m_after(new Snapshot)
{
}

ChangePropertyCommand::~ChangePropertyCommand()
{
    delete m_before;
    delete m_after;
}

void ChangePropertyCommand::addObject(NetObject *obj, QByteArray propertyName)
{
    if (!obj)
        return;
    if (!m_objectIdSet.contains(obj->id())) {
        m_objectIdSet.insert(obj->id());
        m_objectIds.append(obj->id());
    }
    if (!propertyName.isEmpty() && !m_propertyNames.contains(propertyName))
        m_propertyNames.append(propertyName);
}

void ChangePropertyCommand::saveBefore()
{
    if (!m_objectIds.isEmpty())
        saveState(true);
}

void ChangePropertyCommand::saveState(bool before)
{
    ModelNetwork *network = networkOf(m_edit);
    LinkedObjects closure;
    for (int id : qAsConst(m_objectIds)) {
        if (NetObject *obj = findAs<NetObject>(network, id))
            closure.add(obj->topLevelObject());
    }
    if (!before) {
        // Whatever the before state holds and is still there is written
        // after too: an edit that took an object with it changed those that
        // referred to it (a signal group that listed a connection).
        const QList<int> ids = m_before->topLevelIds();
        for (int id : ids) {
            if (NetObject *obj = findAs<NetObject>(network, id))
                closure.append(obj);
        }
    }
    if (!(before ? m_before : m_after)->write(network, closure.list()))
        setObsolete(true);
}

void ChangePropertyCommand::finish()
{
    if (!m_objectIds.isEmpty()) {
        ModelNetwork *network = networkOf(m_edit);
        LinkedObjects edited;
        for (int id : qAsConst(m_objectIds)) {
            if (NetObject *obj = findAs<NetObject>(network, id))
                edited.add(obj->topLevelObject());
        }
        removeEmptiedObjects(network, edited.list());
        saveState(false);
        m_goneIds.clear();
        const QList<int> ids = m_before->topLevelIds();
        for (int id : ids) {
            if (!findAs<NetObject>(network, id))
                m_goneIds.append(id);
        }
        // An edit that the document does not show (a value the legacy
        // writer leaves out, such as a phase below 1) has nothing to undo:
        // the stack drops the step rather than record one that changes
        // nothing.
        if (dropStepsThatChangeNothing && !m_before->isEmpty() && m_goneIds.isEmpty()
            && m_before->data() == m_after->data())
            setObsolete(true);
    }

    const auto name = [this](const QByteArray &property) {
        const QString text = QString::fromUtf8(property);
        return m_edit ? m_edit->dn(text) : text;
    };
    QString phrase;
    switch (m_propertyNames.size()) {
    case 0:
        phrase = QStringLiteral("properties");
        break;
    case 1:
        phrase = QStringLiteral("property '%1'").arg(name(m_propertyNames.at(0)));
        break;
    case 2:
        phrase = QStringLiteral("properties '%1' and '%2'")
                     .arg(name(m_propertyNames.at(0)), name(m_propertyNames.at(1)));
        break;
    default:
        phrase = QStringLiteral("%1 properties").arg(m_propertyNames.size());
        break;
    }
    if (m_objectIds.size() == 1) {
        NetObject *obj = findAs<NetObject>(networkOf(m_edit), m_objectIds.at(0));
        setText(QStringLiteral("Change %1 of %2")
                    .arg(phrase, obj ? obj->printableName() : QStringLiteral("object")));
    } else {
        setText(QStringLiteral("Change %1 of %2 items")
                    .arg(phrase, QString::number(m_objectIds.size())));
    }
}

bool ChangePropertyCommand::changesNothing() const
{
    return !m_before->isEmpty() && m_goneIds.isEmpty() && m_before->data() == m_after->data();
}

void ChangePropertyCommand::undo()
{
    if (!m_before->isEmpty() && !m_before->restore(networkOf(m_edit)))
        failStep(networkOf(m_edit), this, StepAction::Undo);
    m_undone = true;
}

void ChangePropertyCommand::redo()
{
    if (!m_undone)
        return;
    // What the edit took with it goes first: the after state may not read
    // back beside it (connections of a lane turned round).
    ModelNetwork *network = networkOf(m_edit);
    for (int id : qAsConst(m_goneIds)) {
        if (NetObject *obj = findAs<NetObject>(network, id))
            delete obj;
    }
    if (!m_after->isEmpty() && !m_after->restore(network))
        failStep(network, this, StepAction::Redo);
    m_undone = false;
}

KAV_EDITOR_END
