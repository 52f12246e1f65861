// The automatic junction polygon of a node.
#include "testregistry.h"

#include "roadfixtures.h"

#include "geometry/boostgeometry_p.h"
#include "geometry/flatgeometry.h"

#include <QtTest>

#include <cmath>

using namespace Kavrela;
using namespace RoadTest;

namespace bg = boost::geometry;

namespace {

// The junction polygon runs counter-clockwise around its node.
using CcwPolygon = bg::model::polygon<QPointF, false, true>;

// Copies the points as they are, without correcting them. The polygon type declares its ring
// counter-clockwise and closed, so bg::is_valid() also rejects a shape that runs the wrong way
// round.
CcwPolygon toPolygon(const GeoShape &shape)
{
    CcwPolygon polygon;
    polygon.outer().assign(shape.constBegin(), shape.constEnd());
    return polygon;
}

// Turns about the origin, counter-clockwise for positive degrees with y upward. The same angle
// with a minus sign undoes it.
QPointF rotated(const QPointF &p, double degrees)
{
    const double a = qDegreesToRadians(degrees);
    return QPointF(p.x() * std::cos(a) - p.y() * std::sin(a),
                   p.x() * std::sin(a) + p.y() * std::cos(a));
}

// Whether two closed rings have the same points in the same cyclic order,
// within tolerance.
bool sameRing(const GeoShape &a, const GeoShape &b, double tolerance)
{
    // Different point counts never match, and neither do rings of fewer than two points. The size
    // is therefore at least 2 below, which keeps n from being 0 in the modulo.
    if (a.size() != b.size() || a.size() < 2)
        return false;
    // The last point repeats the first and is left out, or the wrap-around would meet the same
    // point twice.
    const int n = a.size() - 1;
    // Tries each point of b as the partner of a's first one. The direction is kept, so a ring run
    // the other way does not normally match.
    for (int shift = 0; shift < n; ++shift) {
        bool equal = true;
        for (int i = 0; i < n && equal; ++i)
            equal = flatDistance(a.at(i), b.at((i + shift) % n)) <= tolerance;
        if (equal)
            return true;
    }
    return false;
}

QString ringText(const GeoShape &shape)
{
    return shape.toString(false);
}

} // namespace

// Sets up roads around a node, reads the polygon through shape() and compares it with properties
// or points worked out by hand. Rings are closed, so point counts include the repeated first
// point. Later changes to lanes, lines or the node are followed by another shape() call, which
// shows whether the polygon was worked out again or kept.
class TestJunctionShape : public QObject
{
    Q_OBJECT
private slots:
    void gridPolygons_data()
    {
        QTest::addColumn<int>("lanes");
        QTest::newRow("one lane each way") << 1;
        QTest::newRow("two lanes each way") << 2;
    }
    void gridPolygons()
    {
        QFETCH(int, lanes);
        // Not a multiple of 45 degrees, so no road of the turned grid is parallel to an axis or a
        // diagonal.
        const double angle = 37.3;
        Network straight;
        const Grid grid = buildGrid(&straight, 4, 80, lanes, 3.5);
        Network turned;
        const Grid turnedGrid = buildGrid(&turned, 4, 80, lanes, 3.5);
        // Only the nodes are moved; edges, lanes and stop lines have to follow before the polygons
        // can agree.
        for (Node *node : turnedGrid.nodes)
            node->setPos(rotated(node->pos(), angle));

        for (int i = 0; i < grid.nodes.size(); ++i) {
            for (Node *node : {grid.nodes.at(i), turnedGrid.nodes.at(i)}) {
                const GeoShape &shape = node->shape();
                QVERIFY(shape.size() > 4);
                QCOMPARE(shape.constFirst(), shape.constLast());
                const CcwPolygon polygon = toPolygon(shape);
                std::string reason;
                QVERIFY2(bg::is_valid(polygon, reason),
                         qPrintable(QString::fromStdString(reason) + ": " + ringText(shape)));
                // bg::within() does not count the boundary, so the node must lie truly inside.
                QVERIFY2(bg::within(node->pos(), polygon), qPrintable(ringText(shape)));
            }
            GeoShape back;
            for (const QPointF &p : turnedGrid.nodes.at(i)->shape())
                back.append(rotated(p, -angle));
            // The turned polygon may start at another corner, which is why the rings are compared
            // cyclically. The tolerance of 1e-3 leaves room for rounding in the two rotations and
            // the geometry between.
            QVERIFY2(sameRing(grid.nodes.at(i)->shape(), back, 1e-3),
                     qPrintable(ringText(grid.nodes.at(i)->shape()) + "\n" + ringText(back)));
        }
    }

