// Free geometry functions of the legacy model: the plane and distance
// functions shared with the current generation, the process-wide projection
// between WGS84 (longitude, latitude in degrees) and a local transverse
// Mercator plane in metres, and the legacy line functions and text forms.
//
// The plane is defined around the first geographic point converted to it and
// lasts until clearProjection(). The state is process-wide and unguarded: all
// calls come from the model's one thread.
#pragma once

#include "generation.h"
#include "geopolyline.h"
#include "geoshape.h"

#include "geometry/common/flatfunctions.h"
#include "geometry/common/kmltext.h"

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QString>

// Projection
KAVREL_EXPORT void initProjection(double lon, double lat);
KAVREL_EXPORT void clearProjection();
// The plane's definition text; "" when no plane is defined.
KAVREL_EXPORT const char *projectionStr();

// Geographic to plane. While no plane can be made the input comes back.
KAVREL_EXPORT GeoPolyline geoToXY(const GeoPolyline &polyline);
KAVREL_EXPORT GeoShape geoToXY(const GeoShape &shape);
KAVREL_EXPORT QLineF geoToXY(const QLineF &line);
KAVREL_EXPORT QPointF geoToXY(const QPointF &p);
KAVREL_EXPORT QRectF geoToXY(const QRectF &r);
KAVREL_EXPORT void geoToXY(double *x, double *y);
KAVREL_EXPORT void geoToXY(QLineF *line);
KAVREL_EXPORT void geoToXY(QPointF *p);
KAVREL_EXPORT void geoToXY(QRectF *r);

// Plane to geographic. While no plane exists the input comes back.
KAVREL_EXPORT GeoPolyline xyToGeo(const GeoPolyline &polyline);
KAVREL_EXPORT GeoShape xyToGeo(const GeoShape &shape);
KAVREL_EXPORT QLineF xyToGeo(const QLineF &line);
KAVREL_EXPORT QPointF xyToGeo(const QPointF &p);
KAVREL_EXPORT QRectF xyToGeo(const QRectF &r);
KAVREL_EXPORT void xyToGeo(double *x, double *y);
KAVREL_EXPORT void xyToGeo(QLineF *line);
KAVREL_EXPORT void xyToGeo(QPointF *p);
KAVREL_EXPORT void xyToGeo(QRectF *r);
// Every point in place; the flag stays as it was.
KAVREL_EXPORT void xyToGeo(GeoPolyline *polyline);

// Geometry
KAVREL_EXPORT QPointF translatePoint(const QPointF &p, double dx, double dy);
KAVREL_EXPORT QLineF geoParallel(const QLineF &line, double d, bool forward);
KAVREL_EXPORT void flatPolylineOffset(GeoPolyline &polyline, double d, bool forward);
KAVREL_EXPORT GeoPolyline aestheticJoinLines(QLineF l1, QLineF l2, bool flat, bool noCurve);
KAVREL_EXPORT GeoPolyline geoCreateBezier(const QPointF &p0, const QPointF &p1, const QPointF &p2,
                                          const QPointF &p3, const QPointF &p4, bool flat);
KAVREL_EXPORT GeoPolyline geoCreateBezier(const QPointF &p0, const QPointF &p1, const QPointF &p2,
                                          const QPointF &p3, bool flat);

// A point or the points of a polyline or shape as the text forms hold them
// and read back: each coordinate at 8 decimals. Positions made while editing
// are held so, that what is worked out from them comes out the same after
// the document is read back (an undo or redo).
KAVREL_EXPORT QPointF documentPoint(const QPointF &p);
KAVREL_EXPORT GeoPolyline documentPoints(const GeoPolyline &polyline);
KAVREL_EXPORT GeoShape documentPoints(const GeoShape &shape);

// Text forms (8 decimals, the coordinates as given)
KAVREL_EXPORT QString pointToWkt(const QPointF &p);
KAVREL_EXPORT QString pointToKml(const QPointF &p, const QString &name);
KAVREL_EXPORT QString lineToKml(const QLineF &line, const QString &name, double arrow);
