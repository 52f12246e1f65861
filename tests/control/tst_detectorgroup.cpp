// Detector group: member order, position, vehicle classes, the element and
// in-place reloading, composite detectors.
#include "testregistry.h"

#include "signalfixtures.h"

#include <QtTest>

#include "control/compositedetector.h"

using namespace Kavrela;
using namespace ControlTest;

namespace {

// A straight edge of three lanes, 3 m wide, from (0, 0) east between dead
// ends, with a group.
struct ThreeLanes
{
    Network net;
    Edge *edge = nullptr;
    DetectorGroup *group = nullptr;

    // The lane centres lie at y = -3, 0 and 3, which makes lane 1 the axis of the edge; the
    // positions expected below rest on this.
    ThreeLanes()
    {
        edge = straightEdge(&net, 100, 3, Node::DeadEnd, Node::DeadEnd);
        for (Lane *lane : edge->lanes())
            lane->setWidth(3);
        group = new DetectorGroup(edge);
        net.addItem(group, 0);
    }

    // Returns a new detector that belongs to the lane but not yet to the group, so each test
    // chooses the order of adding.
    Detector *on(int lane, double distance = 50)
    {
        return addDetector(&net, edge->lane(lane), distance);
    }
};

QString errorOf(DetectorGroup *group, Network *net, const QString &element)
{
    return reloadElement(group, net, element.toUtf8());
}

} // namespace

class TestDetectorGroup : public QObject
{
    Q_OBJECT
private slots:
    // Members are kept by lane index, not in the order of adding: lanes 2, 0, 1, 0 become 0, 0, 1,
    // 2. Adding a member a second time changes nothing.
    void membersFollowTheLaneOrder()
    {
        ThreeLanes f;
        Detector *two = f.on(2);
        Detector *zero = f.on(0);
        Detector *one = f.on(1);
        Detector *zeroAgain = f.on(0, 60);
        f.group->addDetector(two);
        f.group->addDetector(zero);
        f.group->addDetector(one);
        f.group->addDetector(zeroAgain);
        f.group->addDetector(zero);
        QCOMPARE(f.group->detectors(), (QList<Detector *>{zero, zeroAgain, one, two}));
        QCOMPARE(zero->group(), f.group);
        QCOMPARE(f.group->edge(), f.edge);
    }

    void detectorOffTheLanesKeepsItsPlace()
    {
        Network net;
        SignalledJunction j = buildCrossing(&net);
        auto *group = new DetectorGroup(j.in.value("west"));
        Detector *onConnection = addDetector(&net, j.centre->connections().first(), 1);
        Detector *onLane = addDetector(&net, j.in.value("west")->lane(0), 10);
        // A detector on a connection has no lane index on this edge to sort by, so it stays first,
        // where it was added.
        group->addDetector(onConnection);
        group->addDetector(onLane);
        QCOMPARE(group->detectors(), (QList<Detector *>{onConnection, onLane}));
        delete group;
    }

    void positionIsTheMiddleOfTheMembers()
    {
        ThreeLanes f;
        QVERIFY(f.group->isEmpty());
        // With no members there is no middle, and the position is NaN rather than (0, 0).
        QVERIFY(qIsNaN(f.group->pos().x()));
        Detector *zero = f.on(0, 40);
        f.group->addDetector(zero);
        // Adding a member only marks the group; pos() then calculates the position and clears the
        // mark.
        QCOMPARE(f.group->changesFlags(), int(DetectorGroup::dfOwnGeometry));
        QCOMPARE(f.group->pos(), zero->pos());
        QCOMPARE(f.group->changesFlags(), 0);
        // The members are added as lanes 0, 2, 1, yet the middle one has to be lane 1 at y = 0.
        f.group->addDetector(f.on(2, 40));
        f.group->addDetector(f.on(1, 40));
        // Evenly spaced on a straight line: the middle member.
        QCOMPARE(f.group->pos(), QPointF(40, 0));
        // A member that moves marks the group.
        zero->setDistance(10);
        QCOMPARE(f.group->changesFlags(), int(DetectorGroup::dfOwnGeometry));
        // One member now lies at x = 10 and two at x = 40, so the middle must fall strictly
        // between these values.
        const QPointF moved = f.group->pos();
        QVERIFY(moved.x() < 40 && moved.x() > 10);

        f.group->removeDetector(zero);
        QCOMPARE(zero->group(), nullptr);
        // Members remain at y = 0 and y = 3, and halfway between them is 1.5.
        QCOMPARE(f.group->pos(), QPointF(40, 1.5));
    }

