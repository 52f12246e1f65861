// Rectangle queries of the spatial index over long centre lines: the
// segments beside the rectangle are passed over before the exact test, while
// a segment that only touches the rectangle still counts.
#include "testregistry.h"

#include "geometry/geoindex.h"
#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "model/netobject.h"

#include <QtTest>

#include <algorithm>

using Kavrela::GeoIndex;
using Kavrela::GeoPolyline;
using Kavrela::GeoShape;
using Kavrela::NetObject;

// A network object with a centre line only.
class LongLineObject : public NetObject
{
    Q_OBJECT
public:
    explicit LongLineObject(const QVector<QPointF> &points)
        : NetObject(nullptr), m_skeleton(points)
    {
    }
    ~LongLineObject() override { callBeforeDestroyed(); }

    QString jsonTag() const override { return QStringLiteral("t_line"); }
    const GeoPolyline &skeleton() override { return m_skeleton; }
    const GeoShape &shape() override { return m_shape; }
    const QPointF &pos() override { return m_pos; }

private:
    GeoPolyline m_skeleton;
    GeoShape m_shape;
    QPointF m_pos{qQNaN(), qQNaN()};
};

namespace {

using Points = QVector<QPointF>;

// A staircase of 2 * steps segments of 10 m from the origin to the north-east.
Points staircase(int steps)
{
    Points points{QPointF(0, 0)};
    for (int i = 0; i < steps; ++i) {
        points.append(points.last() + QPointF(10, 0));
        points.append(points.last() + QPointF(0, 10));
    }
    return points;
}

bool found(const Points &points, const QRectF &rect)
{
    LongLineObject obj(points);
    GeoIndex index;
    index.addObject(&obj);
    return index.items(rect).contains(&obj);
}

} // namespace

class TestIndexLongLines : public QObject
{
    Q_OBJECT
private slots:
    void rectQueries_data()
    {
        QTest::addColumn<Points>("points");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<bool>("expected");
        const Points stairs = staircase(100);
        // The stairs pass (500, 500)-(510, 500)-(510, 510).
        QTest::newRow("stairs, a middle step inside") << stairs << QRectF(502, 498, 5, 4) << true;
        QTest::newRow("stairs, beside every step") << stairs << QRectF(502, 502, 5, 5) << false;
        QTest::newRow("stairs, end on the box corner") << stairs << QRectF(1000, 1000, 5, 5)
                                                       << true;
        QTest::newRow("stairs, corner on a tread") << stairs << QRectF(505, 490, 5, 10) << true;
        // Segments whose ends lie beyond different sides of the box
        // (0, 0)-(10, 10).
        const QRectF box(0, 0, 10, 10);
        QTest::newRow("cuts the corner") << Points{{-5, 7}, {7, -5}} << box << true;
        QTest::newRow("touches the corner") << Points{{-5, 5}, {5, -5}} << box << true;
        QTest::newRow("passes the corner") << Points{{-5, 3}, {3, -5}} << box << false;
        QTest::newRow("crosses from side to side") << Points{{-5, 5}, {15, 5}} << box << true;
        QTest::newRow("along the top edge") << Points{{-5, 10}, {15, 10}} << box << true;
        QTest::newRow("just above") << Points{{-5, 10.001}, {15, 10.001}} << box << false;
        QTest::newRow("zero-size box on the line") << Points{{-5, 5}, {15, 5}}
                                                   << QRectF(3, 5, 0, 0) << true;
    }
    void rectQueries()
    {
        QFETCH(Points, points);
        QFETCH(QRectF, rect);
        QFETCH(bool, expected);
        QCOMPARE(found(points, rect), expected);
        Points reversed = points;
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(found(reversed, rect), expected);
    }
};

KAV_TEST(TestIndexLongLines)
#include "tst_indexlonglines.moc"
