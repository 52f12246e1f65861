#include "legacy/scene/itemgeometry_p.h"

#include "legacy/geometry/geofunctions.h"
#include "legacy/geometry/geoshape.h"

#include <QTransform>

#include <cmath>

QPolygonF framePolygon(const QLineF &planeSegment, const QVector<QPointF> &framePoints)
{
    QTransform frame;
    frame.translate(planeSegment.p2().x(), planeSegment.p2().y());
    frame.rotate(-planeSegment.angle());
    QPolygonF out;
    out.reserve(framePoints.size());
    for (const QPointF &p : framePoints)
        out.append(xyToGeo(frame.map(p)));
    return out;
}

QPolygonF endArrow(const GeoPolyline &polyline)
{
    if (polyline.count() < 2)
        return QPolygonF();
    const QLineF last = geoToXY(QLineF(polyline.at(polyline.count() - 2), polyline.constLast()));
    QPolygonF arrow = framePolygon(last, {QPointF(-3, -1), QPointF(0, 0), QPointF(-3, 1)});
    arrow[1] = polyline.constLast();
    return arrow;
}

QPainterPath chevronPath(const GeoPolyline &polyline, double w, bool open)
{
    QPainterPath path;
    if (polyline.count() < 2)
        return path;
    const double s = 3 * w;
    for (int i = 0; i + 1 < polyline.count(); ++i) {
        const QLineF segment = geoToXY(QLineF(polyline.at(i), polyline.at(i + 1)));
        const double len = segment.length();
        const double step = 2 * s > len ? 0.8 * len : s;
        // A zero or negative width (or a zero-length segment) gives a step
        // that never advances: no marks.
        if (!(step > 0) || !std::isfinite(step) || !(len > 0))
            continue;
        const double t = step / len;
        for (double q = 0; q < 1 - t; q += 1.5 * t) {
            const QPointF a = segment.pointAt(q);
            const QPointF b = segment.pointAt(q + t);
            const QLineF ab(a, b);
            if (open) {
                const QPolygonF mark =
                    framePolygon(ab, {QPointF(-step * 0.5, -w), QPointF(0, 0),
                                      QPointF(-step * 0.5, w), QPointF(-step, 0)});
                path.moveTo(mark.at(0));
                path.lineTo(mark.at(1));
                path.lineTo(mark.at(2));
                path.moveTo(mark.at(1));
                path.lineTo(xyToGeo(a));
            } else {
                const QPolygonF mark =
                    framePolygon(ab, {QPointF(0, 0), QPointF(-step, -w), QPointF(-step, w)});
                path.addPolygon(mark);
                path.closeSubpath();
            }
        }
    }
    return path;
}

void addStroke(QPainterPath *path, const GeoPolyline &polyline, double w)
{
    path->addPolygon(QPolygonF(polyline.stroke(w).points()));
    path->closeSubpath();
}
