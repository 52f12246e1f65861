// The network object base: identity, names, links and change batching.
#include "testregistry.h"

#include "modeltestobjects.h"

#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"

#include <QTextCodec>
#include <QtTest>

using namespace Kavrela;
using KavTest::RecordingNetwork;
using KavTest::TNamed;
using KavTest::TObj;

namespace {

// Puts an id on an object that is in no network: the number goes in as decimal text under x_id
// through loadUnknownAttributes, so -12 arrives as "-12". No registry learns of the object this
// way.
void setId(NetObject *obj, int id)
{
    QXmlStreamAttributes attributes;
    attributes.append(x_id, QString::number(id));
    obj->loadUnknownAttributes(attributes, {});
}

} // namespace

// Records "emitter:changed object:bits" for every changed(NetObject*,int).
class ChangeRecorder : public QObject
{
    Q_OBJECT
public:
    // One slot serves all watched objects, and sender() tells them apart. Call it once for each
    // object: Qt keeps repeated connections, and a second one would double the log entries.
    void watch(NetObject *obj)
    {
        connect(obj, SIGNAL(changed(NetObject *, int)), this, SLOT(onChanged(NetObject *, int)));
    }
    QStringList log;
    // Runs inside the emission, after the entry is logged, so a test can change or delete objects
    // while their root is still reporting. Leave it empty to record only.
    std::function<void(NetObject *)> reaction;

public slots:
    void onChanged(NetObject *obj, int flags)
    {
        // The entry is finished before the reaction runs, because the reaction may delete the
        // sender, and its name could not be read after that.
        log.append(
            QStringLiteral("%1:%2:%3").arg(sender()->objectName(), obj->objectName()).arg(flags));
        if (reaction)
            reaction(obj);
    }
};

// Records the argument of a objectNameChanged(QString) connection.
class NameRecorder : public QObject
{
    Q_OBJECT
public:
    // A null name is kept as an entry too, so a renaming to nothing can be told from no signal at
    // all.
    QStringList names;
public slots:
    void onName(QString name) { names.append(name); }
};

