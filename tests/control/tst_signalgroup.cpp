// Signal group: members, values, the granule it reports, the element and
// in-place reloading.
#include "testregistry.h"

#include "signalfixtures.h"

#include <QtTest>

#include "road/crosswalk.h"

using namespace Kavrela;
using namespace ControlTest;

namespace {

// The granule and the groups are handed to the network with addItem(); the raw pointers here only
// refer to them and are not deleted by the fixture.
struct Fixture
{
    Network net;
    SignalledJunction j;
    QList<Connection *> connections;
    Granule *granule = nullptr;

    Fixture()
    {
        // The crossing has to be built first: the connections are read from its centre node and
        // the granule is made for that node. The tests pick connections by their index in this
        // list.
        j = buildCrossing(&net);
        connections = j.centre->connections();
        granule = new Granule(QList<Node *>{j.centre}, &net);
        net.addItem(granule, 0);
    }

    // Each call makes another group with the fixture's granule as parent, so that a test can have
    // several groups compete for the same members.
    SignalGroup *group()
    {
        auto *group = new SignalGroup(granule);
        net.addItem(group, 0);
        return group;
    }
};

// Returns the error message of the reading, which is empty on success.
QString readInto(SignalGroup *group, Network *net, const QString &element)
{
    return reloadElement(group, net, element.toUtf8());
}

} // namespace

class TestSignalGroup : public QObject
{
    Q_OBJECT
private slots:
    void connectionsMayBeInSeveralGroups()
    {
        Fixture f;
        SignalGroup *a = f.group();
        SignalGroup *b = f.group();
        Connection *c = f.connections.at(0);
        QSignalSpy reports(a, &NetObject::changed);
        a->addConnection(c);
        // Adding a member a second time has no effect; the list below still holds it once.
        a->addConnection(c);
        QCOMPARE(a->connections(), QList<Connection *>{c});
        b->addConnection(c);
        // Both sides of the link are kept: the connection lists its groups in the order in which
        // they took it.
        QCOMPARE(c->signalGroups(), (QList<SignalGroup *>{a, b}));
        a->setObjectName("A");
        b->setTlId(4);
        // A group without an object name is listed by its id. A group without a controller number
        // appears as -1 in the other list, so the two lists stay parallel.
        QCOMPARE(c->signalGroupsNames(), (QStringList{"A", QString::number(b->id())}));
        QCOMPARE(c->signalGroupsTlId(), (QStringList{"-1", "4"}));
        // Content changes only set the bit.
        QCOMPARE(reports.count(), 0);
        QCOMPARE(a->changesFlags(), int(SignalGroup::dfContent));

        a->removeConnection(c);
        QCOMPARE(c->signalGroups(), QList<SignalGroup *>{b});
        // Removing a connection that is no longer a member is allowed and changes nothing.
        a->removeConnection(c);
        QVERIFY(a->connections().isEmpty());
    }

    void constructorTakesTheMembers()
    {
        Fixture f;
        QList<Connection *> connections = {f.connections.at(2), f.connections.at(0)};
        QList<CrossWalk *> crosswalks;
        // The group lives on the stack but has the granule as parent. It is declared after the
        // fixture and so destroyed first, which takes it off the parent's child list before the
        // parent deletes its children.
        SignalGroup group(connections, crosswalks, f.granule);
        // The order of the list that was passed in is kept, here index 2 before index 0.
        QCOMPARE(group.connections(), connections);
        QCOMPARE(group.tlId(), -1);
        // Members taken by the constructor count as a content change, just like those added later.
        QCOMPARE(group.changesFlags(), int(SignalGroup::dfContent));
        group.clearContent();
        // Clearing the group also removes it from its former members, so no connection is left
        // pointing at it.
        QVERIFY(f.connections.at(0)->signalGroups().isEmpty());
    }

