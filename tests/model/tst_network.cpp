// The network container: id registry, hooks and signals, removal records,
// clearing.
#include "testregistry.h"

#include "modeltestobjects.h"
#include "model/networkremoval.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <random>

#include "geometry/geoutil.h"

using namespace Kavrela;
using KavTest::RecordingNetwork;
using KavTest::TObj;

namespace {

// The object comes back without a parent, so the caller has to register or delete it. The id is
// just a wish until addItem: an argument there or an id already taken replaces it.
TObj *withId(int id, const QString &name = QString(), const QString &tag = QStringLiteral("t_obj"))
{
    auto *obj = new TObj(nullptr, name, tag);
    QXmlStreamAttributes attributes;
    attributes.append(x_id, QString::number(id));
    obj->loadUnknownAttributes(attributes, {});
    return obj;
}

} // namespace

// A subclass network with a meta-object of its own.
class SceneNetwork : public Network
{
    Q_OBJECT
};

// These tests cover which id an object ends up with, who owns it after addItem and what is
// remembered once it is gone. Several of them set fields through priv() to reach a state directly.
class TestNetworkRegistry : public QObject
{
    Q_OBJECT
private slots:
    void freshNetwork()
    {
        RecordingNetwork net;
        QCOMPARE(net.errorString(), QString());
        QCOMPARE(net.version(), 0);
        QVERIFY(!net.isChanged());
        QVERIFY(!net.needCoordTransform());
        // Zero stands for an object without an id, so it finds nothing.
        QCOMPARE(net.findObject(0), nullptr);
        // RecordingNetwork has no meta-object of its own and reports the name of its base. To the
        // network's class checks it therefore counts as a plain Network.
        QCOMPARE(net.metaObject()->className(), "Kavrela::Network");
        // Version 10 needs the transformation by itself, while a version of 11 is tested together
        // with a source projection that differs. The fresh network, with version 0, needs none.
        net.priv()->version = 10;
        QVERIFY(net.needCoordTransform());
        net.priv()->version = 11;
        net.priv()->sourceProjectionDiffers = true;
        QVERIFY(net.needCoordTransform());
    }

    void newIdsCountDown()
    {
        Network net;
        auto *a = new TObj;
        auto *b = new TObj;
        net.addItem(a, 0);
        net.addItem(b, 0);
        // New objects get negative ids counting down from -1, which keeps them apart from positive
        // ids brought in from outside.
        QCOMPARE(a->id(), -1);
        QCOMPARE(b->id(), -2);
        QCOMPARE(net.findObject(-1), a);
        QCOMPARE(net.findObject(-2), b);
        QCOMPARE(a->parent(), &net);
    }

    void ownIdsMoveCounter_data()
    {
        QTest::addColumn<int>("ownId");
        QTest::addColumn<int>("argument");
        QTest::addColumn<int>("registeredId");
        QTest::addColumn<int>("nextNewId");
        // An own negative id pulls the counter along: after -7 the next new object gets -8, not
        // -1, so the two ranges cannot meet. A positive id, as in the next row, leaves the counter
        // alone.
        QTest::newRow("negative own id") << -7 << 0 << -7 << -8;
        QTest::newRow("positive own id") << 12 << 0 << 12 << -1;
        // A nonzero argument replaces the id that the object brought, and the counter follows the
        // id actually registered: -30 gives -31 next.
        QTest::newRow("id argument wins") << 12 << -30 << -30 << -31;
        QTest::newRow("counter itself") << -1 << 0 << -1 << -2;
    }
    void ownIdsMoveCounter()
    {
        QFETCH(int, ownId);
        QFETCH(int, argument);
        QFETCH(int, registeredId);
        QFETCH(int, nextNewId);
        Network net;
        TObj *obj = withId(ownId);
        net.addItem(obj, argument);
        QCOMPARE(obj->id(), registeredId);
        QCOMPARE(net.findObject(registeredId), obj);
        auto *next = new TObj;
        net.addItem(next, 0);
        QCOMPARE(next->id(), nextNewId);
    }

