// Legacy line functions and text forms over the process-wide projection.
#include "geofunctions.h"
#include "geotext_p.h"

#include "geometry/kernel/kmlname.h"
#include "geometry/kernel/polyalgo.h"

#include <QtGlobal>

#include <cmath>

namespace PolyAlgo = KavKernel::PolyAlgo;

namespace {

// Fixed notation keeps exponents out of the text forms: 0.0000001 becomes "0.00000010".
QString num(double v)
{
    return QString::number(v, 'f', 8);
}

} // namespace

// Builds the head in a frame whose origin is the end of the line and whose x axis runs along it,
// then maps it to the plane. The first point is repeated to close the outline: a line to the right
// ending at (100, 0) with arrow 10 gives (90, -3), (100, 0), (90, 3), (90, -3).
QVector<QPointF> arrowHead(const QLineF &planeLine, double arrow)
{
    const Matrix frame = Matrix().translate(planeLine.p2()).rotate(-planeLine.angle());
    const QPointF a = frame.map(QPointF(-arrow, -0.3 * arrow));
    return {a, frame.map(QPointF(0, 0)), frame.map(QPointF(-arrow, 0.3 * arrow)), a};
}

QPointF translatePoint(const QPointF &p, double dx, double dy)
{
    // The shift is in metres, so it is added in the plane and not to the degrees.
    return xyToGeo(geoToXY(p) + QPointF(dx, dy));
}

QLineF geoParallel(const QLineF &line, double d, bool forward)
{
    // A distance of practically zero skips the way to the plane and back, which would only add
    // rounding to the coordinates.
    if (std::fabs(d) <= 1e-12)
        return flatParallel(line, d, forward);
    return xyToGeo(flatParallel(geoToXY(line), d, forward));
}

void flatPolylineOffset(GeoPolyline &polyline, double d, bool forward)
{
    if (polyline.count() < 2) {
        qWarning("flatPolylineOffset points count <2");
        return;
    }
    // The points are offset as they stand, without projection, so d is in their own units; the
    // flat flag is carried over.
    polyline = GeoPolyline(PolyAlgo::parallel(polyline.points(), d, forward, true),
                           polyline.isFlat());
}

GeoPolyline aestheticJoinLines(QLineF l1, QLineF l2, bool flat, bool noCurve)
{
    // The lines came by value, so converting them in place does not reach the caller.
    if (!flat) {
        geoToXY(&l1);
        geoToXY(&l2);
    }
    PolyAlgo::JoinOptions legacy;
    legacy.parallelTolerance = 1e-12;
    legacy.parallelAtZeroOnly = true;
    legacy.oppositeTolerance = 0.001;
    legacy.straightGap = 0;
    legacy.noArcOnLine = true;
    // The result is marked flat because it was worked out in the plane; makeGeo then turns it back
    // for geographic input.
    GeoPolyline result(PolyAlgo::aestheticJoinLines(l1, l2, noCurve, nullptr, legacy), true);
    if (!flat)
        result.makeGeo();
    return result;
}

GeoPolyline geoCreateBezier(const QPointF &p0, const QPointF &p1, const QPointF &p2,
                            const QPointF &p3, const QPointF &p4, bool flat)
{
    QPointF c[5] = {p0, p1, p2, p3, p4};
    if (!flat) {
        for (QPointF &p : c)
            geoToXY(&p);
    }
    GeoPolyline result(PolyAlgo::bezier(c[0], c[1], c[2], c[3], c[4]), true);
    if (!flat)
        result.makeGeo();
    return result;
}

GeoPolyline geoCreateBezier(const QPointF &p0, const QPointF &p1, const QPointF &p2,
                            const QPointF &p3, bool flat)
{
    QPointF c[4] = {p0, p1, p2, p3};
    if (!flat) {
        for (QPointF &p : c)
            geoToXY(&p);
    }
    // The start point has to be in the list first, as cubicTo is given only the other three.
    QVector<QPointF> curve{c[0]};
    PolyAlgo::cubicTo(curve, c[1], c[2], c[3]);
    GeoPolyline result(curve, true);
    if (!flat)
        result.makeGeo();
    return result;
}

QPointF documentPoint(const QPointF &p)
{
    // Writing and reading the number gives the very value a reader of the document gets:
    // 1.123456789 becomes 1.12345679. The format must match that of num().
    return QPointF(QString::number(p.x(), 'f', 8).toDouble(), QString::number(p.y(), 'f', 8).toDouble());
}

namespace {

QVector<QPointF> documentPointList(const QVector<QPointF> &points)
{
    QVector<QPointF> held;
    held.reserve(points.size());
    for (const QPointF &p : points)
        held.append(documentPoint(p));
    return held;
}

} // namespace

GeoPolyline documentPoints(const GeoPolyline &polyline)
{
    return GeoPolyline(documentPointList(polyline.points()), polyline.isFlat());
}

GeoShape documentPoints(const GeoShape &shape)
{
    return GeoShape(documentPointList(shape.points()), shape.isFlat());
}

QString pointToWkt(const QPointF &p)
{
    return QStringLiteral("POINT (%1,%2)").arg(num(p.x()), num(p.y()));
}

QString pointToKml(const QPointF &p, const QString &name)
{
    return QLatin1String("<Placemark>") + KavKernel::kmlName(name)
           + QLatin1String("<Point><coordinates>")
           + QStringLiteral("%1,%2,0").arg(num(p.x()), num(p.y()))
           + QLatin1String("</coordinates></Point></Placemark>");
}

QString lineToKml(const QLineF &line, const QString &name, double arrow)
{
    QString text = QLatin1String("<Placemark>") + KavKernel::kmlName(name)
                   + QLatin1String("<LineString><coordinates>")
                   + QStringLiteral("%1,%2,0 %3,%4,0")
                         .arg(num(line.x1()), num(line.y1()), num(line.x2()), num(line.y2()));
    // An arrow of 0 means no head. Its size is in metres, so the head is built in the plane,
    // converted back and appended to the same line string, which runs on from the line's end
    // through the head.
    if (arrow != 0) {
        const GeoPolyline head(arrowHead(geoToXY(line), arrow), true);
        text += QLatin1Char(' ') + xyToGeo(head).toString(true);
    }
    return text + QLatin1String("</coordinates></LineString></Placemark>");
}