    void indexAccess()
    {
        Fixture f;
        SignalGroup *group = f.group();
        group->addConnection(f.connections.at(3));
        QCOMPARE(group->connection(0), f.connections.at(3));
        // An index below zero or equal to the count gives a null pointer instead of an assertion,
        // so callers may probe without checking the range first.
        QCOMPARE(group->connection(-1), nullptr);
        QCOMPARE(group->connection(1), nullptr);
        QCOMPARE(group->crossWalk(group->crossWalkCount()), nullptr);
        QCOMPARE(group->itemsId(), QList<int>{f.connections.at(3)->id()});
    }

    void itemsArePrintableNames()
    {
        Fixture f;
        SignalGroup *group = f.group();
        Connection *unnamed = f.connections.at(0);
        // Adding the connection again with a number gives it the id 7, which is the text that
        // items() shows for a member without a name.
        f.net.addItem(unnamed, 7);
        Connection *named = f.connections.at(1);
        named->setObjectName("left");
        group->addConnection(unnamed);
        group->addConnection(named);
        QCOMPARE(group->items(), (QVariantList{"7", "left"}));
        // The list can also be read through the property system, where it must be the same as from
        // the getter.
        QCOMPARE(group->property("items").toList(), group->items());
    }

    void valuesSetTheBitOnly()
    {
        Fixture f;
        SignalGroup *group = f.group();
        // Asking for the granule clears the change bits. The test uses this as a reset before each
        // step, so that a bit seen afterwards comes from the setter just called.
        group->granule();
        QCOMPARE(group->changesFlags(), 0);
        QSignalSpy tl(group, &SignalGroup::tlIdChanged);
        // The number is -1 already, so neither the signal nor the bit may follow.
        group->setTlId(-1);
        QCOMPARE(tl.count(), 0);
        QCOMPARE(group->changesFlags(), 0);
        group->setTlId(3);
        QCOMPARE(tl.count(), 1);
        QCOMPARE(group->changesFlags(), int(SignalGroup::dfContent));
        group->granule();
        QSignalSpy reports(group, &NetObject::changed);
        // The length is 8.0 already, yet the bit is set: unlike setTlId(), this setter marks a
        // change even for an equal value.
        group->setMidVehicleLength(8.0);
        QCOMPARE(group->changesFlags(), int(SignalGroup::dfContent));
        group->granule();
        group->setMaxDeceleration(4.0);
        QCOMPARE(group->changesFlags(), int(SignalGroup::dfContent));
        QCOMPARE(reports.count(), 0);
    }

    void granuleOfTheMembersFirst()
    {
        Network net;
        SignalledJunction j = buildCrossing(&net);
        // Without parent and without members there is nothing a granule could be taken from, and
        // the result is null.
        SignalGroup orphan;
        QCOMPARE(orphan.granule(), nullptr);

        auto *own = new Granule(&net);
        auto *group = new SignalGroup(own);
        // With no members yet, the parent granule is the answer.
        QCOMPARE(group->granule(), own);
        auto *atCentre = new Granule(QList<Node *>{j.centre}, &net);
        group->addConnection(j.centre->connections().first());
        // As soon as a member exists, the granule of the node its connection belongs to takes
        // precedence over the parent.
        QCOMPARE(group->granule(), atCentre);
    }

