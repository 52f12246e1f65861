// GeoShape: ring storage, containment and the boolean operations.
#include "geoshape.h"
#include "matrix.h"
#include "kernel/overlay.h"
#include "ringalgo_p.h"

#include <algorithm>
#include <cmath>

namespace Kavrela {

// Compares point by point with a tolerance of 0.009 on each axis: 1.000 and 1.008 count as equal,
// 1.000 and 1.010 do not. The order matters too, so the same ring started at another corner is
// unequal. Equality does not carry over: 0 equals 0.008 and 0.008 equals 0.016, but 0 does not
// equal 0.016.
bool GeoShape::operator==(const GeoShape &other) const
{
    // Copies of a QVector share their buffer until one is changed, so equal pointers settle the
    // matter without a loop.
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

// Repeats the first point at the end unless it is there already, so a second call adds nothing.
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
    // Starting from the first point, not from zero, keeps the origin out of the result. Points
    // (2,3) and (5,1) give x 2, y 1, width 3, height 2.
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

bool GeoShape::containsPoint(const QPointF &p) const
{
    return ringContainsPoint(constData(), size(), p);
}

void GeoShape::addEllipse(const QPointF &centre, double rx, double ry)
{
    ringAppendEllipse(*this, centre, rx, ry);
}

QPointF GeoShape::pointOn(QPointF p, int *index) const
{
    return ringPointOn(constData(), size(), p, index);
}

// Square of side 1 centred on p: (3,4) gives the corners (2.5,3.5) and (3.5,4.5).
QRectF GeoShape::unitRect(const QPointF &p)
{
    return QRectF(p.x() - 0.5, p.y() - 0.5, 1, 1);
}

namespace {

using KavKernel::Overlay;

GeoShape firstOverlayRing(const GeoShape &a, const GeoShape &b, Overlay op)
{
    return GeoShape(KavKernel::firstOverlayRing(a, b, op));
}

} // namespace

GeoShape Matrix::map(const GeoShape &shape) const
{
    GeoShape r;
    r.reserve(shape.size());
    for (const QPointF &p : shape)
        r.append(map(p));
    return r;
}

GeoShape &GeoShape::operator|=(const GeoShape &other)
{
    *this = firstOverlayRing(*this, other, Overlay::Union);
    return *this;
}

GeoShape &GeoShape::operator-=(const GeoShape &other)
{
    const GeoShape rest = firstOverlayRing(*this, other, Overlay::Difference);
    // An empty difference, as when other covers this ring, is not taken over: the ring stays as it
    // was instead of becoming empty. operator|= has no such test.
    if (!rest.isEmpty())
        *this = rest;
    return *this;
}

GeoShape GeoShape::intersected(const GeoShape &other) const
{
    return firstOverlayRing(*this, other, Overlay::Intersection);
}

GeoShape GeoShape::united(const GeoShape &other) const
{
    return firstOverlayRing(*this, other, Overlay::Union);
}

} // namespace Kavrela
