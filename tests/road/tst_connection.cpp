// Lane connection: turn class, turn path, element reading and writing.
#include "testregistry.h"

#include "roadfixtures.h"

#include "geometry/flatgeometry.h"

#include <QtTest>

#include <cmath>

using namespace Kavrela;
using namespace RoadTest;

namespace {

// A junction at (0, 0) entered from the west, with roads out to the four
// directions (the one to the west is the turn back).
struct Junction
{
    // The pointers below refer to objects added to this network, so they can't be used once the
    // Junction is gone.
    Network net;
    Node *centre = nullptr;
    Edge *in = nullptr;
    // The outgoing edges by compass word: "east", "south", "north" and "west".
    QHash<QString, Edge *> out;

    // The y axis points north, so for traffic coming from the west the south road is the right
    // turn and the north road the left one. The west node is shared: it starts the incoming edge
    // and ends the outgoing "west" edge.
    Junction()
    {
        centre = addNode(&net, QPointF(0, 0));
        Node *west = addNode(&net, QPointF(-100, 0));
        in = addEdge(&net, west, centre, 1, 3.5);
        // Keeps the incoming lane on y = 0; the expected paths in offsets_data() are built on that
        // line.
        in->setLanesOffset(0);
        out.insert("east", addEdge(&net, centre, addNode(&net, QPointF(100, 0)), 1, 3.5));
        out.insert("south", addEdge(&net, centre, addNode(&net, QPointF(0, -100)), 1, 3.5));
        out.insert("north", addEdge(&net, centre, addNode(&net, QPointF(0, 100)), 1, 3.5));
        out.insert("west", addEdge(&net, centre, west, 1, 3.5));
    }
    // Adds a new connection on each call. The direction must be one of the four keys, since an
    // unknown one gives a null edge that is dereferenced at once.
    Connection *to(const QString &direction)
    {
        return addConnection(&net, in->lane(0), out.value(direction)->lane(0));
    }
};

// An absolute tolerance, so it also works for points with a coordinate of 0, where a relative
// comparison has nothing to scale by.
bool close(const QPointF &a, const QPointF &b)
{
    return QLineF(a, b).length() < 1e-4;
}

} // namespace