    void element_data()
    {
        QTest::addColumn<int>("tlId");
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("deceleration");
        QTest::addColumn<QString>("tlText");
        QTest::addColumn<QString>("valueText");
        QTest::addColumn<double>("readLength");
        // Values equal to the defaults, which are -1, 8.0 and 4.0, are left out of the element.
        QTest::newRow("defaults") << -1 << 8.0 << 4.0 << QString() << QString() << 8.0;
        // 0 is a real controller number and must be written; only -1 stands for none.
        QTest::newRow("controller 0")
            << 0 << 8.0 << 4.0 << QString(" tl_id=\"0\"") << QString() << 8.0;
        // 8.0004 differs from the default and is therefore written, but with three decimals it
        // becomes 8.000 and is read back as 8.0.
        QTest::newRow("rounded") << 5 << 8.0004 << 4.0 << QString(" tl_id=\"5\"")
                                 << QString(" mid_vehicle_length=\"8.000\"") << 8.0;
        QTest::newRow("values") << 12 << 6.25 << 3.5 << QString(" tl_id=\"12\"")
                                << QString(" mid_vehicle_length=\"6.250\" "
                                           "max_deceleration=\"3.500\"")
                                << 6.25;
    }
    void element()
    {
        QFETCH(int, tlId);
        QFETCH(double, length);
        QFETCH(double, deceleration);
        QFETCH(QString, tlText);
        QFETCH(QString, valueText);
        QFETCH(double, readLength);
        Fixture f;
        SignalGroup *group = f.group();
        f.net.addItem(group, 80);
        group->setTlId(tlId);
        group->setMidVehicleLength(length);
        group->setMaxDeceleration(deceleration);
        // Index 4 is added before index 1 so that the element shows the order of adding, not the
        // order of the connections at the node.
        group->addConnection(f.connections.at(4));
        group->addConnection(f.connections.at(1));
        const QString expected = QString("<SignalGroup id=\"80\"%1 connections=\"%2 %3\"%4/>")
                                     .arg(tlText)
                                     .arg(f.connections.at(4)->id())
                                     .arg(f.connections.at(1)->id())
                                     .arg(valueText);
        const QByteArray text = elementText(group);
        QCOMPARE(QString::fromUtf8(text), expected);
        // The second argument makes no difference to the text of this group.
        QCOMPARE(elementText(group, true), text);

        // Read back, a group without controller number has none either.
        SignalGroup *copy = f.group();
        // The copy starts with a number of its own. In the row without tl_id the reading has to
        // put it back to -1, otherwise the 9 would remain.
        copy->setTlId(9);
        QCOMPARE(reloadElement(copy, &f.net, text), QString());
        QCOMPARE(copy->tlId(), tlId);
        QCOMPARE(copy->midVehicleLength(), readLength);
        QCOMPARE(copy->maxDeceleration(), deceleration);
        QCOMPARE(copy->connections(), group->connections());
        // If the length survived the rounding, the copy writes the same text, including the id 80
        // that it took from the element. In the rounded row the copy holds exactly 8.0, which is
        // the default, so the attribute disappears.
        if (readLength == length)
            QCOMPARE(elementText(copy), text);
        else
            QVERIFY(!elementText(copy).contains("mid_vehicle_length"));
    }

    void readingStopsAtABadPart_data()
    {
        // In the rows below a capital C stands for the id of the first connection and a capital G
        // for the id of the granule; the test fills in the numbers once the fixture exists.
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("keepsFirst");
        // The two blanks between the entries must not be read as an empty entry: the error names
        // x.
        QTest::newRow("letter") << "connections=\"C  x\""
                                << "Invalid connection x" << true;
        QTest::newRow("no object") << "connections=\"C 999\""
                                   << "Invalid connection 999" << true;
        // The granule does exist under this id, so the row shows that an object of the wrong class
        // is refused just like a missing one.
        QTest::newRow("another class") << "connections=\"G\""
                                       << "Invalid connection G" << false;
        QTest::newRow("not a crosswalk") << "crosswalks=\"C\""
                                         << "Invalid crosswalk C" << false;
        QTest::newRow("bad tl_id") << "tl_id=\"x\""
                                   << "'tl_id' attribute is invalid" << false;
        QTest::newRow("bad length") << "mid_vehicle_length=\"long\""
                                    << "'mid_vehicle_length' attribute is invalid" << false;
    }
    void readingStopsAtABadPart()
    {
        QFETCH(QString, attribute);
        QFETCH(QString, message);
        QFETCH(bool, keepsFirst);
        Fixture f;
        SignalGroup *group = f.group();
        Connection *c = f.connections.at(0);
        // replace() is case-sensitive, so the small letters in words such as connections and
        // crosswalks stay as they are.
        attribute.replace("C", QString::number(c->id()));
        attribute.replace("G", QString::number(f.granule->id()));
        message.replace("C", QString::number(c->id()));
        message.replace("G", QString::number(f.granule->id()));
        const QString element = "<SignalGroup id=\"3\" " + attribute + "/>";
        const QString error = readInto(group, &f.net, element);
        // The position in the message is counted with the enclosing Network tag in front of the
        // element.
        QCOMPARE(error, positionPrefix("<Network>" + element, "SignalGroup") + message);
        // Reading stops at the first bad part without undoing what came before. A connection named
        // ahead of it stays a member, and the link is present on both sides.
        QCOMPARE(group->connections().contains(c), keepsFirst);
        QCOMPARE(c->signalGroups().contains(group), keepsFirst);
    }

