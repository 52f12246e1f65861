// Legacy detectors, detector groups, composite, emergency and priority
// detectors.
#include "legacyfixture.h"
#include "testregistry.h"

#include "legacy/control/compositedetector.h"
#include "legacy/control/detector.h"
#include "legacy/control/detectorgroup.h"
#include "legacy/control/emergencydetector.h"
#include "legacy/control/prioritydetector.h"
#include "legacy/control/route.h"

#include <QPointer>
#include <QSignalSpy>
#include <QXmlStreamWriter>
#include <QtTest>

namespace {

// Returns what save() writes for the object, as one string. An empty result is meaningful: a
// priority detector that lacks one of its ends writes nothing at all.
QString saved(NetObject *object, bool full = false)
{
    QString text;
    QXmlStreamWriter writer(&text);
    object->save(writer, full);
    return text;
}

// Creates a detector on a lane or a route, which becomes its parent. Without a net the detector is
// not added to one here; the composite tests use that form for detectors that go into a group, and
// then add the group.
Detector *detectorOn(QObject *host, double distance, Kavrel *net = nullptr)
{
    auto *detector = new Detector(host);
    detector->setDistance(distance);
    if (net)
        net->addItem(detector);
    return detector;
}

// A route west -> centre -> east over the fixture's cross.
Route *crossRoute(LegacyFixture &f)
{
    auto *route = new Route(&f.net);
    route->addEdge(f.westEdge, f.centre);
    // The last edge has no following node. The cast gives the null pointer a type, so the
    // addEdge() that takes a Node pointer is the one chosen.
    route->addEdge(f.eastEdge, static_cast<Node *>(nullptr));
    f.net.addItem(route);
    return route;
}

// Returns the distance from the line's start to the projection of p, which pointOn() writes
// through its second argument.
double along(const GeoPolyline &line, const QPointF &p)
{
    double d = 0;
    line.pointOn(p, &d, true, nullptr, nullptr);
    return d;
}

} // namespace

// These tests place detectors on lanes and routes, combine them into groups, composites and
// priority detectors, and check positions, XML and clean-up. The higher objects keep pointers to
// the lower ones and are listed by them in return, so many tests look at both sides of a link
// after a change. Geometry is brought up to date when it is asked for, which is why some tests
// call pos() only for its effect.
class TestLegacyDetectors : public QObject
{
    Q_OBJECT
private slots:
    void init() { LegacyFixture::initPlane(); }

    // A distance past the lane's end is cut to the lane's length already while loading, so 500
    // becomes exactly length(). The element gives no length of its own, and the detector then has
    // 5 m.
    void distanceCutOnLoad()
    {
        LegacyFixture f;
        f.buildCross();
        const double length = f.laneIn->length();
        QVERIFY(length > 10);
        auto *detector = new Detector(f.laneIn);
        LegacyFixture::read(detector, QStringLiteral("<Detector dist=\"500\"/>"), &f.net);
        QCOMPARE(detector->distance(), length);
        QCOMPARE(detector->length(), 5.0);
    }

    // When a route gets shorter under a detector, the detector moves to the new end. The stored
    // distance itself changes and is announced once through distanceChanged().
    void distanceCutOnRecompute()
    {
        LegacyFixture f;
        f.buildCross();
        Route *route = crossRoute(f);
        const double full = route->skeleton().length();
        Detector *detector = detectorOn(route, full - 5, &f.net);
        QCOMPARE(detector->distance(), full - 5);
        // Brings the geometry up to date before the spy is attached, so that only the cut caused
        // by removing the edge is counted.
        detector->pos();
        QSignalSpy changed(detector, SIGNAL(distanceChanged(double)));
        route->removeEdge(1);
        const double shorter = route->skeleton().length();
        // Makes sure that the detector really lies beyond the new end. Otherwise nothing would
        // have to be cut and the test would prove nothing.
        QVERIFY(shorter < full - 5);
        detector->pos();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(detector->distance(), shorter);
    }

