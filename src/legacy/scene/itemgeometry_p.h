// Metric constructions of the legacy items: built in the plane of the legacy
// model's projection (geoToXY) and handed back in scene coordinates, which
// are the model's degrees (xyToGeo).
#pragma once

#include "legacy/geometry/geopolyline.h"

#include <QLineF>
#include <QPainterPath>
#include <QPolygonF>
#include <QVector>

// The points, given in a frame whose origin is the end of the plane segment
// and whose x axis runs along it, in scene coordinates.
QPolygonF framePolygon(const QLineF &planeSegment, const QVector<QPointF> &framePoints);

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
// by point; the two differ by a few micrometres at most.
void addStroke(QPainterPath *path, const GeoPolyline &polyline, double w);

// A path built in plane metres at most offset metres off a scene polyline
// (plane: the same polyline in the plane), taken back to degrees as the
// outlines of addStroke are. With a plane polyline, or one whose plane form
// does not match, each point is converted on its own (xyPathToGeo).
void nearPathToGeo(QPainterPath *path, const GeoPolyline &polyline, const GeoPolyline &plane,
                   double offset);
