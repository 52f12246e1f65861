// Public-transport stop: classes served, geometry on the lane, the element
// inside its lane and in-place reloading.
#include "testregistry.h"

#include "signalfixtures.h"

#include <QtTest>

using namespace Kavrela;
using namespace ControlTest;

namespace {

// A lane of 100 m from (0, 0) east, 4 m wide, between dead ends.
struct OpenLane
{
    Network net;
    Edge *edge = nullptr;
    Lane *lane = nullptr;

    // With a width of 4 the right edge of the lane lies at y = -2, the line on which the tests
    // expect the position of the stop.
    OpenLane()
    {
        edge = straightEdge(&net, 100, 1, Node::DeadEnd, Node::DeadEnd);
        lane = edge->lane(0);
        lane->setWidth(4);
    }

    // The lane becomes the parent of the stop and deletes it along with the fixture. The distance
    // is stored as given, even outside 0 to 100, since clamping waits for a geometry read.
    PtStop *stop(double distance)
    {
        auto *stop = new PtStop(lane);
        stop->setDistance(distance);
        net.addItem(stop, 0);
        return stop;
    }
};

} // namespace

class TestPtStop : public QObject
{
    Q_OBJECT
private slots:
    // Each row pairs the classes of a lane with the part of them that a stop on it takes over.
    // Passenger cars and bicycles drop out, so the first row keeps bus and tram and the last is
    // left with 0.
    void servedClasses_data()
    {
        QTest::addColumn<int>("laneClasses");
        QTest::addColumn<int>("served");
        QTest::newRow("bus and tram") << int(Lane::vcBus | Lane::vcTram | Lane::vcPassenger)
                                      << int(Lane::vcBus | Lane::vcTram);
        QTest::newRow("default lane")
            << Lane::defaultAllowed << int(Lane::vcBus | Lane::vcTrolleybus);
        QTest::newRow("none of them") << int(Lane::vcPassenger | Lane::vcBicycle) << 0;
    }
    void servedClasses()
    {
        QFETCH(int, laneClasses);
        QFETCH(int, served);
        OpenLane f;
        f.lane->setAllowed(Lane::VehicleClasses(laneClasses));
        // Built on the stack after the fixture, so it is destroyed before the lane. In the other
        // order its parent would try to delete a stack object.
        PtStop stop(f.lane);
        QCOMPARE(int(stop.allowed()), served);
        QCOMPARE(stop.lane(), f.lane);
        QCOMPARE(stop.parent(), f.lane);
        // Without a lane there are no classes to take over, and the stop starts with bus alone.
        QCOMPARE(int(PtStop().allowed()), int(Lane::vcBus));
    }

    // Distance 30 is the middle of the stop, not its start: length 12 gives x from 24 to 36, and
    // width 3 gives y from -2 + 1.5 = -0.5 to -2 - 1.5 = -3.5. The first point is repeated to
    // close the outline.
    void rectangleOnTheLaneEdge()
    {
        OpenLane f;
        PtStop *stop = f.stop(30);
        stop->setLength(12);
        stop->setWidth(3);
        // The lane runs east along y = 0; the stop straddles its right edge
        // line at y = -2.
        QCOMPARE(stop->pos(), QPointF(30, -2));
        const GeoShape expected(
            QVector<QPointF>{{24, -0.5}, {36, -0.5}, {36, -3.5}, {24, -3.5}, {24, -0.5}});
        QCOMPARE(stop->shape(), expected);
    }

    // The setter keeps the raw value, and the next read of pos() brings it into the range of the
    // lane. So distance() gives -5 before that read and 0 after it, and the order of the
    // comparisons matters.
    void distanceIsClampedByTheGeometryUpdate()
    {
        OpenLane f;
        PtStop *stop = f.stop(-5);
        QCOMPARE(stop->distance(), -5.0);
        QCOMPARE(stop->pos(), QPointF(0, -2));
        QCOMPARE(stop->distance(), 0.0);
        stop->setDistance(130);
        QCOMPARE(stop->distance(), 130.0);
        QCOMPARE(stop->pos(), QPointF(100, -2));
        QCOMPARE(stop->distance(), 100.0);
    }

