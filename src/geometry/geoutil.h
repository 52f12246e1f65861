// Projection service: converts between a source coordinate system (by default
// WGS84 longitude/latitude in degrees) and the local plane of the model in
// metres, a transverse Mercator projection around a base point unless a
// definition text names another one.
#pragma once

#include "kavrela_export.h"

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace Kavrela {

class GeoPolyline;
class GeoShape;
struct GeoUtilPrivate;

class KAVRELA_EXPORT GeoUtil
{
public:
    GeoUtil();
    ~GeoUtil();
    GeoUtil(const GeoUtil &) = delete;
    GeoUtil &operator=(const GeoUtil &) = delete;

    // Drops both systems and the target definition; the source definition
    // and the last error stay.
    void clear();
    bool isInit() const;
    const char *projectionStr() const;
    const QString &lastError() const;
    bool hasError() const;

    // Replaces the whole state (the source definition returns to the
    // default) and creates the target system from the definition.
    void setProjectionStr(const char *definition);
    void setSourceProjectionStr(const char *definition);
    // Target = transverse Mercator whose origin (0, 0) is the given point.
    void setProjectionBasePoint(double lon, double lat);

    // Source -> plane. An uninitialised service takes the first point it
    // converts as its base point.
    QPointF geoToXY(const QPointF &p);
    void geoToXY(QPointF *p);
    QLineF geoToXY(const QLineF &line);
    void geoToXY(QLineF *line);
    QRectF geoToXY(const QRectF &r);
    void geoToXY(QRectF *r);
    void geoToXY(double *x, double *y);
    void geoToXY(GeoPolyline *polyline);
    void geoToXY(GeoShape *shape);

    // Plane -> source. A pair that cannot be converted keeps its value.
    QPointF xyToGeo(const QPointF &p);
    void xyToGeo(QPointF *p);
    QLineF xyToGeo(const QLineF &line);
    void xyToGeo(QLineF *line);
    QRectF xyToGeo(const QRectF &r);
    void xyToGeo(QRectF *r);
    void xyToGeo(double *x, double *y);
    void xyToGeo(GeoPolyline *polyline);
    void xyToGeo(GeoShape *shape);

    // A source point moved by (dx, dy) metres in the plane.
    QPointF translatePoint(const QPointF &p, double dx, double dy);
    // A source line shifted sideways by d metres in the plane.
    QLineF geoParallel(const QLineF &line, double d, bool forward);

private:
    void initProjection(double lon, double lat);
    bool latLonToGauss(double *x, double *y);
    bool gaussToLatLon(double *x, double *y);
    bool createSource();

    GeoUtilPrivate *d;
};

} // namespace Kavrela
