// GeoIndex queries and Network::buildIndex.
#include "testregistry.h"

#include "geometry/geoindex.h"
#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "model/netobject.h"
#include "model/network.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <type_traits>

using Kavrela::GeoIndex;
using Kavrela::GeoPolyline;
using Kavrela::GeoShape;
using Kavrela::NetObject;
using Kavrela::Network;

// A network object whose geometry the test sets directly.
class GeoIndexTestObject : public NetObject
{
    Q_OBJECT
public:
    // The parent is optional because the tests own most objects through unique_ptr or on the
    // stack. A parent matters only in buildIndex, where the object tree is what is being walked.
    explicit GeoIndexTestObject(QObject *parent = nullptr, const QString &name = QString())
        : NetObject(parent)
    {
        setObjectName(name);
    }
    // Called from this destructor because the object is still a GeoIndexTestObject here. Once
    // NetObject's destructor runs, the three geometry members are gone and virtual calls no longer
    // reach the overrides of this class.
    ~GeoIndexTestObject() override { callBeforeDestroyed(); }

    QString jsonTag() const override { return QStringLiteral("t_geo"); }
    // The accessors return references to the members, so a test that assigns to a member after
    // addObject() changes what a later query reads. movedObject() depends on that.
    const GeoPolyline &skeleton() override { return m_skeleton; }
    const GeoShape &shape() override { return m_shape; }
    const QPointF &pos() override { return m_pos; }

    GeoPolyline m_skeleton;
    GeoShape m_shape;
    // NaN marks an object without a position. A default QPointF would be (0, 0), a real place that
    // lies inside the square Z of the fixture.
    QPointF m_pos{qQNaN(), qQNaN()};
};

namespace {

using Obj = GeoIndexTestObject;
using Points = QVector<QPointF>;

// Sorted, so that a comparison does not depend on the order in which the tree returns its hits.
// Duplicates are kept, so an object returned twice makes the comparison fail.
QStringList names(const QList<NetObject *> &objects)
{
    QStringList result;
    for (NetObject *obj : objects)
        result.append(obj->objectName());
    result.sort();
    return result;
}

// Closed ring through the points.
Points ring(const Points &points)
{
    // The scan functions below join consecutive points only and draw no edge from the last point
    // back to the first, so a ring has to be closed before it is handed to them.
    GeoShape shape(points);
    shape.close();
    return shape;
}

// Objects of every kind around the origin:
//   Z  shape, square (-1, -1)-(1, 1)
//   P  position (5, 5)
//   S  shape, triangle (20, 0), (20, 10), (30, 0)
//   K  skeleton (0, 20)-(10, 30)
//   O  skeleton of one point (40, 40)
//   N  no geometry at all
struct Fixture
{
    Fixture()
    {
        // The geometries lie far enough apart that a query can be aimed at one object, and the
        // triangle and the slanted skeleton leave empty corners in their bounding boxes for the
        // "box only" rows.
        add("Z")->m_shape = ring({{-1, -1}, {-1, 1}, {1, 1}, {1, -1}});
        add("P")->m_pos = QPointF(5, 5);
        add("S")->m_shape = ring({{20, 0}, {20, 10}, {30, 0}});
        add("K")->m_skeleton = GeoPolyline(Points{{0, 20}, {10, 30}});
        add("O")->m_skeleton.append(QPointF(40, 40));
        add("N");
        // Filed only after the geometry is set, since addObject() reads it at that moment. N is
        // passed in as well, and no row expects it back.
        for (const auto &obj : objects)
            index.addObject(obj.get());
    }
    Obj *add(const QString &name)
    {
        // The vector may move its unique_ptrs as it grows, but the objects themselves stay where
        // they are, so the pointer returned here and the one given to the index remain valid.
        objects.emplace_back(new Obj(nullptr, name));
        return objects.back().get();
    }

