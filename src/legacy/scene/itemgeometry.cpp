#include "legacy/scene/itemgeometry_p.h"

#include "legacy/geometry/geofunctions.h"
#include "legacy/geometry/geoshape.h"
#include "legacy/geometry/projection_p.h"
#include "legacy/scene/pathfunctions.h"

#include <QHash>
#include <QPair>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// Plane points close to a polyline (a few metres off it) back in degrees
// without a projection call each: a point is taken from the nearest vertex,
// whose degrees are known, through the derivative of the inverse projection
// there, measured over one metre. The derivative changes by some 2e-7 of
// itself per metre, so one measurement serves the vertices within reach
// metres of it, with reach = 25 m² / offset (offset: how far the points lie
// off the line, at most): a point lands within a few micrometres of the
// projection's own answer.
class NearPolyline
{
public:
    NearPolyline(const QVector<QPointF> &geo, const QVector<QPointF> &plane, double offset)
        : m_geo(geo),
          m_plane(plane),
          m_frameOf(plane.size(), -1),
          m_frameReach(std::min(100.0, std::max(5.0, 25.0 / std::max(std::fabs(offset), 1e-9))))
    {
    }

    bool toGeo(const QPointF &q, QPointF *out)
    {
        const int i = nearest(q);
        const Frame *frame = frameAt(i);
        if (!frame)
            return false;
        const QPointF d = q - m_plane.at(i);
        *out = m_geo.at(i) + frame->dx * d.x() + frame->dy * d.y();
        return std::isfinite(out->x()) && std::isfinite(out->y());
    }

private:
    struct Frame
    {
        QPointF origin;
        // Degrees per metre along the plane's x and y axes.
        QPointF dx;
        QPointF dy;
    };

    static double squared(const QPointF &a, const QPointF &b)
    {
        const QPointF d = a - b;
        return d.x() * d.x() + d.y() * d.y();
    }

    // The points of an outline follow the vertices forth and back: the
    // nearest vertex is found by walking from the last one, and searched
    // for among all when the walk ends far from the point.
    int nearest(const QPointF &q)
    {
        double best = squared(q, m_plane.at(m_cursor));
        for (;;) {
            if (m_cursor + 1 < m_plane.size() && squared(q, m_plane.at(m_cursor + 1)) < best) {
                best = squared(q, m_plane.at(++m_cursor));
            } else if (m_cursor > 0 && squared(q, m_plane.at(m_cursor - 1)) < best) {
                best = squared(q, m_plane.at(--m_cursor));
            } else {
                break;
            }
        }
        if (best > walkReach * walkReach) {
            for (int i = 0; i < m_plane.size(); ++i) {
                const double d = squared(q, m_plane.at(i));
                if (d < best) {
                    best = d;
                    m_cursor = i;
                }
            }
        }
        return m_cursor;
    }

    const Frame *frameAt(int i)
    {
        if (m_frameOf.at(i) < 0) {
            const QPointF p = m_plane.at(i);
            for (int k = 0; k < m_frames.size() && m_frameOf.at(i) < 0; ++k) {
                if (squared(m_frames.at(k).origin, p) <= m_frameReach * m_frameReach)
                    m_frameOf[i] = k;
            }
            if (m_frameOf.at(i) < 0) {
                const QPointF g = m_geo.at(i);
                const Frame frame{p, xyToGeo(p + QPointF(1, 0)) - g, xyToGeo(p + QPointF(0, 1)) - g};
                if (!std::isfinite(frame.dx.x()) || !std::isfinite(frame.dx.y())
                    || !std::isfinite(frame.dy.x()) || !std::isfinite(frame.dy.y()))
                    return nullptr;
                m_frames.append(frame);
                m_frameOf[i] = m_frames.size() - 1;
            }
        }
        return &m_frames.at(m_frameOf.at(i));
    }

    static constexpr double walkReach = 10;
    const QVector<QPointF> &m_geo;
    const QVector<QPointF> &m_plane;
    QVector<int> m_frameOf;
    QVector<Frame> m_frames;
    const double m_frameReach;
    int m_cursor = 0;
};

// The outline of the polyline stroked w metres wide, as GeoPolyline::stroke
// gives it, with its points taken back to degrees near the line.
bool nearStroke(const GeoPolyline &polyline, double w, QPolygonF *out)
{
    const QVector<QPointF> &geo = polyline.points();
    const QVector<QPointF> plane = geoToXY(polyline).points();
    if (plane.size() != geo.size())
        return false;
    const QVector<QPointF> ring = strokeRing(plane, w);
    NearPolyline near(geo, plane, w / 2);
    out->resize(ring.size());
    for (int i = 0; i < ring.size(); ++i) {
        if (!near.toGeo(ring.at(i), &(*out)[i]))
            return false;
    }
    return true;
}

