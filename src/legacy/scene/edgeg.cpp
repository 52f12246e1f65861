/*
 * Draws an edge's own outline and the painted lines between its lanes. objectChanged rebuilds the
 * outline, arrow and node connectors from the skeleton and, for an edge with lanes outside
 * wireframe mode, goes on to buildMarkings. That decides for each pair of neighbouring lanes where
 * lines run and whether they are solid or dashed, and queues them in a Marking item, except flat
 * polylines, which are built at once. The queue turns into painter paths when paths() is called.
 * The edge item and its Marking point at each other, and whichever is destroyed first clears the
 * other's pointer.
 */
#include "legacy/scene/layer.h"

#include "legacy/scene/edgeg.h"

#include "legacy/scene/itemcursors.h"
#include "legacy/scene/itemgeometry_p.h"
#include "legacy/scene/kavrelg.h"
#include "legacy/scene/pathfunctions.h"

#include "legacy/geometry/geofunctions.h"
#include "legacy/road/edge.h"
#include "legacy/road/lane.h"
#include "legacy/road/node.h"
#include "legacy/road/split.h"

#include <QPainter>

#include <cmath>
#include <limits>
#include <map>

namespace {

// Lengths in metres. A dash and a gap together repeat every 5 m.
const double markingWidth = 0.2;
const double dashLength = 2.0;
const double gapLength = 3.0;
const double solidEndLength = 10.0;

// The platform's fuzzy comparison of two points.
bool samePoint(const QPointF &a, const QPointF &b)
{
    return qFuzzyCompare(a.x(), b.x()) && qFuzzyCompare(a.y(), b.y());
}

// Needs a split, unlike allowsTram, which takes null as no tram. It holds only when the disallowed
// set equals the full mask, so one permitted class makes it false.
bool allowsNothing(const Split *split)
{
    return int(split->disallowed()) == Split::vcAll;
}

bool allowsTram(const Split *split)
{
    return split && (split->allowed() & Split::vcTram);
}

// A rectangle in degrees that holds the marking lines built along a
// polyline in degrees: its points lie markingWidth / 2 off the line in the
// projection's plane, which is metres to within a small scale; the box of the
// line grows by five times that in degrees of latitude and longitude.
QRectF markingBounds(const GeoPolyline &polyline)
{
    const QRectF box = polyline.boundingRect();
    const double grow = 2.5 * markingWidth;
    const double dy = grow / 110000.0;
    // The latitude farther from the equator has the smaller cosine and so gives the wider margin.
    // At 60 degrees the 0.5 m become about 0.000009 degrees of longitude and 0.0000045 of
    // latitude. The cap of 89 keeps the cosine clear of zero near a pole.
    const double latitude = std::min(89.0, std::max(std::fabs(box.top()), std::fabs(box.bottom())));
    const double c = std::cos(latitude * M_PI / 180);
    const double dx = grow / (111400.0 * std::max(c, 0.01));
    return box.adjusted(-dx, -dy, dx, dy);
}

// A piece of a plane polyline from d1 to d2 metres, stroked as one marking
// polygon (none for a piece of less than two points).
void addPiece(QVector<QPolygonF> *pieces, const GeoPolyline &polyline, double d1, double d2)
{
    const GeoPolyline piece = polyline.part(d1, d2, true);
    if (piece.count() < 2)
        return;
    pieces->append(QPolygonF(strokeRing(piece.points(), markingWidth)));
}

} // namespace

Marking::Marking(QGraphicsItem *parent) : QGraphicsItem(parent) {}

Marking::~Marking()
{
    // Deleted with its layer (the scene went first): the edge item forgets it.
    if (m_owner)
        m_owner->m_marking = nullptr;
    // The paths belong to this item; pointers obtained from paths() end with it.
    qDeleteAll(m_paths);
}

// May be larger than the painted lines, since queued ones are counted by their estimate. Reading
// it does not build them.
QRectF Marking::boundingRect() const
{
    return m_rect;
}

