/*
 * Turns points and shapes into the attributes of SUMO elements. The saveShape() overloads all end
 * in saveShapePoints(), and each point written there or by saveXY() is also passed to
 * updateBound(), so writing an item has the side effect of reporting its extent.
 */
#include "sumoitem.h"
#include "sumo/common/sumonumber.h"

#include "geometry/flatgeometry.h"
#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"

#include <QStringList>
#include <QXmlStreamWriter>

#include <cmath>

namespace Kavrela {

namespace {

void appendNumber(QString &text, double value)
{
    appendSumoNumber(text, value);
}

} // namespace

void SUMOItem::saveShape(QXmlStreamWriter &writer, const GeoPolyline &shape)
{
    saveShapePoints(writer, shape.points());
}

void SUMOItem::saveShape(QXmlStreamWriter &writer, const GeoShape &shape)
{
    saveShapePoints(writer, shape);
}

void SUMOItem::saveShape(QXmlStreamWriter &writer, const QVector<QPointF> &points)
{
    saveShapePoints(writer, points);
}

void SUMOItem::saveShapePoints(QXmlStreamWriter &writer, const QVector<QPointF> &points)
{
    QString text;
    // A guess of 16 characters per point that spares repeated growth; longer text still fits.
    text.reserve(points.size() * 16);
    for (const QPointF &p : points) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        appendNumber(text, p.x());
        text += QLatin1Char(',');
        appendNumber(text, p.y());
        updateBound(p);
    }
    // A lone point is written twice, "x,y" becoming "x,y x,y", so that the shape still has two
    // positions. No points give an empty attribute.
    if (points.size() == 1)
        text += QLatin1Char(' ') + text;
    writer.writeAttribute(QStringLiteral("shape"), text);
}

void SUMOItem::saveXY(QXmlStreamWriter &writer, const QPointF &p)
{
    writer.writeAttribute(QStringLiteral("x"), sumoNumber(p.x()));
    writer.writeAttribute(QStringLiteral("y"), sumoNumber(p.y()));
    updateBound(p);
}

// Adds up the distances between neighbouring points; fewer than two points give 0.
double SUMOItem::shapeLength(const QVector<QPointF> &points)
{
    double length = 0;
    for (int i = 1; i < points.size(); ++i)
        length += flatDistance(points.at(i - 1), points.at(i));
    return length;
}

} // namespace Kavrela