// QtTest calls each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name without the suffix, which then runs once for each row.
class TestNetObject : public QObject
{
    Q_OBJECT
private slots:
    void printableName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        // With a null name the text falls back to the id, and an object that was given no number
        // prints 0.
        QTest::newRow("unregistered") << QString() << 0 << "0";
        QTest::newRow("negative id") << QString() << -12 << "-12";
        QTest::newRow("named") << "Main street" << 5 << "Main street";
    }
    void printableName()
    {
        QFETCH(QString, name);
        QFETCH(int, id);
        QFETCH(QString, text);
        TObj obj(nullptr, name);
        // The id is set in the named row as well, so that row shows the name winning over an id of
        // 5.
        setId(&obj, id);
        QCOMPARE(obj.printableName(), text);
    }

    void baseDefaults()
    {
        TObj obj;
        QCOMPARE(obj.id(), 0);
        QVERIFY(obj.isNew());
        QVERIFY(obj.skeleton().isEmpty());
        QVERIFY(obj.shape().isEmpty());
        // NaN is unequal to itself, so an unset position has to be asked for with qIsNaN and not
        // compared with another point.
        QVERIFY(qIsNaN(obj.pos().x()) && qIsNaN(obj.pos().y()));
        TObj other;
        // One shared value for every object.
        QCOMPARE(&obj.skeleton(), &other.skeleton());
        // Addresses are compared, not values: both getters return references to a default that
        // outlives the two objects, so no object pays for a value of its own.
        QCOMPARE(&obj.pos(), &other.pos());
        QCOMPARE(obj.changesFlags(), 0);
        QVERIFY(!obj.temporary());
        QVERIFY(obj.neededToplevelObjects().isEmpty());
        QCOMPARE(obj.metaObject()->superClass()->className(), "Kavrela::NetObject");
    }

    // The climb through the parents stops at the last one that is a NetObject. A network above it
    // does not count, so the edge is its own top level, just like the loose object without a
    // parent.
    void topLevelObject()
    {
        Network net;
        auto *edge = new TObj(&net, "edge");
        auto *lane = new TObj(edge, "lane");
        auto *line = new TObj(lane, "line");
        QCOMPARE(line->topLevelObject(), edge);
        QCOMPARE(lane->topLevelObject(), edge);
        QCOMPARE(edge->topLevelObject(), edge);
        TObj loose(nullptr, "loose");
        auto *child = new TObj(&loose, "child");
        QCOMPARE(child->topLevelObject(), &loose);
        QCOMPARE(loose.topLevelObject(), &loose);
    }

    void findObjectSearchesDescendantsPreOrder()
    {
        TObj root(nullptr, "root");
        setId(&root, 1);
        auto *a = new TObj(&root, "a");
        auto *aChild = new TObj(a, "a.child");
        auto *b = new TObj(&root, "b");
        // A plain QObject between two network objects must not end the search; the object below it
        // is still found under id 4.
        auto *holder = new QObject(b);
        auto *deep = new TObj(holder, "deep");
        setId(a, 2);
        setId(aChild, 3);
        // Id 3 is given twice on purpose. The child of a is reached before b, since a whole branch
        // is searched before the next sibling, so the first match is aChild.
        setId(b, 3);
        setId(deep, 4);
        // The object that is asked is not part of its own search, although its id is 1.
        QCOMPARE(root.findObject(1), nullptr);
        QCOMPARE(root.findObject(2), a);
        QCOMPARE(root.findObject(3), aChild);
        QCOMPARE(root.findObject(4), deep);
        QCOMPARE(root.findObject(5), nullptr);
    }

    void linkList()
    {
        TObj target;
        TObj a;
        TObj b;
        target.linkObject(&a);
        target.linkObject(&b);
        // Linking a second time changes neither the count nor the order, and a null pointer is
        // ignored, so the list stays at a, b.
        target.linkObject(&a);
        target.linkObject(nullptr);
        QCOMPARE(target.linkedObjects(), (QList<NetObject *>{&a, &b}));
        target.unlinkObject(&a);
        target.unlinkObject(&a);
        QCOMPARE(target.linkedObjects(), QList<NetObject *>{&b});
        // Locals are destroyed in reverse order, so b goes before target. Unlinking it here keeps
        // a destroyed object off the list of target.
        target.unlinkObject(&b);
    }

    // An attribute named beyond ASCII comes back under its own name whatever
    // the locale's encoding: names are kept in UTF-8, as they are written.
    void attributeNamesKeptInUtf8()
    {
        // The locale codec is one setting for the whole process. It is put back straight after the
        // load and before the first check, because a failing QCOMPARE returns from the function
        // and would leave later tests with the wrong codec.
        QTextCodec *const locale = QTextCodec::codecForLocale();
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
        TObj obj;
        QXmlStreamAttributes attributes;
        // The name mixes a letter that ISO-8859-1 has with Cyrillic letters that it lacks. A
        // conversion through the locale would lose the Cyrillic ones and give other bytes for the
        // first.
        attributes.append(QStringLiteral("stra\u00dfe_\u0434\u043e\u0440\u043e\u0433\u0430"), QStringLiteral("x"));
        obj.loadUnknownAttributes(attributes, {});
        QTextCodec::setCodecForLocale(locale);
        const QList<QByteArray> names = obj.dynamicPropertyNames();
        QCOMPARE(names.size(), 1);
        QCOMPARE(QString::fromUtf8(names.first()),
                 (QStringLiteral("stra\u00dfe_\u0434\u043e\u0440\u043e\u0433\u0430")));
    }

    void extendedIsElementText()
    {
        TObj obj;
        QCOMPARE(obj.extended(), QString());
        // The property "extended", the property "#text" and setExtended share one value: what is
        // written through one of them is read back through another.
        obj.setProperty("extended", "some text");
        QCOMPARE(obj.property("#text").toString(), QStringLiteral("some text"));
        obj.setExtended("other");
        QCOMPARE(obj.property("extended").toString(), QStringLiteral("other"));
    }

    // The number in each row picks a branch of the switch in the rename lambda, so a new way of
    // renaming needs both a row and a case.
    void nameChangeSignals_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("NetObject::setObjectName") << 0;
        QTest::newRow("QObject::setObjectName") << 1;
        QTest::newRow("name property") << 2;
        QTest::newRow("objectName property") << 3;
    }
    // Every way of renaming emits the redeclared signals, to function-pointer
    // and to string-based connections; an equal name emits nothing.
    void nameChangeSignals()
    {
        QFETCH(int, how);
        TNamed obj(nullptr, "old");
        NameRecorder byString;
        NameRecorder byBaseString;
        QStringList byPointer;
        QStringList bySubclassPointer;
        QVERIFY(
            connect(&obj, SIGNAL(objectNameChanged(QString)), &byString, SLOT(onName(QString))));
        // The cast picks the signal declared in NetObject instead of the one redeclared in TNamed.
        // The connection is by function pointer, with a slot as receiver.
        QVERIFY(connect(static_cast<NetObject *>(&obj), &NetObject::objectNameChanged,
                        &byBaseString, &NameRecorder::onName));
        connect(&obj, &TNamed::objectNameChanged, this,
                [&](const QString &name) { bySubclassPointer.append(name); });
        connect(static_cast<NetObject *>(&obj), &NetObject::objectNameChanged, this,
                [&](const QString &name) { byPointer.append(name); });
        auto rename = [&](const QString &name) {
            switch (how) {
            case 0:
                obj.setObjectName(name);
                break;
            case 1:
                // The cast selects the setter of QObject, which is not virtual, so a replacement
                // in a subclass is bypassed and the signals have to come from the change of the
                // name itself.
                static_cast<QObject &>(obj).setObjectName(name);
                break;
            case 2:
                obj.setProperty("name", name);
                break;
            default:
                obj.setProperty("objectName", name);
                break;
            }
        };
        // Three calls give two signals: "new" differs from "old", the second "new" changes
        // nothing, and the null name is a change again.
        rename("new");
        rename("new");
        rename(QString());
        const QStringList expected = {"new", QString()};
        QCOMPARE(byString.names, expected);
        QCOMPARE(byBaseString.names, expected);
        QCOMPARE(byPointer, expected);
        QCOMPARE(bySubclassPointer, expected);
    }
};

