// What both legacy geometry values do alike.
#include "geopoints.h"

#include "geofunctions.h"
#include "projection_p.h"

#include <algorithm>
#include <cmath>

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

bool GeoPoints::isFinite() const
{
    return std::all_of(m_points.cbegin(), m_points.cend(), [](const QPointF &p) {
        return std::isfinite(p.x()) && std::isfinite(p.y());
    });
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

struct GeoPoints::PlaneCopy
{
    QVector<QPointF> from;
    QVector<QPointF> points;
    quint64 generation = 0;
};

bool GeoPoints::planeKept() const
{
    return m_plane && m_plane->generation == projectionGeneration()
           && m_plane->from.constData() == m_points.constData();
}

QPointF GeoPoints::planeAt(int i) const
{
    return planeKept() ? m_plane->points.at(i) : geoToXY(m_points.at(i));
}

QLineF GeoPoints::planeLine(int i, int j) const
{
    if (planeKept())
        return QLineF(m_plane->points.at(i), m_plane->points.at(j));
    // The second point first, as geoToXY of a line converts them.
    const QPointF p2 = geoToXY(m_points.at(j));
    return QLineF(geoToXY(m_points.at(i)), p2);
}

QVector<QPointF> GeoPoints::planePoints() const
{
    if (m_points.size() < 2)
        return m_points;
    if (planeKept())
        return m_plane->points;
    const quint64 generation = projectionGeneration();
    QVector<QPointF> points;
    if (!pointsToPlane(m_points, &points)) {
        // Not to be kept (a point failed, or the plane came or changed
        // meanwhile): the next call converts again, as it always did.
        m_plane.reset();
        return points;
    }
    // A new record: copies made before the points changed keep theirs.
    auto copy = QSharedPointer<PlaneCopy>::create();
    copy->points = points;
    copy->from = m_points;
    copy->generation = generation;
    m_plane = copy;
    return m_plane->points;
}

void GeoPoints::makeFlat()
{
    if (m_flat)
        return;
    m_flat = true;
    // A kept conversion was made under a plane that existed: the order of
    // the points does not matter then.
    if (planeKept()) {
        m_points = m_plane->points;
        return;
    }
    for (int i = m_points.size() - 1; i >= 0; --i)
        geoToXY(&m_points[i]);
}
