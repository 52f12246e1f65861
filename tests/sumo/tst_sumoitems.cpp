// Lanes, edges, connections, detectors, custom shapes and bus stops of the
// SUMO model and the elements they write.
#include "sumotestitems.h"
#include "testregistry.h"

#include "sumo/sumocustomshape.h"
#include "sumo/sumodetector.h"

#include <QtTest>

using Kavrela::SUMOBusStop;
using Kavrela::SUMOConnection;
using Kavrela::SUMOCustomShape;
using Kavrela::SUMODetector;
using namespace SumoTest;

namespace {

const int vcBus = 0x100;
const int vcPedestrian = 0x100000;
const int vcTrolleybus = 0x800000;
// Contains the three bits above. The default set used below, 0x8A0923, is this mask without
// 0x102000, so it lacks pedestrians among others.
const int vcAll = 0x9A2923;

} // namespace

// Checks what a lane writes and which of its values follow the edge: the length is taken at
// construction, while the id is stored and only renewed by updateIndex.
class TestSUMOLane : public QObject
{
    Q_OBJECT
private slots:
    void laneElement_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("allowed");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("speedText");
        QTest::addColumn<QString>("widthText");
        QTest::addColumn<QString>("allowText");
        const QStringList all{"id", "index", "speed", "length", "allow", "width", "shape"};
        // The speed goes in as km/h and is written in m/s: 50 / 3.6 = 13.89, written as 13.9. The
        // trolleybus bit is written under the name custom1.
        QTest::newRow("50 km/h, 3.25 m, buses")
            << 50.0 << 3.25 << (vcBus | vcTrolleybus) << all << "13.9" << "3.2"
            << "bus custom1";
        // The full mask is written as the single word "all" and not as a list of class names.
        QTest::newRow("every class") << 36.0 << 3.55 << vcAll << all << "10.0" << "3.5" << "all";
        QTest::newRow("default set")
            << 60.0 << 3.75 << 0x8A0923 << all << "16.7" << "3.7"
            << "private emergency passenger bus truck motorcycle bicycle custom1";
        // A width of 2.0 is written as 1.9, more than rounding can explain: a small amount is
        // taken off before the number is formatted.
        QTest::newRow("pedestrians") << 5.4 << 2.0 << vcPedestrian << all << "1.5" << "1.9"
                                     << "pedestrian";
        // An empty class mask leaves out "allow", and a negative width means that none is set, so
        // "width" is left out too.
        QTest::newRow("no class, no width")
            << 60.0 << -1.0 << 0 << QStringList{"id", "index", "speed", "length", "shape"}
            << "16.7" << QString() << QString();
        // Only a negative width counts as unset. Zero is still written, and after the deduction it
        // reads -0.1.
        QTest::newRow("zero width is written")
            << 60.0 << 0.0 << 0 << QStringList{"id", "index", "speed", "length", "width", "shape"}
            << "16.7" << "-0.1" << QString();
    }
    void laneElement()
    {
        QFETCH(double, speed);
        QFETCH(double, width);
        QFETCH(int, allowed);
        QFETCH(QStringList, names);
        QFETCH(QString, speedText);
        QFETCH(QString, widthText);
        QFETCH(QString, allowText);
        NormalEdge edge(QStringLiteral("4"), QStringLiteral("1"), QStringLiteral("2"),
                        line({{0, 0}, {80, 0}}));
        // Fills index 0, so that the lane under test gets index 1 and the id 4_1; a lane that
        // always wrote 0 would be noticed.
        edge.addLane(60, 3, line({{0, -1.5}, {80, -1.5}}), 0, false);
        const LanePtr lane = edge.addLane(speed, width, line({{0, 1.5}, {80, 1.5}}), allowed,
                                          false);
        const Element e = writtenOne([&](QXmlStreamWriter &w) { lane->save(w); });
        QCOMPARE(e.name, QStringLiteral("lane"));
        // The lists are compared in order, so this fixes the sequence of the attributes as well as
        // which are present.
        QCOMPARE(e.attributeNames(), names);
        QCOMPARE(e.value("id"), QStringLiteral("4_1"));
        QCOMPARE(e.value("index"), QStringLiteral("1"));
        QCOMPARE(e.value("speed"), speedText);
        QCOMPARE(e.value("length"), QStringLiteral("80.0"));
        // An absent attribute reads as an empty string, so the rows without width or classes can
        // use an empty expected text here.
        QCOMPARE(e.value("width"), widthText);
        QCOMPARE(e.value("allow"), allowText);
        QCOMPARE(e.value("shape"), QStringLiteral("0.0,1.5 80.0,1.5"));
        // Saving the shape fills the bounds. The line is level, so the height stays at the 1 that
        // the first point gave.
        QCOMPARE(lane->boundingRect(), QRectF(0, 1.5, 80, 1));
    }

    void emptyShapeStillWritten()
    {
        // Without an edge the id has nothing before the underscore, and the index comes straight
        // from the constructor.
        SUMOLane lane(nullptr, 50, 3, GeoPolyline(), 0, 3, false);
        QCOMPARE(lane.id(), QStringLiteral("_3"));
        const Element e = writtenOne([&](QXmlStreamWriter &w) { lane.save(w); });
        QVERIFY(e.has("shape"));
        QCOMPARE(e.value("shape"), QString());
        // No point was written, so the bounds were never started.
        QVERIFY(lane.boundingRect().isNull());
    }

    void lengthAtConstruction()
    {
        // The lane's own path measures 30 + 10 = 40, and the edge below measures 100, so the
        // result tells which shape was used. An edge shape takes precedence over the lane's.
        const GeoPolyline laneShape = line({{0, 0}, {30, 0}, {30, 10}});
        NormalEdge shaped(QStringLiteral("1"), QString(), QString(), line({{0, 0}, {100, 0}}));
        QCOMPARE(shaped.addLane(50, 3, laneShape, 0, false)->length(), 100.0);
        // Without an edge shape (internal edges, crossings) the lane's own shape.
        SUMOEdge internal(QStringLiteral(":1_0"));
        QCOMPARE(internal.addLane(50, 3, laneShape, 0, false)->length(), 40.0);
        SUMOLane orphan(nullptr, 50, 3, laneShape, 0, 0, false);
        QCOMPARE(orphan.length(), 40.0);
    }

    void idFollowsEdgeOnUpdate()
    {
        SUMOEdge edge(QStringLiteral(":3_0"));
        const LanePtr lane = edge.addLane(50, 3, GeoPolyline(), 0, false);
        QCOMPARE(lane->id(), QStringLiteral(":3_0_0"));
        // Renaming the edge does not reach its lanes. Code that calls setId must call updateIndex
        // on each lane afterwards, or the lanes keep writing the old id.
        edge.setId(QStringLiteral(":3_9"));
        QCOMPARE(lane->id(), QStringLiteral(":3_0_0"));
        // Without an argument the index is kept and only the edge part of the id is read again;
        // with one, the index changes too.
        lane->updateIndex();
        QCOMPARE(lane->id(), QStringLiteral(":3_9_0"));
        lane->updateIndex(4);
        QCOMPARE(lane->id(), QStringLiteral(":3_9_4"));
    }

    void stopsListedOnceInOrder()
    {
        SUMOEdge edge(QStringLiteral("x"));
        const LanePtr lane = edge.addLane(50, 3, line({{0, 0}, {50, 0}}), 0, false);
        // The constructor adds the stop to its lane, even when there is no model stop behind it.
        // That is why "second" is listed below without an addStop call.
        ModelBusStop first(nullptr, lane);
        ModelBusStop second(nullptr, lane);
        // Adding a stop that is already listed changes nothing, and a null stop is ignored.
        lane->addStop(&first);
        lane->addStop(nullptr);
        QCOMPARE(lane->busStops(), (QList<SUMOBusStop *>{&first, &second}));
    }
};

