// Signal-group membership of crosswalks and connections, granule members
// and the readers that set memberships again in place.
#include "legacyfixture.h"
#include "testregistry.h"

#include "legacy/road/connection.h"
#include "legacy/road/crosswalk.h"
#include "legacy/road/edge.h"
#include "legacy/control/granule.h"
#include "legacy/model/kavrel.h"
#include "legacy/road/lane.h"
#include "legacy/road/node.h"
#include "legacy/control/signalgroup.h"

#include <QSignalSpy>
#include <QtTest>

// Checks that membership is kept the same on both sides: a group or granule lists its members, and
// each member points back to its owner. A test changes one side through the add, clear, load or
// delete calls and then reads the other. Signal spies count what is announced, and since updates
// are queued, a test that expects one runs processEvents before counting it. The later tests feed
// XML to the granule reader, to see that a second read replaces old memberships and that bad
// references raise an error text.
class TestLegacyMembership : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each data row, so no row depends on plane
    // settings left by another.
    void init() { LegacyFixture::initPlane(); }

    // A crosswalk has at most one group, so adding it to g2 must also take it out of g1. The move
    // is announced as one change straight to the new values, with no step through an empty name.
    void crosswalkMovesBetweenGroups()
    {
        SignalGroup g1;
        SignalGroup g2;
        g1.setObjectName(QStringLiteral("G1"));
        g2.setObjectName(QStringLiteral("G2"));
        g2.setTlId(7);
        CrossWalk cw;
        g1.addCrossWalk(&cw);
        // The spies start after the first add, so they count the move to g2 alone.
        QSignalSpy names(&cw, SIGNAL(signalGroupNameChanged(QVariant)));
        QSignalSpy ids(&cw, SIGNAL(signalGroupTlIdChanged(QVariant)));
        g2.addCrossWalk(&cw);
        QCOMPARE(g1.crossWalkCount(), 0);
        QCOMPARE(g2.crossWalks(), QList<CrossWalk *>{&cw});
        QCOMPARE(cw.signalGroup(), &g2);
        QCOMPARE(names.count(), 1);
        QCOMPARE(names.at(0).at(0).toString(), QStringLiteral("G2"));
        QCOMPARE(ids.count(), 1);
        QCOMPARE(ids.at(0).at(0).toInt(), 7);
        QCOMPARE(cw.signalGroupName(), QStringLiteral("G2"));
        QCOMPARE(cw.signalGroupTlId(), 7);

        // The same crosswalk again: nothing happens.
        g2.addCrossWalk(&cw);
        QCOMPARE(names.count(), 1);
        QCOMPARE(ids.count(), 1);
        QCOMPARE(g2.crossWalkCount(), 1);
    }

    // Clearing takes out five members, three connections and two crosswalks, yet may post just one
    // queued update.
    void clearContentPostsOneUpdate()
    {
        LegacyFixture f;
        f.buildCross();
        auto *granule = new Granule(&f.net);
        auto *group = new SignalGroup(granule);
        f.net.addItem(granule);
        QList<Connection *> connections{f.connection};
        // Two more connections between the same lanes join the fixture's own one, which makes
        // three.
        for (int i = 0; i < 2; ++i)
            connections << f.connect(f.laneIn, f.laneOut);
        for (Connection *connection : connections)
            group->addConnection(connection);
        QList<CrossWalk *> crosswalks;
        for (int i = 0; i < 2; ++i) {
            auto *cw = f.crosswalk(f.laneIn, f.laneIn, 5 + i);
            group->addCrossWalk(cw);
            crosswalks << cw;
        }
        // The adds above have queued an update of their own. It has to be delivered before the spy
        // exists, or it would be counted together with the one from clearContent.
        QCoreApplication::processEvents();
        group->emitDirty(); // one pass: the group is up to date now
        QVERIFY(!group->isStale());
        QSignalSpy dirty(group, SIGNAL(dirty()));
        QSignalSpy names(crosswalks.first(), SIGNAL(signalGroupNameChanged(QVariant)));
        QSignalSpy ids(crosswalks.first(), SIGNAL(signalGroupTlIdChanged(QVariant)));
        group->clearContent();
        QCOMPARE(dirty.count(), 0); // queued
        QCoreApplication::processEvents();
        // Five removals have been merged into one signal.
        QCOMPARE(dirty.count(), 1);
        QCOMPARE(group->connectionCount(), 0);
        QCOMPARE(group->crossWalkCount(), 0);
        for (Connection *connection : connections)
            QVERIFY(connection->signalGroups().isEmpty());
        for (CrossWalk *cw : crosswalks) {
            // A crosswalk without a group reports an empty name and the number -1, not the values
            // of its last group.
            QCOMPARE(cw->signalGroup(), nullptr);
            QCOMPARE(cw->signalGroupName(), QString());
            QCOMPARE(cw->signalGroupTlId(), -1);
        }
        // Unlike the dirty signal, the crosswalk's own change is expected once for the name, with
        // the empty value as its argument.
        QCOMPARE(names.count(), 1);
        QCOMPARE(names.at(0).at(0).toString(), QString());
        QCOMPARE(ids.at(0).at(0).toInt(), -1);
    }

    // Both rows end with the group deleted; they differ in whether its content is cleared
    // beforehand.
    void connectionReferencesCleared_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("clearContent") << false;
        QTest::newRow("destroyed group") << true;
    }
    void connectionReferencesCleared()
    {
        QFETCH(bool, destroy);
        // The connection lives on the stack and outlasts the group, so its list can still be read
        // after the delete.
        Connection connection;
        auto *group = new SignalGroup;
        group->addConnection(&connection);
        connection.addSignalGroup(group); // listed again from the connection's side
        // The second registration must not make a second entry, as a single removal could then
        // leave a dangling pointer behind.
        QCOMPARE(connection.signalGroups(), QList<SignalGroup *>{group});
        if (destroy) {
            delete group;
        } else {
            group->clearContent();
            delete group;
        }
        // No reference to the group survives it.
        QVERIFY(connection.signalGroups().isEmpty());
    }

    // Listeners of objectRemoved must still see the group with its members attached; the
    // references are dropped only after that signal.
    void destroyingGroupAnnouncesFirst()
    {
        Kavrel net;
        auto *granule = new Granule(&net);
        auto *group = new SignalGroup(granule);
        net.addItem(granule);
        auto *cw = new CrossWalk(&net);
        auto *connection = new Connection(&net);
        net.addItem(cw);
        net.addItem(connection);
        group->addCrossWalk(cw);
        group->addConnection(connection);
        bool completeWhenRemoved = false;
        // The state has to be sampled inside the handler, because once delete returns the links
        // are already gone.
        connect(&net, &Kavrel::objectRemoved, this, [&](NetObject *obj) {
            if (obj == group)
                completeWhenRemoved = cw->signalGroup() == group
                                      && connection->signalGroups().contains(group);
        });
        QSignalSpy cwNames(cw, SIGNAL(signalGroupNameChanged(QVariant)));
        delete group;
        QVERIFY(completeWhenRemoved);
        QCOMPARE(cw->signalGroup(), nullptr);
        QVERIFY(connection->signalGroups().isEmpty());
        // Destruction resets the crosswalk without a name signal, whereas clearContent emits one.
        QCOMPARE(cwNames.count(), 0);
        QCOMPARE(cw->signalGroupTlId(), -1);
    }

    // A refused node must stay untouched on both sides: not in the list, and without a granule
    // pointer.
    void deadEndIsNotAdded()
    {
        LegacyFixture f;
        Granule granule;
        Node *deadEnd = f.node(QPointF(-100, 0), Node::DeadEnd);
        granule.addNode(deadEnd);
        QVERIFY(granule.nodes().isEmpty());
        QCOMPARE(deadEnd->granule(), nullptr);
    }

    void granulePosition_data()
    {
        QTest::addColumn<QVector<QPointF>>("positions");
        QTest::addColumn<QPointF>("expected");
        QTest::newRow("two nodes") << QVector<QPointF>{{0, 0}, {10, 4}} << QPointF(5, 2);
        // The position is the centre of the bounding box, not the mean. Here x runs from -2 to 10
        // and y from 0 to 4, giving (4, 2), while the mean would be about (2.67, 1.67).
        QTest::newRow("three nodes") << QVector<QPointF>{{0, 0}, {10, 4}, {-2, 1}} << QPointF(4, 2);
        // Without nodes there is no box, so both coordinates are NaN.
        QTest::newRow("none") << QVector<QPointF>{} << QPointF(qQNaN(), qQNaN());
    }
    void granulePosition()
    {
        QFETCH(QVector<QPointF>, positions);
        QFETCH(QPointF, expected);
        Kavrel net;
        auto *granule = new Granule(&net);
        for (const QPointF &p : positions) {
            auto *node = new Node(&net);
            // The type is set before addNode, since a granule turns away dead ends.
            node->setType(Node::Controlled);
            node->setPos(p);
            net.addItem(node);
            granule->addNode(node);
        }
        net.addItem(granule);
        QSignalSpy moved(granule, SIGNAL(posChanged(QVariant)));
        // Reading the position works it out on demand: the granule is no longer stale afterwards,
        // and posChanged has come once if there is a position to report.
        const QPointF pos = granule->pos();
        QVERIFY(!granule->isStale());
        // NaN never equals itself, so the empty row needs qIsNaN instead of a comparison with the
        // expected point.
        if (qIsNaN(expected.x())) {
            QVERIFY(qIsNaN(pos.x()) && qIsNaN(pos.y()));
            QCOMPARE(moved.count(), 0);
        } else {
            QCOMPARE(pos, expected);
            QCOMPARE(moved.count(), 1);
        }
    }

    void settersPostOneUpdate()
    {
        Kavrel net;
        auto *granule = new Granule(&net);
        auto *group = new SignalGroup(granule);
        net.addItem(granule);
        // Brings the group up to date first, so that the setters below start from a state that is
        // not stale.
        group->emitDirty();
        QVERIFY(!group->isStale());
        QSignalSpy dirty(group, SIGNAL(dirty()));
        group->setMidVehicleLength(9);
        group->setMaxDeceleration(3);
        // The third call sets the first property again; all three changes share one queued update.
        group->setMidVehicleLength(10);
        QCOMPARE(dirty.count(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(dirty.count(), 1);
        QVERIFY(!group->isStale());
    }

    // A crosswalk is listed only if its junction belongs to the granule and its group has a number
    // other than 0. Each of the other three fails on one of these points: number 0, no group, or a
    // junction outside.
    void crosswalksFilter()
    {
        LegacyFixture f;
        f.buildCross();
        Granule granule;
        granule.addNode(f.centre);
        auto *g = new SignalGroup(&granule);
        g->setTlId(3);
        auto *zero = new SignalGroup(&granule);
        zero->setTlId(0);
        CrossWalk listed;
        listed.setJunction(f.centre);
        listed.setLane1(f.laneIn);
        listed.setLane2(f.laneIn);
        CrossWalk numberZero;
        numberZero.setJunction(f.centre);
        numberZero.setLane1(f.laneIn);
        numberZero.setLane2(f.laneIn);
        CrossWalk noGroup;
        noGroup.setJunction(f.centre);
        noGroup.setLane1(f.laneIn);
        noGroup.setLane2(f.laneOut);
        CrossWalk otherJunction;
        // The west node was never added to the granule, so membership in the numbered group g is
        // not enough.
        otherJunction.setJunction(f.west);
        otherJunction.setLane1(f.laneIn);
        otherJunction.setLane2(f.laneIn);
        g->addCrossWalk(&listed);
        zero->addCrossWalk(&numberZero);
        g->addCrossWalk(&otherJunction);
        QCOMPARE(granule.crosswalks(), QList<CrossWalk *>{&listed});
        // The stack crosswalks are destroyed before the granule that owns the groups. Deleting the
        // groups here ends the memberships while both sides still exist.
        delete g;
        delete zero;
    }

    // Reading an element again sets each membership to what it lists.
    void reloadKeepsListedMembers()
    {
        LegacyFixture f;
        f.buildCross();
        auto *granule = new Granule(&f.net);
        f.net.addItem(granule);
        auto *group = new SignalGroup(granule);
        f.net.addItem(group);
        auto *cw1 = f.crosswalk(f.laneIn, f.laneIn, 3);
        auto *cw2 = f.crosswalk(f.laneOut, f.laneOut, 3);
        // The starting state holds more than the element will list: two nodes, one connection and
        // two crosswalks, against one node, no connection and cw2.
        granule->addNode(f.centre);
        granule->addNode(f.east);
        group->addConnection(f.connection);
        group->addCrossWalk(cw1);
        group->addCrossWalk(cw2);

        const QString xml =
            QStringLiteral("<Granule id=\"%1\" tl_id=\"4\"><SignalGroup id=\"%2\" crosswalks=\"%3\"/>"
                           "<Node>%4</Node></Granule>")
                .arg(granule->id())
                .arg(group->id())
                .arg(cw2->id())
                .arg(f.centre->id());
        QXmlStreamReader reader(xml);
        // Moves the reader onto the Granule start tag, whose attributes load reads.
        reader.readNextStartElement();
        granule->load(reader, &f.net);
        QCOMPARE(granule->nodes(), QList<Node *>{f.centre});
        QCOMPARE(f.east->granule(), nullptr);
        QCOMPARE(f.centre->granule(), granule);
        // An edge that also touches the centre node rightly keeps the granule, so only the east
        // node's other edges are checked.
        for (Edge *edge : f.east->edges()) {
            if (!f.centre->edges().contains(edge))
                QVERIFY(!edge->granules().contains(granule));
        }
        // The group is found again by its id and reused, so no second child appears and pointers
        // to it stay valid.
        QCOMPARE(granule->findChildren<SignalGroup *>(), QList<SignalGroup *>{group});
        // A missing "connections" attribute means an empty list, not "leave as it was".
        QCOMPARE(group->connectionCount(), 0);
        QVERIFY(f.connection->signalGroups().isEmpty());
        QCOMPARE(group->crossWalks(), QList<CrossWalk *>{cw2});
        QCOMPARE(cw1->signalGroup(), nullptr);
        QCOMPARE(cw2->signalGroup(), group);
        QCOMPARE(granule->tlId(), 4);
    }

    // The column is where the reader stands after the start tag: "<Granule>" has 9 characters and
    // "<Node>" 6, hence 15.
    void readerErrors_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty node") << "<Granule><Node> </Node></Granule>"
                                    << "Node (row 1, column 15): no node name";
        QTest::newRow("unknown node") << "<Granule><Node>999</Node></Granule>"
                                      << "Node (row 1, column 15): node 999 not exist";
        // "12x" fails as a number, while 77 below is a valid number that no object in the empty
        // net has.
        QTest::newRow("bad connection")
            << "<Granule><SignalGroup connections=\"12x\"/></Granule>"
            << "SignalGroup (row 1, column 41): Invalid connection 12x";
        QTest::newRow("bad crosswalk")
            << "<Granule><SignalGroup crosswalks=\"77\"/></Granule>"
            << "SignalGroup (row 1, column 39): Invalid crosswalk 77";
    }
    void readerErrors()
    {
        QFETCH(QString, xml);
        QFETCH(QString, message);
        Kavrel net;
        QXmlStreamReader reader(xml);
        reader.readNextStartElement();
        QString thrown;
        try {
            // If nothing is thrown, the pointer frees the granule before the net goes, and the
            // empty text then fails the comparison.
            std::unique_ptr<Granule> granule(Granule::fromStream(reader, &net));
        } catch (const QString &text) {
            thrown = text;
        }
        QCOMPARE(thrown, message);
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below for its slots
// to be known.
KAV_TEST(TestLegacyMembership)
#include "tst_membership.moc"
