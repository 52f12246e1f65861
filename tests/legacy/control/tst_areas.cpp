// Legacy crosswalks, walking areas, public-transport stops and polygons.
#include "legacyfixture.h"
#include "messagelog.h"
#include "testregistry.h"

#include "legacy/control/granule.h"
#include "legacy/model/polygonobject.h"
#include "legacy/control/ptstop.h"
#include "legacy/control/signalgroup.h"
#include "legacy/road/walkingarea.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QXmlStreamWriter>
#include <QtTest>

namespace {

// Runs the object's own save() into an in-memory string, so a test can search the XML text for
// attributes. The full flag goes through unchanged; the tests below show that it adds values a
// short save leaves out, such as a computed shape.
QString saved(NetObject *object, bool full = false)
{
    QString text;
    QXmlStreamWriter writer(&text);
    object->save(writer, full);
    return text;
}

// Projects p onto the line and returns how far from the line's start the projection lies, in
// metres. pointOn() delivers that distance through its second argument; d starts at 0, so 0 is
// also the result if nothing is written to it.
double along(const GeoPolyline &line, const QPointF &p)
{
    double d = 0;
    line.pointOn(p, &d, true, nullptr, nullptr);
    return d;
}

} // namespace

// Each test builds its own small net, puts crosswalks, walking areas, stops or polygons on it, and
// checks the geometry they compute, the XML they write and read, and the links they keep to each
// other. Objects made with new are handed to the net or to a parent object. Table-driven tests
// take their rows from the slot of the same name ending in _data, so a column added there needs a
// matching QFETCH in the test.
class TestLegacyAreas : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() before every test function and again before every data row, so no test
    // depends on what an earlier one left behind in the plane set-up.
    void init() { LegacyFixture::initPlane(); }

    void crosswalkAcrossOneLane()
    {
        LegacyFixture f;
        f.buildCross();
        // Naming the same lane twice gives a crosswalk over just that lane, so its skeleton must
        // be exactly as long as the lane is wide.
        CrossWalk *cw = f.crosswalk(f.laneIn, f.laneIn, 10);
        const GeoPolyline skeleton = cw->skeleton();
        QCOMPARE(skeleton.count(), 2);
        QVERIFY2(qAbs(skeleton.length() - f.laneIn->width()) < 0.01,
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(skeleton.length()).arg(f.laneIn->width())
                 .arg(LegacyFixture::metres(skeleton.constFirst()).y()).arg(LegacyFixture::metres(skeleton.constLast()).y())));
        // Centred on the lane, 10 m before its end at the junction.
        const QPointF middle = xyToGeo(QLineF(geoToXY(skeleton.constFirst()),
                                              geoToXY(skeleton.constLast())).center());
        // The crosswalk's offset counts back from the junction, while along() counts from the
        // lane's start. On this 50 m lane an offset of 10 therefore has to show up as 40.
        const GeoPolyline full = f.laneIn->fullSkeleton();
        QVERIFY(qAbs(along(full, middle) - (full.length() - 10)) < 0.01);
        // Five points fit a closed quadrilateral: four corners, with the first one repeated at the
        // end.
        QCOMPARE(cw->shape().count(), 5);
        QVERIFY(!cw->line1().isNull() && !cw->line2().isNull());
    }

    // Both rows use the same road and swap only which lane is passed as lane 1, so a result that
    // followed the lane index instead of the setter would fail in one of them.
    void crosswalkLaneOrder_data()
    {
        QTest::addColumn<bool>("reversed");
        QTest::newRow("lane 0 first") << false;
        QTest::newRow("lane 1 first") << true;
    }
    // Checks that the direction of the skeleton and the places of line1 and line2 follow the roles
    // given by setLane1() and setLane2(). It compares which lane a point is nearer to, so no exact
    // coordinates are needed.
    void crosswalkLaneOrder()
    {
        QFETCH(bool, reversed);
        LegacyFixture f;
        Node *a = f.node(QPointF(-50, 0));
        Node *b = f.node(QPointF(50, 0));
        Edge *edge = f.edge(a, b, 1, 1);
        Lane *first = edge->lane(reversed ? 1 : 0);
        Lane *second = edge->lane(reversed ? 0 : 1);
        auto *cw = new CrossWalk(&f.net);
        cw->setJunction(b);
        cw->setLane1(first);
        cw->setLane2(second);
        // The two offsets differ, so the crosswalk need not run square to the road. The checks
        // below only compare sideways nearness to the lanes and do not use these numbers.
        cw->setOffset1(10);
        cw->setOffset2(40);
        f.net.addItem(cw);
        const GeoPolyline skeleton = cw->skeleton();
        QCOMPARE(skeleton.count(), 2);
        // The fourth argument of pointOn() receives the sideways distance from the line. Its sign
        // is dropped, because a point may lie on either side of a lane and only nearness matters
        // here.
        const auto offsetFrom = [](Lane *lane, const QPointF &p) {
            double offset = 0;
            lane->fullSkeleton().pointOn(p, nullptr, true, &offset, nullptr);
            return qAbs(offset);
        };
        // The skeleton starts at lane 1's side, line1 lies at lane 1.
        QVERIFY(offsetFrom(first, skeleton.constFirst()) < offsetFrom(second, skeleton.constFirst()));
        QVERIFY(offsetFrom(first, cw->line1().center()) < offsetFrom(second, cw->line1().center()));
        // line2 is the mirror case: it has to be nearer to the second lane, whichever index that
        // lane has.
        QVERIFY(offsetFrom(second, cw->line2().center()) < offsetFrom(first, cw->line2().center()));
    }

    // The offset is measured from the junction, whichever way the lane runs. On the 50 m incoming
    // lane an offset of 3 lies at 50 - 3 = 47 from the lane's start; on the outgoing lane the same
    // offset lies at 3.
    void crosswalkOffsetAtJunctionEnd()
    {
        LegacyFixture f;
        f.buildCross();
        const double length = f.laneIn->fullLength();
        // The literal 47 below holds only for a 50 m lane, so the length is checked first. If the
        // fixture's geometry changes, this line fails and points to the cause.
        QVERIFY(qAbs(length - 50) < 0.01);
        CrossWalk *cw = f.crosswalk(f.laneIn, f.laneIn, 3);
        const GeoPolyline skeleton = cw->skeleton();
        const QPointF middle = xyToGeo(QLineF(geoToXY(skeleton.constFirst()),
                                              geoToXY(skeleton.constLast())).center());
        QVERIFY(qAbs(along(f.laneIn->fullSkeleton(), middle) - 47) < 0.01);
        // On the lane leaving the junction the offset counts from its start.
        CrossWalk *out = f.crosswalk(f.laneOut, f.laneOut, 3);
        const GeoPolyline outSkeleton = out->skeleton();
        const QPointF outMiddle = xyToGeo(QLineF(geoToXY(outSkeleton.constFirst()),
                                                 geoToXY(outSkeleton.constLast())).center());
        QVERIFY(qAbs(along(f.laneOut->fullSkeleton(), outMiddle) - 3) < 0.01);
    }

    // The present column lists text that must occur in the XML, the absent column text that must
    // not. A speed of 1.3 is left out of a short save but written by a full one, while dist1 and
    // width appear in the short save as well.
    void crosswalkSave_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<bool>("full");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("defaults") << 1.3 << false << QStringList{"dist1=\"3.000\"", "width=\"4.000\""}
                                  << QStringList{"pos1", "pos2", "shape", "max_speed", "button1"};
        QTest::newRow("speed") << 2.0 << false << QStringList{"max_speed=\"2.000\""}
                               << QStringList{"pos1", "shape"};
        QTest::newRow("full") << 1.3 << true
                              << QStringList{"pos1=\"", "pos2=\"", "shape=\"", "max_speed=\"1.300\""}
                              << QStringList{};
    }
    // The checks are plain substring searches over the whole element. An absent entry such as
    // "shape" therefore fails on any attribute whose name or value contains that word, and a
    // present entry must match the three decimals exactly.
    void crosswalkSave()
    {
        QFETCH(double, speed);
        QFETCH(bool, full);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        LegacyFixture f;
        f.buildCross();
        CrossWalk *cw = f.crosswalk(f.laneIn, f.laneIn, 3);
        cw->setMaxSpeed(speed);
        const QString xml = saved(cw, full);
        for (const QString &text : present)
            QVERIFY2(xml.contains(text), qPrintable(xml));
        for (const QString &text : absent)
            QVERIFY2(!xml.contains(text), qPrintable(xml));
    }

    // A crosswalk that reads an element again (an undo) takes the element's
    // values; what the element leaves out is the default the writer left
    // out.
    void crosswalkReadsSavedValues_data()
    {
        // Expected values after the read. A row without max_speed expects 1.3, one without width
        // expects 4.0, and a button that is not mentioned expects -1. The "one button" row shows
        // that the two buttons are handled separately.
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("button1");
        QTest::addColumn<int>("button2");
        QTest::newRow("1.3") << " max_speed=\"1.3\"" << 1.3 << 4.0 << -1 << -1;
        QTest::newRow("missing") << "" << 1.3 << 4.0 << -1 << -1;
        QTest::newRow("1.5") << " max_speed=\"1.5\"" << 1.5 << 4.0 << -1 << -1;
        QTest::newRow("width and buttons") << " width=\"2.500\" button1=\"0\" button2=\"4\""
                                           << 1.3 << 2.5 << 0 << 4;
        QTest::newRow("one button") << " width=\"4.000\" button2=\"1\"" << 1.3 << 4.0 << -1 << 1;
    }
    void crosswalkReadsSavedValues()
    {
        QFETCH(QString, attributes);
        QFETCH(double, speed);
        QFETCH(double, width);
        QFETCH(int, button1);
        QFETCH(int, button2);
        LegacyFixture f;
        f.buildCross();
        CrossWalk *cw = f.crosswalk(f.laneIn, f.laneIn, 3);
        // These four values differ from every expected value in the table. If the reader skipped
        // an attribute that is missing instead of resetting it, the old 2.0, 6.0, 7 or 8 would
        // remain and the comparison would fail.
        cw->setMaxSpeed(2.0);
        cw->setWidth(6.0);
        cw->setButton1(7);
        cw->setButton2(8);
        // %2 occurs twice, so a single arg() fills both lane attributes with the same id. The
        // row's extra attributes go in last and bring their own leading space, so an empty string
        // still gives a well-formed element.
        const QString element = QStringLiteral("<CrossWalk junc=\"%1\" lane1=\"%2\" lane2=\"%2\" "
                                               "dist1=\"3\" dist2=\"3\"%3/>")
                                    .arg(f.centre->id())
                                    .arg(f.laneIn->id())
                                    .arg(attributes);
        LegacyFixture::read(cw, element, &f.net);
        QCOMPARE(cw->maxSpeed(), speed);
        QCOMPARE(cw->width(), width);
        QCOMPARE(cw->button1(), button1);
        QCOMPARE(cw->button2(), button2);
        // Read afresh, the element gives the same.
        CrossWalk *fresh = f.crosswalk(f.laneIn, f.laneIn, 3);
        LegacyFixture::read(fresh, element, &f.net);
        // The two crosswalks are separate objects with their own ids, so the id attribute is cut
        // from both texts before they are compared. The leading space in the pattern keeps it from
        // matching the tail of a longer attribute name that ends in "id".
        QCOMPARE(saved(fresh, false).remove(QRegularExpression(QStringLiteral(" id=\"[^\"]*\""))),
                 saved(cw, false).remove(QRegularExpression(QStringLiteral(" id=\"[^\"]*\""))));
    }

    // N and L stand for the ids of the centre node and the incoming lane, which are known only
    // once the fixture exists. Each row breaks a single attribute: it is missing, names an object
    // of the wrong kind, or holds text that is not a number.
    void crosswalkReaderErrors_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("message");
        QTest::newRow("no junction") << "lane1=\"L\" lane2=\"L\" dist1=\"1\" dist2=\"1\""
                                     << "'junc' attribute not defined";
        QTest::newRow("junction is a lane") << "junc=\"L\" lane1=\"L\" lane2=\"L\" dist1=\"1\" dist2=\"1\""
                                            << "junction 'L' not exist";
        QTest::newRow("no lane2") << "junc=\"N\" lane1=\"L\" dist1=\"1\" dist2=\"1\""
                                  << "'lane2' attribute not defined";
        QTest::newRow("lane is a node") << "junc=\"N\" lane1=\"N\" lane2=\"L\" dist1=\"1\" dist2=\"1\""
                                        << "lane 'N' not exist";
        QTest::newRow("dist2 text") << "junc=\"N\" lane1=\"L\" lane2=\"L\" dist1=\"1\" dist2=\"x\""
                                    << "'dist2' attribute not defined or has invalid format";
    }
    void crosswalkReaderErrors()
    {
        QFETCH(QString, attributes);
        QFETCH(QString, message);
        LegacyFixture f;
        f.buildCross();
        const QString n = QString::number(f.centre->id());
        const QString l = QString::number(f.laneIn->id());
        // The replacement is case sensitive, so only the capital placeholders change and names
        // such as lane1 or junc stay whole. The message gets the same ids, since the reader quotes
        // the offending one.
        attributes.replace(QLatin1Char('N'), n).replace(QLatin1Char('L'), l);
        message.replace(QLatin1Char('N'), n).replace(QLatin1Char('L'), l);
        QXmlStreamReader reader(QStringLiteral("<CrossWalk %1/>").arg(attributes));
        // fromStream() is handed a reader that already stands on the start element, so the reader
        // has to be moved there first.
        reader.readNextStartElement();
        QString thrown;
        try {
            CrossWalk::fromStream(reader, &f.net);
        } catch (const QString &text) {
            // The reader reports errors by throwing a QString. If nothing is thrown, the text
            // stays empty and both checks below fail.
            thrown = text;
        }
        // The whole element is on one line, hence row 1. The column is left open: the text is
        // checked before it and after it.
        QVERIFY2(thrown.startsWith(QStringLiteral("CrossWalk (row 1, column ")), qPrintable(thrown));
        QVERIFY2(thrown.endsWith(QStringLiteral("): ") + message), qPrintable(thrown));
    }

    // Follows one area from a computed outline to a stored one and back. The computed outline is a
    // hull that grows as stop lines and crosswalks are added; it is left out of a short save,
    // while a stored outline is written even then.
    void walkingAreaOutline()
    {
        LegacyFixture f;
        f.buildCross();
        CrossWalk *cw = f.crosswalk(f.laneIn, f.laneIn, 3);
        auto *area = new WalkingArea(&f.net);
        area->addStopline(f.laneIn->stopline());
        f.net.addItem(area);
        // One stop line: the hull of its two end points.
        const GeoShape single = area->shape();
        QVERIFY(single.count() >= 2);
        for (const QPointF &p : single)
            QVERIFY(p == f.laneIn->stopline()->line().p1() || p == f.laneIn->stopline()->line().p2());
        // No area: the position is the hull's first point.
        QCOMPARE(area->pos(), single.constFirst());
        QVERIFY2(!saved(area).contains(QStringLiteral("shape=")), qPrintable(saved(area)));
        QVERIFY(saved(area, true).contains(QStringLiteral("shape=")));

        // With true, the area takes the crosswalk's end on the line1 side, so line1's points join
        // the hull and line2's do not. The crosswalk also records the area, which makes the link
        // two-way.
        area->addCrossWalk(cw, f.laneIn, true);
        QCOMPARE(cw->walkingAreas(), QList<WalkingArea *>{area});
        // The hull now takes in the crosswalk's side line at its first end.
        const GeoShape both = area->shape();
        QVERIFY(both.points().contains(cw->line1().p1()));
        QVERIFY(both.points().contains(cw->line1().p2()));
        QVERIFY(!both.points().contains(cw->line2().p1()));

        // A stored outline stays and turns the automatic one off.
        const GeoShape custom({LegacyFixture::at(0, 0), LegacyFixture::at(5, 0),
                               LegacyFixture::at(5, 5), LegacyFixture::at(0, 0)},
                              false);
        auto *stored = new WalkingArea(&f.net);
        LegacyFixture::read(stored,
                            QStringLiteral("<WalkingArea shape=\"%1\"><Item stopline=\"%2\"/></WalkingArea>")
                                .arg(custom.toString(false))
                                .arg(f.laneIn->stopline()->id()),
                            &f.net);
        f.net.addItem(stored);
        QVERIFY(!stored->autoShape());
        // Both outlines are compared as text, the form in which the shape was written into the
        // element. Comparing raw coordinates could trip over the digits lost in that conversion.
        QCOMPARE(stored->shape().toString(false), custom.toString(false));
        QVERIFY(saved(stored).contains(QStringLiteral("shape=\"%1\"").arg(custom.toString(false))));
        // Reading it again without "shape" computes it again.
        QSignalSpy autoShape(stored, SIGNAL(autoShapeChanged(QVariant)));
        LegacyFixture::read(stored,
                            QStringLiteral("<WalkingArea><Item stopline=\"%1\"/></WalkingArea>")
                                .arg(f.laneIn->stopline()->id()),
                            &f.net);
        QVERIFY(stored->autoShape());
        QCOMPARE(autoShape.count(), 1);
        // The stored area now has the same single stop line as the first area had at the start, so
        // the computed hull must have the same points.
        QCOMPARE(stored->shape().points(), single.points());
    }

    // Ids 997 to 999 belong to no object of the fixture. The crosswalk row uses a valid lane and
    // the lane row a valid crosswalk, so each message can come only from the reference under test.
    void walkingAreaReaderErrors_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("message");
        QTest::newRow("stop line") << "stopline=\"999\"" << "stopline '999' not found";
        QTest::newRow("crosswalk") << "cw=\"998\" lane=\"L\"" << "crosswalk '998' not found";
        QTest::newRow("lane") << "cw=\"C\" lane=\"997\"" << "lane '997' not found";
    }
    void walkingAreaReaderErrors()
    {
        QFETCH(QString, item);
        QFETCH(QString, message);
        LegacyFixture f;
        f.buildCross();
        CrossWalk *cw = f.crosswalk(f.laneIn, f.laneIn, 3);
        // Only the item text has placeholders. The messages quote the unknown ids literally and
        // need no replacement.
        item.replace(QLatin1Char('L'), QString::number(f.laneIn->id()))
            .replace(QLatin1Char('C'), QString::number(cw->id()));
        QXmlStreamReader reader(QStringLiteral("<WalkingArea><Item %1/></WalkingArea>").arg(item));
        reader.readNextStartElement();
        QString thrown;
        try {
            WalkingArea::fromStream(reader, &f.net);
        } catch (const QString &text) {
            thrown = text;
        }
        QVERIFY2(thrown.endsWith(QStringLiteral("): ") + message), qPrintable(thrown));
    }

    // 256 is the result for a missing attribute and also the fallback for a rejected one, where a
    // warning comes with it. 8448 is 8192 + 256, two flags at once, and is rejected although each
    // of them is accepted alone.
    void stopAllowed_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<int>("allowed");
        QTest::addColumn<bool>("warned");
        QTest::newRow("missing") << "" << 256 << false;
        QTest::newRow("tram") << " allowed=\"8192\"" << 8192 << false;
        QTest::newRow("trolleybus") << " allowed=\"8388608\"" << 8388608 << false;
        QTest::newRow("bus and tram") << " allowed=\"8448\"" << 256 << true;
        QTest::newRow("text") << " allowed=\"bus\"" << 256 << true;
    }
    void stopAllowed()
    {
        QFETCH(QString, attribute);
        QFETCH(int, allowed);
        QFETCH(bool, warned);
        LegacyFixture f;
        f.buildCross();
        auto *stop = new PtStop(f.laneIn);
        // The stop starts with another value, so the rows that expect 256 show that a read
        // replaces the earlier setting even when the attribute is missing or rejected.
        stop->setAllowed(PtStop::vcTram);
        // The log is created just before the read, so the number of warnings is that of this one
        // load.
        MessageLog log;
        LegacyFixture::read(stop, QStringLiteral("<PtStop dist=\"10\"%1/>").arg(attribute), &f.net);
        QCOMPARE(int(stop->allowed()), allowed);
        const QStringList warnings = log.texts(QtWarningMsg);
        QCOMPARE(warnings.size(), warned ? 1 : 0);
        if (warned)
            QVERIFY(warnings.first().endsWith(QStringLiteral("'allowed' attribute is invalid")));
    }

    // The lane is 50 m long, so a distance of 80 is cut to 50 while 20 stays as it is.
    void stopGeometry_data()
    {
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("expected");
        QTest::newRow("inside") << 20.0 << 20.0;
        QTest::newRow("beyond the end") << 80.0 << 50.0;
    }
    void stopGeometry()
    {
        QFETCH(double, distance);
        QFETCH(double, expected);
        LegacyFixture f;
        f.buildCross();
        auto *stop = new PtStop(f.laneIn);
        stop->setDistance(distance);
        f.net.addItem(stop);
        const QPointF pos = LegacyFixture::metres(stop->pos());
        QVERIFY(qAbs(stop->distance() - expected) < 1e-6);
        // The lane runs from x = -50 eastwards on y = 0 (its right is south):
        // the middle lies half the lane width to the right, where the stop's
        // middle along the lane is at the distance (clipped at the lane's end
        // the rectangle's middle moves back with it).
        QVERIFY2(qAbs(pos.y() + f.laneIn->width() / 2) < 0.01, qPrintable(QString::number(pos.y())));
        // Worked out for the rows: 20 gives x = -50 + 20 = -30, and the clipped 80 gives x = -50 +
        // 50 = 0, the lane's end.
        QVERIFY2(qAbs(pos.x() - (-50 + expected)) < 0.01, qPrintable(QString::number(pos.x())));
        const GeoShape shape = stop->shape();
        QCOMPARE(shape.count(), 5);
        // Along this west-east lane the stop is 10 m long and 2 m wide. The sign of the height is
        // dropped, so the check does not depend on which way the y axis runs after the conversion.
        const QRectF box = geoToXY(shape.boundingRect());
        QVERIFY(qAbs(box.width() - 10) < 0.01);
        QVERIFY(qAbs(qAbs(box.height()) - 2) < 0.01);
    }

    // A value that starts with a digit gets a leading "#", as 80FF0000 becomes #80FF0000. One that
    // starts with a letter is kept as written, because it could be a colour name like "red";
    // A0FF0000 therefore stays without "#".
    void polygonColours_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("border");
        QTest::newRow("defaults") << "" << "#50A0A0A4" << "#FF000000";
        QTest::newRow("digit first") << " background=\"80FF0000\" border=\"#FF00FF00\""
                                     << "#80FF0000" << "#FF00FF00";
        QTest::newRow("letter first") << " background=\"A0FF0000\" border=\"red\"" << "A0FF0000"
                                      << "red";
    }
    void polygonColours()
    {
        QFETCH(QString, attributes);
        QFETCH(QString, background);
        QFETCH(QString, border);
        Kavrel net;
        QXmlStreamReader reader(QStringLiteral("<PolygonObject shape=\"30.5,50.4 30.6,50.4 30.6,50.5\"%1/>")
                                    .arg(attributes));
        reader.readNextStartElement();
        // The polygon is not added to the net, so the test owns it. It is declared after the net
        // and is therefore destroyed before it.
        std::unique_ptr<PolygonObject> polygon(PolygonObject::fromStream(reader, &net));
        QVERIFY(polygon);
        QCOMPARE(polygon->backgroundColor(), background);
        QCOMPARE(polygon->borderColor(), border);
        // The outline is kept as read: three points in, three out, with no closing point added.
        QCOMPARE(polygon->shape().count(), 3);
    }

    // The first shape() after a change runs the pending pass and emits dirty() once. Later calls
    // find nothing stale and stay silent, so asking for the shape repeatedly does not start
    // another round of updates.
    void polygonShapeAfterPass()
    {
        Kavrel net;
        auto *polygon = new PolygonObject;
        polygon->setShape(GeoShape({LegacyFixture::at(0, 0), LegacyFixture::at(5, 0),
                                    LegacyFixture::at(5, 5)},
                                   false));
        net.addItem(polygon);
        // Attached after setShape() and addItem(), so signals from the set-up are not counted.
        QSignalSpy dirty(polygon, SIGNAL(dirty()));
        QCOMPARE(polygon->shape().count(), 3);
        QCOMPARE(dirty.count(), 1);
        QVERIFY(!polygon->isStale());
        QCOMPARE(polygon->shape().count(), 3);
        QCOMPARE(dirty.count(), 1);
        // Setting an equal shape returns false, which tells the caller that nothing changed.
        QVERIFY(!polygon->setShape(polygon->shape()));
    }

    // Objects that unlink themselves from each other while they go.
    void deletions()
    {
        LegacyFixture f;
        f.buildCross();
        // A QPointer turns null when its object is destroyed, so the test can ask after the delete
        // whether the crosswalks are gone without touching freed memory.
        QPointer<CrossWalk> cw1 = f.crosswalk(f.laneIn, f.laneIn, 3);
        QPointer<CrossWalk> cw2 = f.crosswalk(f.laneIn, f.laneOut, 5);
        auto *granule = new Granule(&f.net);
        granule->addNode(f.centre);
        auto *group = new SignalGroup(granule);
        f.net.addItem(granule);
        group->addCrossWalk(cw1);
        group->addCrossWalk(cw2);
        group->addConnection(f.connection);
        auto *stop = new PtStop(f.laneIn);
        f.net.addItem(stop);
        auto *area = new WalkingArea(&f.net);
        area->addCrossWalk(cw1, f.laneIn, true);
        area->addCrossWalk(cw2, f.laneIn, true);
        // cw2 is in this area twice, once for each of its lanes, and in the second area as well.
        // Its destruction has to clear every one of these entries, not just the first that is
        // found.
        area->addCrossWalk(cw2, f.laneOut, false);
        area->addStopline(f.laneIn->stopline());
        f.net.addItem(area);
        auto *second = new WalkingArea(&f.net);
        second->addCrossWalk(cw2, f.laneOut, false);
        f.net.addItem(second);

        delete f.laneIn; // takes both crosswalks, the stop and the connection
        // Both objects are gone by now; clearing the fixture's pointers keeps it from holding
        // dangling ones.
        f.laneIn = nullptr;
        f.connection = nullptr;
        QVERIFY(cw1.isNull());
        QVERIFY(cw2.isNull());
        QCOMPARE(group->crossWalkCount(), 0);
        QCOMPARE(group->connectionCount(), 0);
        // The area's stop line belonged to the deleted lane, so that item has to go too, along
        // with the three crosswalk items.
        QVERIFY(area->items().isEmpty());
        QVERIFY(second->items().isEmpty());
        delete area;
        // The granule is deleted while its node still exists, so it has to clear itself from the
        // node and from the edges around it. The signal group was created with the granule as its
        // parent.
        delete granule;
        QCOMPARE(f.centre->granule(), nullptr);
        for (Edge *edge : f.centre->edges())
            QVERIFY(edge->granules().isEmpty());
    }
};

// The class is declared in this source file and not in a header, so the moc include has to come
// after it.
KAV_TEST(TestLegacyAreas)
#include "tst_areas.moc"