// Covers the ways to build an edge: from an id alone, as a crossing, as a walking area and with
// end nodes. Which constructor is used decides the function that is written, and empty values such
// as "from" or "shape" leave their attributes out.
class TestSUMOEdge : public QObject
{
    Q_OBJECT
private slots:
    void internalEdge()
    {
        SUMOEdge edge(QStringLiteral(":5_0"));
        QCOMPARE(edge.function(), QStringLiteral("internal"));
        QVERIFY(edge.lanes().isEmpty());
        // Callers of firstLane must expect null, as an edge starts without lanes when only an id
        // is given.
        QVERIFY(!edge.firstLane());
        QVERIFY(!edge.isCrossing());
        QVERIFY(!edge.isWalkingArea());
        const Element e = writtenOne([&](QXmlStreamWriter &w) { edge.save(w); });
        QCOMPARE(e.attributeNames(), QStringList({"id", "priority", "function"}));
        QCOMPARE(e.value("priority"), QStringLiteral("-1"));
        QVERIFY(e.children.isEmpty());
    }

    void crossingFromId_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("from");
        // The junction id is the text between the leading colon and the first underscore, so
        // ":12_c0" gives 12. Without an underscore the rest of the id is taken, and an empty id
        // gives an empty result.
        QTest::newRow("junction 12") << ":12_c0" << "12";
        QTest::newRow("no underscore") << ":77" << "77";
        QTest::newRow("empty") << "" << "";
    }
    void crossingFromId()
    {
        QFETCH(QString, id);
        QFETCH(QString, from);
        // No junction is passed, so the name can only come from the id.
        SUMOEdge edge(id, QStringLiteral("3 4"), 4, 5, nullptr, GeoPolyline());
        QCOMPARE(edge.from(), from);
    }

    void crossing()
    {
        TypedJunction junction(QStringLiteral("12"), QStringLiteral("priority"));
        const GeoPolyline shape = line({{0, 0}, {0, 8}});
        SUMOEdge edge(QStringLiteral(":12_c0"), QStringLiteral("3 -4"), 4, 5.4, &junction, shape);
        QVERIFY(edge.isCrossing());
        QCOMPARE(edge.junction(), static_cast<SUMOJunction *>(&junction));
        // The shape given to the constructor goes to the single lane and not to the edge. The lane
        // is therefore measured along its own shape, 8 units here.
        QVERIFY(edge.shape().isEmpty());
        QCOMPARE(edge.lanes().size(), 1);
        const LanePtr lane = edge.firstLane();
        QCOMPARE(lane->id(), QStringLiteral(":12_c0_0"));
        QCOMPARE(lane->allowed(), vcPedestrian);
        QCOMPARE(lane->width(), 4.0);
        QCOMPARE(lane->maxSpeed(), 5.4);
        QCOMPARE(lane->shape(), shape);
        QCOMPARE(lane->length(), 8.0);
        QVERIFY(!lane->giveWay());
        // The edge makes this lane itself, without a model lane behind it, so lane() is null.
        QVERIFY(!lane->lane());

        // The junction id is known, but a crossing names no from-junction.
        const Element e = writtenOne([&](QXmlStreamWriter &w) { edge.save(w); });
        QCOMPARE(e.attributeNames(), QStringList({"id", "priority", "function", "crossingEdges"}));
        QCOMPARE(e.value("function"), QStringLiteral("crossing"));
        QCOMPARE(e.value("crossingEdges"), QStringLiteral("3 -4"));
        QCOMPARE(e.children.size(), 1);
        QCOMPARE(e.children.constFirst().value("allow"), QStringLiteral("pedestrian"));
    }

    void crossingWithoutCrossedEdges()
    {
        // A crossing is recognised by its list of crossed edges. When that is empty the edge is
        // not one, "crossingEdges" is left out, and the "from" taken from the id is written after
        // all.
        SUMOEdge edge(QStringLiteral(":12_c1"), QString(), 4, 5, nullptr, GeoPolyline());
        QVERIFY(!edge.isCrossing());
        const Element e = writtenOne([&](QXmlStreamWriter &w) { edge.save(w); });
        QCOMPARE(e.attributeNames(), QStringList({"id", "from", "priority", "function"}));
    }

    void walkingArea_data()
    {
        QTest::addColumn<bool>("stroke");
        QTest::newRow("outline") << true;
        QTest::newRow("as given") << false;
    }
    void walkingArea()
    {
        QFETCH(bool, stroke);
        const GeoPolyline shape = line({{0, 0}, {10, 0}});
        SUMOEdge edge(QStringLiteral(":9_w0"), 2, 5, shape, stroke);
        QVERIFY(edge.isWalkingArea());
        QVERIFY(!edge.isCrossing());
        QVERIFY(edge.shape().isEmpty());
        const LanePtr lane = edge.firstLane();
        QCOMPARE(lane->allowed(), vcPedestrian);
        // With stroke set, the line is widened into an outline of the given width, 2: one unit to
        // each side, so y runs from -1 to 1. The ends are not extended, so x stays between 0 and
        // 10. Otherwise the shape is used untouched.
        const GeoPolyline expected = stroke ? GeoPolyline(shape.stroke(2)) : shape;
        QCOMPARE(lane->shape().points(), expected.points());
        if (stroke)
            QCOMPARE(lane->shape().boundingRect(), QRectF(0, -1, 10, 2));
        const Element e = writtenOne([&](QXmlStreamWriter &w) { edge.save(w); });
        QCOMPARE(e.attributeNames(), QStringList({"id", "priority", "function"}));
        QCOMPARE(e.value("function"), QStringLiteral("walkingarea"));
    }

    void normalEdgeWritesOneLengthPerEdge()
    {
        // No edge shape is given, so the lanes start with the lengths of their own shapes, 12 and
        // 20.
        NormalEdge edge(QStringLiteral("7"), QStringLiteral("1"), QStringLiteral("2"));
        edge.addLane(50, 3, line({{0, 0}, {12, 0}}), vcAll, false);
        const LanePtr second = edge.addLane(50, 3, line({{0, 3}, {20, 3}}), vcAll, false);
        QCOMPARE(second->length(), 20.0);
        const Element e = writtenOne([&](QXmlStreamWriter &w) { edge.save(w); });
        QCOMPARE(e.attributeNames(), QStringList({"id", "from", "to", "priority"}));
        QCOMPARE(e.children.size(), 2);
        QCOMPARE(e.children.at(0).value("id"), QStringLiteral("7_0"));
        QCOMPARE(e.children.at(1).value("id"), QStringLiteral("7_1"));
        // Both lanes are written with 12.0, the length of the first lane, which is also the
        // shorter one here.
        QCOMPARE(e.children.at(0).value("length"), QStringLiteral("12.0"));
        QCOMPARE(e.children.at(1).value("length"), QStringLiteral("12.0"));
        // Saving the edge changes the lane itself and not only the text. Code that needs the
        // earlier length must read it before the save.
        QCOMPARE(second->length(), 12.0);
    }

    void edgeShapeWrittenAndBounded()
    {
        NormalEdge edge(QStringLiteral("8"), QStringLiteral("1"), QStringLiteral("2"),
                        line({{5, 5}, {25, 15}}));
        const Element e = writtenOne([&](QXmlStreamWriter &w) { edge.save(w); });
        QCOMPARE(e.attributeNames(), QStringList({"id", "from", "to", "priority", "shape"}));
        QCOMPARE(e.value("shape"), QStringLiteral("5.0,5.0 25.0,15.0"));
        // The bounds come from the two points of the shape: 5,5 starts them, and 25,15 moves the
        // right side and the bottom, giving 20 by 10.
        QCOMPARE(edge.boundingRect(), QRectF(5, 5, 20, 10));
    }

    void removeLaneRenumbers_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QList<double>>("speeds");
        // An index outside the list removes nothing, yet the remaining lanes are still renumbered.
        QTest::newRow("out of range") << 5 << QStringList{"e_0", "e_1"} << QList<double>{10, 20};
        QTest::newRow("negative") << -1 << QStringList{"e_0", "e_1"} << QList<double>{10, 20};
        QTest::newRow("first") << 0 << QStringList{"e_0"} << QList<double>{20};
        QTest::newRow("last") << 1 << QStringList{"e_0"} << QList<double>{10};
    }
    void removeLaneRenumbers()
    {
        QFETCH(int, index);
        QFETCH(QStringList, ids);
        QFETCH(QList<double>, speeds);
        SUMOEdge edge(QStringLiteral("e"));
        // The speeds of 10 and 20 tell the lanes apart after their ids have been renumbered.
        const LanePtr a = edge.addLane(10, 3, GeoPolyline(), 0, false);
        const LanePtr b = edge.addLane(20, 3, GeoPolyline(), 0, false);
        // Ids that no longer match the positions are mended by any removal.
        a->updateIndex(7);
        b->updateIndex(8);
        edge.removeLane(index);
        QStringList gotIds;
        QList<double> gotSpeeds;
        for (const LanePtr &lane : edge.lanes()) {
            gotIds << lane->id();
            gotSpeeds << lane->maxSpeed();
            // The lane's id was appended just above, so the size less one is the position of this
            // lane in the list.
            QCOMPARE(edge.laneIndex(lane), gotIds.size() - 1);
        }
        QCOMPARE(gotIds, ids);
        QCOMPARE(gotSpeeds, speeds);
        // Only the rows that remove a lane expect a single id. Index 0 takes out a, index 1 takes
        // out b, and the removed lane must no longer be found.
        if (ids.size() == 1)
            QCOMPARE(edge.laneIndex(index == 0 ? a : b), -1);
    }

    void laneIndexIsByObject()
    {
        SUMOEdge edge(QStringLiteral("e"));
        edge.addLane(10, 3, GeoPolyline(), 0, false);
        SUMOEdge other(QStringLiteral("e"));
        // This lane also has the id e_0, like the one in the first edge, so a search by id would
        // wrongly find it. A null lane gives -1 as well.
        const LanePtr foreign = other.addLane(10, 3, GeoPolyline(), 0, false);
        QCOMPARE(edge.laneIndex(foreign), -1);
        QCOMPARE(edge.laneIndex(LanePtr()), -1);
    }

    void conflictsRecordedOnce()
    {
        SUMOEdge edge(QStringLiteral("a"));
        SUMOEdge b(QStringLiteral("b"));
        SUMOEdge c(QStringLiteral("c"));
        QVERIFY(!edge.hasConflict(&b));
        // Setting the same conflict twice must be harmless for callers.
        edge.setConflict(&b);
        edge.setConflict(&b);
        QVERIFY(edge.hasConflict(&b));
        QVERIFY(!edge.hasConflict(&c));
        // The record is one-way: b learns nothing of it. Code that needs both directions has to
        // set both.
        QVERIFY(!b.hasConflict(&edge));
    }
};

