// Detector: distance along the carrier, position and outline, the granule
// it serves, the element and in-place reloading.
#include "testregistry.h"

#include "signalfixtures.h"

#include <QtTest>

using namespace Kavrela;
using namespace ControlTest;

namespace {

// An edge of 100 m from (0, 0) east between dead ends: its lane runs the
// whole length.
struct OpenLane
{
    Network net;
    Edge *edge = nullptr;
    Lane *lane = nullptr;

    // The default width of 3.75 m gives the 3.55 m outline expected below, and the default length
    // lets distances be read directly as x.
    explicit OpenLane(double width = 3.75, double length = 100)
    {
        edge = straightEdge(&net, length, 1, Node::DeadEnd, Node::DeadEnd);
        lane = edge->lane(0);
        lane->setWidth(width);
    }
};

// The tests compare the extent of an outline, which does not depend on the point it starts from or
// its direction.
QRectF boundsOf(const GeoShape &shape)
{
    return shape.boundingRect();
}

} // namespace

class TestDetector : public QObject
{
    Q_OBJECT
private slots:
    // A negative distance is counted back from the end of the 100 m lane: -5 gives 100 - 5 = 95.
    // It may reach beyond the start, so -150 gives 100 - 150 = -50.
    void positionAlongTheLane_data()
    {
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("x");
        QTest::newRow("from the start") << 40.0 << 40.0;
        QTest::newRow("negative counts from the end") << -5.0 << 95.0;
        QTest::newRow("at the end") << 100.0 << 100.0;
        QTest::newRow("before the start") << -150.0 << -50.0;
    }
    void positionAlongTheLane()
    {
        QFETCH(double, distance);
        QFETCH(double, x);
        OpenLane f;
        Detector *detector = addDetector(&f.net, f.lane, distance);
        QCOMPARE(detector->pos(), QPointF(x, 0));
        // The distance stays as it was set: -5 is not turned into 95.
        QCOMPARE(detector->distance(), distance);
        // A stretch of the detector's length centred on the position, as
        // wide as the lane less 0.2 m.
        QCOMPARE(boundsOf(detector->shape()), QRectF(x - 2.5, -1.775, 5, 3.55));
        // Reading the position and the shape has brought the geometry up to date, so no flag is
        // left.
        QCOMPARE(detector->changesFlags(), 0);
    }

    void distanceIsLimitedByTheCarrier()
    {
        OpenLane f;
        Detector *detector = addDetector(&f.net, f.lane, 10);
        QSignalSpy moved(detector, &Detector::distanceChanged);
        // The signal carries the limited value 100, not the 150 that was asked for.
        detector->setDistance(150);
        QCOMPARE(detector->distance(), 100.0);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved.at(0).at(0).toDouble(), 100.0);
        // This exceeds 100 by about 1e-11, which must not count as a move; nor must setting the
        // same value again.
        detector->setDistance(100 * (1 + 1e-13));
        detector->setDistance(100);
        QCOMPARE(moved.count(), 1);
        // The limit works on the upper side only: a negative distance longer than the lane is
        // kept.
        detector->setDistance(-250);
        QCOMPARE(detector->distance(), -250.0);

