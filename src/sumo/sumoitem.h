// Common base of the items of the SUMO model and the number and shape formats
// of every SUMO file.
#pragma once

#include "kavrela_export.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

class QXmlStreamWriter;

namespace Kavrela {

class GeoPolyline;
class GeoShape;

// A coordinate, length, position, speed or width as written to SUMO files:
// fixed notation with one decimal.
KAVRELA_EXPORT QString sumoNumber(double value);

// Base of the SUMO model items: the rectangle that the points an item has
// written so far span.
class KAVRELA_EXPORT SUMOItem
{
public:
    SUMOItem() = default;

    // A null rectangle until the item writes its first point.
    QRectF boundingRect() const { return m_bound; }

    // The attribute "shape" of the current element: "x,y" pairs separated by
    // single spaces; a single point is written twice. Every point grows the
    // bounds.
    void saveShape(QXmlStreamWriter &writer, const GeoPolyline &shape);
    void saveShape(QXmlStreamWriter &writer, const GeoShape &shape);
    // The attributes "x" and "y"; the point grows the bounds.
    void saveXY(QXmlStreamWriter &writer, const QPointF &p);
    // A null rectangle becomes the 1 x 1 rectangle at p; otherwise the
    // rectangle stretches to take p in.
    void updateBound(const QPointF &p);

    // Length of the path through the points.
    static double shapeLength(const QVector<QPointF> &points);

private:
    void saveShapePoints(QXmlStreamWriter &writer, const QVector<QPointF> &points);

    QRectF m_bound;
};

} // namespace Kavrela