// Follows a connection from its lanes to the written element. Lane numbers, state and link index
// are read at the time of saving, so later changes to the connection or its edges show up in the
// output.
class TestSUMOConnection : public QObject
{
    Q_OBJECT
private slots:
    void connectionElement_data()
    {
        QTest::addColumn<QString>("tl");
        QTest::addColumn<int>("linkIndex");
        QTest::addColumn<bool>("withVia");
        QTest::addColumn<bool>("keepClear");
        QTest::addColumn<QStringList>("names");
        // "linkIndex" needs both a traffic light id and an index other than -1; the next two rows
        // each lack one of them. "keepClear" is written only when it is false.
        QTest::newRow("signalised")
            << "11" << 3 << true << true
            << QStringList{"from", "to", "fromLane", "toLane", "via", "tl", "linkIndex", "dir",
                           "state"};
        QTest::newRow("signalised without index")
            << "11" << -1 << false << true
            << QStringList{"from", "to", "fromLane", "toLane", "tl", "dir", "state"};
        QTest::newRow("unsignalised with index")
            << "" << 3 << true << false
            << QStringList{"from", "to", "fromLane", "toLane", "via", "dir", "state",
                           "keepClear"};
    }
    void connectionElement()
    {
        QFETCH(QString, tl);
        QFETCH(int, linkIndex);
        QFETCH(bool, withVia);
        QFETCH(bool, keepClear);
        QFETCH(QStringList, names);
        NormalEdge in(QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("11"));
        NormalEdge out(QStringLiteral("2"), QStringLiteral("11"), QStringLiteral("12"));
        SUMOEdge internal(QStringLiteral(":11_0"));
        // The extra lanes make the source index 1 and the target index 2. As the two differ, and
        // neither is 0, swapped or missing numbers would show.
        in.addLane(50, 3, GeoPolyline(), 0, false);
        const LanePtr from = in.addLane(50, 3, GeoPolyline(), 0, false);
        out.addLane(50, 3, GeoPolyline(), 0, false);
        out.addLane(50, 3, GeoPolyline(), 0, false);
        const LanePtr to = out.addLane(50, 3, GeoPolyline(), 0, false);
        const LanePtr via = internal.addLane(50, 3, GeoPolyline(), 0, false);
        SUMOConnection c(from, to, QStringLiteral("l"), QStringLiteral("o"),
                         withVia ? via : LanePtr(), linkIndex, tl, 42);
        c.setKeepClear(keepClear);
        QCOMPARE(c.fromEdge(), static_cast<SUMOEdge *>(&in));
        // The two getters differ: fromEdge gives the edge object, while toEdge gives only the id
        // text.
        QCOMPARE(c.toEdge(), QStringLiteral("2"));
        // The number is kept for lookup and is not among the written attributes.
        QCOMPARE(c.netConnectionId(), 42);
        QVERIFY(!c.forcedCont());

        const Element e = writtenOne([&](QXmlStreamWriter &w) { c.save(w); });
        QCOMPARE(e.name, QStringLiteral("connection"));
        QCOMPARE(e.attributeNames(), names);
        QCOMPARE(e.value("from"), QStringLiteral("1"));
        QCOMPARE(e.value("to"), QStringLiteral("2"));
        QCOMPARE(e.value("fromLane"), QStringLiteral("1"));
        QCOMPARE(e.value("toLane"), QStringLiteral("2"));
        QCOMPARE(e.value("dir"), QStringLiteral("l"));
        QCOMPARE(e.value("state"), QStringLiteral("o"));
        // "via" names the internal lane, not its edge: edge :11_0 with lane index 0 gives :11_0_0.
        if (withVia)
            QCOMPARE(e.value("via"), QStringLiteral(":11_0_0"));
        // Whether the attribute belongs there was settled by the list of names above; here only
        // its value is checked.
        if (e.has("linkIndex"))
            QCOMPARE(e.value("linkIndex"), QString::number(linkIndex));
        if (!keepClear)
            QCOMPARE(e.value("keepClear"), QStringLiteral("false"));
    }