        // Without a carrier there is no length to limit by, so 150 stays; the shape is empty, the
        // position NaN and the granule null.
        Detector loose;
        loose.setDistance(150);
        QCOMPARE(loose.distance(), 150.0);
        QVERIFY(loose.shape().isEmpty());
        QVERIFY(qIsNaN(loose.pos().x()));
        QCOMPARE(loose.granule(), nullptr);
    }

    void shortenedLaneMovesTheDetectorToItsEnd()
    {
        OpenLane f;
        Detector *detector = addDetector(&f.net, f.lane, 80);
        // Reading the position clears the flags, so the flag seen below comes from the shortened
        // lane.
        detector->pos();
        QSignalSpy moved(detector, &Detector::distanceChanged);
        // Shortens the lane from 100 m to 60 m, which leaves the detector's 80 beyond its end.
        f.edge->end()->setPos(QPointF(60, 0));
        // The change only marks the detector. The distance is adjusted when the position is next
        // asked for, so pos() has to come before the checks of the distance and the signal.
        QCOMPARE(detector->changesFlags(), int(Detector::dfOwnGeometry));
        QCOMPARE(detector->pos(), QPointF(60, 0));
        QCOMPARE(detector->distance(), 60.0);
        QCOMPARE(moved.count(), 1);
        // A second read finds nothing left to recalculate and must not report the move again.
        detector->pos();
        QCOMPARE(moved.count(), 1);
    }

    void outlineWidth_data()
    {
        QTest::addColumn<double>("laneWidth");
        QTest::addColumn<double>("outlineWidth");
        QTest::newRow("wide lane") << 3.0 << 2.8;
        // One metre still follows the rule of width less 0.2 m; nine tenths would give 0.9.
        QTest::newRow("one metre") << 1.0 << 0.8;
        // Narrower than a metre: nine tenths of the width.
        QTest::newRow("narrow") << 0.5 << 0.45;
        // Taking 0.2 m off a lane of 0.1 m would give a negative width, which the share of nine
        // tenths avoids.
        QTest::newRow("very narrow") << 0.1 << 0.09;
    }
    void outlineWidth()
    {
        QFETCH(double, laneWidth);
        QFETCH(double, outlineWidth);
        OpenLane f(laneWidth);
        Detector *detector = addDetector(&f.net, f.lane, 50, 4);
        const QRectF bounds = boundsOf(detector->shape());
        QVERIFY2(qAbs(bounds.height() - outlineWidth) < 1e-9,
                 qPrintable(QString::number(bounds.height())));
        // The length of 4 m is used as it is; only the width depends on the lane. The tolerance
        // allows for rounding in the outline's points.
        QVERIFY(qAbs(bounds.width() - 4) < 1e-9);
        QVERIFY(qAbs(bounds.center().y()) < 1e-9);
    }

    void detectorOnAConnection()
    {
        Network net;
        SignalledJunction j = buildCrossing(&net);
        Connection *through = connectionBetween(j.in.value("west"), j.out.value("east"));
        // Distance 2 and length 1: the position is 2 m past the stop line, at x = -3.5 + 2 = -1.5.
        Detector *detector = addDetector(&net, through, 2, 1);
        // The path runs from the stop line at x = -3.5 along y = -1.75.
        QCOMPARE(detector->pos(), QPointF(-1.5, -1.75));
        const QRectF bounds = boundsOf(detector->shape());
        // The same 0.2 m comes off here: 3.3 m of outline stands for a path 3.5 m wide.
        QVERIFY(qAbs(bounds.height() - 3.3) < 1e-9);
        QVERIFY(qAbs(bounds.width() - 1) < 1e-9);
        detector->setDistance(50);
        // A connection limits the distance as a lane does, here by its own length.
        QCOMPARE(detector->distance(), through->length());

        // Carrier changes reach the detector and its group.
        detector->pos();
        // The pos() call before this clears the flags, so the mark can only come from the new
        // start offset.
        through->setStartOffset(1);
        QCOMPARE(detector->changesFlags(), int(Detector::dfOwnGeometry));
    }

    void laneChangesReachDetectorsAndGroup()
    {
        OpenLane f;
        Detector *detector = addDetector(&f.net, f.lane, 50);
        auto *group = new DetectorGroup(f.edge);
        group->addDetector(detector);
        f.net.addItem(group, 0);
        // Both are read once to clear their flags; otherwise the checks below would also pass on
        // marks left from setting up.
        detector->pos();
        group->pos();
        QSignalSpy reports(detector, &NetObject::changed);
        f.lane->setWidth(3);
        QCOMPARE(detector->changesFlags(), int(Detector::dfOwnGeometry));
        QCOMPARE(group->changesFlags(), int(DetectorGroup::dfOwnGeometry));
        // A change of the carrier marks the detector without the changed signal, as none of its
        // own values was altered.
        QCOMPARE(reports.count(), 0);
        QCOMPARE(boundsOf(detector->shape()).height(), 2.8);
    }

    // Below the middle of the lane the granule at its start is preferred, and the one at its end
    // stands in if there is none. From the middle on, 50 included, only the end granule counts, so
    // 60 with a start granule alone gives none.
    void granuleOfALaneDetector_data()
    {
        QTest::addColumn<double>("distance");
        QTest::addColumn<bool>("startGranule");
        QTest::addColumn<bool>("endGranule");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first half") << 40.0 << true << true << "start";
        QTest::newRow("middle") << 50.0 << true << true << "end";
        QTest::newRow("second half") << 60.0 << true << true << "end";
        QTest::newRow("first half, no start granule") << 40.0 << false << true << "end";
        QTest::newRow("first half, no end granule") << 40.0 << true << false << "start";
        QTest::newRow("second half, no end granule") << 60.0 << true << false << "none";
        // The negative distance is compared as it stands: -10 chooses the start, although the
        // detector lies at 90.
        QTest::newRow("negative distance") << -10.0 << true << true << "start";
        QTest::newRow("no granule") << 40.0 << false << false << "none";
    }
    void granuleOfALaneDetector()
    {
        QFETCH(double, distance);
        QFETCH(bool, startGranule);
        QFETCH(bool, endGranule);
        QFETCH(QString, expected);
        Network net;
        Edge *edge = straightEdge(&net, 100, 1, Node::Junction, Node::Junction);
        // The null entry gives the expected value for rows named "none". A key is added only for a
        // granule that the row asks for.
        QHash<QString, Granule *> granules = {{"none", nullptr}};
        if (startGranule)
            granules.insert("start", new Granule(QList<Node *>{edge->start()}, &net));
        if (endGranule)
            granules.insert("end", new Granule(QList<Node *>{edge->end()}, &net));
        Detector *detector = addDetector(&net, edge->lane(0), distance);
        QCOMPARE(detector->granule(), granules.value(expected));
        QCOMPARE(detector->granuleObject(), static_cast<QObject *>(granules.value(expected)));
    }

    void sameGranuleAtBothEnds()
    {
        Network net;
        Edge *edge = straightEdge(&net, 100, 1, Node::Junction, Node::Junction);
        // One granule controls both nodes, so either half of the lane leads to it.
        auto *granule = new Granule(QList<Node *>{edge->start(), edge->end()}, &net);
        QCOMPARE(addDetector(&net, edge->lane(0), 10)->granule(), granule);
    }

    void granuleOfAConnectionDetector()
    {
        Network net;
        SignalledJunction j = buildCrossing(&net);
        Connection *through = connectionBetween(j.in.value("west"), j.out.value("east"));
        Detector *detector = addDetector(&net, through, 2);
        // Asked once before the granule exists: the next answer must be the new granule, not a
        // remembered null.
        QCOMPARE(detector->granule(), nullptr);
        auto *granule = new Granule(QList<Node *>{j.centre}, &net);
        QCOMPARE(detector->granule(), granule);
    }

    // On a route the outline is a circle whose diameter is the length.
    void routeDetectorIsACircle()
    {
        Network net;
        // The route has only a skeleton of 100 m and no road edges, so the detector is carried by
        // the skeleton itself. No length is given, hence the diameter of 5 below.
        const QByteArray document =
            "<Network version=\"0.11\"><Route id=\"5\" partial=\"true\" "
            "skeleton=\"0,0 100,0\"><Detector id=\"6\" dist=\"40\"/></Route></Network>";
        QVERIFY2(loadNetwork(&net, document), qPrintable(net.errorString()));
        auto *detector = qobject_cast<Detector *>(net.findObject(6));
        QVERIFY(detector);
        // Checks the carrier by its class name, which for inherits() includes the namespace.
        QVERIFY(detector->parent()->inherits("Kavrela::Route"));
        QCOMPARE(detector->pos(), QPointF(40, 0));
        const QRectF bounds = boundsOf(detector->shape());
        QVERIFY(qAbs(bounds.width() - 5) < 1e-9);
        QVERIFY(qAbs(bounds.height() - 5) < 1e-9);
        // There is no lane or connection to lead to a node, so a detector on a route has no
        // granule.
        QCOMPARE(detector->granule(), nullptr);
        // The limit is the length of the skeleton, 100.
        detector->setDistance(150);
        QCOMPARE(detector->distance(), 100.0);
        QCOMPARE(detector->toVariantMap(false, false).value("route").toInt(), 5);
    }

    // A length of 5 and a tl_id of -1 are the defaults and are left out. Zero is a real controller
    // number and must be written. Full data adds the default length, the shape and the position,
    // but still leaves out a tl_id of -1.
    void element_data()
    {
        QTest::addColumn<double>("length");
        QTest::addColumn<int>("tlId");
        QTest::addColumn<bool>("fullData");
        QTest::addColumn<QString>("expected");
        QTest::newRow("defaults") << 5.0 << -1 << false << "<Detector id=\"9\" dist=\"-12.5\"/>";
        QTest::newRow("controller 0")
            << 5.0 << 0 << false << "<Detector id=\"9\" dist=\"-12.5\" tl_id=\"0\"/>";
        QTest::newRow("length")
            << 2.25 << 4 << false
            << "<Detector id=\"9\" length=\"2.25\" dist=\"-12.5\" tl_id=\"4\"/>";
        // The position is 100 - 12.5 = 87.5, with the outline 2.5 m to each side, from 85 to 90.
        // Its first point is repeated at the end to close the ring.
        QTest::newRow("full data")
            << 5.0 << -1 << true
            << "<Detector id=\"9\" length=\"5\" dist=\"-12.5\" shape=\"85.00,1.77 90.00,1.77 "
               "90.00,-1.77 85.00,-1.77 85.00,1.77\" pos=\"87.50,0.00\"/>";
    }
    void element()
    {
        QFETCH(double, length);
        QFETCH(int, tlId);
        QFETCH(bool, fullData);
        QFETCH(QString, expected);
        OpenLane f;
        Detector *detector = addDetector(&f.net, f.lane, -12.5, length);
        // Adding it under id 9 gives the detector the id that the expected texts contain.
        f.net.addItem(detector, 9);
        detector->setTlId(tlId);
        const QByteArray text = elementText(detector, fullData);
        QCOMPARE(QString::fromUtf8(text), expected);

        auto *copy = new Detector(f.lane);
        QCOMPARE(reloadElement(copy, &f.net, text, fullData), QString());
        QCOMPARE(copy->length(), length);
        QCOMPARE(copy->tlId(), tlId);
        QCOMPARE(copy->distance(), -12.5);
        // Full data brings the shape and position along, so nothing has to be calculated;
        // otherwise the geometry starts out marked. This has to be checked before pos(), which
        // clears the flag.
        QCOMPARE(copy->changesFlags(), fullData ? 0 : int(Detector::dfOwnGeometry));
        QCOMPARE(copy->pos(), detector->pos());
        QCOMPARE(elementText(copy, fullData), text);
    }

    // A missing and an empty distance give the same message, while text that is no number gives
    // another. The last row fails because a position needs two coordinates.
    void readingErrors_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("message");
        QTest::newRow("no dist") << "length=\"3\""
                                 << "'dist' attribute not defined or has invalid format";
        QTest::newRow("empty dist") << "dist=\"\""
                                    << "'dist' attribute not defined or has invalid format";
        QTest::newRow("bad dist") << "dist=\"far\""
                                  << "'dist' attribute is invalid";
        QTest::newRow("bad length") << "dist=\"1\" length=\"long\""
                                    << "'length' attribute is invalid";
        QTest::newRow("bad tl_id") << "dist=\"1\" tl_id=\"x\""
                                   << "'tl_id' attribute is invalid";
        QTest::newRow("bad pos") << "dist=\"1\" pos=\"1\""
                                 << "'pos' attribute is invalid";
    }
    void readingErrors()
    {
        QFETCH(QString, attributes);
        QFETCH(QString, message);
        OpenLane f;
        // Declared after f, the detector is destroyed before its lane, which would otherwise try
        // to delete an object on the stack.
        Detector detector(f.lane);
        const QString element = "<Detector id=\"4\" " + attributes + "/>";
        // The expected place of the error is worked out from the text up to the element, with the
        // enclosing Network tag counted in.
        QCOMPARE(reloadElement(&detector, &f.net, element.toUtf8()),
                 positionPrefix("<Network>" + element, "Detector") + message);
    }

    // A reload gives the state of a fresh read: values the element leaves
    // out go back to their defaults.
    void reloadDropsOmittedValues()
    {
        OpenLane f;
        Detector *detector = addDetector(&f.net, f.lane, 30, 2);
        // Length, controller, name and a dynamic property are all set away from their defaults, so
        // each one has to be reset by the reload.
        detector->setTlId(6);
        detector->setObjectName("D1");
        detector->setProperty("loop", "north");
        QCOMPARE(reloadElement(detector, &f.net, "<Detector id=\"4\" dist=\"12\"/>"), QString());
        QCOMPARE(detector->length(), 5.0);
        QCOMPARE(detector->tlId(), -1);
        QCOMPARE(detector->objectName(), QString());
        // The dynamic property must be gone altogether, not just empty.
        QVERIFY(!detector->property("loop").isValid());
        QCOMPARE(detector->pos(), QPointF(12, 0));
    }

    void laneReloadKeepsItsDetectors()
    {
        OpenLane f;
        Detector *kept = addDetector(&f.net, f.lane, 10);
        // The guarded pointer turns null when the detector is deleted, which a plain pointer could
        // not show.
        const QPointer<Detector> dropped(addDetector(&f.net, f.lane, 20));
        // Names one of the two detectors by its id, with a new distance, leaves out the other and
        // brings a stop that the lane did not have.
        const QString element = QString("<Lane id=\"%1\"><Detector id=\"%2\" dist=\"15\"/>"
                                        "<PtStop id=\"77\" dist=\"3\"/></Lane>")
                                    .arg(f.lane->id())
                                    .arg(kept->id());
        QCOMPARE(reloadElement(f.lane, &f.net, element.toUtf8()), QString());
        QCOMPARE(f.lane->findChildren<Detector *>(), QList<Detector *>{kept});
        QCOMPARE(kept->distance(), 15.0);
        // The detector left out is gone as soon as the reload returns, with no deferred deletes in
        // between.
        QVERIFY(dropped.isNull());
        QCOMPARE(f.lane->findChildren<PtStop *>().size(), 1);
    }

    // Detectors read again in place take the order of the element, as a
    // fresh read gives them (an undone deletion brings one back in front).
    void laneReloadTakesTheOrderOfTheElement()
    {
        OpenLane f;
        Detector *first = addDetector(&f.net, f.lane, 10);
        Detector *second = addDetector(&f.net, f.lane, 20);
        const QByteArray before = elementText(f.lane);
        // The reload has to create the first detector anew. A new child joins the end of the
        // lane's children, behind the second one, so the reader must put them back in the order of
        // the text.
        delete first;
        QCOMPARE(reloadElement(f.lane, &f.net, before), QString());
        QCOMPARE(f.lane->findChildren<Detector *>().size(), 2);
        QCOMPARE(f.lane->findChildren<Detector *>().last(), second);
        QCOMPARE(elementText(f.lane), before);
    }

    // The carrier's id is stored under a key named after its kind, "lane" or "connection". A
    // controller that is not set leaves tl_id out of the map.
    void variantMapNamesTheCarrier()
    {
        Network net;
        SignalledJunction j = buildSignalledJunction(&net);
        QMap<QString, QVariant> map = j.westDetector->toVariantMap(false, false);
        QCOMPARE(map.value("lane").toInt(), j.westDetector->parent()->property("id").toInt());
        QCOMPARE(map.value("tl_id").toInt(), 3);
        QCOMPARE(map.value("pos").toString(), QStringLiteral("POINT(-23.50 -1.75)"));
        QVERIFY(map.value("shape").toString().startsWith("POLYGON(("));
        map = j.connectionDetector->toVariantMap(false, false);
        QCOMPARE(map.value("connection").toInt(), j.westEast->connection(0)->id());
        QVERIFY(!map.contains("lane"));
        QVERIFY(!map.contains("tl_id"));
    }
};

KAV_TEST(TestDetector)
#include "tst_detector.moc"