    void changedBeforeTheValueSignal()
    {
        OpenLane f;
        PtStop *stop = f.stop(10);
        // Clears the geometry change still pending from the creation of the stop; otherwise
        // setDistance(20) below would have no new change to report.
        stop->pos();
        QStringList order;
        connect(stop, &NetObject::changed, [&order] { order << "changed"; });
        connect(stop, &PtStop::distanceChanged, [&order] { order << "distance"; });
        stop->setDistance(10);
        QVERIFY(order.isEmpty());
        stop->setDistance(20);
        QCOMPARE(order, (QStringList{"changed", "distance"}));
        // The geometry is already marked as changed and nothing has read it since, so changed is
        // not sent again. The same goes for the two NaN widths.
        stop->setLength(20);
        QCOMPARE(order.size(), 2);
        stop->setWidth(qQNaN());
        stop->setWidth(qQNaN());
        QCOMPARE(order.size(), 2);
        QCOMPARE(stop->changesFlags(), int(PtStop::dfOwnGeometry));
    }

    void laneChangesReachTheStop()
    {
        OpenLane f;
        PtStop *stop = f.stop(10);
        QCOMPARE(stop->pos(), QPointF(10, -2));
        // Lane changes are passed on when the lane is up to date, as the
        // scene keeps it.
        f.lane->shape();
        f.lane->setWidth(6);
        QCOMPARE(stop->changesFlags(), int(PtStop::dfOwnGeometry));
        QCOMPARE(stop->pos(), QPointF(10, -3));

        // Moved to y = 20 to tell the second lane from the first. Its width stays at 3.75, so the
        // stop lands at 20 - 1.875 = 18.125.
        Edge *other = straightEdge(&f.net, 50, 1, Node::DeadEnd, Node::DeadEnd);
        other->start()->setPos(QPointF(0, 20));
        other->end()->setPos(QPointF(50, 20));
        stop->setLane(other->lane(0));
        QCOMPARE(stop->parent(), other->lane(0));
        QCOMPARE(stop->pos(), QPointF(10, 20 - 3.75 / 2));
        QCOMPARE(f.lane->findChildren<PtStop *>().size(), 0);
    }

    // Length 10 and width 2 are the defaults and are left out of the short form; full data writes
    // them, along with shape and pos. For distance 30 the outline runs from x = 25 to 35 and from
    // y = -1 to -3.
    void element_data()
    {
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("fullData");
        QTest::addColumn<QString>("expected");
        QTest::newRow("defaults") << 10.0 << 2.0 << false
                                  << "<PtStop id=\"5\" dist=\"30.000\" allowed=\"8388864\"/>";
        QTest::newRow("values")
            << 12.5 << 2.75 << false
            << "<PtStop id=\"5\" dist=\"30.000\" length=\"12.500\" width=\"2.75\" "
               "allowed=\"8388864\"/>";
        QTest::newRow("full data")
            << 10.0 << 2.0 << true
            << "<PtStop id=\"5\" dist=\"30.000\" length=\"10.000\" width=\"2\" "
               "shape=\"25.00,-1.00 35.00,-1.00 35.00,-3.00 25.00,-3.00 25.00,-1.00\" "
               "pos=\"30.00,-2.00\" allowed=\"8388864\"/>";
    }
    void element()
    {
        QFETCH(double, length);
        QFETCH(double, width);
        QFETCH(bool, fullData);
        QFETCH(QString, expected);
        OpenLane f;
        PtStop *stop = f.stop(30);
        // Gives the stop the id 5 that the expected texts contain.
        f.net.addItem(stop, 5);
        stop->setLength(length);
        stop->setWidth(width);
        const QByteArray text = elementText(stop, fullData);
        QCOMPARE(QString::fromUtf8(text), expected);

        auto *copy = new PtStop(f.lane);
        // Differs from the class set in the text, so the comparison of allowed() shows that the
        // attribute was really read.
        copy->setAllowed(Lane::VehicleClasses(Lane::vcTram));
        QCOMPARE(reloadElement(copy, &f.net, text, fullData), QString());
        QCOMPARE(copy->length(), length);
        QCOMPARE(copy->width(), width);
        QCOMPARE(copy->allowed(), stop->allowed());
        // Full data brings shape and pos along, so nothing is pending. The short form leaves the
        // geometry to the next read, so the flags have to be checked before pos() is called.
        QCOMPARE(copy->changesFlags(), fullData ? 0 : int(PtStop::dfOwnGeometry));
        QCOMPARE(copy->pos(), stop->pos());
        QCOMPARE(elementText(copy, fullData), text);
    }