    void stateAndIndexChangesAreWritten()
    {
        SUMOEdge in(QStringLiteral(":a"));
        SUMOEdge out(QStringLiteral(":b"));
        SUMOConnection c(in.addLane(1, 1, GeoPolyline(), 0, false),
                         out.addLane(1, 1, GeoPolyline(), 0, false), QStringLiteral("s"),
                         QStringLiteral("O"), LanePtr(), -1, QStringLiteral("7"), 0);
        c.setState(QStringLiteral("M"));
        // The connection was built with index -1, which would leave "linkIndex" out. As it has a
        // traffic light id, setting an index is enough to have it written.
        c.setTlIndex(5);
        c.setForceCont(true);
        QVERIFY(c.forcedCont());
        const Element e = writtenOne([&](QXmlStreamWriter &w) { c.save(w); });
        QCOMPARE(e.value("state"), QStringLiteral("M"));
        QCOMPARE(e.value("linkIndex"), QStringLiteral("5"));
        // The flag can be read back through forcedCont, but no attribute of that name is written.
        QVERIFY(!e.has("forcedCont"));
    }

    void removedFromLaneWritesMinusOne()
    {
        SUMOEdge in(QStringLiteral(":a"));
        SUMOEdge out(QStringLiteral(":b"));
        in.addLane(1, 1, GeoPolyline(), 0, false);
        const LanePtr from = in.addLane(1, 1, GeoPolyline(), 0, false);
        SUMOConnection c(from, out.addLane(1, 1, GeoPolyline(), 0, false), QStringLiteral("s"),
                         QStringLiteral("M"), LanePtr(), -1, QString(), 0);
        // The connection still refers to the removed lane, and that lane still knows its edge. So
        // "from" stays :a, while the search for the lane's position fails and gives -1.
        in.removeLane(1);
        const Element e = writtenOne([&](QXmlStreamWriter &w) { c.save(w); });
        QCOMPARE(e.value("from"), QStringLiteral(":a"));
        QCOMPARE(e.value("fromLane"), QStringLiteral("-1"));
        QCOMPARE(e.value("toLane"), QStringLiteral("0"));
    }