QPainterPath Marking::shape() const
{
    QRectF rect;
    // Calling paths() builds whatever is queued, so picking can be the first thing that needs the
    // lines. The result is one rectangle around all of them, gaps included.
    for (const QPainterPath *path : paths())
        rect |= path->boundingRect();
    QPainterPath shape;
    shape.addRect(rect);
    return shape;
}

// The list stays owned by the item, and a later buildMarkings may delete or refill its paths, so
// callers should not hold on to the pointers.
const QList<QPainterPath *> &Marking::paths() const
{
    buildLines();
    return m_paths;
}

void Marking::buildLines() const
{
    if (m_lines.isEmpty())
        return;
    // The queue is emptied before the work starts, so each line is added once and further calls
    // return at once. It is mutable because const callers such as shape trigger the building.
    const QVector<Line> lines = m_lines;
    m_lines.clear();
    for (const Line &line : lines) {
        if (line.path >= m_paths.size())
            continue;
        QPainterPath *path = m_paths.at(line.path);
        const QPainterPath built = Edgeg::markingPath(line.polyline, line.style, line.stopFlag);
        // One pair of lanes can have several lines, which collect in the same path.
        if (path->isEmpty())
            *path = built;
        else
            path->addPath(built);
    }
}

int Marking::type() const
{
    return Type;
}

void Marking::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // Returning before paths() also leaves the queued lines unbuilt for as long as wireframe mode
    // lasts.
    if (m_wireframe)
        return;
    QPen pen(Qt::white);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setOpacity(1.0);
    for (const QPainterPath *path : paths())
        fillKeptPath(painter, *path, QBrush(Qt::white));
}

// ---------------------------------------------------------------------------

Edgeg::Edgeg(Edge *edge, QGraphicsItem *parent)
    : GenericGraphicsItem(parent), GeometryEditor(this), m_edge(edge)
{
    // The marking is a sibling on its own layer and not a child of this item. Qt therefore does
    // not delete it with the edge item, and the destructor has to.
    Layer *markingLayer = siblingLayer(parent, Kavrelg::layerMarking);
    m_marking = new Marking(markingLayer ? markingLayer->itemParent() : parent);
    m_marking->m_owner = this;
    m_selectable = m_edge->lanesCount() == 0 || m_wireframe;
    setFlag(ItemIsSelectable, m_selectable);
    updateTooltip();
    setCursor(edgeCursor);
}

Edgeg::~Edgeg()
{
    endEdit();
    if (m_marking) {
        // Cleared first, so that ~Marking does not write back into the item being destroyed.
        m_marking->m_owner = nullptr;
        delete m_marking;
    }
}

QPolygonF Edgeg::skeletonPolygon() const
{
    return QPolygonF(m_edge->skeleton().points());
}

QGraphicsItem *Edgeg::marking() const
{
    return m_marking;
}

// Builds the queued lines as a side effect. The list is empty once the marking has gone with its
// layer.
QList<QPainterPath *> Edgeg::markingPaths() const
{
    return m_marking ? m_marking->paths() : QList<QPainterPath *>();
}

// Depends on the lane count and on wireframe mode, so it has to run again when either changes;
// objectChanged and setWireframe see to that.
void Edgeg::updateSelectable()
{
    m_selectable = m_edge->lanesCount() == 0 || m_wireframe;
    setFlag(ItemIsSelectable, m_selectable);
}