// These tests follow setChanged and the openBatch and closeBatch pair. The first argument names
// the root that collects and emits; null makes the object its own root.
class TestChangeBatching : public QObject
{
    Q_OBJECT
private slots:
    void changeReportedOnceUntilRead()
    {
        TObj node(nullptr, "node");
        ChangeRecorder rec;
        rec.watch(&node);
        node.setChanged(nullptr, TObj::dfOwnGeometry);
        node.setChanged(nullptr, TObj::dfOwnGeometry);
        QCOMPARE(rec.log, QStringList{"node:node:1"});
        // Bit 1 is still unread here, so of the two bits in dfAll just bit 2 is news and is sent.
        node.setChanged(nullptr, TObj::dfAll);
        QCOMPARE(rec.log, (QStringList{"node:node:1", "node:node:2"}));
        // Reading clears bit 1 and leaves bit 2 pending. The next dfAll therefore reports 1, while
        // changesFlags holds both bits again.
        node.consume(TObj::dfOwnGeometry);
        node.setChanged(nullptr, TObj::dfAll);
        QCOMPARE(rec.log.size(), 3);
        QCOMPARE(rec.log.last(), QStringLiteral("node:node:1"));
        QCOMPARE(node.changesFlags(), int(TObj::dfAll));
    }

    // A lane change cascades to its line and two detectors: four emissions,
    // all from the lane, each naming its own object.
    void cascadeEmittedByRoot()
    {
        TObj lane(nullptr, "lane");
        TObj line(nullptr, "line");
        TObj det1(nullptr, "det1");
        TObj det2(nullptr, "det2");
        TObj group(nullptr, "group");
        lane.dependants = {&line, &det1, &det2};
        // The group depends on both detectors but is logged once. It is reached through det1,
        // before det2 has its turn, and its bit is already pending when det2 passes the change on.
        det1.dependants = {&group};
        det2.dependants = {&group};
        ChangeRecorder rec;
        for (TObj *obj : {&lane, &line, &det1, &det2, &group})
            rec.watch(obj);
        lane.setChanged(nullptr, TObj::dfOwnGeometry);
        QCOMPARE(rec.log, (QStringList{"lane:lane:1", "lane:line:1", "lane:det1:1", "lane:group:1",
                                       "lane:det2:1"}));
    }