    void withoutLanesNoCrash()
    {
        SUMOConnection c(LanePtr(), LanePtr(), QStringLiteral("s"), QStringLiteral("M"),
                         LanePtr(), -1, QString(), 0);
        // Null lanes are accepted: the source edge is null, the target id is empty, and both lane
        // numbers are written as -1.
        QVERIFY(!c.fromEdge());
        QCOMPARE(c.toEdge(), QString());
        const Element e = writtenOne([&](QXmlStreamWriter &w) { c.save(w); });
        QCOMPARE(e.value("fromLane"), QStringLiteral("-1"));
        QCOMPARE(e.value("toLane"), QStringLiteral("-1"));
    }
};

// Which constructor is used decides the element: one lane with a position gives an induction loop,
// and a list of lanes with two positions gives a lane area detector.
class TestSUMODetector : public QObject
{
    Q_OBJECT
private slots:
    void inductionLoop()
    {
        SUMOEdge edge(QStringLiteral("3"));
        SUMODetector detector(QStringLiteral("d1"),
                              edge.addLane(50, 3, line({{0, 0}, {50, 0}}), 0, false), 12.34);
        // The id is taken when saving, so the new one must appear in the element.
        detector.setId(QStringLiteral("d2"));
        QCOMPARE(detector.id(), QStringLiteral("d2"));
        const Element e = writtenOne([&](QXmlStreamWriter &w) { detector.save(w); });
        QCOMPARE(e.name, QStringLiteral("inductionLoop"));
        QCOMPARE(e.attributeNames(), QStringList({"id", "lane", "pos", "freq", "file"}));
        QCOMPARE(e.value("id"), QStringLiteral("d2"));
        QCOMPARE(e.value("lane"), QStringLiteral("3_0"));
        QCOMPARE(e.value("pos"), QStringLiteral("12.3"));
        QCOMPARE(e.value("freq"), QStringLiteral("30"));
        QCOMPARE(e.value("file"), QStringLiteral("NUL"));
        // A detector is placed by a distance along its lane and writes no coordinates, so its
        // bounds stay null.
        QVERIFY(detector.boundingRect().isNull());
    }