    void duplicateIdRenumbered_data()
    {
        QTest::addColumn<bool>("warn");
        QTest::newRow("with warning") << true;
        QTest::newRow("warning off") << false;
    }
    void duplicateIdRenumbered()
    {
        QFETCH(bool, warn);
        RecordingNetwork net;
        net.priv()->warnDuplicateIds = warn;
        // The spy has to exist before the second addItem, because the warning is emitted during
        // that call.
        QSignalSpy warnings(&net, &Network::warning);
        TObj *first = withId(12, "first");
        TObj *second = withId(12, "second");
        net.addItem(first, 0);
        net.addItem(second, 0);
        QCOMPARE(first->id(), 12);
        // The object that came first keeps its id. The later one is renumbered like a new object
        // and gets the first free id, -1, so both can still be found.
        QCOMPARE(second->id(), -1);
        QCOMPARE(net.findObject(12), first);
        QCOMPARE(net.findObject(-1), second);
        if (warn) {
            QCOMPARE(warnings.count(), 1);
            QCOMPARE(warnings.at(0).at(0).toString(),
                     QStringLiteral("item with id 12 already exist in network"));
        } else {
            QCOMPARE(warnings.count(), 0);
        }
    }

    // A new id that is taken already (ids set by an id replacement are not
    // behind the counter) is skipped.
    void newIdSkipsTakenIds()
    {
        RecordingNetwork net;
        TObj *taken = withId(-1);
        net.addItem(taken, 0);
        // Setting the counter back by hand puts it in front of an id in use. The object added next
        // is offered -1, which is taken, and moves on to -2.
        net.priv()->newItemId = -1;
        auto *late = new TObj;
        net.addItem(late, 0);
        QCOMPARE(late->id(), -2);
        net.priv()->newItemId = -1;
        net.priv()->warnDuplicateIds = false;
        // The same search serves a renumbered duplicate: from the counter at -1 it passes -1 and
        // -2, both in use, and stops at -3.
        TObj *dup = withId(-2);
        net.addItem(dup, 0);
        QCOMPARE(dup->id(), -3);
        QCOMPARE(net.findObject(-1), taken);
        QCOMPARE(net.findObject(-2), late);
        QCOMPARE(net.findObject(-3), dup);
    }

    void registeredAgainUnderNewId()
    {
        Network net;
        auto *obj = new TObj;
        net.addItem(obj, 0);
        // A second registration moves the entry instead of adding one. If the old id stayed in the
        // registry, it would point at a deleted object after the delete below.
        net.addItem(obj, 50);
        QCOMPARE(obj->id(), 50);
        QCOMPARE(net.findObject(50), obj);
        QCOMPARE(net.findObject(-1), nullptr);
        delete obj;
        QCOMPARE(net.findObject(50), nullptr);
    }

    void adoption()
    {
        Network net;
        Network other;
        QObject plain;
        auto *loose = new TObj;
        auto *fromOther = new TObj(&other, "fromOther");
        other.addItem(fromOther, 0);
        // The parent decides about adoption. An object with no parent or one directly under
        // another network moves to net; one under a network object or under a plain QObject stays
        // where it is.
        auto *owner = new TObj(&net);
        auto *child = new TObj(owner);
        auto *underPlain = new TObj(&plain);
        net.addItem(loose, 0);
        net.addItem(fromOther, 0);
        net.addItem(child, 0);
        net.addItem(underPlain, 0);
        QCOMPARE(loose->parent(), &net);
        QCOMPARE(fromOther->parent(), &net);
        QCOMPARE(child->parent(), owner);
        QCOMPARE(underPlain->parent(), &plain);
        // The former network no longer hears of the object's removal.
        QSignalSpy otherRemoved(&other, &Network::objectRemoved);
        QSignalSpy removed(&net, &Network::objectRemoved);
        // The removal is counted once by net and not at all by other, so the change of network has
        // to undo the former registration as well.
        delete fromOther;
        QCOMPARE(otherRemoved.count(), 0);
        QCOMPARE(removed.count(), 1);
        delete owner;
    }

