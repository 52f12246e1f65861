// The outlines that items build in plane metres around a scene polyline are
// taken back to degrees near the line rather than point by point: they must
// stay within a hundredth of a millimetre of where the projection puts them.
#include "legacyscenefixture.h"
#include "testregistry.h"

#include "legacy/geometry/geofunctions.h"
#include "legacy/road/connection.h"
#include "legacy/road/stopline.h"

#include <QTransform>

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

// The largest distance in metres between the points of each polygon of the
// path and those of the outline of the same rank; -1 when the numbers of
// polygons or of their points differ (closing points aside).
double largestGap(const QPainterPath &path, const QList<QVector<QPointF>> &outlines)
{
    const QList<QPolygonF> polygons = path.toSubpathPolygons();
    if (polygons.size() != outlines.size())
        return -1;
    double gap = 0;
    for (int k = 0; k < polygons.size(); ++k) {
        QPainterPath one;
        one.addPolygon(polygons.at(k));
        const double g = largestGap(one, outlines.at(k));
        if (g < 0)
            return -1;
        gap = std::max(gap, g);
    }
    return gap;
}

// A marking line built dash by dash in plane metres, every point taken back
// through the projection: the pieces of the line stroked 0.2 m wide, the
// solid end first, then the dashes back from the end.
QList<QVector<QPointF>> referenceMarking(const GeoPolyline &line, bool stopFlag)
{
    QList<QVector<QPointF>> pieces;
    const GeoPolyline plane = geoToXY(line);
    const double length = plane.length();
    const auto piece = [&](double d1, double d2) {
        const GeoPolyline part = plane.part(d1, d2, true);
        if (part.count() < 2)
            return;
        QVector<QPointF> outline = part.stroke(0.2).points();
        for (QPointF &p : outline)
            p = xyToGeo(p);
        pieces.append(outline);
    };
    double offset = 0;
    if (stopFlag) {
        offset = 10;
        piece(length - 10, length);
    }
    for (double p = 3 + offset; length > p; p += 5)
        piece(std::max(0.0, length - p - 2), length - p);
    return pieces;
}

