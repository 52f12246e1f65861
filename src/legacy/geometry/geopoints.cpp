// What both legacy geometry values do alike.
#include "geopoints.h"

#include "geofunctions.h"

#include <algorithm>

QRectF GeoPoints::boundingRect() const
{
    if (m_points.isEmpty())
        return QRectF();
    double minX = m_points.at(0).x(), maxX = minX;
    double minY = m_points.at(0).y(), maxY = minY;
    for (const QPointF &p : m_points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

QString GeoPoints::toString(bool z) const
{
    QString text;
    for (int i = 0; i < m_points.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(' ');
        text += QStringLiteral("%1,%2")
                    .arg(m_points.at(i).x(), 0, 'f', 8)
                    .arg(m_points.at(i).y(), 0, 'f', 8);
        if (z)
            text += QLatin1String(",0");
    }
    return text;
}

void GeoPoints::makeFlat()
{
    if (m_flat)
        return;
    m_flat = true;
    for (int i = m_points.size() - 1; i >= 0; --i)
        geoToXY(&m_points[i]);
}