    // A missing dist and a malformed one give different messages. The later rows carry a valid
    // dist so that the error comes from the attribute they name; the last has a semicolon where
    // pos needs a comma.
    void readingErrors_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("message");
        QTest::newRow("no dist") << ""
                                 << "'dist' attribute not defined or has invalid format";
        QTest::newRow("bad dist") << "dist=\"x\""
                                  << "'dist' attribute is invalid";
        QTest::newRow("bad width") << "dist=\"1\" width=\"wide\""
                                   << "'width' attribute is invalid";
        QTest::newRow("bad pos") << "dist=\"1\" pos=\"1;2\""
                                 << "'pos' attribute is invalid";
    }
    void readingErrors()
    {
        QFETCH(QString, attributes);
        QFETCH(QString, message);
        OpenLane f;
        PtStop stop(f.lane);
        const QString element = "<PtStop id=\"8\" " + attributes + "/>";
        QCOMPARE(reloadElement(&stop, &f.net, element.toUtf8()),
                 positionPrefix("<Network>" + element, "PtStop") + message);
    }

    // A reload gives the state of a fresh read: values the element leaves
    // out go back to those of a new stop on the lane.
    void reloadDropsOmittedValues()
    {
        OpenLane f;
        PtStop *stop = f.stop(30);
        // Each value is moved away from its default first, so that anything the reload fails to
        // reset shows up in the comparisons.
        stop->setLength(20);
        stop->setWidth(3);
        stop->setAllowed(Lane::VehicleClasses(Lane::vcTram));
        stop->setObjectName("Market");
        QCOMPARE(reloadElement(stop, &f.net, "<PtStop id=\"8\" dist=\"12\"/>"), QString());
        QCOMPARE(stop->length(), 10.0);
        QCOMPARE(stop->width(), 2.0);
        QCOMPARE(int(stop->allowed()), int(Lane::vcBus | Lane::vcTrolleybus));
        QCOMPARE(stop->objectName(), QString());
        QCOMPARE(stop->pos(), QPointF(12, -2));
    }

    void variantMapNamesTheLane()
    {
        OpenLane f;
        PtStop *stop = f.stop(30);
        const QMap<QString, QVariant> map = stop->toVariantMap(false, false);
        QCOMPARE(map.value("lane").toInt(), f.lane->id());
        QCOMPARE(map.value("dist").toDouble(), 30.0);
        QCOMPARE(map.value("pos").toString(), QStringLiteral("POINT(30.00 -2.00)"));
        QVERIFY(map.value("shape").toString().startsWith("POLYGON(("));
        QVERIFY(stop->neededToplevelObjects().contains(f.edge));

        // A stop without a lane has no geometry. NaN never equals itself, hence qIsNaN instead of
        // a comparison.
        PtStop loose;
        QVERIFY(loose.shape().isEmpty());
        QVERIFY(qIsNaN(loose.pos().x()));
        QVERIFY(!loose.toVariantMap(false, false).contains("lane"));
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output must be included after its
// definition.
KAV_TEST(TestPtStop)
#include "tst_ptstop.moc"
