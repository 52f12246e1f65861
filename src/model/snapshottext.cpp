/*
 * Wraps geometry in a QVariant as a tagged list of points and turns it into text only when
 * resolved() is called. Empty or invalid geometry is stored as an empty string at once, so
 * isGeometry() is false for it and resolved() returns it untouched.
 */
#include "snapshottext_p.h"

#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "geometry/geotext.h"

#include <QMetaType>
#include <QVector>

namespace Kavrela {
namespace SnapshotTextDetail {

struct KeptGeometry
{
    enum Kind : quint8 { Polyline, Shape, Point };
    Kind kind = Polyline;
    QVector<QPointF> points;
};

} // namespace SnapshotTextDetail
} // namespace Kavrela

// Must stand at global scope, after the complete type and before the first use of fromValue() or
// qMetaTypeId() with it.
Q_DECLARE_METATYPE(Kavrela::SnapshotTextDetail::KeptGeometry)

namespace Kavrela {
namespace SnapshotText {

using SnapshotTextDetail::KeptGeometry;

namespace {

QVariant kept(KeptGeometry::Kind kind, const QVector<QPointF> &points)
{
    KeptGeometry geometry;
    geometry.kind = kind;
    geometry.points = points;
    return QVariant::fromValue(geometry);
}

} // namespace

QVariant polyline(const GeoPolyline &line)
{
    if (line.isEmpty())
        return QString();
    return kept(KeptGeometry::Polyline, line.points());
}

QVariant shape(const GeoShape &shape)
{
    if (shape.isEmpty())
        return QString();
    return kept(KeptGeometry::Shape, shape);
}

QVariant point(const QPointF &point)
{
    if (!pointIsValid(point))
        return QString();
    // Exactly one point is stored, which resolved() relies on when it takes constFirst().
    return kept(KeptGeometry::Point, QVector<QPointF>{point});
}

QVariant line(const QLineF &line)
{
    // QLineF is null when both ends coincide, so a line without length is kept as an empty string.
    if (line.isNull())
        return QString();
    return kept(KeptGeometry::Polyline, QVector<QPointF>{line.p1(), line.p2()});
}

bool isGeometry(const QVariant &value)
{
    return value.userType() == qMetaTypeId<KeptGeometry>();
}

QVariant resolved(const QVariant &value)
{
    if (!isGeometry(value))
        return value;
    const KeptGeometry geometry = value.value<KeptGeometry>();
    switch (geometry.kind) {
    case KeptGeometry::Polyline:
        // The kind picks the text form, since the points alone do not tell an open line from an
        // area.
        return GeoPolyline(geometry.points).toWKT2(2);
    case KeptGeometry::Shape:
        return GeoShape(geometry.points).toWKT2(2);
    case KeptGeometry::Point:
        return pointToWkt(geometry.points.constFirst(), 2);
    }
    return value;
}

} // namespace SnapshotText
} // namespace Kavrela
