#include KAV_EDITOR_GENERATION_HEADER
#include "pathfunctions.h"

#include <QLineF>
#include <QTransform>

#include <algorithm>

KAV_EDITOR_BEGIN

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