    void laneAreaDetector()
    {
        SUMOEdge a(QStringLiteral("3"));
        SUMOEdge b(QStringLiteral("4"));
        const QList<LanePtr> lanes{a.addLane(50, 3, GeoPolyline(), 0, false),
                                   b.addLane(50, 3, GeoPolyline(), 0, false)};
        // The last argument is an end position and not a length: 40.06 is written as 40.1, without
        // the start of 5 being added.
        SUMODetector detector(QStringLiteral("e2"), lanes, 5, 40.06);
        const Element e = writtenOne([&](QXmlStreamWriter &w) { detector.save(w); });
        QCOMPARE(e.name, QStringLiteral("laneAreaDetector"));
        QCOMPARE(e.attributeNames(),
                 QStringList({"id", "lanes", "pos", "endPos", "freq", "file"}));
        // The lane ids are joined with a space, in the order of the list.
        QCOMPARE(e.value("lanes"), QStringLiteral("3_0 4_0"));
        QCOMPARE(e.value("pos"), QStringLiteral("5.0"));
        QCOMPARE(e.value("endPos"), QStringLiteral("40.1"));
        QCOMPARE(e.value("file"), QStringLiteral("NUL"));
    }

    void customShape()
    {
        // The id is plain text here; no edge or lane of that name has to exist.
        SUMOCustomShape shape(QStringLiteral(":5_0_0"), line({{1, 2}, {3, 4}}));
        const Element e = writtenOne([&](QXmlStreamWriter &w) { shape.save(w); });
        QCOMPARE(e.name, QStringLiteral("customShape"));
        QCOMPARE(e.attributeNames(), QStringList({"id", "shape"}));
        QCOMPARE(e.value("shape"), QStringLiteral("1.0,2.0 3.0,4.0"));
        QCOMPARE(shape.boundingRect(), QRectF(1, 2, 2, 2));
    }
};

// Checks how a stop is placed on its lane: the stop's point gives a position along the lane, and
// half the length to either side gives the start and the end, limited to the lane.
class TestSUMOBusStop : public QObject
{
    Q_OBJECT
private slots:
    void placement_data()
    {
        QTest::addColumn<double>("centre");
        QTest::addColumn<double>("stopLength");
        QTest::addColumn<double>("lanePos");
        QTest::addColumn<QString>("startPos");
        QTest::addColumn<QString>("endPos");
        QTest::newRow("middle") << 50.0 << 10.0 << 50.0 << "45.0" << "55.0";
        // The far end would be 97 + 5 = 102, past the lane's 100. The end becomes 100 and the
        // start is counted back from there, 100 - 10 = 90, so the stop keeps its full length.
        QTest::newRow("3 m before the end") << 97.0 << 10.0 << 97.0 << "90.0" << "100.0";
        // The point lies past the lane, so its position is held at 100 before the range is worked
        // out: 100 - 20 = 80.
        QTest::newRow("beyond the end") << 130.0 << 20.0 << 100.0 << "80.0" << "100.0";
        // Kept within the lane: SUMO takes a negative position as counted
        // from the lane's end.
        QTest::newRow("near the start") << 2.0 << 10.0 << 2.0 << "0.0" << "7.0";
        // The point lies before the lane, so the position is 0 and only the half of the stop after
        // it remains. At this end the stop is shortened and not moved: in the row above, 2 - 5
        // becomes 0 and the end stays at 7.
        QTest::newRow("at the start") << -4.0 << 10.0 << 0.0 << "0.0" << "5.0";
        // Both limits apply: the end is cut from 115 to 100, the start counted back from it is
        // -30, and that becomes 0.
        QTest::newRow("longer than the lane") << 50.0 << 130.0 << 50.0 << "0.0" << "100.0";
        QTest::newRow("longer, beyond the end") << 120.0 << 250.0 << 100.0 << "0.0" << "100.0";
        QTest::newRow("as long as the lane") << 50.0 << 100.0 << 50.0 << "0.0" << "100.0";
    }
    void placement()
    {
        QFETCH(double, centre);
        QFETCH(double, stopLength);
        QFETCH(double, lanePos);
        QFETCH(QString, startPos);
        QFETCH(QString, endPos);
        NormalEdge edge(QStringLiteral("6"), QStringLiteral("1"), QStringLiteral("2"),
                        line({{0, 0}, {100, 0}}));
        const LanePtr lane = edge.addLane(50, 3, line({{0, -1.5}, {100, -1.5}}), 0, false);
        FakeStop stop;
        // The point lies 3.5 units to the side of the lane, at y = 2 against -1.5. Only its
        // position along the lane counts.
        stop.m_pos = QPointF(centre, 2);
        stop.m_id = 31;
        stop.m_length = stopLength;
        ModelBusStop busStop(&stop, lane);
        QCOMPARE(busStop.lanePos(), lanePos);
        // Constructing the stop has already added it to the lane.
        QCOMPARE(lane->busStops(), QList<SUMOBusStop *>{&busStop});
        const Element e = writtenOne([&](QXmlStreamWriter &w) { busStop.save(w); });
        QCOMPARE(e.name, QStringLiteral("busStop"));
        QCOMPARE(e.attributeNames(), QStringList({"id", "lane", "startPos", "endPos"}));
        // The stop has no name here, so its number serves as the id.
        QCOMPARE(e.value("id"), QStringLiteral("31"));
        QCOMPARE(e.value("lane"), QStringLiteral("6_0"));
        QCOMPARE(e.value("startPos"), startPos);
        QCOMPARE(e.value("endPos"), endPos);
    }

