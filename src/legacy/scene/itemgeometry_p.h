// Metric constructions of the legacy items: built in the plane of the legacy
// model's projection (geoToXY) and handed back in scene coordinates, which
// are the model's degrees (xyToGeo).
#pragma once

#include "legacy/geometry/geopolyline.h"

#include <QLineF>
#include <QPainterPath>
#include <QPolygonF>
#include <QVector>

// A plane of metres about one scene point, joined to the scene's degrees by
// the projection's local derivative there, the same linear map both ways: a
// point taken into it and back lands where it was. Within reach metres of its
// origin, a construction offset metres from a line in this plane is where the
// projection puts it to a few micrometres (reach = nearReach(offset)); the
// derivative is measured at a lattice node some metres apart and shared by
// the planes about that node, so most planes cost no projection call.
class LocalPlane
{
public:
    // About the lattice node nearest the centre of the polyline's bounding
    // rect; valid when the projection answers there and every vertex lies
    // within reach metres.
    LocalPlane(const GeoPolyline &polyline, double reach);

    bool isValid() const { return m_valid; }
    // The polyline's vertices in the plane (when valid).
    const QVector<QPointF> &points() const { return m_points; }
    QPointF toPlane(const QPointF &geo) const;
    QPointF toGeo(const QPointF &plane) const;

private:
    QPointF m_origin;
    // Degrees per metre along the plane's x and y axes, and the inverse.
    QPointF m_dx;
    QPointF m_dy;
    double m_inverse[4] = {0, 0, 0, 0};
    QVector<QPointF> m_points;
    bool m_valid = false;
};

// How far from a local plane's origin a construction offset metres off its
// line stays within a few micrometres of the projection.
double nearReach(double offset);

// The points, given in a frame whose origin is the end of the plane segment
// and whose x axis runs along it, in scene coordinates.
QPolygonF framePolygon(const QLineF &planeSegment, const QVector<QPointF> &framePoints);
// The same with the segment in a local plane, and the points taken back
// through it.
QPolygonF framePolygon(const QLineF &planeSegment, const QVector<QPointF> &framePoints,
                       const LocalPlane &local);

// The arrow head at the end of a scene polyline: (-3, -1), the last point,
// (-3, 1) in the frame of its last segment, in metres. Empty for fewer than
// two points.
QPolygonF endArrow(const GeoPolyline &polyline);

// Direction marks along a scene polyline, w metres to each side: on every
// segment a mark of length step = 3w (0.8 of the segment when it is shorter
// than two such steps) every 1.5 steps from its start; a filled triangle per
// mark, or an open arrow head with its shaft (open). No marks on a segment
// whose step is no positive finite number (zero or negative width).
QPainterPath chevronPath(const GeoPolyline &polyline, double w, bool open);

// The polyline stroked w metres wide as a closed polygon of the path. The
// outline of a scene polyline (up to 20 m wide) is taken back to degrees
// through the projection's local derivative at the nearest vertex, not point
// by point; the two differ by a few micrometres at most. A short polyline
// (within nearReach(w / 2) of its centre) is stroked in one local plane
// (given, or measured here).
void addStroke(QPainterPath *path, const GeoPolyline &polyline, double w,
               const LocalPlane *local = nullptr);

// path->addPolygon(polygon) and path->closeSubpath(), with the same elements;
// an empty path gets room for just those elements (a path a scene item keeps
// would otherwise hold room for 16 whatever its size).
void addClosedPolygon(QPainterPath *path, const QPolygonF &polygon);

// A rectangle in scene coordinates that holds the outline addStroke builds
// for the polyline in the local plane (the plane box of its vertices grown by
// w / 2, taken through the plane), without building it; false when addStroke
// would not build it in that plane.
bool strokeBounds(const GeoPolyline &polyline, double w, const LocalPlane &local, QRectF *out);

// A plane polyline stroked w metres wide: the closed ring GeoPolyline::stroke
// gives (the left side forward, the right side back), to rounding.
QVector<QPointF> strokeRing(const QVector<QPointF> &plane, double w);

// A path built in plane metres at most offset metres off a scene polyline
// (plane: the same polyline in the plane), taken back to degrees as the
// outlines of addStroke are (legs over 20 m long get vertices in between, so
// that no point is taken from a far vertex). With a plane polyline, or one whose plane form
// does not match, each point is converted on its own (xyPathToGeo).
void nearPathToGeo(QPainterPath *path, const GeoPolyline &polyline, const GeoPolyline &plane,
                   double offset);
