#include "sumoitem.h"

#include "geometry/flatgeometry.h"
#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"

#include <QStringList>
#include <QXmlStreamWriter>

namespace Kavrela {

QString sumoNumber(double value)
{
    return QString::number(value, 'f', 1);
}

void SUMOItem::saveShape(QXmlStreamWriter &writer, const GeoPolyline &shape)
{
    saveShapePoints(writer, shape.points());
}

void SUMOItem::saveShape(QXmlStreamWriter &writer, const GeoShape &shape)
{
    saveShapePoints(writer, shape);
}

void SUMOItem::saveShapePoints(QXmlStreamWriter &writer, const QVector<QPointF> &points)
{
    QStringList pairs;
    pairs.reserve(points.size() == 1 ? 2 : points.size());
    for (const QPointF &p : points) {
        pairs << sumoNumber(p.x()) + QLatin1Char(',') + sumoNumber(p.y());
        updateBound(p);
    }
    if (pairs.size() == 1)
        pairs << pairs.constFirst();
    writer.writeAttribute(QStringLiteral("shape"), pairs.join(QLatin1Char(' ')));
}

void SUMOItem::saveXY(QXmlStreamWriter &writer, const QPointF &p)
{
    writer.writeAttribute(QStringLiteral("x"), sumoNumber(p.x()));
    writer.writeAttribute(QStringLiteral("y"), sumoNumber(p.y()));
    updateBound(p);
}

void SUMOItem::updateBound(const QPointF &p)
{
    if (m_bound.isNull()) {
        m_bound = QRectF(p, QSizeF(1, 1));
        return;
    }
    if (p.x() < m_bound.left())
        m_bound.setLeft(p.x());
    else if (p.x() > m_bound.right())
        m_bound.setRight(p.x());
    if (p.y() < m_bound.top())
        m_bound.setTop(p.y());
    else if (p.y() > m_bound.bottom())
        m_bound.setBottom(p.y());
}

double SUMOItem::shapeLength(const QVector<QPointF> &points)
{
    double length = 0;
    for (int i = 1; i < points.size(); ++i)
        length += flatDistance(points.at(i - 1), points.at(i));
    return length;
}

} // namespace Kavrela