    // A negative distance counts back from the lane's end: -10 puts the detector at length - 10
    // from the start. The stored value stays -10 and is not turned into the positive equivalent.
    void negativeDistance()
    {
        LegacyFixture f;
        f.buildCross();
        Detector *detector = detectorOn(f.laneIn, -10, &f.net);
        const QPointF pos = detector->pos();
        const GeoPolyline skeleton = f.laneIn->skeleton();
        QVERIFY(qAbs(along(skeleton, pos) - (skeleton.length() - 10)) < 0.01);
        QCOMPARE(detector->distance(), -10.0);
    }

    // On a route the detector's outline is a circle whose diameter is the detector's length. A
    // length of 4 gives a radius of 2, and every outline point is checked against it.
    void routeDetectorCircle()
    {
        LegacyFixture f;
        f.buildCross();
        Route *route = crossRoute(f);
        Detector *detector = detectorOn(route, 30, &f.net);
        detector->setLength(4);
        const GeoShape shape = detector->shape();
        QVERIFY(shape.count() >= 36);
        const QPointF centre = geoToXY(detector->pos());
        for (const QPointF &p : shape)
            QVERIFY(qAbs(QLineF(centre, geoToXY(p)).length() - 2.0) < 0.01);
    }

    // On the two wider lanes the strip is 0.2 m narrower than the lane: 3.5 gives 3.3 and 1.0
    // gives 0.8. The 0.5 m lane follows another rule and gives 0.45, nine tenths of its width,
    // where taking off 0.2 would leave only 0.3.
    void laneDetectorOutline_data()
    {
        QTest::addColumn<double>("laneWidth");
        QTest::addColumn<double>("stripWidth");
        QTest::newRow("3.5 m") << 3.5 << 3.3;
        QTest::newRow("1 m") << 1.0 << 0.8;
        QTest::newRow("0.5 m") << 0.5 << 0.45;
    }
    void laneDetectorOutline()
    {
        QFETCH(double, laneWidth);
        QFETCH(double, stripWidth);
        LegacyFixture f;
        f.buildCross();
        f.laneIn->setWidth(laneWidth);
        Detector *detector = detectorOn(f.laneIn, 20, &f.net);
        const GeoShape shape = detector->shape();
        QVERIFY(shape.count() >= 4);
        const QRectF box = geoToXY(shape.boundingRect());
        // The lane runs west-east: the strip is 5 m long and stripWidth wide.
        QVERIFY2(qAbs(box.width() - 5.0) < 0.05, qPrintable(QString::number(box.width())));
        // The tolerance of 0.05 is small enough to tell the 0.45 of the narrow lane from 0.3. The
        // height's sign is dropped because it depends on the direction of the y axis.
        QVERIFY2(qAbs(qAbs(box.height()) - stripWidth) < 0.05,
                 qPrintable(QString::number(box.height())));
    }

    // A group lies at the middle of its members. With detectors at the same distance on the two
    // outer lanes of three, that middle is where the detector on the centre lane lies, although d1
    // is not a member.
    void groupPosition()
    {
        LegacyFixture f;
        Node *a = f.node(QPointF(-50, 0));
        Node *b = f.node(QPointF(50, 0));
        Edge *edge = f.edge(a, b, 3);
        Detector *d0 = detectorOn(edge->lane(0), 30, &f.net);
        Detector *d1 = detectorOn(edge->lane(1), 30, &f.net);
        Detector *d2 = detectorOn(edge->lane(2), 30, &f.net);
        auto *group = new DetectorGroup(edge);
        group->addDetector(d2);
        group->addDetector(d0);
        f.net.addItem(group);
        // The members are added as d2, d0 but come back in lane order. The extra parentheses are
        // needed because the preprocessor would otherwise split the braced list at its comma and
        // see too many macro arguments.
        QCOMPARE(group->detectors(), (QList<Detector *>{d0, d2}));
        const QPointF middle = geoToXY(group->pos());
        QVERIFY(QLineF(middle, geoToXY(d1->pos())).length() < 0.01);
        // Without members the position keeps its last value.
        group->removeDetector(d0);
        group->removeDetector(d2);
        QCOMPARE(group->pos(), xyToGeo(middle));
        // Removing a member also clears the detector's own pointer to the group.
        QCOMPARE(d0->group(), nullptr);
    }

