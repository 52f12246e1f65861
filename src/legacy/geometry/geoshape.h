// Legacy polygon value: one ring with the flat flag.
#pragma once

#include "geopoints.h"

class KAVREL_EXPORT GeoShape : public GeoPoints
{
public:
    explicit GeoShape(bool flat = false) : GeoPoints(flat) {}
    GeoShape(const QVector<QPointF> &points, bool flat = false) : GeoPoints(points, flat) {}

    using GeoPoints::append;
    void append(double x, double y) { m_points.append(QPointF(x, y)); }

    // geoToXY and xyToGeo of the shape, whatever its flag says.
    GeoShape flatted() const;
    GeoShape geo() const;
    // Converts to geographic when force is true or the shape is flat.
    void makeGeo(bool force = false);

    // Overlays on flat copies; the result carries this shape's flag. An
    // exception of the overlay reaches the caller.
    GeoShape &operator-=(const GeoShape &other);
    GeoShape &operator|=(const GeoShape &other);
    GeoShape intersected(const GeoShape &other) const;
    GeoShape united(const GeoShape &other) const;

    void addEllipse(const QPointF &centre, double rx, double ry);
    QPointF pointOn(const QPointF &p, int *index = nullptr) const;
    // A 1 m square centred on a geographic point, in geographic corners.
    static QRectF unitRect(const QPointF &p);

    // On the stored coordinates
    void close();
    bool containsPoint(const QPointF &p) const;
    void translate(const QPointF &v);

    QString toWKT() const;
    QString toKmlPlacemark(const QString &name) const;
    static GeoShape fromString(const QString &text);
    static GeoShape fromWKT(const QString &text);
};