    void destroyedMemberLeavesTheGroup()
    {
        ThreeLanes f;
        Detector *zero = f.on(0);
        Detector *one = f.on(1);
        f.group->addDetector(zero);
        f.group->addDetector(one);
        // Clears the flags, so the mark below comes from the destroyed member.
        f.group->pos();
        delete zero;
        QCOMPARE(f.group->detectors(), QList<Detector *>{one});
        QCOMPARE(f.group->changesFlags(), int(DetectorGroup::dfOwnGeometry));
        // The lane takes its detector with it, and this indirect deletion must empty the group as
        // well.
        delete f.edge->lane(1);
        QVERIFY(f.group->isEmpty());
    }

    void classes()
    {
        ThreeLanes f;
        QCOMPARE(int(f.group->allowed()), int(Lane::vcAll));
        QSignalSpy spy(f.group, &DetectorGroup::allowedChanged);
        // A group starts with every class allowed, so this sets the value it already has and must
        // not signal.
        f.group->setAllowed(Lane::VehicleClasses(Lane::vcAll));
        QCOMPARE(spy.count(), 0);
        f.group->setAllowed(Lane::VehicleClasses(Lane::vcBus));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<QVariant>().toInt(), int(Lane::vcBus));
        // The vehicle classes have no part in the geometry, so they leave the group unmarked.
        QCOMPARE(f.group->changesFlags(), 0);
    }

    // The classes are written as one number, and left out when every class is allowed unless full
    // data is asked for. The position is written with full data only.
    void element_data()
    {
        QTest::addColumn<int>("allowed");
        QTest::addColumn<bool>("fullData");
        QTest::addColumn<QString>("start");
        QTest::newRow("every class") << int(Lane::vcAll) << false << "<DetectorGroup id=\"30\">";
        QTest::newRow("every class, full data")
            << int(Lane::vcAll) << true
            << "<DetectorGroup allowed=\"10103075\" id=\"30\" pos=\"40.00,0.00\">";
        QTest::newRow("bus") << int(Lane::vcBus) << false
                             << "<DetectorGroup allowed=\"256\" id=\"30\">";
    }
    void element()
    {
        QFETCH(int, allowed);
        QFETCH(bool, fullData);
        QFETCH(QString, start);
        ThreeLanes f;
        f.net.addItem(f.group, 30);
        Detector *zero = f.on(0, 40);
        Detector *two = f.on(2, 40);
        // Added in reverse on purpose: the text must name the detector of lane 0 first.
        f.group->addDetector(two);
        f.group->addDetector(zero);
        f.group->setAllowed(Lane::VehicleClasses(allowed));
        const QByteArray text = elementText(f.group, fullData);
        const QString expected = start + QString("<Detector>%1</Detector><Detector>%2</Detector>"
                                                 "</DetectorGroup>")
                                             .arg(zero->id())
                                             .arg(two->id());
        QCOMPARE(QString::fromUtf8(text), expected);

        // The copy belongs to the same edge, because the ids in the text are looked up among the
        // detectors there.
        auto *copy = new DetectorGroup(f.edge);
        QCOMPARE(reloadElement(copy, &f.net, text, fullData), QString());
        QCOMPARE(copy->detectors(), (QList<Detector *>{zero, two}));
        QCOMPARE(int(copy->allowed()), allowed);
        // The position read from full data needs no calculation. This is checked before pos(),
        // which clears the flag.
        QCOMPARE(copy->changesFlags(), fullData ? 0 : int(DetectorGroup::dfOwnGeometry));
        QCOMPARE(copy->pos(), QPointF(40, 0));
        QCOMPARE(elementText(copy, fullData), text);
    }

    void edgeWritesAndReadsItsGroups()
    {
        Network net;
        SignalledJunction j = buildSignalledJunction(&net);
        Edge *west = j.in.value("west");
        const QByteArray text = elementText(west);
        // Groups follow the lanes in the text, so the detectors they name have been read by the
        // time the members are looked up.
        QVERIFY(text.contains("</Lane><DetectorGroup allowed=\"288\""));
        const QPointer<DetectorGroup> group(j.westGroup);
        // This group is not in the text taken above, so the reload has to delete it, while the
        // group that is named there must survive as the same object.
        const QPointer<DetectorGroup> extra(new DetectorGroup(west));
        QCOMPARE(reloadElement(west, &net, text), QString());
        QVERIFY(group);
        QVERIFY(extra.isNull());
        QCOMPARE(group->detectors(), QList<Detector *>{j.westDetector});
        QCOMPARE(elementText(west), text);
    }

    // OTHER and LANE are replaced by real ids in the test, since these are known only once its
    // network is built. The messages say group 0 because the element gives no id.
    void readingErrors_data()
    {
        QTest::addColumn<QString>("children");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "<Detector/>"
                               << "no detector name";
        QTest::newRow("blank") << "<Detector></Detector>"
                               << "no detector name";
        QTest::newRow("not a number") << "<Detector>x</Detector>"
                                      << "Detector group 0 contains not existing detector x";
        QTest::newRow("other edge") << "<Detector>OTHER</Detector>"
                                    << "Detector group 0 contains not existing detector OTHER";
        QTest::newRow("a lane") << "<Detector>LANE</Detector>"
                                << "Detector group 0 contains not existing detector LANE";
    }
    void readingErrors()
    {
        QFETCH(QString, children);
        QFETCH(QString, message);
        ThreeLanes f;
        // The detector exists in the network but on another edge; a group accepts detectors of its
        // own edge only.
        Edge *other = straightEdge(&f.net, 50, 1);
        Detector *elsewhere = addDetector(&f.net, other->lane(0), 5);
        const QString otherId = QString::number(elsewhere->id());
        // This id belongs to an object of the right edge that is not a detector, so a match of the
        // id alone must not be enough.
        const QString laneId = QString::number(f.edge->lane(0)->id());
        children.replace("OTHER", otherId).replace("LANE", laneId);
        message.replace("OTHER", otherId).replace("LANE", laneId);
        auto *group = new DetectorGroup(f.edge);
        const QString element = "<DetectorGroup>" + children + "</DetectorGroup>";
        const QString error = errorOf(group, &f.net, element);
        // The error is reported at the Detector element inside the group. Only the two ends of the
        // text are compared, which leaves the column open.
        QVERIFY2(error.startsWith("Detector (row 1, column "), qPrintable(error));
        QVERIFY2(error.endsWith("): " + message), qPrintable(error));
    }

    void readingWithoutParentFails()
    {
        ThreeLanes f;
        Detector *zero = f.on(0);
        // The detector named in the element does exist; the read fails because a group without an
        // edge has no place to look for it.
        DetectorGroup loose;
        const QString error = errorOf(
            &loose, &f.net,
            QString("<DetectorGroup><Detector>%1</Detector></DetectorGroup>").arg(zero->id()));
        QVERIFY2(error.endsWith("): Detector group cannot be loaded without parent"),
                 qPrintable(error));
        // The classes are read as a number, so a name is refused, this time with the position of
        // the group element itself.
        QCOMPARE(errorOf(f.group, &f.net, "<DetectorGroup allowed=\"bus\"/>"),
                 positionPrefix("<Network><DetectorGroup allowed=\"bus\"/>", "DetectorGroup") +
                     "'allowed' attribute is invalid");
    }

    // A reload names the members exactly and drops the values the element
    // leaves out.
    void reloadSetsTheMembersOfTheElement()
    {
        ThreeLanes f;
        Detector *zero = f.on(0);
        Detector *one = f.on(1);
        Detector *two = f.on(2);
        f.group->addDetector(zero);
        f.group->addDetector(one);
        f.group->setAllowed(Lane::VehicleClasses(Lane::vcTram));
        f.group->setProperty("counts", "yes");
        // Names lane 2 before lane 1 and leaves out lane 0. The result is one, two all the same,
        // because the lane order applies to a reload as well.
        const QString element = QString("<DetectorGroup id=\"%1\"><Detector>%2</Detector>"
                                        "<Detector>%3</Detector></DetectorGroup>")
                                    .arg(f.group->id())
                                    .arg(two->id())
                                    .arg(one->id());
        QCOMPARE(errorOf(f.group, &f.net, element), QString());
        QCOMPARE(f.group->detectors(), (QList<Detector *>{one, two}));
        QCOMPARE(zero->group(), nullptr);
        // The link back from the dropped detector must go too, or it would go on reporting its
        // changes to the group.
        QVERIFY(!zero->linkedObjects().contains(f.group));
        // This detector was a member before and is named again, so its link must not be entered
        // twice.
        QCOMPARE(one->linkedObjects().count(f.group), 1);
        QCOMPARE(int(f.group->allowed()), int(Lane::vcAll));
        QVERIFY(!f.group->property("counts").isValid());
    }

    void variantMap()
    {
        ThreeLanes f;
        QMap<QString, QVariant> map = f.group->toVariantMap(false, false);
        // The key is missing for an empty group, rather than holding an empty list.
        QVERIFY(!map.contains("detectors"));
        QCOMPARE(map.value("allowed").toInt(), int(Lane::vcAll));
        Detector *one = f.on(1, 30);
        f.group->addDetector(one);
        map = f.group->toVariantMap(false, false);
        QCOMPARE(map.value("detectors").toList(), QVariantList{one->id()});
        QCOMPARE(map.value("pos").toString(), QStringLiteral("POINT(30.00 0.00)"));
        // The group depends on its edge, which is therefore named among the top-level objects it
        // needs.
        QVERIFY(f.group->neededToplevelObjects().contains(f.edge));
    }

    void compositeDetectorsGoWithTheGroup()
    {
        ThreeLanes f;
        auto *end = new DetectorGroup(f.edge);
        f.net.addItem(end, 0);
        f.group->addDetector(f.on(0, 10));
        end->addDetector(f.on(0, 90));
        auto *composite = new CompositeDetector(&f.net);
        composite->setStart(f.group);
        composite->setEnd(end);
        f.net.addItem(composite, 0);
        QCOMPARE(f.group->compositeDetectors(), QList<CompositeDetector *>{composite});
        // Asking for the length makes the composite detector calculate, which clears its flags
        // before the changes below.
        composite->length();
        QCOMPARE(composite->changesFlags(), 0);
        // The classes leave the group's own geometry alone, yet the composite detector has to
        // recalculate.
        f.group->setAllowed(Lane::VehicleClasses(Lane::vcBus));
        QCOMPARE(composite->changesFlags(), int(CompositeDetector::dfRecalculate));
        composite->length();
        // Reading the length and the group's position clears both marks, so the move below has to
        // travel afresh from the detector through the group to the composite detector.
        f.group->pos();
        f.group->detectors().first()->setDistance(20);
        QCOMPARE(composite->changesFlags(), int(CompositeDetector::dfRecalculate));

        // The composite detector was created on the network, not on the edge. It goes because
        // deleting the edge takes its groups, and it does so at once, without deferred deletes.
        const QPointer<CompositeDetector> guard(composite);
        delete f.edge;
        QVERIFY(guard.isNull());
    }
};

KAV_TEST(TestDetectorGroup)
#include "tst_detectorgroup.moc"
