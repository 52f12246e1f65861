// Polygon value type of the model: one ring of points, no holes.
#pragma once

#include "kavrela_export.h"

#include <QMetaType>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

namespace Kavrela {

class GeoUtil;

class KAVRELA_EXPORT GeoShape : public QVector<QPointF>
{
public:
    GeoShape() = default;
    GeoShape(const GeoShape &other) = default;
    GeoShape(const QVector<QPointF> &points) : QVector<QPointF>(points) {}
    GeoShape &operator=(const GeoShape &other) = default;

    using QVector<QPointF>::append;
    void append(double x, double y) { QVector<QPointF>::append(QPointF(x, y)); }
    // As the legacy shape names it, for code both generations share.
    void setPoint(int i, const QPointF &p) { QVector<QPointF>::replace(i, p); }

    bool operator==(const GeoShape &other) const;
    bool operator!=(const GeoShape &other) const { return !(*this == other); }

    void close();
    QRectF boundingRect() const;
    void translate(const QPointF &v);
    bool containsPoint(const QPointF &p) const;
    void addEllipse(const QPointF &centre, double rx, double ry);
    QPointF pointOn(QPointF p, int *index = nullptr) const;
    static QRectF unitRect(const QPointF &p);

    // Boolean operations (Boost.Geometry overlay) on corrected copies of both
    // rings; the first result ring is kept. An exception of the overlay (its
    // invalid-input exception, also raised for NaN or infinite coordinates)
    // reaches the caller; this ring is then left unchanged.
    GeoShape &operator|=(const GeoShape &other);
    GeoShape &operator-=(const GeoShape &other);
    GeoShape intersected(const GeoShape &other) const;
    GeoShape united(const GeoShape &other) const;

    // Text forms
    QString toString(bool z = false) const;
    QString toString(int precision, bool z) const;
    static GeoShape fromString(const QString &text);
    static GeoShape fromGeoString(const QString &text, GeoUtil *util);
    QString toWKT() const;
    QString toWKT2(int precision) const;
    static GeoShape fromWKT(const QString &text);
    QString toGeoJson() const;
    QString toGeoJson2(int precision) const;
    QString toKmlPlacemark(const QString &name) const;
    QString toKmlPlacemark2(int precision, const QString &name) const;
};

} // namespace Kavrela

Q_DECLARE_METATYPE(Kavrela::GeoShape)