    // Declared before the index, so it is destroyed after it: the index does not own the objects
    // and must not outlive them while in use.
    std::vector<std::unique_ptr<Obj>> objects;
    GeoIndex index;
};

// ---- Plain geometry for the linear scan ----

double cross(const QPointF &a, const QPointF &b, const QPointF &c)
{
    // Twice the signed area of the triangle a, b, c: positive when c is to the left of a->b with y
    // pointing up, zero when the three are collinear. For (0, 0), (10, 0), (0, 10) it is 10 * 10 -
    // 0 = 100. Callers compare with exact zero, without a tolerance.
    return (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
}

// The bounds are inclusive and the corners may come in either order. For a point already known to
// be collinear with a and b, this decides whether it is on the segment between them.
bool inBox(const QPointF &p, const QPointF &a, const QPointF &b)
{
    return std::min(a.x(), b.x()) <= p.x() && p.x() <= std::max(a.x(), b.x())
        && std::min(a.y(), b.y()) <= p.y() && p.y() <= std::max(a.y(), b.y());
}

bool segmentsMeet(const QPointF &a, const QPointF &b, const QPointF &c, const QPointF &d)
{
    // d1 and d2 tell on which side of c-d the points a and b lie, d3 and d4 the same for c and d
    // against a-b. For (0, 30)-(10, 20) against (0, 20)-(10, 30) they are 100, -100, -100 and 100:
    // opposite signs in both pairs, so the segments cross.
    const double d1 = cross(c, d, a), d2 = cross(c, d, b);
    const double d3 = cross(a, b, c), d4 = cross(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    // Without a proper crossing the segments can still touch or overlap, and then an end of one
    // lies on the other. The box test rejects collinear segments with a gap between them, where
    // all four products are zero.
    return (d1 == 0 && inBox(a, c, d)) || (d2 == 0 && inBox(b, c, d))
        || (d3 == 0 && inBox(c, a, b)) || (d4 == 0 && inBox(d, a, b));
}

bool onLine(const QPointF &p, const Points &line)
{
    // A single point has no segment for the loop to visit, so it is compared directly. An empty
    // line falls through the loop and gives false.
    if (line.size() == 1)
        return p == line.first();
    for (int i = 1; i < line.size(); ++i)
        if (cross(line[i - 1], line[i], p) == 0 && inBox(p, line[i - 1], line[i]))
            return true;
    return false;
}

// Inside or on the boundary of a closed ring.
bool inRing(const QPointF &p, const Points &r)
{
    // The boundary is settled first because the crossing count below treats points on an edge
    // unevenly, taking some as inside and others as outside.
    if (onLine(p, r))
        return true;
    bool inside = false;
    for (int i = 1; i < r.size(); ++i) {
        const QPointF &a = r[i - 1], &b = r[i];
        // Counts the edges crossed by a ray from p towards greater x; an odd count means inside.
        // The strict comparison on both ends counts a shared vertex once and skips horizontal
        // edges, which also keeps the divisor from being zero. For (5, 5) in the ring (2, 2), (2,
        // 12), (12, 2), the slanted edge is met at x = 2 + (-7) * 10 / (-10) = 9, to the right of
        // 5, and the edge at x = 2 is not, so the count is one.
        if ((a.y() > p.y()) != (b.y() > p.y())
            && p.x() < a.x() + (p.y() - a.y()) * (b.x() - a.x()) / (b.y() - a.y()))
            inside = !inside;
    }
    return inside;
}

bool linesMeet(const Points &l1, const Points &l2)
{
    // One-point lines are handled apart because the segment loops start at index 1 and would never
    // look at them. Two single points end up compared with each other in onLine().
    if (l1.size() == 1)
        return onLine(l1.first(), l2);
    if (l2.size() == 1)
        return onLine(l2.first(), l1);
    for (int i = 1; i < l1.size(); ++i)
        for (int j = 1; j < l2.size(); ++j)
            if (segmentsMeet(l1[i - 1], l1[i], l2[j - 1], l2[j]))
                return true;
    return false;
}

bool lineMeetsRing(const Points &line, const Points &r)
{
    // A line that touches no edge is wholly inside or wholly outside, so testing one of its points
    // is enough. The line must not be empty, as first() needs an element.
    return inRing(line.first(), r) || linesMeet(line, r);
}

bool ringsMeet(const Points &a, const Points &b)
{
    // Either ring may contain the other without any edges meeting, so one point of each is tested
    // against the other. The edges decide the remaining cases, such as two bars forming a cross.
    return inRing(a.first(), b) || inRing(b.first(), a) || linesMeet(a, b);
}

Points rectRing(const QRectF &rect)
{
    // Normalizing turns a negative width or height into the same area with positive size: (6, 6)
    // with size (-2, -2) becomes (4, 4)-(6, 6). The first corner is repeated at the end to close
    // the ring.
    const QRectF r = rect.normalized();
    return {r.topLeft(), r.bottomLeft(), r.bottomRight(), r.topRight(), r.topLeft()};
}

// The geometry of an object that the index holds: its shape, else its
// skeleton, else its position.
bool scanMatches(Obj *obj, const Points &query, bool queryIsRing)
{
    // The first geometry present decides alone; a miss on the shape does not fall back to the
    // skeleton or the position. The caller must leave out objects that have none of the three.
    if (!obj->m_shape.isEmpty())
        return queryIsRing ? ringsMeet(obj->m_shape, query) : lineMeetsRing(query, obj->m_shape);
    if (!obj->m_skeleton.isEmpty()) {
        const Points &skeleton = obj->m_skeleton.points();
        // The ring has to be the second argument of lineMeetsRing(), so the roles of query and
        // object swap between this branch and the one for shapes.
        return queryIsRing ? lineMeetsRing(skeleton, query) : linesMeet(query, skeleton);
    }
    return queryIsRing ? inRing(obj->m_pos, query) : onLine(obj->m_pos, query);
}

} // namespace

// Qt Test runs the private slots as tests, and a slot with a matching _data slot once per row. The
// tables give hand-worked answers on the fixture, the tests after them cover what is filed and
// how, and the last one compares the index with the linear scan.
class TestGeoIndex : public QObject
{
    Q_OBJECT
private slots:
    void rectQueries_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QStringList>("expected");
        const QStringList none;
        QTest::newRow("point inside") << QRectF(4, 4, 2, 2) << QStringList{"P"};
        // The point (5, 5) is filed under a box that reaches beyond the point itself, so this
        // rectangle meets the box and only the exact test rejects it.
        QTest::newRow("point's box only") << QRectF(5.2, 5.2, 1, 1) << none;
        QTest::newRow("point on the left edge") << QRectF(5, 0, 3, 10) << QStringList{"P"};
        QTest::newRow("negative size") << QRectF(6, 6, -2, -2) << QStringList{"P"};
        QTest::newRow("negative width") << QRectF(6, 4, -2, 2) << QStringList{"P"};
        // The slanted edge of S is the line x + y = 30, and the corner (25, 5) lies exactly on it.
        // The row "shape's box only" starts at (27, 7), with a sum of 34, and is therefore
        // outside.
        QTest::newRow("corner on the shape's edge") << QRectF(25, 5, 3, 3) << QStringList{"S"};
        QTest::newRow("inside the shape") << QRectF(21, 1, 2, 2) << QStringList{"S"};
        QTest::newRow("shape's box only") << QRectF(27, 7, 2, 2) << none;
        QTest::newRow("around the shape") << QRectF(15, -5, 20, 20) << QStringList{"S"};
        QTest::newRow("across the skeleton") << QRectF(4, 20, 2, 10) << QStringList{"K"};
        // K follows y = x + 20, so within x from 0 to 3 it climbs no higher than 23, below this
        // rectangle's 27, although its bounding box covers the whole rectangle.
        QTest::newRow("skeleton's box only") << QRectF(0, 27, 3, 3) << none;
        QTest::newRow("skeleton's end on the corner") << QRectF(10, 30, 1, 1)
                                                       << QStringList{"K"};
        QTest::newRow("one-point skeleton") << QRectF(39, 39, 2, 2) << QStringList{"O"};
        QTest::newRow("one-point skeleton on the edge") << QRectF(40, 35, 5, 5)
                                                         << QStringList{"O"};
        QTest::newRow("inside the square") << QRectF(-0.5, -0.5, 1, 1) << QStringList{"Z"};
        QTest::newRow("everything") << QRectF(-100, -100, 300, 300)
                                    << QStringList{"K", "O", "P", "S", "Z"};
    }
    void rectQueries()
    {
        QFETCH(QRectF, rect);
        QFETCH(QStringList, expected);
        // A fresh fixture for every row, so no row can affect the next.
        Fixture f;
        QCOMPARE(names(f.index.items(rect)), expected);
    }

    void polylineQueries_data()
    {
        QTest::addColumn<Points>("line");
        QTest::addColumn<QStringList>("expected");
        const QStringList none;
        QTest::newRow("across the skeleton") << Points{{0, 30}, {10, 20}} << QStringList{"K"};
        // This line is y = x + 21, parallel to the skeleton and one unit above it: the boxes
        // overlap, the lines never meet.
        QTest::newRow("beside the skeleton") << Points{{0, 21}, {9, 30}} << none;
        QTest::newRow("touching the shape's vertex") << Points{{30, 0}, {35, -5}}
                                                      << QStringList{"S"};
        QTest::newRow("inside the shape") << Points{{21, 1}, {23, 2}} << QStringList{"S"};
        QTest::newRow("shape's box only") << Points{{27, 7}, {29, 9}} << none;
        QTest::newRow("through the point") << Points{{2, 2}, {10, 10}} << QStringList{"P"};
        // At x = 5 this line is at y = 2 + 3 * 8.5 / 8 = 5.1875, so it passes just above the
        // point.
        QTest::newRow("past the point") << Points{{2, 2}, {10, 10.5}} << none;
        // Neither end lies in the square, so the hit has to come from crossing its edges.
        QTest::newRow("through the square") << Points{{-5, 0}, {5, 0}} << QStringList{"Z"};
        // The search box of an empty polyline is the origin, inside the square.
        QTest::newRow("empty") << Points() << none;
    }
    void polylineQueries()
    {
        QFETCH(Points, line);
        QFETCH(QStringList, expected);
        Fixture f;
        QCOMPARE(names(f.index.items(GeoPolyline(line))), expected);
    }

    void shapeQueries_data()
    {
        QTest::addColumn<Points>("shape");
        QTest::addColumn<QStringList>("expected");
        const QStringList none;
        QTest::newRow("across the shape's edge") << ring({{24, -2}, {24, 3}, {28, 3}, {28, -2}})
                                                 << QStringList{"S"};
        QTest::newRow("inside the shape") << ring({{21, 1}, {21, 2}, {22, 2}, {22, 1}})
                                          << QStringList{"S"};
        QTest::newRow("around the shape") << ring({{15, -5}, {15, 15}, {35, 15}, {35, -5}})
                                          << QStringList{"S"};
        QTest::newRow("shape's box only") << ring({{27, 7}, {27, 9}, {29, 9}, {29, 7}}) << none;
        QTest::newRow("around the skeleton") << ring({{-2, 18}, {-2, 32}, {12, 32}, {12, 18}})
                                             << QStringList{"K"};
        QTest::newRow("across the skeleton") << ring({{4, 20}, {4, 30}, {6, 30}, {6, 20}})
                                             << QStringList{"K"};
        QTest::newRow("skeleton's box only") << ring({{0, 27}, {0, 30}, {3, 30}, {3, 27}})
                                             << none;
        QTest::newRow("around the point") << ring({{4, 4}, {4, 6}, {6, 6}, {6, 4}})
                                          << QStringList{"P"};
        QTest::newRow("point on the edge") << ring({{5, 0}, {5, 10}, {8, 10}, {8, 0}})
                                           << QStringList{"P"};
        QTest::newRow("point on the vertex") << ring({{5, 5}, {5, 9}, {9, 5}})
                                             << QStringList{"P"};
        // The long side of this triangle is x + y = 9.8. The point (5, 5) has the sum 10 and lies
        // just outside, yet within the triangle's bounding box.
        QTest::newRow("point's box only") << ring({{4, 4}, {4, 5.8}, {5.8, 4}}) << none;
        // The same three points as in the next row but without the closing one: an unclosed shape
        // matches nothing, even with the point between its corners.
        QTest::newRow("open triangle around the point")
            << Points{{2, 2}, {2, 12}, {12, 2}} << none;
        QTest::newRow("closed triangle around the point") << ring({{2, 2}, {2, 12}, {12, 2}})
                                                          << QStringList{"P"};
        QTest::newRow("empty") << Points() << none;
    }
    void shapeQueries()
    {
        QFETCH(Points, shape);
        QFETCH(QStringList, expected);
        Fixture f;
        QCOMPARE(names(f.index.items(GeoShape(shape))), expected);
    }

    // The shape decides over the skeleton, the skeleton over the position,
    // for the box the object is filed under as for the test.
    void keyBoxPrecedence()
    {
        // The three geometries of X lie far apart, so each query below can show which one the
        // index used. Y lacks the shape and moves the choice one step down.
        Obj x(nullptr, "X");
        x.m_shape = ring({{100, 100}, {100, 110}, {110, 110}, {110, 100}});
        x.m_skeleton = GeoPolyline(Points{{200, 200}, {210, 210}});
        x.m_pos = QPointF(300, 300);
        Obj y(nullptr, "Y");
        y.m_skeleton = GeoPolyline(Points{{200, 200}, {210, 210}});
        y.m_pos = QPointF(300, 300);
        GeoIndex index;
        index.addObject(&x);
        index.addObject(&y);
        QCOMPARE(names(index.items(QRectF(105, 105, 1, 1))), QStringList{"X"});
        // X has the same skeleton as Y but is not returned, because its shape takes precedence.
        QCOMPARE(names(index.items(QRectF(204, 204, 2, 2))), QStringList{"Y"});
        QCOMPARE(names(index.items(QRectF(299, 299, 2, 2))), QStringList());
    }

    // Queries test the geometry an object has now, but find it only through
    // the box it was filed under.
    void movedObject()
    {
        Obj a(nullptr, "A");
        a.m_pos = QPointF(5, 5);
        GeoIndex index;
        index.addObject(&a);
        a.m_pos = QPointF(50, 50);
        // The new position is inside the rectangle, but the object is still filed around (5, 5),
        // which the rectangle does not meet.
        QCOMPARE(names(index.items(QRectF(49, 49, 2, 2))), QStringList());
        // Here the old box is met, but the test reads the present position (50, 50) and rejects
        // it. The next rectangle covers both places and finds the object.
        QCOMPARE(names(index.items(QRectF(4, 4, 2, 2))), QStringList());
        QCOMPARE(names(index.items(QRectF(0, 0, 60, 60))), QStringList{"A"});

        // Lost its geometry: passes the test wherever its old box is met.
        a.m_pos = QPointF(qQNaN(), qQNaN());
        QCOMPARE(names(index.items(QRectF(5.2, 5.2, 1, 1))), QStringList{"A"});
        // The line runs along two sides of its bounding box and misses (5, 5). The object is still
        // found, since the search goes by the line's box and an object without geometry passes the
        // test.
        QCOMPARE(names(index.items(GeoPolyline(Points{{0, 0}, {10, 0}, {10, 10}}))),
                 QStringList{"A"});
        QCOMPARE(names(index.items(QRectF(10, 10, 1, 1))), QStringList());
    }

    void positionNaNNeverIndexed()
    {
        Obj n(nullptr, "N");
        GeoIndex index;
        index.addObject(&n);
        const QRectF all(-1e6, -1e6, 2e6, 2e6);
        QCOMPARE(index.items(all).size(), 0);
        // An object that had no geometry when added was not filed, so giving it a position later
        // does not make it appear.
        n.m_pos = QPointF(5, 5);
        QCOMPARE(index.items(all).size(), 0);
    }

    // The tree has no place for a box with a NaN or infinite corner.
    void nonFiniteGeometryNotIndexed_data()
    {
        const double nan = qQNaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::addColumn<QPointF>("pos");
        QTest::addColumn<Points>("skeleton");
        QTest::addColumn<Points>("shape");
        QTest::newRow("position with NaN y") << QPointF(5, nan) << Points() << Points();
        QTest::newRow("infinite position") << QPointF(inf, 5) << Points() << Points();
        // The position is finite here, yet the object is still not filed: a skeleton or shape that
        // cannot be filed does not make the index fall back to the position.
        QTest::newRow("skeleton with NaN") << QPointF(5, 5) << Points{{nan, 1}, {0, 0}}
                                           << Points();
        QTest::newRow("shape reaching infinity")
            << QPointF(5, 5) << Points() << Points{{0, 0}, {0, inf}, {1, 1}, {0, 0}};
    }
    void nonFiniteGeometryNotIndexed()
    {
        QFETCH(QPointF, pos);
        QFETCH(Points, skeleton);
        QFETCH(Points, shape);
        Obj bad(nullptr, "bad");
        bad.m_pos = pos;
        bad.m_skeleton = GeoPolyline(skeleton);
        bad.m_shape = GeoShape(shape);
        // A valid object added after the bad one shows that the index goes on working after
        // leaving an object out.
        Obj good(nullptr, "good");
        good.m_pos = QPointF(5, 5);
        GeoIndex index;
        index.addObject(&bad);
        index.addObject(&good);
        QCOMPARE(names(index.items(QRectF(-1e6, -1e6, 2e6, 2e6))), QStringList{"good"});
    }

    void nullAndCopy()
    {
        // Checked when the test is compiled: a GeoIndex can be neither copied nor assigned from
        // another one.
        static_assert(!std::is_copy_constructible_v<GeoIndex>);
        static_assert(!std::is_copy_assignable_v<GeoIndex>);
        GeoIndex index;
        index.addObject(nullptr);
        QVERIFY(index.items(QRectF(-1e6, -1e6, 2e6, 2e6)).isEmpty());
    }

    // Every network object below the network, children after their parent,
    // also below a plain QObject; a handful of objects stay in one leaf of
    // the tree, which returns them in the order they were added.
    void buildIndex()
    {
        // The network owns these objects through the parent chain, so nothing here is deleted by
        // hand.
        Network net;
        auto *a = new Obj(&net, "A");
        a->m_pos = QPointF(1, 1);
        auto *a1 = new Obj(a, "A1");
        a1->m_pos = QPointF(2, 2);
        auto *a1a = new Obj(a1, "A1a");
        a1a->m_shape = ring({{3, 3}, {3, 4}, {4, 4}, {4, 3}});
        auto *b = new Obj(&net, "B");
        b->m_skeleton = GeoPolyline(Points{{5, 5}, {6, 7}});
        auto *plain = new QObject(&net);
        auto *c = new Obj(plain, "C");
        c->m_pos = QPointF(8, 8);
        new Obj(&net, "D"); // no geometry
        auto *e = new Obj(&net, "E");
        e->m_pos = QPointF(9, 9);

        QSharedPointer<GeoIndex> index = net.buildIndex();
        QVERIFY(index);
        const QList<NetObject *> expected{a, a1, a1a, b, c, e};
        const QRectF all(-100, -100, 200, 200);
        // Compared as lists and not through names(), so the order counts too: a parent, then its
        // whole subtree, then the next sibling. D has no geometry and is missing.
        QCOMPARE(index->items(all), expected);
        QCOMPARE(net.buildIndex()->items(all), expected);

        // The index does not own the objects.
        QPointer<Obj> guard(a1a);
        // QPointer becomes null when its object is destroyed, so a guard that is still set after
        // the index is gone shows that the object survived.
        index.reset();
        QVERIFY(guard);
    }

    // The index finds what a scan of every filed object with the same tests
    // finds, over a tree deep enough to have inner nodes.
    void randomMatchesLinearScan()
    {
        // The constant seed makes each run draw the same sequence, so a failure can be repeated.
        QRandomGenerator rng(20240611);
        auto coord = [&rng](double lo, double hi) { return lo + rng.generateDouble() * (hi - lo); };
        auto walk = [&](int count, double step) {
            Points points{QPointF(coord(0, 1000), coord(0, 1000))};
            while (points.size() < count)
                points.append(points.last() + QPointF(coord(-step, step), coord(-step, step)));
            return points;
        };
        // A clockwise closed star around a random centre.
        auto star = [&](double radius) {
            const QPointF centre(coord(0, 1000), coord(0, 1000));
            const int n = 3 + int(rng.bounded(7));
            Points points;
            for (int i = 0; i < n; ++i) {
                // The random offset stays below 0.8 of a step, so the corners keep their order
                // around the centre. With n = 4 the step is 90 degrees and the offset less than
                // 72.
                const double angle = -2 * M_PI * (i + coord(0, 0.8)) / n;
                const double r = coord(radius / 3, radius);
                points.append(centre + QPointF(r * std::cos(angle), r * std::sin(angle)));
            }
            return ring(points);
        };

        std::vector<std::unique_ptr<Obj>> objects;
        for (int i = 0; i < 1500; ++i) {
            auto *obj = new Obj(nullptr, QString::number(i));
            objects.emplace_back(obj);
            switch (rng.bounded(6)) {
            case 0:
                obj->m_shape = star(30);
                break;
            // The skeleton and position are drawn independently of the shape and usually lie
            // elsewhere, so an index that used them would differ from the scan.
            case 1: // the shape decides
                obj->m_shape = star(30);
                obj->m_skeleton = GeoPolyline(walk(3, 40));
                obj->m_pos = QPointF(coord(0, 1000), coord(0, 1000));
                break;
            case 2:
                obj->m_skeleton = GeoPolyline(walk(2 + int(rng.bounded(5)), 40));
                break;
            case 3:
                obj->m_skeleton = GeoPolyline(walk(1, 0));
                break;
            case 4:
                obj->m_pos = QPointF(coord(0, 1000), coord(0, 1000));
                break;
            default: // not filed
                break;
            }
        }
        // Two indexes filled in the same order must also answer in the same order, which the list
        // comparisons below check without sorting.
        GeoIndex index;
        GeoIndex again;
        for (const auto &obj : objects) {
            index.addObject(obj.get());
            again.addObject(obj.get());
        }

        auto scan = [&objects](const Points &query, bool queryIsRing) {
            QList<NetObject *> result;
            for (const auto &obj : objects) {
                // Mirrors which objects addObject() accepts. Testing x alone is enough because
                // positions here are either finite or NaN in both coordinates.
                const bool filed = !obj->m_shape.isEmpty() || !obj->m_skeleton.isEmpty()
                    || !std::isnan(obj->m_pos.x());
                if (filed && scanMatches(obj.get(), query, queryIsRing))
                    result.append(obj.get());
            }
            return result;
        };
        int hits = 0;
        for (int q = 0; q < 150; ++q) {
            // Rectangles of either sign of width and height.
            const QRectF rect(coord(-50, 1050), coord(-50, 1050), coord(-150, 150),
                              coord(-150, 150));
            const QList<NetObject *> byRect = index.items(rect);
            QCOMPARE(names(byRect), names(scan(rectRing(rect), true)));
            QVERIFY(again.items(rect) == byRect);

            const GeoPolyline line(walk(2 + int(rng.bounded(4)), 100));
            const QList<NetObject *> byLine = index.items(line);
            QCOMPARE(names(byLine), names(scan(line.points(), false)));
            QVERIFY(again.items(line) == byLine);

            const GeoShape shape(star(100));
            const QList<NetObject *> byShape = index.items(shape);
            QCOMPARE(names(byShape), names(scan(shape, true)));
            QVERIFY(again.items(shape) == byShape);

            hits += byRect.size() + byLine.size() + byShape.size();
        }
        // Enough hits for the comparison to mean something, far fewer than
        // a query returning everything.
        QVERIFY2(hits > 2000 && hits < 150 * 3 * 300, qPrintable(QString::number(hits)));
    }
};

KAV_TEST(TestGeoIndex)
#include "tst_geoindex.moc"
