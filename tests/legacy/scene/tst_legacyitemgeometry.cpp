// The outlines that items build in plane metres around a scene polyline are
// taken back to degrees near the line rather than point by point: they must
// stay within a hundredth of a millimetre of where the projection puts them.
#include "legacyscenefixture.h"
#include "testregistry.h"

#include "legacy/road/connection.h"

#include <QtTest>

#include <cmath>

using namespace LegacySceneTest;

namespace {

// The largest distance in metres between the points of the path's first
// polygon and the outline; -1 when their counts differ by more than the
// closing point.
double largestGap(const QPainterPath &path, const QVector<QPointF> &outline)
{
    const QList<QPolygonF> polygons = path.toSubpathPolygons();
    if (polygons.isEmpty())
        return -1;
    const QPolygonF &drawn = polygons.first();
    if (std::abs(drawn.size() - outline.size()) > 1)
        return -1;
    double gap = 0;
    for (int i = 0; i < std::min(drawn.size(), outline.size()); ++i)
        gap = std::max(gap, RoadFixture::metres(drawn.at(i), outline.at(i)));
    return gap;
}

} // namespace

class TestLegacyItemGeometry : public QObject
{
    Q_OBJECT

private slots:
    void outlinesStayOnTheProjection_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("bend");
        QTest::newRow("narrow, straight") << 0.2 << 0.0;
        QTest::newRow("lane, gentle bend") << 3.5 << 40.0;
        QTest::newRow("wide, sharp bend") << 12.0 << 150.0;
    }

    void outlinesStayOnTheProjection()
    {
        QFETCH(double, width);
        QFETCH(double, bend);
        SceneNet s;
        // A 600 m edge bent sideways by up to bend metres, its lanes width
        // metres wide, with a connection at its end onto a short edge.
        Node *a = addNode(*s.net, 0, 0, Node::DeadEnd);
        Node *b = addNode(*s.net, 600, 0);
        Node *c = addNode(*s.net, 620, 30, Node::DeadEnd);
        Edge *edge = addEdge(*s.net, a, b, 1, 0);
        Edge *next = addEdge(*s.net, b, c, 1, 0);
        QVector<QPointF> points;
        for (int x = 0; x <= 600; x += 15)
            points.append(at(x, bend * std::sin(M_PI * x / 600.0)));
        QVERIFY(edge->setSkeleton(GeoPolyline(points), true));
        edge->lane(0)->setWidth(width);
        next->lane(0)->setWidth(width);
        b->makeConnections();
        s.net->forceUpdateGeometry();

        Lane *lane = edge->lane(0);
        QVERIFY(lane->skeleton().count() > 10);
        Laneg *laneItem = s.item<Laneg>(lane);
        QVERIFY(laneItem);
        const double laneGap = largestGap(laneItem->mapToScene(laneItem->shape()),
                                          lane->skeleton().stroke(width).points());
        QVERIFY2(laneGap >= 0 && laneGap < 1e-5, qPrintable(QString::number(laneGap)));

        QVERIFY(!b->connections().isEmpty());
        Connection *connection = b->connections().first();
        auto *connectionItem = s.item<Connectiong>(connection);
        QVERIFY(connectionItem);
        QVERIFY(connection->skeleton().count() >= 2);
        const double connectionGap =
            largestGap(connectionItem->mapToScene(connectionItem->shape()),
                       connection->skeleton().stroke(1.0).points());
        QVERIFY2(connectionGap >= 0 && connectionGap < 1e-5,
                 qPrintable(QString::number(connectionGap)));
    }
};

KAV_TEST(TestLegacyItemGeometry)
#include "tst_legacyitemgeometry.moc"
