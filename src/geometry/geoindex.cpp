// GeoIndex: Boost.Geometry R-tree of key boxes and the exact tests of the
// queries.
#include "geoindex.h"
#include "boostgeometry_p.h"
#include "geopolyline.h"
#include "geoshape.h"

#include "model/netobject.h"

#include <boost/geometry/index/rtree.hpp>

#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

namespace Kavrela {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

using Box = bg::model::box<QPointF>;
using Segment = bg::model::referring_segment<const QPointF>;
using Value = std::pair<Box, NetObject *>;

// Box of a rectangle of any sign of width and height.
Box boxOf(const QRectF &rect)
{
    const QRectF r = rect.normalized();
    return Box(r.topLeft(), r.bottomRight());
}

bool isFinite(const Box &box)
{
    return std::isfinite(box.min_corner().x()) && std::isfinite(box.min_corner().y())
        && std::isfinite(box.max_corner().x()) && std::isfinite(box.max_corner().y());
}

// Whether both ends of the segment lie beyond the same side of the box; a
// NaN coordinate never counts as beyond.
bool segmentBeside(const QPointF &a, const QPointF &b, const Box &box)
{
    const QPointF &lo = box.min_corner();
    const QPointF &hi = box.max_corner();
    return (a.x() < lo.x() && b.x() < lo.x()) || (a.x() > hi.x() && b.x() > hi.x())
        || (a.y() < lo.y() && b.y() < lo.y()) || (a.y() > hi.y() && b.y() > hi.y());
}

} // namespace

struct GeoIndexTree
{
    bgi::rtree<Value, bgi::quadratic<16, 4>> tree;

    // Objects whose key box intersects the box (a shared boundary counts),
    // in tree order, filtered by the exact test.
    template <class Test> QList<NetObject *> query(const Box &box, Test test) const
    {
        std::vector<Value> candidates;
        tree.query(bgi::intersects(box), std::back_inserter(candidates));
        QList<NetObject *> result;
        for (const Value &value : candidates) {
            if (test(value.second))
                result.append(value.second);
        }
        return result;
    }
};

GeoIndex::GeoIndex() : m_tree(new GeoIndexTree) {}

GeoIndex::~GeoIndex()
{
    delete m_tree;
}

void GeoIndex::addObject(NetObject *obj)
{
    if (!obj)
        return;
    QRectF rect;
    const GeoShape &shape = obj->shape();
    if (!shape.isEmpty()) {
        rect = shape.boundingRect();
    } else {
        const GeoPolyline &skeleton = obj->skeleton();
        if (!skeleton.isEmpty()) {
            rect = skeleton.boundingRect();
        } else {
            const QPointF &p = obj->pos();
            if (std::isnan(p.x()))
                return;
            rect = QRectF(p.x() - 0.5, p.y() - 0.5, 1, 1);
        }
    }
    const Box box = boxOf(rect);
    // The tree cannot hold a box with NaN or infinite corners: an object
    // with such coordinates has no place in it.
    if (!isFinite(box))
        return;
    m_tree->tree.insert(Value(box, obj));
}

QList<NetObject *> GeoIndex::items(const QRectF &rect) const
{
    const Box box = boxOf(rect);
    return m_tree->query(box, [&box](NetObject *obj) {
        const GeoShape &shape = obj->shape();
        if (!shape.isEmpty())
            return !bg::disjoint(shape, box);
        const QVector<QPointF> &skeleton = obj->skeleton().points();
        if (skeleton.size() == 1)
            return bg::covered_by(skeleton.constFirst(), box);
        if (!skeleton.isEmpty()) {
            for (int i = 1; i < skeleton.size(); ++i) {
                const QPointF &a = skeleton.at(i - 1);
                const QPointF &b = skeleton.at(i);
                // A segment beside the box on one side misses it: long
                // lines (routes) are mostly such segments.
                if (segmentBeside(a, b, box))
                    continue;
                if (!bg::disjoint(Segment(a, b), box))
                    return true;
            }
            return false;
        }
        const QPointF &p = obj->pos();
        return std::isnan(p.x()) || bg::covered_by(p, box);
    });
}

QList<NetObject *> GeoIndex::items(const GeoPolyline &line) const
{
    const QVector<QPointF> &points = line.points();
    return m_tree->query(boxOf(line.boundingRect()), [&points](NetObject *obj) {
        const GeoShape &shape = obj->shape();
        // Boost.Geometry does not call an empty line string disjoint from a
        // ring; an empty line meets no shape.
        if (!shape.isEmpty())
            return !points.isEmpty() && !bg::disjoint(points, shape);
        const QVector<QPointF> &skeleton = obj->skeleton().points();
        if (!skeleton.isEmpty())
            return bg::intersects(points, skeleton);
        const QPointF &p = obj->pos();
        return std::isnan(p.x()) || bg::covered_by(p, points);
    });
}

QList<NetObject *> GeoIndex::items(const GeoShape &shape) const
{
    return m_tree->query(boxOf(shape.boundingRect()), [&shape](NetObject *obj) {
        const GeoShape &own = obj->shape();
        if (!own.isEmpty())
            return !bg::disjoint(shape, own);
        const QVector<QPointF> &skeleton = obj->skeleton().points();
        if (!skeleton.isEmpty())
            return !bg::disjoint(skeleton, shape);
        const QPointF &p = obj->pos();
        return std::isnan(p.x()) || (shape.size() >= 4 && bg::covered_by(p, shape));
    });
}

} // namespace Kavrela