// One side of a plane polyline's stroke as GeoPolyline::parallel gives it
// (without its angle arithmetic): every segment, in walk order, shifted d
// metres to the left of the forward direction; neighbours meet at their
// crossing when they cross, else both ends stay. A null segment is not
// shifted.
void appendParallel(QVector<QPointF> *out, const QVector<QPointF> &pts, double d, bool forward)
{
    const int n = pts.size();
    if (std::fabs(d) <= 1e-12) {
        for (int k = 0; k < n; ++k)
            out->append(pts.at(forward ? k : n - 1 - k));
        return;
    }
    const double side = forward ? d : -d;
    QLineF previous;
    for (int k = 0; k + 1 < n; ++k) {
        const QPointF a = pts.at(forward ? k : n - 1 - k);
        const QPointF b = pts.at(forward ? k + 1 : n - 2 - k);
        const double dx = b.x() - a.x();
        const double dy = b.y() - a.y();
        QPointF shift;
        if (!QLineF(a, QPointF(a.x() + dy, a.y() - dx)).isNull()) {
            const double f = side / std::sqrt(dx * dx + dy * dy);
            shift = QPointF(-dy * f, dx * f);
        }
        const QLineF segment(a + shift, b + shift);
        if (k == 0) {
            out->append(segment.p1());
        } else {
            QPointF x;
            if (previous.intersects(segment, &x) == QLineF::BoundedIntersection) {
                out->append(x);
            } else {
                out->append(previous.p2());
                out->append(segment.p1());
            }
        }
        previous = segment;
    }
    out->append(previous.p2());
}

// Frame points (origin at the segment's end, x along it) in the segment's
// plane.
QPolygonF inPlane(const QLineF &planeSegment, const QVector<QPointF> &framePoints)
{
    QTransform frame;
    frame.translate(planeSegment.p2().x(), planeSegment.p2().y());
    frame.rotate(-planeSegment.angle());
    QPolygonF out;
    out.reserve(framePoints.size());
    for (const QPointF &p : framePoints)
        out.append(frame.map(p));
    return out;
}

// The projection's inverse derivative, measured over one metre at a point.
struct Derivative
{
    QPointF origin;
    // Degrees per metre along the plane's x and y axes.
    QPointF dx;
    QPointF dy;
};

// The derivative at the node of a lattice 1/20000 degree apart (some 5 m)
// nearest a scene point, measured once per node while the projection stays
// the same: the items about one junction share a few measurements, and a
// local plane depends only on where its polyline lies. Null when the
// projection gives no finite answer there.
const Derivative *derivativeNear(const QPointF &point)
{
    const double step = 5e-5;
    thread_local QHash<QPair<qint64, qint64>, Derivative> measured;
    thread_local quint64 generation = 0;
    if (generation != projectionGeneration() || measured.size() > 100000) {
        measured.clear();
        generation = projectionGeneration();
    }
    const QPair<qint64, qint64> key(qRound64(point.x() / step), qRound64(point.y() / step));
    auto found = measured.constFind(key);
    if (found != measured.constEnd())
        return &found.value();
    const QPointF origin(key.first * step, key.second * step);
    const QPointF p = geoToXY(origin);
    const Derivative d{origin, xyToGeo(p + QPointF(1, 0)) - origin,
                       xyToGeo(p + QPointF(0, 1)) - origin};
    const double det = d.dx.x() * d.dy.y() - d.dy.x() * d.dx.y();
    if (!std::isfinite(det) || det == 0 || !std::isfinite(d.dx.x()) || !std::isfinite(d.dx.y())
        || !std::isfinite(d.dy.x()) || !std::isfinite(d.dy.y()))
        return nullptr;
    return &measured.insert(key, d).value();
}

// The outline of the polyline stroked w metres wide in a local plane about it.
bool localStroke(const GeoPolyline &polyline, double w, const LocalPlane &local, QPolygonF *out)
{
    if (!local.isValid() || local.points().size() != polyline.count())
        return false;
    // Converted where it stands: the outline shares the ring's storage.
    QVector<QPointF> ring = strokeRing(local.points(), w);
    for (QPointF &p : ring) {
        p = local.toGeo(p);
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return false;
    }
    *out = QPolygonF(ring);
    return true;
}

} // namespace