    // Reading a group again replaces its member list. A detector that the element does not name is
    // released and loses its group, while one that is named stays linked on both sides.
    void groupReloadKeepsListedMembers()
    {
        LegacyFixture f;
        Node *a = f.node(QPointF(-50, 0));
        Node *b = f.node(QPointF(50, 0));
        Edge *edge = f.edge(a, b, 2);
        Detector *d0 = detectorOn(edge->lane(0), 30, &f.net);
        Detector *d1 = detectorOn(edge->lane(1), 30, &f.net);
        auto *group = new DetectorGroup(edge);
        group->addDetector(d0);
        group->addDetector(d1);
        f.net.addItem(group);
        LegacyFixture::read(group,
                            QStringLiteral("<DetectorGroup><Detector>%1</Detector></DetectorGroup>")
                                .arg(d1->id()),
                            &f.net);
        QCOMPARE(group->detectors(), QList<Detector *>{d1});
        QCOMPARE(d0->group(), nullptr);
        QCOMPARE(d1->group(), group);
        // The element has no "allowed" attribute, so the group ends up with vcAll.
        QCOMPARE(int(group->allowed()), int(Split::vcAll));
    }

    // With both groups on one edge the composite is the straight line between their positions.
    // Detectors at 10 and 60 on the 100 m edge give a length of 50.
    void compositeSameEdge()
    {
        LegacyFixture f;
        Node *a = f.node(QPointF(-50, 0));
        Node *b = f.node(QPointF(50, 0));
        Edge *edge = f.edge(a, b, 1);
        auto *start = new DetectorGroup(edge);
        auto *end = new DetectorGroup(edge);
        start->addDetector(detectorOn(edge->lane(0), 10));
        end->addDetector(detectorOn(edge->lane(0), 60));
        f.net.addItem(start);
        f.net.addItem(end);
        auto *composite = new CompositeDetector(&f.net);
        composite->setStart(start);
        composite->setEnd(end);
        f.net.addItem(composite);
        QCOMPARE(composite->skeleton().points(),
                 (QVector<QPointF>{start->pos(), end->pos()}));
        QVERIFY(qAbs(composite->length() - 50) < 0.1);
    }

    // An edge list that does not lead from the start group to the end group is not followed. The
    // composite with the stray edge then has the same skeleton as the one without a list.
    void compositeUnreachableEdge()
    {
        LegacyFixture f;
        f.buildCross();
        Node *north = f.node(QPointF(0, 50), Node::DeadEnd);
        // This edge leaves the centre towards the north and so never touches the east edge, where
        // the end group lies.
        Edge *unreachable = f.edge(f.centre, north);
        auto *start = new DetectorGroup(f.westEdge);
        auto *end = new DetectorGroup(f.eastEdge);
        start->addDetector(detectorOn(f.laneIn, 20));
        end->addDetector(detectorOn(f.laneOut, 20));
        f.net.addItem(start);
        f.net.addItem(end);
        auto *plain = new CompositeDetector(&f.net);
        plain->setStart(start);
        plain->setEnd(end);
        f.net.addItem(plain);
        auto *listed = new CompositeDetector(&f.net);
        listed->setStart(start);
        listed->setEnd(end);
        listed->setEdges({unreachable});
        f.net.addItem(listed);
        QVERIFY(!plain->skeleton().isEmpty());
        QCOMPARE(listed->skeleton().points(), plain->skeleton().points());
        // The start group lists both composites, in the order in which they were attached.
        QCOMPARE(start->compositeDetectors(), (QList<CompositeDetector *>{plain, listed}));
    }

