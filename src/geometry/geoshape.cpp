// GeoShape: ring storage, containment and the boolean operations.
#include "geoshape.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace Kavrela {

bool GeoShape::operator==(const GeoShape &other) const
{
    if (constData() == other.constData())
        return true;
    if (size() != other.size())
        return false;
    for (int i = 0; i < size(); ++i) {
        const QPointF &a = at(i);
        const QPointF &b = other.at(i);
        if (std::fabs(a.x() - b.x()) > 0.009 || std::fabs(a.y() - b.y()) > 0.009)
            return false;
    }
    return true;
}

void GeoShape::close()
{
    if (size() < 2)
        return;
    if (constLast() != constFirst())
        QVector<QPointF>::append(constFirst());
}

QRectF GeoShape::boundingRect() const
{
    if (isEmpty())
        return QRectF();
    double minX = at(0).x(), maxX = minX;
    double minY = at(0).y(), maxY = minY;
    for (const QPointF &p : *this) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

void GeoShape::translate(const QPointF &v)
{
    for (QPointF &p : *this)
        p += v;
}

// Non-zero winding rule, as QPolygonF::containsPoint(p, Qt::WindingFill).
static void windingEdge(const QPointF &p1, const QPointF &p2, const QPointF &pt, int *winding)
{
    double x1 = p1.x(), y1 = p1.y();
    double x2 = p2.x(), y2 = p2.y();
    if (qFuzzyCompare(y1, y2))
        return;
    int dir = 1;
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        dir = -1;
    }
    if (pt.y() >= y1 && pt.y() < y2) {
        const double x = x1 + ((x2 - x1) / (y2 - y1)) * (pt.y() - y1);
        if (x <= pt.x())
            *winding += dir;
    }
}

bool GeoShape::containsPoint(const QPointF &p) const
{
    if (isEmpty())
        return false;
    int winding = 0;
    QPointF last = at(0);
    for (int i = 1; i < size(); ++i) {
        const QPointF &e = at(i);
        windingEdge(last, e, p, &winding);
        last = e;
    }
    if (last != at(0))
        windingEdge(last, at(0), p, &winding);
    return winding != 0;
}

QRectF GeoShape::unitRect(const QPointF &p)
{
    return QRectF(p.x() - 0.5, p.y() - 0.5, 1, 1);
}

} // namespace Kavrela