    // A network adopts objects only from networks of its own class.
    void adoptionFollowsOwnClass()
    {
        Network plain;
        SceneNetwork scene;
        auto *inPlain = new TObj(&plain);
        auto *inScene = new TObj(&scene);
        // SceneNetwork is a Network but not the other way round. The scene does not recognise the
        // plain network as one of its class and leaves the parent alone, while plain accepts the
        // scene as a Network and takes the object over.
        scene.addItem(inPlain, 0);
        plain.addItem(inScene, 0);
        QCOMPARE(inPlain->parent(), &plain);
        QCOMPARE(inScene->parent(), &plain);
    }

    void removedIdsRecorded()
    {
        RecordingNetwork net;
        TObj *node = withId(7, "n", "node");
        TObj *other = withId(8, "m", "node");
        TObj *edge = withId(9, "e", "edge");
        net.addItem(node, 0);
        net.addItem(other, 0);
        net.addItem(edge, 0);
        // The ids are listed by tag in the order of removal, so deleting 8 before 7 gives 8, 7 for
        // the nodes.
        delete other;
        delete node;
        delete edge;
        QCOMPARE(net.findObject(7), nullptr);
        const QMap<QString, QList<int>> expected = {{"node", {8, 7}}, {"edge", {9}}};
        QCOMPARE(net.priv()->removedIds, expected);
        // Registering a node with a removed id again (undo of a deletion).
        net.addItem(withId(7, "n", "node"), 0);
        // The id is taken out of the list of the object's own tag only.
        TObj *edgeWithNodeId = withId(8, "m", "edge");
        net.addItem(edgeWithNodeId, 0);
        QCOMPARE(net.priv()->removedIds, (QMap<QString, QList<int>>{{"node", {8}}, {"edge", {9}}}));
        // The edge is deleted with id 8, which joins the list of its own tag behind 9. The node
        // list holds an 8 of its own, and the two do not affect each other.
        delete edgeWithNodeId;
        // This takes the last id from the node list. The key goes with it, so a reader of the map
        // finds no tag with an empty list.
        net.addItem(withId(8, "m", "node"), 0);
        QCOMPARE(net.priv()->removedIds, (QMap<QString, QList<int>>{{"edge", {9, 8}}}));
    }

    void removedIdsNotTracked()
    {
        RecordingNetwork net;
        net.setTrackRemovedObjects(false);
        TObj *node = withId(7, "n", "node");
        net.addItem(node, 0);
        delete node;
        QVERIFY(net.priv()->removedIds.isEmpty());
        // Turning the records off does not hide the removal: the network still counts as changed.
        QVERIFY(net.isChanged());
    }

    void flagsAreStored()
    {
        RecordingNetwork net;
        net.setRemoveEmptyEdges(false);
        net.allowSaveIncompleteData(true);
        QVERIFY(!net.priv()->removeEmptyEdges);
        QVERIFY(net.priv()->allowSaveIncompleteData);
        // A request to stop is ignored unless a load is running; otherwise it would stay behind
        // and break the next load.
        net.breakLoad();
        QVERIFY(!net.priv()->breakRequested);
        net.priv()->loading = true;
        net.breakLoad();
        QVERIFY(net.priv()->breakRequested);
    }

    void ownsProjectionService()
    {
        Network net;
        // The projection service exists from the start but is not initialised until a base point
        // is set. Clearing returns it to that state and keeps the service itself.
        QVERIFY(net.geoUtil());
        QVERIFY(!net.geoUtil()->isInit());
        net.setProjectionBasePoint(37.6, 55.7);
        QVERIFY(net.geoUtil()->isInit());
        net.clear();
        QVERIFY(!net.geoUtil()->isInit());
    }
};