    void nameIsId()
    {
        SUMOEdge edge(QStringLiteral(":x"));
        const LanePtr lane = edge.addLane(50, 3, line({{0, 0}, {40, 0}}), 0, false);
        FakeStop stop;
        // A name takes precedence over the number, so 9 must not be written.
        stop.m_name = QStringLiteral("Central");
        stop.m_id = 9;
        stop.m_pos = QPointF(20, 0);
        ModelBusStop busStop(&stop, lane);
        const Element e = writtenOne([&](QXmlStreamWriter &w) { busStop.save(w); });
        QCOMPARE(e.value("id"), QStringLiteral("Central"));
        QCOMPARE(e.value("startPos"), QStringLiteral("15.0"));
    }

    void withoutLaneOrStop()
    {
        FakeStop stop;
        stop.m_id = 4;
        ModelBusStop noLane(&stop, LanePtr());
        const Element e = writtenOne([&](QXmlStreamWriter &w) { noLane.save(w); });
        QCOMPARE(e.value("id"), QStringLiteral("4"));
        QCOMPARE(e.value("lane"), QString());
        // Without a lane the position is 0 and the limit at the lane's start is not applied, so
        // half the default length gives -5.
        QCOMPARE(e.value("startPos"), QStringLiteral("-5.0"));
        // A lane without a centre line places the stop at its start.
        SUMOEdge edge(QStringLiteral(":x"));
        const LanePtr lane = edge.addLane(50, 3, GeoPolyline(), 0, false);
        stop.m_pos = QPointF(10, 10);
        ModelBusStop shapeless(&stop, lane);
        QCOMPARE(shapeless.lanePos(), 0.0);
        // Without a model stop there is no point to place, so the position stays 0.
        ModelBusStop noStop(nullptr, lane);
        QCOMPARE(noStop.lanePos(), 0.0);
        // Both stops built on this lane are listed, the one without a model stop included; the one
        // built without a lane is not.
        QCOMPARE(lane->busStops().size(), 2);
    }
};