void Edgeg::objectChanged()
{
    prepareGeometryChange();
    m_outline = QPainterPath();
    updateSelectable();
    const GeoPolyline skeleton = m_edge->skeleton();
    if (!skeleton.isEmpty())
        addStroke(&m_outline, skeleton, 2.0);
    m_arrow = endArrow(skeleton);
    m_rect = skeleton.boundingRect() | m_arrow.boundingRect() | m_outline.boundingRect();
    m_startConnector = QLineF();
    m_endConnector = QLineF();
    if (m_selectable && !skeleton.isEmpty()) {
        Node *start = m_edge->start();
        Node *end = m_edge->end();
        // A connector is kept only where the skeleton stops short of the node's position. The
        // rectangle grows with it, because a plain QLineF adds nothing to the bounds by itself.
        if (start && !samePoint(start->pos(), skeleton.constFirst())) {
            m_startConnector = QLineF(start->pos(), skeleton.constFirst());
            m_rect |= QRectF(m_startConnector.p1(), m_startConnector.p2()).normalized();
        }
        if (end && !samePoint(skeleton.constLast(), end->pos())) {
            m_endConnector = QLineF(skeleton.constLast(), end->pos());
            m_rect |= QRectF(m_endConnector.p1(), m_endConnector.p2()).normalized();
        }
    }
    // In wireframe mode the markings are not rebuilt below. The flag records that, and
    // setWireframe(false) makes up for it.
    m_pending = m_wireframe;
    if (m_selectable)
        return;
    buildMarkings();
}