    // Inside an open batch of a root every sender is reported once, with the
    // union of its bits, when the root closes its outermost batch.
    void outermostBatchReportsOncePerSender()
    {
        TObj root(nullptr, "root");
        TObj a(nullptr, "a");
        TObj b(nullptr, "b");
        ChangeRecorder rec;
        for (TObj *obj : {&root, &a, &b})
            rec.watch(obj);
        // Opening a batch can record a change of the root itself, here bit 2. The returned object
        // is the root to hand on to the senders and to closeBatch.
        NetObject *r = root.openBatch(nullptr, TObj::dfOther);
        QCOMPARE(r, &root);
        QCOMPARE(root.openBatch(nullptr, 0), &root); // nested
        a.setChanged(&root, TObj::dfOwnGeometry);
        b.setChanged(&root, TObj::dfOther);
        a.setChanged(&root, TObj::dfOther);
        // Two batches are open, so this close ends just the nested one and nothing may go out yet.
        root.closeBatch(&root);
        QVERIFY(rec.log.isEmpty());
        root.closeBatch(&root);
        // The order is that of the first record for each sender. The two changes of a, 1 and 2,
        // are merged into 3 at its first place.
        QCOMPARE(rec.log, (QStringList{"root:root:2", "root:a:3", "root:b:2"}));
        root.closeBatch(&root); // unbalanced close: nothing pending, nothing emitted
        QCOMPARE(rec.log.size(), 3);
    }

    void changeOnClosedRootWaitsForRootBatch()
    {
        TObj root(nullptr, "root");
        TObj a(nullptr, "a");
        ChangeRecorder rec;
        rec.watch(&root);
        rec.watch(&a);
        // Naming a root that has no open batch records the change without sending it. It goes out
        // with the root's next emission, ahead of the root's own change because it was recorded
        // earlier.
        a.setChanged(&root, TObj::dfOwnGeometry);
        QVERIFY(rec.log.isEmpty());
        root.setChanged(nullptr, TObj::dfOther);
        QCOMPARE(rec.log, (QStringList{"root:a:1", "root:root:2"}));
    }

    // Changes that a receiver records on the emitting root go out in the same
    // emission; the root's own closing during it is reported as recursive.
    void changesDuringEmissionJoinIt()
    {
        TObj root(nullptr, "root");
        TObj a(nullptr, "a");
        TObj b(nullptr, "b");
        ChangeRecorder rec;
        for (TObj *obj : {&root, &a, &b})
            rec.watch(obj);
        // When a is reported, b and the root are added to the emission that is under way. The
        // root's first entry, with flags 0, has been sent by then, so it gets a second one with 2.
        rec.reaction = [&](NetObject *obj) {
            if (obj == &a) {
                b.setChanged(&root, TObj::dfOther);
                root.setChanged(nullptr, TObj::dfOther);
            }
        };
        // The text has to match exactly and be announced beforehand. If the warning does not come,
        // QtTest fails the test.
        QTest::ignoreMessage(QtWarningMsg, "sndr KavTest::TObj 0 endSetChanged - recursive call");
        root.openBatch(nullptr, 0);
        a.setChanged(&root, TObj::dfOwnGeometry);
        root.closeBatch(&root);
        QCOMPARE(rec.log, (QStringList{"root:root:0", "root:a:1", "root:b:2", "root:root:2"}));
        rec.reaction = nullptr;
        // Bit 1 of a is still unread, and without this call the next change would be held back.
        // The last entry then shows a reporting for itself, no longer through root.
        a.consume(TObj::dfAll);
        a.setChanged(nullptr, TObj::dfOwnGeometry);
        QCOMPARE(rec.log.last(), QStringLiteral("a:a:1"));
    }

    // A sender destroyed before its root emits is left out.
    void destroyedSenderIsNotReported()
    {
        TObj root(nullptr, "root");
        auto *a = new TObj(nullptr, "a");
        ChangeRecorder rec;
        rec.watch(&root);
        root.openBatch(nullptr, TObj::dfOther);
        a->setChanged(&root, TObj::dfOwnGeometry);
        delete a;
        // The new object may get the address that a had. An entry kept by address alone could then
        // be taken for this object and report the bits of a.
        auto *c = new TObj(nullptr, "c");
        c->setChanged(&root, TObj::dfOther);
        root.closeBatch(&root);
        QCOMPARE(rec.log, (QStringList{"root:root:2", "root:c:2"}));
        delete c;
    }

    void rootDeletedByReceiver()
    {
        auto *root = new TObj(nullptr, "root");
        TObj a(nullptr, "a");
        ChangeRecorder rec;
        rec.watch(root);
        // The root is deleted in the slot that hears its own entry. The emission has to stop
        // there: a, recorded after it, is not reported, and closeBatch must not touch the root on
        // its way out.
        rec.reaction = [&](NetObject *obj) {
            if (obj == root)
                delete root;
        };
        root->openBatch(nullptr, TObj::dfOther);
        a.setChanged(root, TObj::dfOwnGeometry);
        root->closeBatch(root);
        QCOMPARE(rec.log, QStringList{"root:root:2"});
    }