    // A reload names the members exactly and drops the values the element
    // leaves out.
    void reloadSetsTheMembersOfTheElement()
    {
        Fixture f;
        SignalGroup *group = f.group();
        Connection *c1 = f.connections.at(1);
        Connection *c2 = f.connections.at(2);
        Connection *c3 = f.connections.at(3);
        // The group is first filled with members and with values that differ from the defaults, so
        // that anything the reload fails to drop shows up below.
        group->addConnection(c1);
        group->addConnection(c2);
        group->setTlId(6);
        group->setMidVehicleLength(5);
        group->setMaxDeceleration(2);
        group->setObjectName("old");
        group->setProperty("phase", "A");

        // Names one new member and one old one, and puts the new one first. The result has to
        // follow this order although c1 was in the group before.
        const QString element = QString("<SignalGroup id=\"%1\" connections=\"%2 %3\"/>")
                                    .arg(group->id())
                                    .arg(c3->id())
                                    .arg(c1->id());
        QCOMPARE(readInto(group, &f.net, element), QString());
        QCOMPARE(group->connections(), (QList<Connection *>{c3, c1}));
        QVERIFY(c2->signalGroups().isEmpty());
        QCOMPARE(c1->signalGroups(), QList<SignalGroup *>{group});
        // A member that stays through the reload must be linked once, not a second time by the
        // reading.
        QCOMPARE(c1->linkedObjects().count(group), 1);
        QCOMPARE(group->tlId(), -1);
        QCOMPARE(group->midVehicleLength(), 8.0);
        QCOMPARE(group->maxDeceleration(), 4.0);
        QCOMPARE(group->objectName(), QString());
        // Dynamic properties are dropped as well when the element doesn't name them.
        QVERIFY(!group->property("phase").isValid());

        QCOMPARE(group->changesFlags(), int(SignalGroup::dfContent));
        SignalGroup fresh;
        QCOMPARE(readInto(&fresh, &f.net, element), QString());
        // A group that had no earlier content writes the same text after reading the same element,
        // so nothing of the old state is left in the reloaded one.
        QCOMPARE(elementText(&fresh), elementText(group));
    }

    void readingWithFullDataReportsTheGroup()
    {
        Fixture f;
        SignalGroup *group = f.group();
        QSignalSpy reports(group, &NetObject::changed);
        const QString element = QString("<SignalGroup id=\"%1\"/>").arg(group->id());
        // With the last argument true, the group emits changed() once and its bits end up cleared.
        // A plain reading, as in the test before, leaves the content bit set for a later report.
        QCOMPARE(reloadElement(group, &f.net, element.toUtf8(), true), QString());
        QCOMPARE(reports.count(), 1);
        QCOMPARE(group->changesFlags(), 0);
    }

    void destroyedGroupUnlinksItsMembers()
    {
        Fixture f;
        SignalGroup *group = f.group();
        Connection *c = f.connections.at(0);
        group->addConnection(c);
        delete group;
        // The connections outlive the group, so its destructor has to take it out of both their
        // group list and their linked objects.
        QVERIFY(c->signalGroups().isEmpty());
        QVERIFY(c->linkedObjects().isEmpty());
    }