// RecordingNetwork writes hooks and signals into one list, so these tests can compare the order
// between the two kinds, not just within each.
class TestNetworkHooks : public QObject
{
    Q_OBJECT
private slots:
    void addAnnouncesParentBeforeChildren()
    {
        QStringList log;
        RecordingNetwork net(&log);
        auto *edge = new TObj(nullptr, "edge");
        auto *lane0 = new TObj(edge, "lane0");
        new TObj(lane0, "line");
        new QObject(edge); // not a network object: skipped
        new TObj(edge, "lane1");
        net.addItem(edge, 0);
        // Each object is announced before its children, and a branch is finished before the next
        // sibling: lane0, then its line, then lane1. The hook comes before the signal for each of
        // them.
        QCOMPARE(log,
                 (QStringList{"afterObjectAdded edge", "objectAdded edge", "afterObjectAdded lane0",
                              "objectAdded lane0", "afterObjectAdded line", "objectAdded line",
                              "afterObjectAdded lane1", "objectAdded lane1"}));
        // Adding does not mark the network as changed.
        QVERIFY(!net.isChanged());
        // Only children that are not registered yet are announced again.
        log.clear();
        new TObj(lane0, "line2");
        net.addItem(edge, 0);
        QCOMPARE(log, (QStringList{"afterObjectAdded line2", "objectAdded line2"}));
    }

    void changeConnectedOnce()
    {
        QStringList log;
        RecordingNetwork net(&log);
        auto *edge = new TObj(nullptr, "edge");
        auto *lane = new TObj(edge, "lane");
        // The lane is first registered through its edge, then on its own, then through the edge
        // again. If each pass made a connection, the single change below would be logged several
        // times.
        net.addItem(edge, 0);
        net.addItem(lane, 0);
        net.addItem(edge, 0);
        log.clear();
        lane->setChanged(nullptr, TObj::dfOther);
        QCOMPARE(log, (QStringList{"objectChanged lane 2", "changed(true)"}));
    }

    void removalOrder_data()
    {
        QTest::addColumn<bool>("changedBefore");
        QTest::addColumn<QStringList>("expected");
        // changed(true) stands between the signal and the hook of the first removal, and is left
        // out when the flag was on before.
        QTest::newRow("unchanged network")
            << false
            << QStringList{"objectRemoved node", "changed(true)", "onRemoveObject node",
                           "objectRemoved lane", "onRemoveObject lane"};
        QTest::newRow("changed network")
            << true
            << QStringList{"objectRemoved node", "onRemoveObject node", "objectRemoved lane",
                           "onRemoveObject lane"};
    }
    void removalOrder()
    {
        QFETCH(bool, changedBefore);
        QFETCH(QStringList, expected);
        QStringList log;
        RecordingNetwork net(&log);
        auto *node = new TObj(nullptr, "node", "node");
        new TObj(node, "lane", "lane");
        net.addItem(node, 0);
        // The flag is set before the log is cleared, because setting it can write an entry too.
        net.setChanged(changedBefore);
        log.clear();
        const int id = node->id();
        // The object is still whole for the receivers.
        QString seenTag;
        connect(&net, &Network::objectRemoved, this, [&](NetObject *obj) {
            // The first call is the one for the node; the later one for its lane is passed over.
            // The cast to TObj fails once the destructor of TObj has finished, so "broken" would
            // show a signal that came too late.
            if (seenTag.isEmpty())
                seenTag = qobject_cast<TObj *>(obj) ? obj->jsonTag() : QStringLiteral("broken");
        });
        delete node;
        QCOMPARE(log, expected);
        QCOMPARE(seenTag, QStringLiteral("node"));
        QCOMPARE(net.findObject(id), nullptr);
        QVERIFY(net.isChanged());
    }

    void loadingRegistersSilently()
    {
        QStringList log;
        RecordingNetwork net(&log);
        // During a load the object gets its id and can be found, but neither its arrival nor its
        // changes are announced.
        net.priv()->loading = true;
        auto *obj = new TObj(nullptr, "obj");
        net.addItem(obj, 0);
        QVERIFY(log.isEmpty());
        QCOMPARE(net.findObject(-1), obj);
        obj->setChanged(nullptr, TObj::dfOther);
        QVERIFY(log.isEmpty());
        // Removal is heard during a load too.
        delete obj;
        QCOMPARE(log, (QStringList{"objectRemoved obj", "changed(true)", "onRemoveObject obj"}));
    }