    // The kind column picks the loader in the test below. EDGE and GROUP stand for ids that exist
    // only once the fixture is built, so "start not a group" gets the id of a real object of the
    // wrong type.
    void readerErrors_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("message");
        QTest::newRow("detector without dist")
            << "detector" << "<Detector length=\"4\"/>"
            << "'dist' attribute not defined or has invalid format";
        QTest::newRow("detector dist text") << "detector" << "<Detector dist=\"near\"/>"
                                            << "'dist' attribute not defined or has invalid format";
        QTest::newRow("group, empty detector") << "group" << "<G><Detector/></G>"
                                               << "no detector name";
        QTest::newRow("group without parent") << "orphan group" << "<G><Detector>5</Detector></G>"
                                              << "Detector group cannot be loaded without parent";
        QTest::newRow("group, unknown detector") << "group" << "<G><Detector>4711</Detector></G>"
                                                 << "Detector group G1 contains not existing detector 4711";
        QTest::newRow("composite without start") << "composite" << "<CompositeDetector end=\"1\"/>"
                                                 << "'start' attribute not defined";
        QTest::newRow("composite, start not a group")
            << "composite" << "<CompositeDetector start=\"EDGE\" end=\"GROUP\"/>"
            << "'start' attribute is invalid";
        QTest::newRow("composite, end missing")
            << "composite" << "<CompositeDetector start=\"GROUP\"/>" << "'end' attribute not defined";
        // The first edge of the list is valid and the second is no number, so the message must
        // name 12q and not the whole attribute.
        QTest::newRow("composite, bad edge")
            << "composite" << "<CompositeDetector start=\"GROUP\" end=\"GROUP\" edges=\"EDGE 12q\"/>"
            << "Invalid edge 12q in composite detecor";
        QTest::newRow("emergency without pos") << "emergency" << "<EmergencyDetector radius=\"3\"/>"
                                               << "'pos' attribute not defined";
        QTest::newRow("emergency, one coordinate") << "emergency" << "<EmergencyDetector pos=\"30.5\"/>"
                                                   << "'pos' attribute is invalid";
        // The trailing comma makes a third, empty part, so this value is rejected although it has
        // two usable numbers.
        QTest::newRow("emergency, three parts") << "emergency" << "<EmergencyDetector pos=\"1,2,\"/>"
                                                << "'pos' attribute is invalid";
    }
    void readerErrors()
    {
        QFETCH(QString, kind);
        QFETCH(QString, xml);
        QFETCH(QString, message);
        LegacyFixture f;
        f.buildCross();
        // The group gets a name because the message for an unknown detector quotes it, and it is
        // added to the net so that the composite rows can refer to it by id.
        auto *group = new DetectorGroup(f.westEdge);
        group->setObjectName(QStringLiteral("G1"));
        f.net.addItem(group);
        // The search is case sensitive and matches only the capital placeholders; the attribute
        // name "edges" is left alone.
        xml.replace(QStringLiteral("EDGE"), QString::number(f.westEdge->id()))
            .replace(QStringLiteral("GROUP"), QString::number(group->id()));
        QXmlStreamReader reader(xml);
        reader.readNextStartElement();
        QString thrown;
        try {
            if (kind == QLatin1String("detector")) {
                // Created on the stack, so the detector is destroyed while the exception unwinds
                // and detaches from its lane before the fixture goes.
                Detector detector(f.laneIn);
                detector.load(reader, &f.net);
            } else if (kind == QLatin1String("group")) {
                group->load(reader, &f.net);
            } else if (kind == QLatin1String("orphan group")) {
                DetectorGroup orphan(nullptr);
                orphan.load(reader, &f.net);
            } else if (kind == QLatin1String("composite")) {
                // The delete matters only if nothing is thrown; the object is then freed and the
                // checks below fail on the empty text.
                delete CompositeDetector::fromStream(reader, &f.net);
            } else {
                EmergencyDetector detector(f.centre);
                detector.load(reader, &f.net);
            }
        } catch (const QString &text) {
            thrown = text;
        }
        QVERIFY2(thrown.endsWith(QStringLiteral("): ") + message), qPrintable(thrown));
        // All the XML is on one line, so the row is 1 in every case. The column is not checked.
        QVERIFY2(thrown.contains(QStringLiteral(" (row 1, column ")), qPrintable(thrown));
    }

    // A missing radius is stored as NaN, not as 0, and the change is signalled once. The other
    // attributes are still read as usual.
    void emergencyWithoutRadius()
    {
        LegacyFixture f;
        f.buildCross();
        auto *detector = new EmergencyDetector(f.centre);
        QSignalSpy radius(detector, SIGNAL(radiusChanged(double)));
        LegacyFixture::read(detector,
                            QStringLiteral("<EmergencyDetector pos=\"30.5,50.4\" sweep_angle=\"45\"/>"),
                            &f.net);
        // NaN is not equal to itself, so a QCOMPARE with an ordinary number could not express this
        // check.
        QVERIFY(qIsNaN(detector->radius()));
        QCOMPARE(radius.count(), 1);
        QCOMPARE(detector->sweepAngle(), 45.0);
        QCOMPARE(detector->pos(), QPointF(30.5, 50.4));
        QCOMPARE(detector->max_present_time(), 0);
        // The position keeps its degrees through the shared writer.
        detector->setPos(QPointF(30.512345678, 50.4));
        // Coordinates are written with eight decimals, so 30.512345678 is rounded to 30.51234568.
        QVERIFY(saved(detector).contains(QStringLiteral("pos=\"30.51234568,50.40000000\"")));
    }

    // One route element brings its detectors and a priority detector that refers to them by id.
    // The references resolve within the same read, before the test adds the route to the net.
    void priorityFromRouteElement()
    {
        LegacyFixture f;
        f.buildCross();
        auto *route = new Route(&f.net);
        LegacyFixture::read(route,
                            QStringLiteral("<Route edges=\"%1 %2\"><Detector id=\"501\" dist=\"10\"/>"
                                           "<Detector id=\"502\" dist=\"60\"/>"
                                           "<PriorityDetector from=\"501\" to=\"502\" tl=\"3\"/></Route>")
                                .arg(f.westEdge->id())
                                .arg(f.eastEdge->id()),
                            &f.net);
        f.net.addItem(route);
        const QList<PriorityDetector *> list = route->findChildren<PriorityDetector *>();
        QCOMPARE(list.size(), 1);
        PriorityDetector *priority = list.first();
        QCOMPARE(priority->start()->id(), 501);
        QCOMPARE(priority->end()->id(), 502);
        QCOMPARE(priority->route(), route);
        QCOMPARE(priority->tl(), 3);
        QCOMPARE(priority->max_present_time(), 0);
        const GeoPolyline skeleton = priority->skeleton();
        // The detectors lie at 10 and 60 along the route, so the stretch between them is 60 - 10 =
        // 50 m.
        QVERIFY(qAbs(skeleton.length() - 50) < 0.5);
    }

    // Both ends of a priority detector must lie on one route, and the first detector set decides
    // which. A setter that gets an unsuitable detector changes nothing, neither the end itself nor
    // the list kept by the refused detector.
    void priorityStaysOnItsRoute()
    {
        LegacyFixture f;
        f.buildCross();
        Route *route = crossRoute(f);
        // This route runs over the same edges, but it is a different object. Equal geometry is not
        // enough for a detector to be accepted.
        Route *other = crossRoute(f);
        Detector *a = detectorOn(route, 10, &f.net);
        Detector *b = detectorOn(route, 40, &f.net);
        Detector *foreign = detectorOn(other, 20, &f.net);
        auto *priority = new PriorityDetector;
        priority->setStart(a);
        priority->setEnd(b);
        // The priority detector was created without a parent; setting its ends made it a child of
        // the route.
        QCOMPARE(priority->parent(), route);
        priority->setStart(foreign);
        QCOMPARE(priority->start(), a);
        QVERIFY(foreign->priorityDetectors().isEmpty());
        QCOMPARE(a->priorityDetectors(), QList<PriorityDetector *>{priority});
        // A lane detector is no route detector.
        Detector *onLane = detectorOn(f.laneIn, 5, &f.net);
        priority->setEnd(onLane);
        QCOMPARE(priority->end(), b);
    }

    // Nothing is written until both ends are set, since the element would lack a "from" or "to". A
    // tl of 0 is left out, whereas a max_present_time of 0 is written.
    void prioritySave()
    {
        LegacyFixture f;
        f.buildCross();
        Route *route = crossRoute(f);
        Detector *a = detectorOn(route, 10, &f.net);
        Detector *b = detectorOn(route, 40, &f.net);
        auto *priority = new PriorityDetector;
        QCOMPARE(saved(priority), QString());
        priority->setStart(a);
        QCOMPARE(saved(priority), QString());
        priority->setEnd(b);
        priority->setTl(0);
        priority->setProg(2);
        priority->setMax_present_time(0);
        const QString xml = saved(priority);
        QVERIFY2(!xml.contains(QStringLiteral("tl=")), qPrintable(xml));
        QVERIFY(xml.contains(QStringLiteral("prog=\"2\"")));
        QVERIFY(xml.contains(QStringLiteral("max_present_time=\"0\"")));
        // This value was never set here, so 30 is the default, and it is written all the same.
        QVERIFY(xml.contains(QStringLiteral("max_unconnected_time=\"30\"")));
        QVERIFY(xml.contains(QStringLiteral("from=\"%1\" to=\"%2\"").arg(a->id()).arg(b->id())));
    }

    // A priority detector cannot outlive either of its ends. The deleted detector is the start of
    // one and the end of the other, so both roles are covered, and the surviving detector must
    // drop them from its list.
    void deletingDetectorDeletesPriority()
    {
        LegacyFixture f;
        f.buildCross();
        Route *route = crossRoute(f);
        Detector *a = detectorOn(route, 10, &f.net);
        Detector *b = detectorOn(route, 40, &f.net);
        QPointer<PriorityDetector> first = new PriorityDetector;
        first->setStart(a);
        first->setEnd(b);
        QPointer<PriorityDetector> second = new PriorityDetector;
        second->setStart(b);
        second->setEnd(a);
        delete a;
        QVERIFY(first.isNull());
        QVERIFY(second.isNull());
        QVERIFY(b->priorityDetectors().isEmpty());
    }

    // Objects that unlink themselves from each other while they go.
    void deletions()
    {
        LegacyFixture f;
        f.buildCross();
        Route *route = crossRoute(f);
        Detector *a = detectorOn(route, 10, &f.net);
        Detector *b = detectorOn(route, 40, &f.net);
        for (int i = 0; i < 3; ++i) {
            auto *priority = new PriorityDetector;
            // The roles alternate: i = 0 and 2 run from b to a, i = 1 from a to b. Both detectors
            // thus hold priority detectors in both roles when the route is deleted.
            priority->setStart(i % 2 ? a : b);
            priority->setEnd(i % 2 ? b : a);
        }
        auto *start = new DetectorGroup(f.westEdge);
        auto *end = new DetectorGroup(f.eastEdge);
        start->addDetector(detectorOn(f.laneIn, 20));
        end->addDetector(detectorOn(f.laneOut, 20));
        f.net.addItem(start);
        f.net.addItem(end);
        QList<QPointer<CompositeDetector>> composites;
        for (int i = 0; i < 3; ++i) {
            auto *composite = new CompositeDetector(&f.net);
            composite->setStart(start);
            // The middle composite has the same group at both ends, so deleting that group reaches
            // it through two links and still must destroy it only once.
            composite->setEnd(i == 1 ? start : end);
            f.net.addItem(composite);
            composites << composite;
        }
        delete start;
        for (const auto &composite : composites)
            QVERIFY(composite.isNull());
        // The composites must also have left the list of the group that remains, or it would hold
        // pointers to deleted objects.
        QVERIFY(end->compositeDetectors().isEmpty());
        // Takes the route down while its detectors and priority detectors still refer to each
        // other. No check follows; the test passes this step by getting through it without a
        // crash.
        delete route;
        delete f.laneIn; // its detector leaves the remaining group alone
        QVERIFY(!end->isEmpty());
    }
};

// As the class is declared in this source file, the moc include has to follow its definition.
KAV_TEST(TestLegacyDetectors)
#include "tst_detectors.moc"
