/*
 * Builds painter paths from plane geometry in metres and moves finished paths point by point to
 * scene coordinates; the functions share no state. Shapes are built before projection, while
 * lengths are still metres: directionArrowsPath projects its own result, crosswalkStripes leaves
 * that to the caller. Kept paths are drawn through a throwaway copy.
 */
#include KAV_EDITOR_GENERATION_HEADER
#include "pathfunctions.h"

#include <QBrush>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QTransform>
#include <QtMath>

#include <algorithm>

KAV_EDITOR_BEGIN

namespace {

// A path of its own data, equal to path: any change detaches a shared path,
// and one that sets the first point where it is changes nothing else.
QPainterPath ownCopy(const QPainterPath &path)
{
    QPainterPath copy(path);
    if (copy.elementCount() > 0) {
        const QPainterPath::Element first = copy.elementAt(0);
        copy.setElementPositionAt(0, first.x, first.y);
    }
    return copy;
}

} // namespace

void drawKeptPath(QPainter *painter, const QPainterPath &path)
{
    painter->drawPath(ownCopy(path));
}

void fillKeptPath(QPainter *painter, const QPainterPath &path, const QBrush &brush)
{
    painter->fillPath(ownCopy(path), brush);
}

void strokeKeptPath(QPainter *painter, const QPainterPath &path, const QPen &pen)
{
    painter->strokePath(ownCopy(path), pen);
}

QPainterPath polygonPath(const QPolygonF &polygon)
{
    if (polygon.isEmpty())
        return QPainterPath();
    // The opening move of addPolygon replaces this one, so 4 points give 4 elements.
    QPainterPath path(polygon.constFirst());
    path.reserve(polygon.size());
    path.addPolygon(polygon);
    return path;
}

QPainterPath crosswalkStripes(const QPolygonF &s, const QLineF &k)
{
    const double stripeWidth = 0.4;
    QPainterPath stripes;
    if (s.size() <= 3)
        return stripes;
    const QLineF a(s.at(0), s.at(1));
    const QLineF e1(s.at(0), s.at(3));
    const QLineF e2(s.at(1), s.at(2));
    const double delta = a.angle() - k.angle();
    // The depth of the walk square to side A; its sign tells on which side of A the walk lies. A 4
    // m side with delta 90 gives h = 4 and stripes at 0.3, 1.3, 2.3 and 3.3 m.
    double h = e1.length() * qSin(delta * M_PI / 180);
    const bool neg = h < 0;
    h = qAbs(h);
    double angle = qAbs(delta);
    if (angle > 270)
        angle -= 270;
    bool flip = angle > 90;
    QLineF n = a.normalVector();
    if (flip)
        n.setAngle(n.angle() + 180);
    if (neg)
        flip = !flip;
    n.setLength(stripeWidth);
    for (double t = 0.3; t < h; t += 1.0) {
        const QLineF nearLine = flatParallel(a, neg ? t : -t, true);
        const QLineF farLine = flatParallel(a, neg ? t + stripeWidth : -(t + stripeWidth), true);
        QPointF x1;
        if (e1.intersects(flip ? nearLine : farLine, &x1) == QLineF::NoIntersection)
            break;
        // x1 and x2 are opposite corners, on different sides of the walk and different edges of
        // the stripe. One stripe width square to A from each gives the other two, so a skewed walk
        // still gets rectangular stripes.
        QLineF v = n.translated(x1 - n.p1());
        stripes.moveTo(x1);
        stripes.lineTo(v.p2());
        QPointF x2;
        if (e2.intersects(flip ? farLine : nearLine, &x2) == QLineF::NoIntersection)
            break;
        v = n.translated(x2 - n.p1());
        stripes.lineTo(x2);
        stripes.lineTo(x2 - (v.p2() - v.p1()));
        stripes.closeSubpath();
    }
    return stripes;
}

#if KAV_EDITOR_LEGACY
void xyPathToGeo(QPainterPath &path)
#else
void xyPathToGeo(QPainterPath &path, Kavrela::GeoUtil *geoUtil)
#endif
{
    if (!KAV_EDITOR_PROJECTS(geoUtil))
        return;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        double x = e.x;
        double y = e.y;
        KAV_EDITOR_TO_SCENE(geoUtil, &x, &y);
        path.setElementPositionAt(i, x, y);
    }
}

#if !KAV_EDITOR_LEGACY

void xyPolygonToGeo(QPolygonF &polygon, Kavrela::GeoUtil *geoUtil)
{
    if (!isProjected(geoUtil))
        return;
    for (QPointF &p : polygon)
        geoUtil->xyToGeo(&p);
}

QPainterPath directionArrowsPath(const GeoPolyline &line, double width,
                                 Kavrela::GeoUtil *geoUtil)
{
    QPainterPath path;
    if (!geoUtil || line.count() < 2)
        return path;
    // n counts whole 2 m pieces, and arrows take every other one: 11 m gives n = 5 and arrows from
    // 0, 4 and 8 m, the last ending at 10 m. Under 2 m there is none.
    const int n = int(line.length() * 0.5);
    if (n <= 0)
        return path;
    const int arrows = (n - 1) / 2 + 1;
    const double h = std::min(2.0 / 3.0, 0.3 * width);
    const double s = 0.1 * width;
    for (int j = 0; j < arrows; ++j) {
        QPointF a;
        QPointF b;
        line.lineAtDistance(4.0 * j, true, &a);
        line.lineAtDistance(4.0 * j + 2.0, true, &b);
        QTransform frame;
        frame.translate(b.x(), b.y());
        // QLineF angles run counter-clockwise, QTransform turns clockwise with y down, hence the
        // minus. The tip b is the frame's origin and the barbs lie behind it at negative x.
        frame.rotate(-QLineF(a, b).angle());
        path.moveTo(frame.map(QPointF(-h, -s)));
        path.lineTo(b);
        path.lineTo(frame.map(QPointF(-h, s)));
        path.moveTo(b);
        path.lineTo(a);
    }
    xyPathToGeo(path, geoUtil);
    return path;
}

#endif

KAV_EDITOR_END