    void clearOrder_data()
    {
        QTest::addColumn<bool>("changedBefore");
        QTest::addColumn<QStringList>("expected");
        const QStringList removals = {"objectRemoved a",  "onRemoveObject a", "objectRemoved b",
                                      "onRemoveObject b", "objectRemoved c",  "onRemoveObject c"};
        QStringList unchanged = removals;
        // Position 1 is right behind the first objectRemoved, where the first removal turns the
        // flag on. The closing changed(false) comes once everything is gone, in both rows.
        unchanged.insert(1, "changed(true)");
        unchanged.append("changed(false)");
        QStringList changed = removals;
        changed.append("changed(false)");
        QTest::newRow("unchanged network") << false << unchanged;
        QTest::newRow("changed network") << true << changed;
    }
    void clearOrder()
    {
        QFETCH(bool, changedBefore);
        QFETCH(QStringList, expected);
        QStringList log;
        RecordingNetwork net(&log);
        net.setObjectName("town");
        auto *a = new TObj(nullptr, "a", "node");
        auto *b = new TObj(nullptr, "b");
        new TObj(b, "c");
        // Clearing deletes plain children as well. The guard turns null when that happens, so the
        // test does not have to touch the deleted object.
        auto *helper = new QObject(&net);
        QPointer<QObject> helperGuard(helper);
        net.addItem(a, 0);
        net.addItem(b, 0);
        net.setChanged(changedBefore);
        log.clear();
        net.clear();
        QCOMPARE(log, expected);
        QVERIFY(net.children().isEmpty());
        QVERIFY(!helperGuard);
        QVERIFY(!net.isChanged());
        QCOMPARE(net.findObject(-1), nullptr);
        // The removals during clearing leave no records, and the counter starts over, so the next
        // new object gets -1 although -1 was used before.
        QVERIFY(net.priv()->removedIds.isEmpty());
        QCOMPARE(net.objectName(), QString());
        auto *fresh = new TObj;
        net.addItem(fresh, 0);
        QCOMPARE(fresh->id(), -1);
    }

    // Objects that take others along when they go do not leave the clearing
    // with dangling entries.
    void clearSurvivesCascades()
    {
        QStringList log;
        RecordingNetwork net(&log);
        auto *node = new TObj(nullptr, "node");
        auto *edge = new TObj(nullptr, "edge");
        auto *twin = new TObj(nullptr, "twin");
        // Deleting the node takes the edge, and the edge takes the twin, while all three are
        // children waiting to be cleared. Each may be removed once, so the clearing has to notice
        // those that went early.
        edge->refer(node);
        edge->deleteWithTarget = true;
        edge->partner = twin;
        for (TObj *obj : {node, edge, twin})
            net.addItem(obj, 0);
        net.clear();
        QVERIFY(net.children().isEmpty());
        QCOMPARE(log.filter("objectRemoved"),
                 (QStringList{"objectRemoved node", "objectRemoved edge", "objectRemoved twin"}));
    }

    // Deleting the network deletes its objects without a hook or a signal.
    void destructionIsSilent()
    {
        QStringList log;
        QObject observer;
        // The network is on the heap so that the test picks the moment of its end. The observer is
        // a separate object, which keeps the outer connections alive until then.
        auto *net = new RecordingNetwork(&log);
        auto *node = new TObj(nullptr, "node");
        auto *edge = new TObj(nullptr, "edge");
        // The reference gives the destructor a cascade to run into: the node still takes its edge
        // along, and that has to stay silent too.
        edge->refer(node);
        edge->deleteWithTarget = true;
        net->addItem(node, 0);
        net->addItem(edge, 0);
        QStringList external;
        connect(net, &Network::objectRemoved, &observer,
                [&](NetObject *obj) { external.append(obj->objectName()); });
        connect(net, &Network::changed, &observer, [&](bool) { external.append("changed"); });
        log.clear();
        delete net;
        QVERIFY(log.isEmpty());
        QVERIFY(external.isEmpty());
    }