// The arrow head at a connection's end, as the projection puts it.
QVector<QPointF> referenceArrow(const GeoPolyline &skeleton)
{
    const QPointF last = geoToXY(skeleton.constLast());
    for (int i = skeleton.count() - 2; i >= 0; --i) {
        const QLineF segment(geoToXY(skeleton.at(i)), last);
        if (segment.length() <= 1.5)
            continue;
        QTransform frame;
        frame.translate(last.x(), last.y());
        frame.rotate(-segment.angle());
        QVector<QPointF> arrow;
        for (const QPointF &p : {QPointF(-1.5, -0.5), QPointF(0, 0), QPointF(-1.5, 0.5)})
            arrow.append(xyToGeo(frame.map(p)));
        return arrow;
    }
    return {};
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
        // Its arrow head, built in the same plane as its outline.
        const QVector<QPointF> arrow = referenceArrow(connection->skeleton());
        QCOMPARE(connectionItem->arrow().isEmpty(), arrow.isEmpty());
        if (!arrow.isEmpty()) {
            QPainterPath arrowPath;
            arrowPath.addPolygon(connectionItem->arrow());
            const double arrowGap = largestGap(arrowPath, arrow);
            QVERIFY2(arrowGap >= 0 && arrowGap < 1e-5, qPrintable(QString::number(arrowGap)));
        }
    }

    // A connection's outline serves picking only and is built when first
    // asked for; its item's rectangle stands in for it until then. Whatever
    // the bends (a sharp one puts the outline's corner far out), the
    // rectangle holds the outline and the arrow, the outline is the stroke
    // the projection gives, and a point is picked exactly where it lies in
    // the outline; after a change the outline follows the new skeleton.
    void connectionOutlineWhenAsked_data()
    {
        QTest::addColumn<double>("turn");
        QTest::newRow("slight") << 5.0;
        QTest::newRow("gentle") << 30.0;
        QTest::newRow("right angle") << 90.0;
        QTest::newRow("sharp") << 160.0;
    }

    void connectionOutlineWhenAsked()
    {
        QFETCH(double, turn);
        SceneNet s;
        Node *a = addNode(*s.net, -40, 0, Node::DeadEnd);
        Node *b = addNode(*s.net, 0, 0);
        Node *c = addNode(*s.net, 40, 30, Node::DeadEnd);
        addEdge(*s.net, a, b, 1, 0);
        addEdge(*s.net, b, c, 1, 0);
        b->makeConnections();
        s.net->forceUpdateGeometry();
        QVERIFY(!b->connections().isEmpty());
        Connection *connection = b->connections().first();
        auto *item = s.item<Connectiong>(connection);
        QVERIFY(item && item->isSimpleView());

        // A zigzag of three 6 m legs turning by turn degrees each time.
        const double r = turn * M_PI / 180;
        const QPointF legs[] = {QPointF(6, 0), QPointF(6 * std::cos(r), 6 * std::sin(r)),
                                QPointF(6, 0)};
        QVector<QPointF> points{at(0, 0)};
        QPointF metres;
        for (const QPointF &leg : legs) {
            metres += leg;
            points.append(at(metres.x(), metres.y()));
        }
        const GeoPolyline skeleton(points);
        QVERIFY(connection->setSkeleton(skeleton));
        connection->emitDirty();
        s.net->forceUpdateGeometry();
        QCOMPARE(connection->skeleton().points(), skeleton.points());

        const QRectF rect = item->boundingRect();
        const QPainterPath outline = item->shape();
        QVERIFY(!outline.isEmpty());
        QCOMPARE(item->boundingRect(), rect);
        QVERIFY(rect.contains(outline.boundingRect()));
        QVERIFY(rect.contains(item->arrow().boundingRect()));
        // Not much more than the outline: the vertices' box and half a metre.
        const QRectF held = outline.boundingRect() | item->arrow().boundingRect();
        QVERIFY(RoadFixture::metres(rect.topLeft(), held.topLeft()) < 1.5);
        QVERIFY(RoadFixture::metres(rect.bottomRight(), held.bottomRight()) < 1.5);
        const double gap = largestGap(outline, connection->skeleton().stroke(1.0).points());
        QVERIFY2(gap >= 0 && gap < 1e-5, qPrintable(QString::number(gap)));
        QCOMPARE(item->shape(), outline);

        // Picked on the line, not 0.6 m beside its first leg (inside the
        // rectangle).
        const auto picked = [&](const QPointF &point) {
            return s.scene.items(point, Qt::IntersectsItemShape).contains(item);
        };
        QVERIFY(picked(at(3, 0)));
        QVERIFY(picked(at(3, 0.45)));
        QVERIFY(!picked(at(3, -0.6)));
        QVERIFY(rect.contains(at(3, -0.6)) || rect.contains(at(3, 0.6)));

        // Moved 10 m north: the outline built next follows.
        QVector<QPointF> moved;
        for (const QPointF &p : points)
            moved.append(translatePoint(p, 0, 10));
        QVERIFY(connection->setSkeleton(GeoPolyline(moved)));
        connection->emitDirty();
        s.net->forceUpdateGeometry();
        QVERIFY(item->boundingRect().contains(item->shape().boundingRect()));
        const double movedGap =
            largestGap(item->shape(), connection->skeleton().stroke(1.0).points());
        QVERIFY2(movedGap >= 0 && movedGap < 1e-5, qPrintable(QString::number(movedGap)));
        QVERIFY(!item->shape().boundingRect().intersects(outline.boundingRect()));
    }

    // The markings between two lanes, against the same line built dash by
    // dash in plane metres with every point taken back through the
    // projection; and a stop line's outline.
    void markingsStayOnTheProjection_data()
    {
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("bend");
        QTest::addColumn<bool>("controlled");
        QTest::addColumn<double>("spacing");
        QTest::newRow("straight") << 100.0 << 0.0 << false << 7.3;
        QTest::newRow("straight, solid end") << 100.0 << 0.0 << true << 7.3;
        QTest::newRow("bent, long") << 900.0 << 60.0 << false << 7.3;
        QTest::newRow("bent, solid end") << 600.0 << 150.0 << true << 7.3;
        // Dashes hundreds of metres from the nearest vertex.
        QTest::newRow("straight, 1.5 km, two vertices") << 1500.0 << 0.0 << false << 0.0;
        QTest::newRow("bent, 2 km, 400 m legs") << 2000.0 << 300.0 << true << 400.0;
    }

    void markingsStayOnTheProjection()
    {
        QFETCH(double, length);
        QFETCH(double, bend);
        QFETCH(bool, controlled);
        QFETCH(double, spacing);
        SceneNet s;
        Node *a = addNode(*s.net, 0, 0, Node::DeadEnd);
        Node *b = addNode(*s.net, length, 0, controlled ? Node::Controlled : Node::DeadEnd);
        Edge *edge = addEdge(*s.net, a, b, 2, 0);
        QVector<QPointF> points;
        // Vertices every spacing metres (dashes run over them), or only the
        // ends.
        const double step = spacing > 0 ? spacing : length;
        for (double x = 0; x < length; x += step)
            points.append(at(x, bend * std::sin(M_PI * x / length)));
        points.append(at(length, 0));
        // Two vertices only: the edge's own skeleton.
        if (spacing > 0)
            QVERIFY(edge->setSkeleton(GeoPolyline(points), true));
        s.net->forceUpdateGeometry();

        Edgeg *item = s.item<Edgeg>(edge);
        QVERIFY(item);
        QCOMPARE(item->markingPaths().size(), 1);
        const QPainterPath path = *item->markingPaths().first();
        Lane *left = edge->lane(0);
        QCOMPARE(left->hasStopline(nullptr), controlled);
        const GeoPolyline line = left->skeleton().parallel(left->width() * 0.5, true);
        const QList<QVector<QPointF>> reference = referenceMarking(line, controlled);
        QVERIFY(reference.size() > 10);
        // The line's outline goes back to degrees from its nearest vertex,
        // which can lie metres away along the line (long legs get vertices
        // in between): within a millimetre, even on a kilometre-long leg.
        const double gap = largestGap(path, reference);
        QVERIFY2(gap >= 0 && gap < 1e-3, qPrintable(QString::number(gap)));
        QVERIFY(item->marking()->boundingRect().contains(path.boundingRect()));

        if (controlled) {
            Stoplineg *stop = s.item<Stoplineg>(left->stopline());
            QVERIFY(stop);
            const QLineF l = left->stopline()->line();
            const double stopGap =
                largestGap(stop->mapToScene(stop->shape()),
                           GeoPolyline({l.p1(), l.p2()}).stroke(0.5).points());
            QVERIFY2(stopGap >= 0 && stopGap < 1e-5, qPrintable(QString::number(stopGap)));
        }
    }

    // The outlines the items keep are the polygons closed as a plain path
    // would hold them, with no room to spare (a path otherwise keeps room
    // for 16 elements whatever its size).
    void keptOutlinesAreTight()
    {
        SceneNet s;
        QVERIFY(s.net->load(QStringLiteral(KAV_FIXTURES_DIR "/legacy/four-arms.kvl")));
        int splits = 0;
        for (Split *split : s.net->findChildren<Split *>()) {
            if (split->allowed() & Split::vcTram || int(split->disallowed()) == Split::vcAll)
                continue;
            const QPainterPath kept = Laneg::splitShape(split, GeoPolyline());
            QPainterPath plain;
            plain.addPolygon(QPolygonF(split->shape().points()));
            plain.closeSubpath();
            QCOMPARE(kept, plain);
            QCOMPARE(kept.fillRule(), plain.fillRule());
            QVERIFY(kept.capacity() <= kept.elementCount() + 1);
            ++splits;
        }
        QVERIFY(splits > 0);
        int lines = 0;
        for (Stopline *line : s.net->findChildren<Stopline *>()) {
            Stoplineg *item = s.item<Stoplineg>(line);
            if (!item || !item->isVisible())
                continue;
            const QPainterPath shape = item->shape();
            QVERIFY(shape.elementCount() >= 4);
            QVERIFY(shape.capacity() <= shape.elementCount() + 1);
            ++lines;
        }
        QVERIFY(lines > 0);
    }
};

KAV_TEST(TestLegacyItemGeometry)
#include "tst_legacyitemgeometry.moc"