// Most tests here start from a fresh Junction and compare getters, element text or a second
// network read from the written document. The getters bring an outdated path up to date, so checks
// of changesFlags() after a read come before them.
class TestConnection : public QObject
{
    Q_OBJECT
private slots:
    // The angle is measured clockwise from the incoming direction in the range from 0 to 360, so a
    // left turn is 270 and not -90.
    void turnClassFromGeometry_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<double>("angle");
        // The enum travels as int, which the test table can hold without a metatype of its own.
        QTest::addColumn<int>("direction");
        QTest::newRow("straight") << "east" << 0.0 << int(Connection::straight);
        QTest::newRow("right") << "south" << 90.0 << int(Connection::right);
        QTest::newRow("left") << "north" << 270.0 << int(Connection::left);
        QTest::newRow("turn back") << "west" << 180.0 << int(Connection::turnaround);
    }
    void turnClassFromGeometry()
    {
        QFETCH(QString, target);
        QFETCH(double, angle);
        QFETCH(int, direction);
        Junction j;
        Connection *connection = j.to(target);
        QCOMPARE(connection->lanesAngle(), angle);
        QCOMPARE(int(connection->direction()), direction);
        QCOMPARE(connection->junction(), j.centre);
        // The path has to join the lanes without a gap: it begins where the incoming lane ends and
        // ends where the outgoing one begins.
        QVERIFY(close(connection->skeleton().constFirst(), j.in->lane(0)->skeleton().constLast()));
        QVERIFY(close(connection->skeleton().constLast(),
                      j.out.value(target)->lane(0)->skeleton().constFirst()));
        QCOMPARE(connection->length(), connection->skeleton().length());
    }

    // The rows sit on both sides of each bound. 60 is still straight and 60.5 is right, 179 begins
    // the turn back, 186 begins the left turns, and from 300 on it is straight again. The bounds
    // aren't symmetrical: 179 is 1 short of 180, while 186 is 6 past it.
    void turnClassBounds_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<int>("direction");
        const QList<QPair<double, int>> table = {
            {60, Connection::straight},      {60.5, Connection::right},
            {178.9, Connection::right},      {179, Connection::turnaround},
            {185.9, Connection::turnaround}, {186, Connection::left},
            {299.9, Connection::left},       {300, Connection::straight},
            {359, Connection::straight},     {0, Connection::straight}};
        for (const auto &row : table)
            QTest::addRow("%g", row.first) << row.first << row.second;
    }
    // The lanes used are those of the left turn, whose geometry would give 270. The row's angle
    // can come out only if the value in the document is taken over instead of being computed from
    // the lanes.
    void turnClassBounds()
    {
        QFETCH(double, angle);
        QFETCH(int, direction);
        Junction j;
        // A document with full data carries the angle; the class follows
        // from it at once.
        const QString element =
            QStringLiteral(R"(<Connection id="900" from="%1" to="%2" skeleton="0,0 3,4" )"
                           R"(auto_skeleton="false" max_speed="60.00" lanes_angle="%3"/>)")
                .arg(j.in->lane(0)->id())
                .arg(j.out.value("north")->lane(0)->id())
                .arg(angle, 0, 'f', 2);
        // The element is wrapped in a root so that the reader can be moved onto a child, the
        // position from which fromStream() is called.
        QXmlStreamReader reader("<Network>" + element + "</Network>");
        startAtFirstChild(reader);
        auto *connection = qobject_cast<Connection *>(Connection::fromStream(reader, &j.net, true));
        QVERIFY(connection);
        // The test puts the object into the network itself, and the next check shows that doing so
        // doesn't mark it as changed.
        j.net.addItem(connection, 0);
        // Must come before the getters: with a flag set they could work out the path again and
        // replace the stored angle and skeleton.
        QCOMPARE(connection->changesFlags(), 0);
        QCOMPARE(connection->lanesAngle(), angle);
        QCOMPARE(int(connection->direction()), direction);
        // The stored skeleton runs from 0,0 to 3,4, so its length is 5.
        QCOMPARE(connection->length(), 5.0);
    }

    // Writes a left turn with full data, reads it into a second network and expects the derived
    // values to be there without any flag set.
    void fullDataReadDerivesTurn()
    {
        Junction j;
        Connection *left = j.to("north");
        left->setStartOffset(1.5);
        QCOMPARE(left->direction(), Connection::left);
        const double length = left->length();
        const double radius = left->turnRadius();
        QVERIFY(radius > 0);
        Network second;
        QCOMPARE(readRoadDocument(&second, writeRoadDocument(&j.net, true)), QString());
        auto *read = qobject_cast<Connection *>(second.findObject(left->id()));
        QVERIFY(read);
        QCOMPARE(read->changesFlags(), 0);
        QCOMPARE(read->direction(), Connection::left);
        // The document keeps two decimals per coordinate, so length and radius come back slightly
        // off and an exact comparison would fail.
        QVERIFY(std::abs(read->length() - length) < 0.05);
        QVERIFY(std::abs(read->turnRadius() - radius) < 0.05);
        // Compared as text, because the points read back have lost their further decimals.
        QCOMPARE(read->skeleton().toString(), left->skeleton().toString());
    }

    // Each expected path is built from the same join function on lanes lengthened or shortened by
    // the offset. The lane ends themselves, x = -3.5 and x = 3.5, remain the end points of the
    // path.
    void offsets_data()
    {
        QTest::addColumn<double>("startOffset");
        QTest::addColumn<double>("endOffset");
        QTest::addColumn<GeoPolyline>("path");
        // The lanes end and start 3.5 m from the junction.
        const QLineF last(-96.5, 0, -3.5, 0);
        const QLineF first(3.5, 0, 96.5, 0);
        // The end offset of 1e-13 has to count as zero; otherwise the path would gain an extra
        // point next to the lane's start.
        QTest::newRow("none") << 0.0 << 1e-13
                              << flatAestheticJoinLines(last, first, false, nullptr);
        // With a start offset of 2 the path first goes straight on from -3.5, and the join is made
        // as if the lane ended at -3.5 + 2 = -1.5.
        GeoPolyline start(QVector<QPointF>{{-3.5, 0}});
        start += flatAestheticJoinLines(QLineF(-96.5, 0, -1.5, 0), first, false, nullptr);
        QTest::newRow("start") << 2.0 << 0.0 << start;
        // The mirror case: the join aims at 3.5 - 2 = 1.5, and the real start of the lane is
        // appended after it.
        GeoPolyline end = flatAestheticJoinLines(last, QLineF(1.5, 0, 96.5, 0), false, nullptr);
        end.append(QPointF(3.5, 0));
        QTest::newRow("end") << 0.0 << 2.0 << end;
        // A negative offset makes the join begin further back, at -3.5 - 1 = -4.5, yet the first
        // point is still the lane's end at -3.5.
        GeoPolyline shorter(QVector<QPointF>{{-3.5, 0}});
        shorter += flatAestheticJoinLines(QLineF(-96.5, 0, -4.5, 0), first, false, nullptr);
        QTest::newRow("negative start") << -1.0 << 0.0 << shorter;
    }
    void offsets()
    {
        QFETCH(double, startOffset);
        QFETCH(double, endOffset);
        QFETCH(GeoPolyline, path);
        Junction j;
        Connection *straight = j.to("east");
        straight->setStartOffset(startOffset);
        straight->setEndOffset(endOffset);
        QCOMPARE(straight->skeleton(), path);
        QCOMPARE(straight->skeleton().constFirst(), QPointF(-3.5, 0));
        QCOMPARE(straight->skeleton().constLast(), QPointF(3.5, 0));
    }

    // Setting a path reports by its return value whether anything changed, and the first real
    // change switches the automatic path off.
    void customSkeleton()
    {
        Junction j;
        Connection *connection = j.to("south");
        connection->skeleton();
        int switched = 0;
        connect(connection, &Connection::autoSkeletonChanged, [&switched] { ++switched; });
        // Handing back the path it already has is no change: the connection stays automatic and no
        // signal is sent.
        QVERIFY(!connection->setSkeleton(connection->skeleton()));
        QCOMPARE(switched, 0);
        const GeoPolyline path(QVector<QPointF>{{-3.5, 0}, {0, 0}, {0, -3.5}});
        QVERIFY(connection->setSkeleton(path));
        // The same path again returns false, so the signal count stays at 1.
        QVERIFY(!connection->setSkeleton(path));
        QCOMPARE(switched, 1);
        QVERIFY(!connection->autoSkeleton());
        QCOMPARE(connection->skeleton(), path);
        // Two legs of 3.5 each, from -3.5,0 to the origin and on to 0,-3.5.
        QCOMPARE(connection->length(), 7.0);
        QCOMPARE(connection->direction(), Connection::right);
    }

    // Moving the node shifts a custom path as a whole, with its shape kept, while an automatic
    // path is worked out anew from the changed lanes.
    void pathsFollowTheJunction()
    {
        Junction j;
        Connection *custom = j.to("south");
        Connection *automatic = j.to("north");
        const GeoPolyline path(QVector<QPointF>{{-3.5, 0}, {0, 0}, {0, -3.5}});
        custom->setSkeleton(path);
        // A copy, taken before the move, so that the later comparison is with the old path.
        const GeoPolyline before = automatic->skeleton();
        j.centre->setPos(QPointF(10, 20));
        // The centre goes from 0,0 to 10,20, so each point of the custom path is expected to shift
        // by just that much.
        GeoPolyline moved = path;
        moved.translate(QPointF(10, 20));
        QCOMPARE(custom->skeleton(), moved);
        QVERIFY(automatic->skeleton() != before);
        QCOMPARE(automatic->skeleton().constFirst(), j.in->lane(0)->skeleton().constLast());
    }

    // The plain element leaves out what equals the default: a speed of 60, an offset of zero and
    // an automatic path. An offset of 1e-13 counts as zero here too. A custom path is written
    // together with auto_skeleton="false".
    void elementAttributes_data()
    {
        QTest::addColumn<double>("maxSpeed");
        QTest::addColumn<double>("startOffset");
        QTest::addColumn<bool>("custom");
        QTest::addColumn<QString>("attributes");
        QTest::newRow("defaults") << 60.0 << 0.0 << false << "";
        QTest::newRow("speed") << 50.0 << 0.0 << false << R"( max_speed="50.00")";
        QTest::newRow("tiny offset") << 60.0 << 1e-13 << false << "";
        QTest::newRow("offset") << 60.0 << -1.25 << false << R"( start_offset="-1.25")";
        QTest::newRow("custom path")
            << 60.0 << 0.0 << true << R"( skeleton="-3.50,0.00 0.00,-3.50" auto_skeleton="false")";
    }
    // The row's attributes start with a space of their own, so an empty row leaves no gap before
    // the closing slash.
    void elementAttributes()
    {
        QFETCH(double, maxSpeed);
        QFETCH(double, startOffset);
        QFETCH(bool, custom);
        QFETCH(QString, attributes);
        Junction j;
        Connection *connection = j.to("south");
        connection->setMaxSpeed(maxSpeed);
        connection->setStartOffset(startOffset);
        if (custom)
            connection->setSkeleton(GeoPolyline(QVector<QPointF>{{-3.5, 0}, {0, -3.5}}));
        QCOMPARE(QString(elementText(connection)),
                 QStringLiteral(R"(<Connection id="%1" from="%2" to="%3"%4/>)")
                     .arg(connection->id())
                     .arg(j.in->lane(0)->id())
                     .arg(j.out.value("south")->lane(0)->id())
                     .arg(attributes));
    }

    // With full data the defaults are written as well, along with the computed path and angle.
    void fullDataAttributes()
    {
        Junction j;
        Connection *connection = j.to("south");
        const QByteArray text = elementText(connection, true);
        QVERIFY(
            text.contains(" auto_skeleton=\"true\" max_speed=\"60.00\" lanes_angle=\"90.00\"/>"));
        // Just the first point is checked, as it is the fixed end of the incoming lane; the points
        // after it depend on the shape of the curve.
        QVERIFY(text.contains(" skeleton=\"-3.50,0.00 "));
    }

    // A plain document carries no automatic path, so the connection arrives flagged and the first
    // call of skeleton() computes it. The flag is therefore checked before that call.
    void pathComputedAfterPlainRead()
    {
        Junction j;
        Connection *connection = j.to("north");
        const GeoPolyline path = connection->skeleton();
        Network second;
        QCOMPARE(readRoadDocument(&second, writeRoadDocument(&j.net)), QString());
        auto *read = qobject_cast<Connection *>(second.findObject(connection->id()));
        QCOMPARE(read->changesFlags(), int(Connection::dfOwnGeometry));
        QCOMPARE(read->skeleton(), path);
        QCOMPARE(read->direction(), Connection::left);
        QCOMPARE(read->toVariantMap(true, false), QVariantMap());
    }

    void documentRoundTrip_data()
    {
        QTest::addColumn<bool>("fullData");
        QTest::newRow("plain") << false;
        QTest::newRow("full data") << true;
    }
    // The three connections cover changed attributes, a custom path with a dynamic property, and
    // plain defaults.
    void documentRoundTrip()
    {
        QFETCH(bool, fullData);
        Junction j;
        Connection *left = j.to("north");
        left->setObjectName("Left turn");
        left->setMaxSpeed(25);
        left->setStartOffset(1.5);
        left->setEndOffset(-0.5);
        Connection *right = j.to("south");
        right->setSkeleton(GeoPolyline(QVector<QPointF>{{-3.5, 0}, {-1, -1}, {0, -3.5}}));
        right->setProperty("phase", 3);
        j.to("east");
        const QByteArray written = writeRoadDocument(&j.net, fullData);
        Network second;
        QCOMPARE(readRoadDocument(&second, written), QString());
        // Equal texts alone would miss a value that the writer drops, since it would be absent
        // from both. Some values are therefore also read from the object below.
        KAV_COMPARE_DOCUMENTS(writeRoadDocument(&second, fullData), written);
        auto *read = qobject_cast<Connection *>(second.findObject(left->id()));
        QCOMPARE(read->maxSpeed(), 25.0);
        QCOMPARE(read->endOffset(), -0.5);
        // The two networks hold separate objects, so lanes and nodes are matched by id and not by
        // pointer.
        QCOMPARE(read->startLane()->id(), j.in->lane(0)->id());
        QCOMPARE(read->junction()->id(), j.centre->id());
    }

    // In the document of readErrors() lane 11 runs from node 1 to node 2, lane 22 from 2 into the
    // dead end 3, and lane 33 out of it. Lane 22 thus has no stopline to leave from and lane 33 no
    // startline to enter.
    void readErrors_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("message");
        QTest::newRow("no from") << R"(to="22")"
                                 << "'from' attribute not defined";
        // An id of 0 is treated like a missing attribute, while text that isn't a number gets a
        // message of its own.
        QTest::newRow("from 0") << R"(from="0" to="22")"
                                << "'from' attribute not defined";
        QTest::newRow("from text") << R"(from="abc" to="22")"
                                   << "'from' attribute is invalid";
        QTest::newRow("from names no lane") << R"(from="77" to="22")"
                                            << "lane '77' not exist";
        QTest::newRow("from names an edge") << R"(from="10" to="22")"
                                            << "lane '10' not exist";
        QTest::newRow("from into a dead end") << R"(from="22" to="11")"
                                              << "lane '22' has no stopline";
        QTest::newRow("no to") << R"(from="11")"
                               << "'to' attribute not defined";
        QTest::newRow("to out of a dead end") << R"(from="11" to="33")"
                                              << "lane '33' has no startline";
    }
    void readErrors()
    {
        QFETCH(QString, attributes);
        QFETCH(QString, message);
        const QString document =
            R"(<Network><Node id="1" pos="0,0" type="Junction"/>)"
            R"(<Node id="2" pos="50,0" type="Junction"/>)"
            R"(<Node id="3" pos="99,0"/><Edge id="10" from="1" to="2"><Lane id="11"/></Edge>)"
            R"(<Edge id="20" from="2" to="3"><Lane id="22"/></Edge>)"
            R"(<Edge id="30" from="3" to="2"><Lane id="33"/></Edge><Connection id="40" )" +
            attributes + "/></Network>";
        Network net;
        QCOMPARE(readRoadDocument(&net, document.toUtf8()),
                 positionPrefix(document, "Connection") + message);
        // A failed read must leave nothing behind: no connection in the network and none still
        // attached to a line, where it would be found later through the lane.
        QVERIFY(topLevel<Connection>(&net).isEmpty());
        for (Stopline *line : net.findChildren<Stopline *>())
            QCOMPARE(line->connectionCount(), 0);
    }

    // A connection needs both its edges and their end nodes. The centre belongs to both edges, so
    // the set holds five objects and not six.
    void neededObjects()
    {
        Junction j;
        Connection *connection = j.to("north");
        Edge *out = j.out.value("north");
        QCOMPARE(connection->neededToplevelObjects(),
                 (QSet<NetObject *>{j.in, out, j.in->start(), j.centre, out->end()}));
        QCOMPARE(connection->granule(), nullptr);
    }

    // Everything set here differs from the default and is absent from the element, so a reload
    // that merely overwrites the attributes it finds would leave old values standing.
    void inPlaceReloadEqualsFreshRead()
    {
        Junction j;
        Connection *connection = j.to("north");
        connection->setObjectName("Old");
        connection->setProperty("phase", "2");
        connection->setMaxSpeed(40);
        connection->setStartOffset(2);
        connection->setEndOffset(3);
        connection->setSkeleton(GeoPolyline(QVector<QPointF>{{-3.5, 0}, {0, 3.5}}));
        // A child object that isn't in the element has to go with the reload as well.
        new CustomObject(connection);
        connection->skeleton();
        const QByteArray element = QStringLiteral(R"(<Connection id="%1" from="%2" to="%3"/>)")
                                       .arg(connection->id())
                                       .arg(j.in->lane(0)->id())
                                       .arg(j.out.value("north")->lane(0)->id())
                                       .toUtf8();
        QCOMPARE(reloadElement(connection, &j.net, element), QString());
        QVERIFY(connection->autoSkeleton());
        QCOMPARE(connection->maxSpeed(), 60.0);
        QCOMPARE(connection->startOffset(), 0.0);
        QCOMPARE(connection->endOffset(), 0.0);
        // The radius is expected to be 0 here, before the path has been worked out again. It is
        // compared with the fresh object's both before and after the full text is made.
        QCOMPARE(connection->turnRadius(), 0.0);
        QVERIFY(connection->children().isEmpty());

        // Read from the same element into an object without a past, so a difference between the
        // two can come only from the old state.
        auto *fresh = new Connection(&j.net);
        QCOMPARE(reloadElement(fresh, &j.net, element), QString());
        QCOMPARE(connection->turnRadius(), fresh->turnRadius());
        QCOMPARE(elementText(connection, true), elementText(fresh, true));
        QCOMPARE(connection->turnRadius(), fresh->turnRadius());
        QCOMPARE(connection->toVariantMap(false, false), fresh->toVariantMap(false, false));
        delete fresh;
    }
};

KAV_TEST(TestConnection)
#include "tst_connection.moc"