    void neededObjectsOfTheMembers()
    {
        Fixture f;
        SignalGroup *group = f.group();
        Connection *c = f.connections.at(0);
        group->addConnection(c);
        const QSet<NetObject *> needed = group->neededToplevelObjects();
        QVERIFY(needed.contains(c));
        // A connection can't exist without the edges of its two lanes and the node where they
        // meet, so these come along with the member itself.
        QVERIFY(needed.contains(c->startLane()->edge()));
        QVERIFY(needed.contains(c->endLane()->edge()));
        QVERIFY(needed.contains(f.j.centre));
    }

    void variantMap()
    {
        Fixture f;
        SignalGroup *group = f.group();
        f.net.addItem(f.granule, 60);
        group->addConnection(f.connections.at(0));
        QMap<QString, QVariant> map = group->toVariantMap(false, false);
        // A missing controller number leaves the key out, whereas an empty crosswalk list and the
        // default length are present. The element, by contrast, omits default values.
        QVERIFY(!map.contains("tl_id"));
        QCOMPARE(map.value("connections").toList(), QVariantList{f.connections.at(0)->id()});
        QCOMPARE(map.value("crosswalks").toList(), QVariantList());
        QCOMPARE(map.value("mid_vehicle_length").toDouble(), 8.0);
        // The granule is given by its id, here the 60 set above.
        QCOMPARE(map.value("granule").toInt(), 60);
        group->setTlId(2);
        QCOMPARE(group->toVariantMap(false, false).value("tl_id").toInt(), 2);
    }

    void crosswalkBelongsToOneGroup()
    {
        Fixture f;
        SignalGroup *a = f.group();
        SignalGroup *b = f.group();
        a->setObjectName("A");
        b->setObjectName("B");
        b->setTlId(5);
        auto *walk = new CrossWalk(&f.net);
        f.net.addItem(walk, 0);
        walk->setObjectName("north");
        a->addCrossWalk(walk);
        // Clears the bits of the first group, so that the bit checked below can only come from
        // losing the crosswalk.
        a->granule();
        QSignalSpy names(walk, SIGNAL(signalGroupNameChanged(QVariant)));
        QSignalSpy numbers(walk, SIGNAL(signalGroupTlIdChanged(QVariant)));
        // A crosswalk has a single group, so adding it to the second one takes it out of the first
        // without a call on the first.
        b->addCrossWalk(walk);
        QVERIFY(a->crossWalks().isEmpty());
        QCOMPARE(a->changesFlags(), int(SignalGroup::dfContent));
        QCOMPARE(b->crossWalks(), QList<CrossWalk *>{walk});
        // The move is reported in two steps: first the crosswalk has no group, with an empty name
        // and -1, then it has the new one, with B and 5.
        QCOMPARE(names.count(), 2);
        // The argument of the signal is itself a QVariant, hence the extra value<QVariant>()
        // before the conversion.
        QCOMPARE(names.at(0).at(0).value<QVariant>().toString(), QString());
        QCOMPARE(names.at(1).at(0).value<QVariant>().toString(), QStringLiteral("B"));
        QCOMPARE(numbers.at(0).at(0).value<QVariant>().toInt(), -1);
        QCOMPARE(numbers.at(1).at(0).value<QVariant>().toInt(), 5);
        QCOMPARE(walk->signalGroup(), b);

        a->addConnection(f.connections.at(0));
        b->addConnection(f.connections.at(1));
        // Crosswalks come after the connections in items().
        QCOMPARE(b->items().last().toString(), QStringLiteral("north"));
        const QByteArray text = elementText(b);
        QVERIFY(text.contains(QString("crosswalks=\"%1\"").arg(walk->id()).toUtf8()));
        // Read into a, the crosswalk leaves b again.
        QCOMPARE(reloadElement(a, &f.net, text), QString());
        QCOMPARE(a->crossWalks(), QList<CrossWalk *>{walk});
        QVERIFY(b->crossWalks().isEmpty());
        // The crosswalk takes itself out of its group when it is deleted, so the group is left
        // without a dangling pointer.
        delete walk;
        QVERIFY(a->crossWalks().isEmpty());
    }
};

KAV_TEST(TestSignalGroup)
#include "tst_signalgroup.moc"
