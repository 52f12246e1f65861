// GeoIndex: Boost.Geometry R-tree of key boxes and the exact tests of the
// queries.
#include "geoindex.h"
#include "boostgeometry_p.h"
#include "geopolyline.h"
#include "geoshape.h"

#include "model/netobject.h"

#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace Kavrela {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

using Box = bg::model::box<QPointF>;
using Segment = bg::model::referring_segment<const QPointF>;
struct LongLine;

// An object in the tree, with its long centre line when it has one.
struct Filed
{
    NetObject *obj;
    const LongLine *line;

    bool operator==(const Filed &other) const { return obj == other.obj && line == other.line; }
};

using Value = std::pair<Box, Filed>;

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

// The centre line of an object with many points, as it was when the object
// was filed, cut into runs of segments with the box of each run. A query
// tests only the runs whose boxes meet its box, as long as the object still
// has that very line (the copy kept here shares its data; any change of the
// object's line gives it other data).
struct LongLine
{
    static constexpr int runLength = 8;

    QVector<QPointF> points;
    // Box of the points first .. first + runLength of run i.
    std::vector<Box> runs;

    // Null when the line is short or has a coordinate that is not finite.
    static std::unique_ptr<LongLine> make(const QVector<QPointF> &points)
    {
        if (points.size() <= 4 * runLength)
            return nullptr;
        auto line = std::make_unique<LongLine>();
        line->points = points;
        for (int first = 0; first + 1 < points.size(); first += runLength) {
            const int last = std::min(first + runLength, points.size() - 1);
            QPointF lo = points.at(first);
            QPointF hi = lo;
            for (int i = first + 1; i <= last; ++i) {
                const QPointF &p = points.at(i);
                lo = QPointF(std::min(lo.x(), p.x()), std::min(lo.y(), p.y()));
                hi = QPointF(std::max(hi.x(), p.x()), std::max(hi.y(), p.y()));
            }
            const Box box(lo, hi);
            if (!isFinite(box))
                return nullptr;
            line->runs.push_back(box);
        }
        return line;
    }

    // Whether this is the line the object has now.
    bool isCurrent(const QVector<QPointF> &current) const
    {
        return current.constData() == points.constData() && current.size() == points.size();
    }
};

// Whether the segment from a to b meets the box.
bool segmentMeets(const QPointF &a, const QPointF &b, const Box &box)
{
    // A segment beside the box on one side misses it: long lines (routes)
    // are mostly such segments.
    return !segmentBeside(a, b, box) && !bg::disjoint(Segment(a, b), box);
}

bool boxesMeet(const Box &a, const Box &b)
{
    return a.min_corner().x() <= b.max_corner().x() && b.min_corner().x() <= a.max_corner().x()
        && a.min_corner().y() <= b.max_corner().y() && b.min_corner().y() <= a.max_corner().y();
}

} // namespace

struct GeoIndexTree
{
    bgi::rtree<Value, bgi::quadratic<16, 4>> tree;
    // The long centre lines of the filed objects.
    std::vector<std::unique_ptr<LongLine>> longLines;

    // Objects whose key box intersects the box (a shared boundary counts),
    // in tree order, filtered by the exact test.
    template <class Test> QList<NetObject *> query(const Box &box, Test test) const
    {
        std::vector<Value> candidates;
        tree.query(bgi::intersects(box), std::back_inserter(candidates));
        QList<NetObject *> result;
        for (const Value &value : candidates) {
            if (test(value.second.obj, value.second.line))
                result.append(value.second.obj);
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
    std::unique_ptr<LongLine> line;
    if (shape.isEmpty())
        line = LongLine::make(obj->skeleton().points());
    m_tree->tree.insert(Value(box, Filed{obj, line.get()}));
    if (line)
        m_tree->longLines.push_back(std::move(line));
}

QList<NetObject *> GeoIndex::items(const QRectF &rect) const
{
    const Box box = boxOf(rect);
    return m_tree->query(box, [&box](NetObject *obj, const LongLine *line) {
        const GeoShape &shape = obj->shape();
        if (!shape.isEmpty())
            return !bg::disjoint(shape, box);
        const QVector<QPointF> &skeleton = obj->skeleton().points();
        if (skeleton.size() == 1)
            return bg::covered_by(skeleton.constFirst(), box);
        if (!skeleton.isEmpty()) {
            if (line && line->isCurrent(skeleton)) {
                const std::vector<Box> &runs = line->runs;
                for (size_t run = 0; run < runs.size(); ++run) {
                    if (!boxesMeet(runs[run], box))
                        continue;
                    const int first = int(run) * LongLine::runLength;
                    const int last = std::min(first + LongLine::runLength, skeleton.size() - 1);
                    for (int i = first + 1; i <= last; ++i) {
                        if (segmentMeets(skeleton.at(i - 1), skeleton.at(i), box))
                            return true;
                    }
                }
                return false;
            }
            for (int i = 1; i < skeleton.size(); ++i) {
                if (segmentMeets(skeleton.at(i - 1), skeleton.at(i), box))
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
    return m_tree->query(boxOf(line.boundingRect()), [&points](NetObject *obj, const LongLine *) {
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
    return m_tree->query(boxOf(shape.boundingRect()), [&shape](NetObject *obj, const LongLine *) {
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