    // The network hears each change once and turns its flag on once.
    void networkHearsEachChangeOnce()
    {
        QStringList log;
        RecordingNetwork net(&log);
        auto *lane = new TObj(nullptr, "lane");
        auto *line = new TObj(lane, "line");
        lane->dependants = {line};
        net.addItem(lane, 0);
        log.clear();
        lane->setChanged(nullptr, TObj::dfOwnGeometry);
        // The cascade has left bit 1 pending on the line. It is read here so that the next report
        // carries bit 2 alone.
        line->consume(TObj::dfAll);
        line->setChanged(nullptr, TObj::dfOther);
        QCOMPARE(log, (QStringList{"objectChanged lane 1", "changed(true)", "objectChanged line 1",
                                   "objectChanged line 2"}));
        QVERIFY(net.isChanged());
        // With the flag off again the next change has to turn it on, so changed(true) returns
        // once, after the first object reported and before the line.
        net.setChanged(false);
        line->consume(TObj::dfAll);
        lane->setChanged(nullptr, TObj::dfOther);
        QCOMPARE(log.mid(4), (QStringList{"changed(false)", "objectChanged lane 2", "changed(true)",
                                          "objectChanged line 2"}));
    }
};

// A reference made with refer is known at both ends, so destroying the target reaches the objects
// that point at it.
class TestLinkCascades : public QObject
{
    Q_OBJECT
private slots:
    void referrersLearnOfDestruction()
    {
        auto *node = new TObj(nullptr, "node");
        TObj e1(nullptr, "e1");
        TObj e2(nullptr, "e2");
        e1.refer(node);
        e2.refer(node);
        // Each referrer is told while the name of the node can still be read, and drops the node
        // from its own list.
        delete node;
        QCOMPARE(e1.destroyedTargets, QStringList{"node"});
        QCOMPARE(e2.destroyedTargets, QStringList{"node"});
        QVERIFY(e1.refersTo.isEmpty());
    }

    // A destroyed node takes its edges along; an edge takes its partner,
    // which the node would otherwise notify later.
    void deletionCascade()
    {
        QStringList log;
        RecordingNetwork net(&log);
        auto *n1 = new TObj(&net, "n1");
        auto *n2 = new TObj(&net, "n2");
        auto *e12 = new TObj(&net, "e12");
        auto *e12back = new TObj(&net, "e12back");
        auto *e2 = new TObj(&net, "e2");
        auto *lane = new TObj(e12, "lane");
        e12->refer(n1);
        e12->refer(n2);
        e12back->refer(n2);
        e12back->refer(n1);
        e2->refer(n2);
        for (TObj *edge : {e12, e12back})
            edge->deleteWithTarget = true;
        // Set on one side only: deleting e12 takes e12back along, not the reverse.
        e12->partner = e12back;
        net.addItem(n1, 0);
        net.addItem(n2, 0);
        net.addItem(e12, 0);
        net.addItem(e12back, 0);
        net.addItem(e2, 0);
        // The id has to be read now, as the lane goes with its edge.
        const int laneId = lane->id();
        log.clear();
        delete n1;
        // Deleting n1 removes e12, which takes e12back before its own children go, so the lane
        // comes last. The network turns changed once for the whole chain.
        QCOMPARE(log, (QStringList{"objectRemoved n1", "changed(true)", "onRemoveObject n1",
                                   "objectRemoved e12", "onRemoveObject e12",
                                   "objectRemoved e12back", "onRemoveObject e12back",
                                   "objectRemoved lane", "onRemoveObject lane"}));
        // Both edges took themselves off the list of n2 as they went. What stays is e2, which does
        // not refer to n1 and so hears of no destruction.
        QCOMPARE(n2->linkedObjects(), QList<NetObject *>{e2});
        QCOMPARE(net.findObject(laneId), nullptr);
        QCOMPARE(net.children().size(), 2);
        QVERIFY(e2->destroyedTargets.isEmpty());
    }
};

// The moc include has to stay below the classes: Q_OBJECT types declared in a .cpp get their
// meta-object code from it, and that code needs their full definitions.
KAV_TEST(TestNetObject)
KAV_TEST(TestChangeBatching)
KAV_TEST(TestLinkCascades)
#include "tst_netobject.moc"