void Edgeg::buildMarkings()
{
    if (!m_marking)
        return;
    const int n = m_edge->lanesCount();
    QList<QPainterPath *> &paths = m_marking->m_paths;
    // One path for each gap between neighbours: four lanes need three. Existing path objects are
    // reused, surplus ones deleted.
    const int wanted = std::max(0, n - 1);
    while (paths.size() > wanted)
        delete paths.takeLast();
    while (paths.size() < wanted)
        paths.append(new QPainterPath);
    // Must precede the change of m_rect, which is the marking's bounding rectangle.
    m_marking->prepareGeometryChange();
    Layer::noteAreaChange(m_marking);
    m_marking->m_rect = QRectF();
    // Lines still queued from the previous layout are dropped, as their indexes and polylines may
    // no longer fit.
    m_marking->m_lines.clear();
    if (n < 2)
        return;
    // The lines are laid out here and drawn when first needed (painted,
    // picked or asked for); until then the rectangle of each line's polyline
    // grown by more than half a marking's width stands in for theirs.
    const auto addLine = [this](int index, const GeoPolyline &polyline, int style,
                                bool stopFlag) {
        if (polyline.count() < 2)
            return;
        // markingBounds reckons in degrees and does not suit a flat polyline, so that one is built
        // now and gives its exact rectangle.
        if (polyline.isFlat()) {
            QPainterPath &path = *m_marking->m_paths[index];
            const QPainterPath line = markingPath(polyline, style, stopFlag);
            if (path.isEmpty())
                path = line;
            else
                path.addPath(line);
            m_marking->m_rect |= line.boundingRect();
            return;
        }
        m_marking->m_lines.append({index, polyline, style, stopFlag});
        m_marking->m_rect |= markingBounds(polyline);
    };
    const double infinity = std::numeric_limits<double>::infinity();
    for (int i = 1; i < n; ++i) {
        QPainterPath &path = *paths[i - 1];
        // Emptied before the tests below, so a pair that is skipped shows no line.
        path = QPainterPath();
        Lane *a = m_edge->lane(i - 1);
        Lane *b = m_edge->lane(i);
        if (b->offset() != 0 || a->splitCount() == 0 || b->splitCount() == 0)
            continue;
        Node *aEnd = a->endNode();
        const bool stopFlag = aEnd && aEnd->type() == Node::Controlled && a->hasStopline(nullptr) &&
                              b->hasStopline(nullptr);
        // The line lies half of a's width off its skeleton. A backward lane is measured in the
        // opposite direction, so the sign changes to stay on the same side of the edge: 3.5 gives
        // 1.75 or -1.75.
        double half = a->width() * 0.5;
        if (!a->forward())
            half = -half;
        // The line between the two lanes along a's full skeleton: wanted only
        // where a lane has splits past its first or a start line, so made
        // when first asked for.
        GeoPolyline boundaryLine;
        // A flag and not a test for emptiness, so that an empty result is not computed again.
        bool boundaryMade = false;
        const auto boundary = [&]() -> const GeoPolyline & {
            if (!boundaryMade) {
                boundaryLine = a->fullSkeleton().parallel(half, true);
                boundaryMade = true;
            }
            return boundaryLine;
        };
        // Start of the next piece along the boundary; infinity means that no piece is open. The
        // map keeps the splits sorted by their distance on that same line, and a later split at an
        // equal distance replaces the earlier one.
        double start = infinity;
        std::map<double, Split *> splits;
        if (a->forward() == b->forward()) {
            for (Lane *lane : {a, b}) {
                // A lane with a single split adds neither splits nor its start line.
                if (lane->splitCount() <= 1)
                    continue;
                for (int k = 0; k < lane->splitCount(); ++k) {
                    Split *s = lane->split(k);
                    if (k == 0 && (splits.count(0.0) || allowsNothing(s)))
                        continue;
                    double d = 0;
                    if (k > 0) {
                        QPointF point;
                        const GeoPolyline &full = lane->fullSkeleton();
                        if (!full.isEmpty()) {
                            full.lineAtDistance(lane->fullLength() - s->distance(), true, &point);
                            boundary().pointOn(point, &d, true);
                        }
                        // A split less than 1 m from the start of the boundary is handled like the
                        // first split: its key comes from the stop line or the lane's end below.
                        if (full.isEmpty() || d < 1.0)
                            d = 0;
                        if (d != 0) {
                            splits[d] = s;
                            continue;
                        }
                    }
                    Node *end = lane->endNode();
                    if (lane->forward()) {
                        // A forward lane that does not end in a dead end needs a stop line here,
                        // otherwise the split is left out. At a dead end the key stays 0.
                        if (!end || end->type() != Node::DeadEnd) {
                            if (!lane->hasStopline(nullptr))
                                continue;
                            d = lane->stopDistance();
                        }
                    } else {
                        d = lane->hasStopline(nullptr) ? lane->stopDistance() : lane->fullLength();
                    }
                    splits[d] = s;
                }
                if (lane->hasStartline(nullptr)) {
                    QPointF point;
                    lane->fullSkeleton().lineAtDistance(lane->startDistance(), true, &point);
                    double d = 0;
                    boundary().pointOn(point, &d, true);
                    // When both lanes have a start line the farther one counts: 4 and 6 give 6.
                    start = std::isinf(start) ? d : std::max(start, d);
                } else if (Node *first = lane->startNode()) {
                    if (first->type() == Node::DeadEnd)
                        start = 0;
                }
            }
        }
        if (!splits.empty()) {
            // Goes through the splits by rising distance, each one ending a piece and opening the
            // next. With start at 5 and keys 40 and 90 the pieces are 5 to 40 and 40 to 90. With
            // no start the first key only opens a piece. Nothing is drawn past the last key.
            for (const auto &entry : splits) {
                const double key = entry.first;
                Split *s = entry.second;
                auto *own = qobject_cast<Lane *>(s->parent());
                Lane *other = own == a ? b : a;
                QPointF point;
                if (own)
                    own->fullSkeleton().lineAtDistance(s->distance(), true, &point);
                double d = 0;
                other->fullSkeleton().pointOn(point, &d, true);
                Split *otherSplit = other->splitAtDistance(d);
                if (!otherSplit)
                    otherSplit = other->split(0);
                // The style of a piece is taken from the split at its far end. Where changing
                // lanes is not allowed, a->right(false) decides between a solid line and none;
                // setting start to infinity discards the open piece, and the next one begins at
                // this key.
                int style = DashedLine;
                if (allowsNothing(s)) {
                    if (a->right(false) && std::fabs(start) > 1e-12)
                        style = SolidLine;
                    else
                        start = infinity;
                } else if (otherSplit &&
                           (allowsNothing(otherSplit) || !s->canMoveFromSplit(otherSplit))) {
                    if (a->right(false))
                        style = SolidLine;
                    else
                        start = infinity;
                }
                // Skips both the drawing and the advance of start, so an open piece carries on to
                // the next split that is not skipped.
                if (allowsTram(s) || allowsTram(otherSplit))
                    continue;
                if (key >= start) {
                    if (!std::isinf(start))
                        addLine(i - 1, boundary().part(start, key, true), style, stopFlag);
                    start = key;
                }
                if (std::isinf(start))
                    start = key;
            }
        } else {
            // No splits were collected, so one line runs along the whole of a's skeleton. Both
            // lanes have a first split, as pairs without one were passed over above. Lanes running
            // in opposite directions always get a solid line here.
            Split *first = a->split(0);
            Split *otherFirst = b->split(0);
            if (allowsTram(first) || allowsTram(otherFirst))
                continue;
            const int style = a->forward() == b->forward() && first->canMoveFromSplit(otherFirst)
                                  ? DashedLine
                                  : SolidLine;
            addLine(i - 1, a->skeleton().parallel(half, true), style, stopFlag);
        }
    }
}