    // An object of the network's top level that goes (at the front, in the
    // middle, at the end, one that another takes along, one that came back
    // after leaving) is first on the child list by the time QObject takes it
    // off, so that no search over the whole network finds it; the other
    // children keep their order and each removal comes as one child event.
    void childLeavesFromTheFront()
    {
        QStringList log;
        RecordingNetwork net(&log);
        QObjectList expected;
        QVector<TObj *> objects;
        for (int i = 0; i < 40; ++i) {
            auto *obj = new TObj(nullptr, QStringLiteral("o%1").arg(i));
            net.addItem(obj, 0);
            objects << obj;
            expected << obj;
            // The plain child comes after o20 and has to keep that place through all the removals.
            if (i == 20) {
                // A plain child among the network objects.
                expected << new QObject(&net);
            }
        }
        QCOMPARE(net.children(), expected);
        // Away and back again: at the end of the list.
        objects.at(5)->setParent(nullptr);
        net.addItem(objects.at(5), 0);
        expected.removeOne(objects.at(5));
        expected << objects.at(5);
        QCOMPARE(net.children(), expected);
        objects.at(30)->refer(objects.at(12));
        objects.at(30)->deleteWithTarget = true;

        int removedEvents = 0;
        QObject watcher;
        struct Filter : QObject
        {
            int *count;
            bool eventFilter(QObject *, QEvent *event) override
            {
                // Returning false passes the event on, so the filter counts without changing how
                // the network handles it.
                if (event->type() == QEvent::ChildRemoved)
                    ++*count;
                return false;
            }
        } filter;
        filter.count = &removedEvents;
        net.installEventFilter(&filter);
        QStringList notFirst;
        for (TObj *obj : qAsConst(objects)) {
            // destroyed is emitted by ~QObject before it leaves its parent, which makes this the
            // last moment to see its place on the child list. value(0) gives null for an empty
            // list instead of asserting.
            connect(obj, &QObject::destroyed, &watcher, [&net, &notFirst](QObject *gone) {
                if (net.children().value(0) != gone)
                    notFirst << gone->objectName();
            });
        }
        // In turn: the front, the middle, one near the end, the one that came back and is now
        // last, the one that takes o30 along, and another from the middle.
        for (int i : {0, 17, 39, 5, 12, 25}) {
            const int before = removedEvents;
            // Deleting o12 removes two children, so two events are due; a reordering must not add
            // events of its own.
            const int gone = i == 12 ? 2 : 1;
            delete objects.at(i);
            expected.removeOne(objects.at(i));
            if (i == 12)
                expected.removeOne(objects.at(30));
            QCOMPARE(net.children(), expected);
            QCOMPARE(removedEvents, before + gone);
        }
        QVERIFY2(notFirst.isEmpty(), qPrintable(notFirst.join(QLatin1String(", "))));
        net.removeEventFilter(&filter);
    }
};