double nearReach(double offset)
{
    // The derivative changes by some 2e-7 of itself per metre: an offset
    // built r metres from the origin lands 2e-7 * r * offset off.
    return std::min(50.0, std::max(5.0, 10.0 / std::max(std::fabs(offset), 1e-9)));
}

LocalPlane::LocalPlane(const GeoPolyline &polyline, double reach)
{
    if (polyline.isFlat() || polyline.isEmpty())
        return;
    const QRectF box = polyline.boundingRect();
    const QPointF centre = box.center();
    // A polyline more than twice the reach long or wide (by a rough measure
    // of degrees, a few percent off at most) is too large: no projection
    // calls for it.
    const double degree = 110574.0;
    const double across = std::max(box.width() * degree * std::cos(centre.y() * M_PI / 180),
                                   box.height() * degree);
    if (!(0.5 * across <= 1.05 * reach) || !std::isfinite(centre.x()) || !std::isfinite(centre.y()))
        return;
    const Derivative *derivative = derivativeNear(centre);
    if (!derivative)
        return;
    m_origin = derivative->origin;
    m_dx = derivative->dx;
    m_dy = derivative->dy;
    const double det = m_dx.x() * m_dy.y() - m_dy.x() * m_dx.y();
    m_inverse[0] = m_dy.y() / det;
    m_inverse[1] = -m_dy.x() / det;
    m_inverse[2] = -m_dx.y() / det;
    m_inverse[3] = m_dx.x() / det;
    const QVector<QPointF> &geo = polyline.points();
    m_points.resize(geo.size());
    const double limit = reach * reach;
    for (int i = 0; i < geo.size(); ++i) {
        const QPointF q = toPlane(geo.at(i));
        if (!(q.x() * q.x() + q.y() * q.y() <= limit)) {
            m_points.clear();
            return;
        }
        m_points[i] = q;
    }
    m_valid = true;
}

QPointF LocalPlane::toPlane(const QPointF &geo) const
{
    const QPointF d = geo - m_origin;
    return QPointF(m_inverse[0] * d.x() + m_inverse[1] * d.y(),
                   m_inverse[2] * d.x() + m_inverse[3] * d.y());
}

QPointF LocalPlane::toGeo(const QPointF &plane) const
{
    return m_origin + m_dx * plane.x() + m_dy * plane.y();
}

namespace {

// A point taken back from its nearest vertex lands off by some 2e-7 of the
// distance to it per metre of that distance: legs longer than this get
// vertices of their own in between (their degrees from the projection), so
// that no point of a marking lies more than half of it from a vertex.
const double nearLeg = 20.0;

// The polyline with its legs longer than nearLeg cut into equal pieces, in
// the plane and in degrees; false when the projection gives no finite answer
// for a new vertex.
bool shortLegs(const QVector<QPointF> &geo, const QVector<QPointF> &plane,
               QVector<QPointF> *geoOut, QVector<QPointF> *planeOut)
{
    for (int i = 0; i < plane.size(); ++i) {
        if (i > 0) {
            const QPointF from = plane.at(i - 1);
            const QPointF leg = plane.at(i) - from;
            const double length = std::hypot(leg.x(), leg.y());
            const int pieces = length > nearLeg ? int(std::ceil(length / nearLeg)) : 1;
            for (int k = 1; k < pieces; ++k) {
                const QPointF p = from + leg * (double(k) / pieces);
                const QPointF g = xyToGeo(p);
                if (!std::isfinite(g.x()) || !std::isfinite(g.y()))
                    return false;
                planeOut->append(p);
                geoOut->append(g);
            }
        }
        planeOut->append(plane.at(i));
        geoOut->append(geo.at(i));
    }
    return true;
}

} // namespace

void nearPathToGeo(QPainterPath *path, const GeoPolyline &polyline, const GeoPolyline &plane,
                   double offset)
{
    if (!polyline.isFlat() && polyline.count() >= 2 && plane.count() == polyline.count()) {
        QVector<QPointF> geo;
        QVector<QPointF> flat;
        const QVector<QPointF> &planePoints = plane.points();
        bool longLeg = false;
        for (int i = 1; i < planePoints.size() && !longLeg; ++i) {
            const QPointF leg = planePoints.at(i) - planePoints.at(i - 1);
            longLeg = !(leg.x() * leg.x() + leg.y() * leg.y() <= nearLeg * nearLeg);
        }
        if (!longLeg) {
            geo = polyline.points();
            flat = planePoints;
        } else if (!shortLegs(polyline.points(), planePoints, &geo, &flat)) {
            xyPathToGeo(*path);
            return;
        }
        NearPolyline near(geo, flat, offset);
        QVector<QPointF> points(path->elementCount());
        bool converted = true;
        for (int i = 0; i < points.size() && converted; ++i)
            converted = near.toGeo(path->elementAt(i), &points[i]);
        if (converted) {
            for (int i = 0; i < points.size(); ++i)
                path->setElementPositionAt(i, points.at(i).x(), points.at(i).y());
            return;
        }
    }
    xyPathToGeo(*path);
}