    void innerJunctionOfTwoLaneRoads()
    {
        // Four roads of one lane each way, 3.5 wide: the lines stand 3.5
        // back, so the polygon spans the square from -3.5 to 3.5 with
        // rounded corners between the roads.
        Network net;
        // With a spacing of 100 the centre node stands at (100, 100); shifting the box by that
        // amount puts the node at the origin.
        const Grid grid = buildGrid(&net, 3, 100, 1, 3.5);
        Node *centre = grid.node(1, 1);
        const GeoShape &shape = centre->shape();
        const QRectF box = shape.boundingRect().translated(-100, -100);
        QVERIFY2(qAbs(box.left() + 3.5) < 1e-9 && qAbs(box.right() - 3.5) < 1e-9 &&
                     qAbs(box.top() + 3.5) < 1e-9 && qAbs(box.bottom() - 3.5) < 1e-9,
                 qPrintable(ringText(shape)));
        // Every stop and start line end at the node lies on the outline.
        for (Edge *edge : centre->edges()) {
            Lane *lane = edge->lane(0);
            // An arriving edge meets the node with its stop line, a leaving one with its start
            // line. The lines at the other end of the edge belong to the neighbouring node.
            Stopline *line = edge->end() == centre ? lane->stopline() : lane->startline();
            for (const QPointF &p : {line->line().p1(), line->line().p2()}) {
                bool found = false;
                // Looks for the line ends among the polygon's own points, which is stricter than
                // lying somewhere on its sides.
                for (const QPointF &q : shape)
                    found = found || flatDistance(p, q) < 1e-9;
                QVERIFY2(found, qPrintable(ringText(shape)));
            }
        }
    }

    void singleRoad()
    {
        // One edge of two lanes 3.5 wide ends at the junction: the stop
        // lines stand 7 back; the second line's first point meets the first
        // line's last one and is left out.
        Network net;
        Node *far = addNode(&net, QPointF(-100, 0), Node::DeadEnd);
        Node *junction = addNode(&net, QPointF(0, 0));
        addEdge(&net, far, junction, 2, 3.5);
        // The lanes cover y from -3.5 to 0 and from 0 to 3.5, so two lines have four ends but
        // three distinct points. The node's own position and the repeated first point make five
        // entries.
        const GeoShape expected(
            QVector<QPointF>{{-7, 3.5}, {-7, 0}, {-7, -3.5}, {0, 0}, {-7, 3.5}});
        const GeoShape &shape = junction->shape();
        QVERIFY2(sameRing(shape, expected, 1e-9) && shape.constFirst() == QPointF(-7, 3.5),
                 qPrintable(ringText(shape)));
    }

    void nearLineEndsJoin_data()
    {
        QTest::addColumn<double>("gap");
        QTest::addColumn<int>("points");
        // The count of 5 is that of a single road with joined ends. One more point shows that both
        // ends were kept, so the limit lies between these two gaps.
        QTest::newRow("0.009 apart: one point") << 0.009 << 5;
        QTest::newRow("0.011 apart: both points") << 0.011 << 6;
    }
    void nearLineEndsJoin()
    {
        QFETCH(double, gap);
        QFETCH(int, points);
        Network net;
        Node *far = addNode(&net, QPointF(-100, 0), Node::DeadEnd);
        Node *junction = addNode(&net, QPointF(0, 0));
        Edge *edge = addEdge(&net, far, junction, 2, 3.5);
        // The two lines meet at the border between the lanes. Holding one at 7 and the other at 7
        // + gap puts those ends exactly the gap apart.
        edge->lane(1)->stopline()->setDistance(7);
        edge->lane(0)->stopline()->setDistance(7 + gap);
        QCOMPARE(junction->shape().size(), points);
    }

    void deadEndKeepsItsPolygon()
    {
        Network net;
        Node *node = addNode(&net, QPointF(0, 0), Node::DeadEnd);
        Node *other = addNode(&net, QPointF(50, 0));
        addEdge(&net, node, other);
        addEdge(&net, other, node);
        // A node that has been a dead end from the start has no polygon, even with roads attached.
        QVERIFY(node->shape().isEmpty());

        node->setType(Node::Junction);
        // Kept as a copy, so that later changes to the node cannot alter the value compared at the
        // end.
        const GeoShape computed = node->shape();
        QVERIFY(!computed.isEmpty());
        node->setType(Node::DeadEnd);
        // The move would shift a polygon that is still being worked out; as a dead end the node
        // keeps the last one unchanged.
        node->setPos(QPointF(0, 10));
        QCOMPARE(node->shape(), computed);
    }

    void excludedLinesGiveNoPolygon()
    {
        Network net;
        const Grid grid = buildGrid(&net, 3, 60);
        Node *centre = grid.node(1, 1);
        // Makes sure there was a polygon to lose, so the empty one at the end is due to the
        // exclusion.
        QVERIFY(!centre->shape().isEmpty());
        for (Edge *edge : centre->edges()) {
            for (Lane *lane : edge->lanes()) {
                // Both lines of each lane are excluded, so it does not matter whether the edge
                // arrives or leaves.
                lane->stopline()->setExcludeFromNodeShape(true);
                lane->startline()->setExcludeFromNodeShape(true);
            }
        }
        QVERIFY(centre->shape().isEmpty());
    }

    void followsItsRoadsWhileAutomatic()
    {
        Network net;
        const Grid grid = buildGrid(&net, 3, 60);
        Node *centre = grid.node(1, 1);
        const GeoShape before = centre->shape();
        Lane *lane = grid.edge(grid.node(0, 1), centre)->lane(0);

        centre->setAutoShape(false);
        // Would move the lines at the node, but with the automatic shape off the polygon stays as
        // it was.
        lane->setWidth(5);
        QCOMPARE(centre->shape(), before);

        centre->setAutoShape(true);
        const GeoShape after = centre->shape();
        QVERIFY(after != before);
        // The wider lane moves every line back to 5.
        QCOMPARE(after.boundingRect().left(), 55.0);
    }
};

KAV_TEST(TestJunctionShape)
#include "tst_junctionshape.moc"