// Items filled from model objects, here their stand-ins.
class TestSUMOModelItems : public QObject
{
    Q_OBJECT
private slots:
    void edgeFromModel_data()
    {
        QTest::addColumn<int>("startType");
        QTest::addColumn<int>("endType");
        QTest::addColumn<bool>("deadEnd");
        QTest::newRow("through") << int(FakeNode::Junction) << int(FakeNode::Controlled) << false;
        // A dead end at either node is enough, so both directions are tried.
        QTest::newRow("from a dead end") << int(FakeNode::DeadEnd) << int(FakeNode::Junction)
                                         << true;
        QTest::newRow("into a dead end") << int(FakeNode::Controlled) << int(FakeNode::DeadEnd)
                                         << true;
    }
    void edgeFromModel()
    {
        QFETCH(int, startType);
        QFETCH(int, endType);
        QFETCH(bool, deadEnd);
        FakeNode start;
        start.m_id = 10;
        start.m_type = FakeNode::NodeType(startType);
        FakeNode end;
        end.m_id = -11;
        end.m_type = FakeNode::NodeType(endType);
        FakeLane shortLane;
        // This lane is 40 long and the two below are 80 each. They cover different stretches, x
        // from 10 to 90 and from 5 to 85, so the shape of the edge shows which one was chosen.
        shortLane.m_skeleton = line({{20, -1.5}, {60, -1.5}});
        shortLane.m_maxSpeed = 40;
        shortLane.m_allowed = vcBus;
        shortLane.m_width = 3.5;
        shortLane.m_giveWay = true;
        FakeLane longLane;
        longLane.m_skeleton = line({{10, 1.5}, {90, 1.5}});
        FakeLane sameLength;
        sameLength.m_skeleton = line({{5, 4.5}, {85, 4.5}});
        FakeEdge edge;
        edge.m_id = 7;
        edge.m_start = &start;
        edge.m_end = &end;
        edge.m_lanes = {&shortLane, &longLane, &sameLength};
        edge.m_skeleton = line({{0, 0}, {100, 0}});

        ModelEdge sumoEdge(&edge);
        QCOMPARE(sumoEdge.id(), QStringLiteral("7"));
        QCOMPARE(sumoEdge.from(), QStringLiteral("10"));
        // A negative number keeps its sign in the id.
        QCOMPARE(sumoEdge.to(), QStringLiteral("-11"));
        QCOMPARE(sumoEdge.function(), QString());
        QCOMPARE(sumoEdge.isDeadEnd(), deadEnd);
        const QList<LanePtr> lanes = sumoEdge.lanes();
        QCOMPARE(lanes.size(), 3);
        // Every lane has the length of the longest; the first of equals wins
        // and gives the edge its shape.
        for (const LanePtr &lane : lanes)
            QCOMPARE(lane->length(), 80.0);
        // The edge's skeleton runs from 0 to 100 and is cut to the stretch of the chosen lane, 10
        // to 90. It stays on the skeleton's own line at y = 0 and does not take the lane's 1.5.
        QCOMPARE(sumoEdge.shape(), line({{10, 0}, {90, 0}}));
        const LanePtr first = lanes.constFirst();
        QCOMPARE(first->id(), QStringLiteral("7_0"));
        QCOMPARE(lanes.at(2)->id(), QStringLiteral("7_2"));
        QCOMPARE(first->edge(), static_cast<SUMOEdge *>(&sumoEdge));
        QCOMPARE(first->maxSpeed(), 40.0);
        QCOMPARE(first->allowed(), vcBus);
        QCOMPARE(first->width(), 3.5);
        QVERIFY(first->giveWay());
        // Only the length is shared between the lanes. This one keeps its own 40 unit shape
        // although its length is now 80.
        QCOMPARE(first->shape(), shortLane.m_skeleton);
    }

    void edgeWithoutLanesKeepsSkeleton()
    {
        FakeNode a;
        FakeNode b;
        FakeEdge edge;
        edge.m_start = &a;
        edge.m_end = &b;
        edge.m_skeleton = line({{0, 0}, {30, 40}});
        // With no lane to cut it to, the skeleton is taken over whole.
        ModelEdge sumoEdge(&edge);
        QVERIFY(sumoEdge.lanes().isEmpty());
        QCOMPARE(sumoEdge.shape(), edge.m_skeleton);
    }

    void junctionFromModel_data()
    {
        QTest::addColumn<int>("nodeType");
        QTest::addColumn<int>("edgesCount");
        QTest::addColumn<bool>("withConnections");
        QTest::addColumn<QString>("type");
        QTest::newRow("plain") << int(FakeNode::Junction) << 3 << true << "priority";
        QTest::newRow("signalised") << int(FakeNode::Controlled) << 4 << true << "traffic_light";
        // The dead-end conditions outrank the node type: a controlled node with one edge is a dead
        // end and not a traffic light. Having no connections, or being a dead-end node, has the
        // same effect whatever the number of edges.
        QTest::newRow("single edge") << int(FakeNode::Controlled) << 1 << true << "dead_end";
        QTest::newRow("no connections") << int(FakeNode::Junction) << 3 << false << "dead_end";
        QTest::newRow("dead-end node") << int(FakeNode::DeadEnd) << 2 << true << "dead_end";
    }
    void junctionFromModel()
    {
        QFETCH(int, nodeType);
        QFETCH(int, edgesCount);
        QFETCH(bool, withConnections);
        QFETCH(QString, type);
        FakeNode node;
        node.m_id = 123;
        node.m_type = FakeNode::NodeType(nodeType);
        node.m_edgesCount = edgesCount;
        if (!withConnections)
            node.m_connections.clear();
        node.m_pos = QPointF(3, 4);
        node.m_shape = GeoShape(QVector<QPointF>{{0, 0}, {6, 0}, {6, 8}, {0, 0}});
        ModelJunction junction(&node);
        QCOMPARE(junction.id(), QStringLiteral("123"));
        QCOMPARE(junction.type(), type);
        QCOMPARE(junction.pos(), QPointF(3, 4));
        // A dead end drops the node's shape, while its id and position are still taken over.
        QCOMPARE(junction.shape(), type == "dead_end" ? GeoShape() : node.m_shape);
    }
};

// The include that ends this block brings in the moc output, which is needed here because the
// Q_OBJECT classes are declared in a source file and not in a header.
KAV_TEST(TestSUMOLane)
KAV_TEST(TestSUMOEdge)
KAV_TEST(TestSUMOConnection)
KAV_TEST(TestSUMODetector)
KAV_TEST(TestSUMOBusStop)
KAV_TEST(TestSUMOModelItems)
#include "tst_sumoitems.moc"