// The network's child order (written to documents) through single deletions,
// additions and removals of many objects, against a plain list.
class TestNetworkChildOrder : public QObject
{
    Q_OBJECT

private slots:
    void orderFollowsPlainList_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("objects");
        // A fixed seed repeats the same steps on every run, so a failing row can be run again by
        // its name.
        for (quint32 seed : {1u, 2u, 3u, 17u, 99u, 2024u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed << 80;
        // Enough children for the table of numbers to grow, fill with
        // removed entries and shrink again.
        QTest::newRow("many children") << 5u << 3000;
    }

    void orderFollowsPlainList()
    {
        QFETCH(quint32, seed);
        QFETCH(int, objects);
        QRandomGenerator random(seed);
        Network net;
        // The plain list is the model: each step is made on the network and on this list, and the
        // two have to match after the round.
        QObjectList expected;
        // Every child deleted is first on the list when QObject takes it off.
        QObject watcher;
        int notFirst = 0;
        const auto add = [&] {
            auto *obj = new TObj(&net);
            net.addItem(obj, 0);
            expected.append(obj);
            connect(obj, &QObject::destroyed, &watcher, [&net, &notFirst](QObject *gone) {
                // A child taken off the network before its deletion has no parent left and is not
                // counted. The others still have the network as parent at this point and must be
                // first on its list.
                if (gone->parent() == &net && net.children().value(0) != gone)
                    ++notFirst;
            });
            return obj;
        };
        // The list must not be empty here, since there would be no valid index to draw. Each
        // caller either checks that or holds an object that is still listed.
        const auto pick = [&] { return expected.at(random.bounded(expected.size())); };
        for (int i = 0; i < objects; ++i)
            add();
        for (int round = 0; round < 40; ++round) {
            // Kind 0 deletes one child, 1 adds one, and 2 to 4 run a removal of many. With an
            // empty list, all kinds but 1 do nothing in that round.
            const int kind = random.bounded(5);
            if (kind == 0 && !expected.isEmpty()) {
                QObject *obj = pick();
                expected.removeOne(obj);
                delete obj;
            } else if (kind == 1) {
                add();
            } else if (!expected.isEmpty()) {
                // A removal: some children and one object of no network
                // listed; a part of the listed ones goes in any order, one
                // unlisted child goes with a listed one, and children come
                // and go that were not listed.
                QList<NetObject *> going;
                for (QObject *obj : qAsConst(expected)) {
                    // About a third of the children are listed, and sometimes none, which leads to
                    // the case where the removal does not begin.
                    if (random.bounded(3) == 0)
                        going.append(static_cast<NetObject *>(obj));
                }
                TObj outsider;
                going.append(&outsider);
                const bool began = Kavrela::beginRemoval(&net, going);
                // A list with just the outsider holds no child of this network, so nothing begins
                // and endRemoval must not be called. The round then ends without a change.
                QCOMPARE(began, going.size() > 1);
                if (!began)
                    continue;
                // While a removal is open, a second one on the same network is refused.
                QVERIFY(!Kavrela::beginRemoval(&net, going));
                // The last entry is left out of the shuffle. It is the outsider, a local object
                // that must stay at an index the deletions cannot reach.
                std::shuffle(going.begin(), going.end() - 1, std::mt19937(seed + round));
                // The result is at most size - 1, so with eight entries up to seven go, at indices
                // 0 to 6, and the outsider at 7 stays. Zero is possible as well: a removal that
                // begins and ends with no deletion.
                const int leaving = random.bounded(going.size());
                for (int i = 0; i < leaving; ++i) {
                    auto *obj = static_cast<TObj *>(going.at(i));
                    if (!expected.contains(obj))
                        continue;
                    if (i == 0) {
                        // An unlisted child that goes with it.
                        QObject *other = pick();
                        // The partner must be unlisted and different from obj. It leaves the plain
                        // list right away, because deleting obj below destroys it too.
                        if (other != obj && !going.contains(static_cast<NetObject *>(other))) {
                            obj->partner = static_cast<TObj *>(other);
                            expected.removeOne(other);
                        }
                    }
                    // A child added while the removal is open still belongs at the very end of the
                    // list.
                    if (i == 1)
                        add();
                    if (i == 2) {
                        QObject *other = pick();
                        // This child is deleted directly, without being listed and without a
                        // listed one taking it along. A pick that is listed is skipped here.
                        if (!going.contains(static_cast<NetObject *>(other))) {
                            expected.removeOne(other);
                            delete other;
                        }
                    }
                    // The index lies beyond those the loop visits, so the object is not deleted
                    // twice, and below the outsider. With eight entries and leaving at 4, index 5
                    // is taken, as 5 is less than 7.
                    if (i == 3 && leaving + 1 < going.size() - 1) {
                        // A listed child leaves from within the front part,
                        // taken off the network rather than deleted.
                        QObject *other = going.at(leaving + 1);
                        if (other != obj && expected.contains(other)) {
                            expected.removeOne(other);
                            // Leaving the parent first is a different path from deletion: the
                            // network loses the child while the object is still whole, and its
                            // later end does not concern the child list.
                            other->setParent(nullptr);
                            delete other;
                        }
                    }
                    expected.removeOne(obj);
                    delete obj;
                }
                // Listed children that were not deleted have to be back in their old places after
                // this call, since the comparison below covers the whole order and not just the
                // members.
                Kavrela::endRemoval(&net);
            }
            QCOMPARE(net.children(), expected);
            // The count runs over all rounds, so a single child that left from another place fails
            // the test in the round where it happened.
            QCOMPARE(notFirst, 0);
        }
    }
};

// The moc output is included last because it refers to the test classes and to SceneNetwork, whose
// class name at run time depends on it.
KAV_TEST(TestNetworkRegistry)
KAV_TEST(TestNetworkHooks)
KAV_TEST(TestNetworkChildOrder)
#include "tst_network.moc"