QPainterPath Edgeg::markingPath(const GeoPolyline &polyline, int style, bool stopFlag)
{
    QPainterPath path;
    if (polyline.count() < 2)
        return path;
    // Built in plane metres and converted once.
    const GeoPolyline plane = polyline.isFlat() ? polyline : geoToXY(polyline);
    if (style != DashedLine) {
        addStroke(&path, plane, markingWidth);
    } else {
        const double length = plane.length();
        double offset = 0;
        if (stopFlag) {
            offset = solidEndLength;
            if (5.0 + solidEndLength > length) {
                addStroke(&path, plane, markingWidth);
                nearPathToGeo(&path, polyline, plane, markingWidth);
                return path;
            }
        }
        // The dashes are laid out first and the path is given the room they
        // take at once: grown dash by dash, it is copied each time and keeps
        // up to twice the room it needs.
        QVector<QPolygonF> pieces;
        if (stopFlag)
            addPiece(&pieces, plane, length - solidEndLength, length);
        // Counts back from the end, so the gap pattern is fixed there and any shortened dash falls
        // at the start. For 30 m without the stop flag the first dashes are 25 to 27 and 20 to 22;
        // with it, 20 to 30 is solid and the first dash is 15 to 17.
        for (double p = gapLength + offset; length > p; p += dashLength + gapLength)
            addPiece(&pieces, plane, std::max(0.0, length - p - dashLength), length - p);
        int elements = 0;
        // closeSubpath adds one more element to a polygon whose last point differs from its first.
        for (const QPolygonF &piece : qAsConst(pieces))
            elements += piece.size() + (piece.isClosed() ? 0 : 1);
        path.reserve(elements);
        for (const QPolygonF &piece : qAsConst(pieces)) {
            path.addPolygon(piece);
            path.closeSubpath();
        }
    }
    // A flat polyline is already in plane coordinates and its path stays there.
    if (!polyline.isFlat())
        nearPathToGeo(&path, polyline, plane, markingWidth);
    return path;
}

void Edgeg::setWireframe(bool on)
{
    if (on == m_wireframe)
        return;
    m_wireframe = on;
    if (m_marking)
        m_marking->m_wireframe = on;
    // Runs after m_wireframe is set, because the selectable state is derived from it;
    // objectChanged below reads the new value too.
    updateSelectable();
    // A full rebuild is needed only if the edge changed while in wireframe mode.
    if (m_pending && !on) {
        objectChanged();
        m_pending = false;
    }
    update();
}

void Edgeg::setEdit(bool on)
{
    if (isReadOnly() || on == edited())
        return;
    // Announced before the edit state changes, since that state can affect the item's extent.
    prepareGeometryChange();
    if (on) {
        startEdit(m_edge->skeleton());
    } else {
        endEdit();
        m_changed = false;
    }
}

void Edgeg::polylineChanged(const GeoPolyline &polyline)
{
    // When setSkeleton returns false, nothing is marked as changed and no dirty signal goes out.
    if (!m_edge->setSkeleton(documentPoints(polyline), true))
        return;
    if (edited())
        m_changed = true;
    m_edge->emitDirty();
}