QPolygonF framePolygon(const QLineF &planeSegment, const QVector<QPointF> &framePoints)
{
    QPolygonF out = inPlane(planeSegment, framePoints);
    for (QPointF &p : out)
        p = xyToGeo(p);
    return out;
}

QPolygonF framePolygon(const QLineF &planeSegment, const QVector<QPointF> &framePoints,
                       const LocalPlane &local)
{
    QPolygonF out = inPlane(planeSegment, framePoints);
    for (QPointF &p : out)
        p = local.toGeo(p);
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

void addClosedPolygon(QPainterPath *path, const QPolygonF &polygon)
{
    if (path->elementCount() == 0 && !polygon.isEmpty()) {
        // Started at the polygon's first point, which addPolygon's move
        // replaces: the elements come out the same.
        QPainterPath tight(polygon.first());
        tight.reserve(polygon.size() + 1);
        tight.addPolygon(polygon);
        tight.closeSubpath();
        tight.setFillRule(path->fillRule());
        *path = tight;
        return;
    }
    path->addPolygon(polygon);
    path->closeSubpath();
}

void addStroke(QPainterPath *path, const GeoPolyline &polyline, double w, const LocalPlane *local)
{
    QPolygonF outline;
    // Outlines a few metres wide are taken back to degrees near the line, in
    // one local plane when the line is short; anything else (plane
    // polylines, no projection plane, no width) as the polyline strokes
    // itself.
    bool done = false;
    if (!polyline.isFlat() && polyline.count() >= 2 && std::fabs(w) > 0 && std::fabs(w) <= 20) {
        if (local) {
            done = localStroke(polyline, w, *local, &outline);
        } else {
            const LocalPlane measured(polyline, nearReach(w / 2));
            done = localStroke(polyline, w, measured, &outline);
        }
        if (!done)
            done = nearStroke(polyline, w, &outline);
    }
    if (!done && polyline.isFlat())
        outline = QPolygonF(strokeRing(polyline.points(), w));
    else if (!done)
        outline = QPolygonF(polyline.stroke(w).points());
    addClosedPolygon(path, outline);
}

bool strokeBounds(const GeoPolyline &polyline, double w, const LocalPlane &local, QRectF *out)
{
    if (polyline.isFlat() || polyline.count() < 2 || !(std::fabs(w) > 0)
        || !(std::fabs(w) <= 20) || !local.isValid()
        || local.points().size() != polyline.count())
        return false;
    // Every point of the ring is a vertex moved w / 2 across a segment, or
    // the crossing of two such moved segments, which lies on both: within
    // the vertices' box grown by w / 2 (and a hair for rounding).
    const QVector<QPointF> &plane = local.points();
    double left = plane.constFirst().x();
    double right = left;
    double top = plane.constFirst().y();
    double bottom = top;
    for (const QPointF &p : plane) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    const double grow = std::fabs(w) / 2 + 1e-6;
    const QPointF corners[] = {local.toGeo(QPointF(left - grow, top - grow)),
                               local.toGeo(QPointF(right + grow, top - grow)),
                               local.toGeo(QPointF(right + grow, bottom + grow)),
                               local.toGeo(QPointF(left - grow, bottom + grow))};
    double x0 = corners[0].x();
    double x1 = x0;
    double y0 = corners[0].y();
    double y1 = y0;
    for (const QPointF &c : corners) {
        if (!std::isfinite(c.x()) || !std::isfinite(c.y()))
            return false;
        x0 = std::min(x0, c.x());
        x1 = std::max(x1, c.x());
        y0 = std::min(y0, c.y());
        y1 = std::max(y1, c.y());
    }
    *out = QRectF(QPointF(x0, y0), QPointF(x1, y1));
    return true;
}

QVector<QPointF> strokeRing(const QVector<QPointF> &plane, double w)
{
    QVector<QPointF> ring;
    if (plane.size() < 2 || w == 0)
        return ring;
    // A side has at most two points per segment.
    ring.reserve(4 * plane.size() + 1);
    appendParallel(&ring, plane, w / 2, true);
    appendParallel(&ring, plane, -w / 2, false);
    ring.append(ring.constFirst());
    return ring;
}
