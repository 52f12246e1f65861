// GeoPolyline storage, access and mutation. The metric queries and the
// construction algorithms live in geopolyline_algo.cpp, the text forms in
// geotext.cpp.
#include "geopolyline.h"
#include "geopolyline_p.h"

#include <algorithm>
#include <cmath>

namespace Kavrela {

// Stores the points and keeps a bounding box beside them that is brought up to date as cheaply as
// each change allows. Adding a point only widens the box, while removing or moving one marks it
// stale, and boundingRect() rebuilds a stale box on the next request. Every new mutator has to do
// one or the other, or callers will get an outdated box.
GeoPolyline::GeoPolyline() : d(new GeoPolylinePrivate) {}

GeoPolyline::GeoPolyline(const GeoPolyline &other) : d(new GeoPolylinePrivate(*other.d)) {}

GeoPolyline::GeoPolyline(const QVector<QPointF> &points) : d(new GeoPolylinePrivate)
{
    d->points = points;
    d->stale = true;
}

// Going through append() builds the box along with the points. Two points are stored even when the
// line has zero length.
GeoPolyline::GeoPolyline(const QLineF &line) : d(new GeoPolylinePrivate)
{
    append(line.p1());
    append(line.p2());
}

GeoPolyline::~GeoPolyline()
{
    delete d;
}

void GeoPolyline::operator=(const GeoPolyline &other)
{
    // Comparing the private blocks makes self-assignment a no-op.
    if (d != other.d)
        *d = *other.d;
}

int GeoPolyline::count() const
{
    return d->points.count();
}

bool GeoPolyline::isEmpty() const
{
    return d->points.isEmpty();
}

const QPointF &GeoPolyline::at(int i) const
{
    return d->points.at(i);
}

const QPointF &GeoPolyline::constFirst() const
{
    return d->points.constFirst();
}

const QPointF &GeoPolyline::constLast() const
{
    return d->points.constLast();
}

const QVector<QPointF> &GeoPolyline::points() const
{
    return d->points;
}

// data() on the non-const vector detaches it from shared copies, so writes reach this polyline
// only. The detached buffer also makes GeoIndex treat its stored long line as out of date and test
// every segment instead.
QPointF *GeoPolyline::begin() const
{
    return d->points.data();
}

QPointF *GeoPolyline::end() const
{
    return d->points.data() + d->points.size();
}

int GeoPolyline::indexOf(const QPointF &p) const
{
    for (int i = 0; i < d->points.size(); ++i)
        if (d->points.at(i) == p)
            return i;
    return -1;
}

QLineF GeoPolyline::firstLine() const
{
    if (d->points.size() < 2)
        return QLineF(0, 0, 0, 0);
    return QLineF(d->points.at(0), d->points.at(1));
}

QLineF GeoPolyline::lastLine() const
{
    const int n = d->points.size();
    if (n < 2)
        return QLineF(0, 0, 0, 0);
    return QLineF(d->points.at(n - 2), d->points.at(n - 1));
}

// Const because it writes only through d, which lets boundingRect() refresh the cache on a const
// object. A NaN in the first point stays in the result, whereas std::min and std::max pass over a
// NaN in later points.
void GeoPolyline::recalcBound() const
{
    d->stale = false;
    if (d->points.isEmpty()) {
        d->bound = QRectF(0, 0, 0, 0);
        return;
    }
    double minX = d->points.at(0).x(), maxX = minX;
    double minY = d->points.at(0).y(), maxY = minY;
    for (const QPointF &p : d->points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    d->bound = QRectF(minX, minY, maxX - minX, maxY - minY);
}

// Expects p to be in the list already, so a size of 1 means p is the sole point and the old box is
// dropped. Otherwise the box only grows: from (0,0)-(10,5), the point (12,-1) gives (0,-1)-(12,5).
// On a stale box the result is provisional, as the flag stays set and a rebuild follows.
void GeoPolyline::extendBound(const QPointF &p)
{
    if (d->points.size() <= 1) {
        d->bound = QRectF(p.x(), p.y(), 0, 0);
        return;
    }
    QRectF &b = d->bound;
    if (p.x() > b.right())
        b.setRight(p.x());
    else if (p.x() < b.left())
        b.setLeft(p.x());
    if (p.y() < b.top())
        b.setTop(p.y());
    else if (p.y() > b.bottom())
        b.setBottom(p.y());
}

QRectF GeoPolyline::boundingRect() const
{
    if (d->stale)
        recalcBound();
    return d->bound;
}

void GeoPolyline::updateBound()
{
    d->stale = true;
    recalcBound();
}

double GeoPolyline::length() const
{
    double sum = 0;
    for (int i = 1; i < d->points.size(); ++i) {
        const QPointF v = d->points.at(i) - d->points.at(i - 1);
        sum += std::sqrt(v.x() * v.x() + v.y() * v.y());
    }
    return sum;
}

void GeoPolyline::append(const QPointF &p)
{
    d->points.append(p);
    extendBound(p);
}

void GeoPolyline::prepend(const QPointF &p)
{
    d->points.prepend(p);
    extendBound(p);
}

void GeoPolyline::insert(int i, const QPointF &p)
{
    d->points.insert(i, p);
    extendBound(p);
}

void GeoPolyline::remove(int i)
{
    d->points.remove(i);
    // The removed point may have defined an edge of the box, and shrinking needs a full pass.
    d->stale = true;
}

void GeoPolyline::setPoint(int i, const QPointF &p)
{
    if (i < 0 || i >= d->points.size())
        return;
    if (d->points.at(i) == p)
        return;
    d->points[i] = p;
    d->stale = true;
}

void GeoPolyline::clear()
{
    d->points.clear();
    d->bound = QRectF(0, 0, 0, 0);
    d->stale = false;
}

void GeoPolyline::translate(const QPointF &v)
{
    for (QPointF &p : d->points)
        p += v;
    // A stale box is moved as well, harmlessly, because it remains marked for rebuilding.
    d->bound.translate(v);
}

void GeoPolyline::offset(const QPointF &v)
{
    translate(v);
}

void GeoPolyline::invert()
{
    if (d->points.size() < 2)
        return;
    // Reversing keeps the same set of points, so the box stays valid.
    std::reverse(d->points.begin(), d->points.end());
}

GeoPolyline GeoPolyline::inverted() const
{
    GeoPolyline r(*this);
    r.invert();
    return r;
}

GeoPolyline &GeoPolyline::operator+=(const GeoPolyline &other)
{
    if (other.isEmpty())
        return *this;
    if (!isEmpty()) {
        const QPointF v = other.constFirst() - constLast();
        // Ends closer than 0.1 count as one joint, and the other line's first point wins: (10,0)
        // followed by (10.05,0) keeps only (10.05,0), while (10.2,0) would leave both.
        if (std::sqrt(v.x() * v.x() + v.y() * v.y()) < 0.1)
            d->points.removeLast();
    }
    // Copy first: other may be *this.
    const QVector<QPointF> pts = other.points();
    d->points += pts;
    d->stale = true;
    return *this;
}

// Compares point by point with a tolerance of 0.009 per coordinate, so order matters and a
// reversed line differs. Such equality is not transitive: x values 0, 0.008 and 0.016 match
// pairwise in sequence, but the first and last do not.
bool GeoPolyline::operator==(const GeoPolyline &other) const
{
    if (d == other.d)
        return true;
    if (d->points.size() != other.d->points.size())
        return false;
    for (int i = 0; i < d->points.size(); ++i) {
        const QPointF &a = d->points.at(i);
        const QPointF &b = other.d->points.at(i);
        if (std::fabs(a.x() - b.x()) > 0.009 || std::fabs(a.y() - b.y()) > 0.009)
            return false;
    }
    return true;
}

} // namespace Kavrela
