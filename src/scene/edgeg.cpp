/*
 * Draws edges and edge groups from the model and lets their skeletons be edited. objectChanged
 * rebuilds the outline and connectors, and for an edge also the arrowhead and lane markings. The
 * markings live in a separate Marking item on another layer; edge and marking point at each other,
 * and whichever is destroyed first clears the other's pointer. While an edge is selectable its
 * markings are left as they are and caught up on leaving wireframe. In both classes setEdit opens
 * and closes an edit, and polylineChanged carries the edited line back to the model.
 */
#include "edgeg.h"

#include "layer.h"
#include "networkg.h"
#include "pathfunctions.h"
#include "toolcursors.h"

#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "geometry/geoutil.h"
#include "road/edge.h"
#include "road/edgegroup.h"
#include "road/lane.h"
#include "road/node.h"

#include <QPainter>
#include <QTransform>

namespace {

// These sizes are in model metres and are applied before the conversion to scene coordinates. A
// dash and its gap repeat every 5 m.
const double markingWidth = 0.2;
const double dashLength = 2.0;
const double gapLength = 3.0;
const double solidEndLength = 10.0;
const double outlineWidth = 2.0;

void addStroke(QPainterPath *path, const Kavrela::GeoPolyline &line, double width)
{
    path->addPolygon(QPolygonF(line.stroke(width)));
}

// Connectors from the start node to the skeleton and from the skeleton to
// the end node, where they differ; their rectangles join rect.
void connectors(const Kavrela::GeoPolyline &s, Kavrela::Node *start, Kavrela::Node *end,
                Kavrela::GeoUtil *geo, QLineF *startLine, QLineF *endLine, QRectF *rect)
{
    *startLine = QLineF();
    *endLine = QLineF();
    // Both lines are already null and rect is untouched. An empty skeleton has no end points to
    // connect.
    if (s.isEmpty())
        return;
    // The line is projected before it joins rect, which holds scene coordinates. The rectangle is
    // normalized because b may lie left of or above a.
    auto make = [&](const QPointF &a, const QPointF &b, QLineF *out) {
        QLineF line(a, b);
        if (Kavrelga::isProjected(geo))
            geo->xyToGeo(&line);
        *out = line;
        *rect |= QRectF(line.p1(), line.p2()).normalized();
    };
    // A missing node, or one exactly on the end of the skeleton, leaves the line null, and
    // painting skips null lines.
    if (start && start->pos() != s.constFirst())
        make(start->pos(), s.constFirst(), startLine);
    if (end && s.constLast() != end->pos())
        make(s.constLast(), end->pos(), endLine);
}

} // namespace

Marking::Marking(QGraphicsItem *parent) : QGraphicsItem(parent) {}

Marking::~Marking()
{
    // Deleted with its layer (the scene went first): the edge item forgets it.
    if (m_owner)
        m_owner->m_marking = nullptr;
}

QRectF Marking::boundingRect() const
{
    return m_rect;
}

int Marking::type() const
{
    return Type;
}

void Marking::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen = painter->pen();
    // A cosmetic pen keeps its width in pixels at every zoom.
    pen.setCosmetic(true);
    painter->setPen(pen);
    if (m_hidden || m_paths.isEmpty())
        return;
    painter->setOpacity(1.0);
    // Painted from the last lane to the first, so the line of lane 0 ends up on top.
    for (int i = m_paths.size() - 1; i >= 0; --i)
        Kavrelga::fillKeptPath(painter, m_paths.at(i), QBrush(Qt::white));
}

namespace Kavrelga {

QColor EdgeGroupg::markerColor = QColor::fromRgba(0xFFFF0000);

Edgeg::Edgeg(Kavrela::Edge *edge, Kavrela::GeoUtil *geo, QGraphicsItem *parent)
    : GenericGraphicsItem(parent, geo), GeometryEditor(this), m_edge(edge)
{
    // The marking is a child of the marking layer, not of this item, so it is stacked with that
    // layer. Without such a layer it shares the edge's parent.
    Layer *markingLayer = siblingLayer(parent, Networkg::layerMarking);
    m_marking = new Marking(markingLayer ? markingLayer->itemParent() : parent);
    m_marking->m_owner = this;
    updateSelectable();
    updateTooltip();
    setCursor(edgeCursor);
}

Edgeg::~Edgeg()
{
    // An edit still open is ended here, while the edge item's own members still exist.
    if (!isReadOnly() && edited()) {
        prepareGeometryChange();
        endEdit();
        m_changed = false;
    }
    // The marking is not a child of this item and has to be deleted explicitly. Its owner is
    // cleared first, so its destructor does not write back here. If the marking went first, the
    // pointer is already null.
    if (m_marking) {
        m_marking->m_owner = nullptr;
        delete m_marking;
    }
}

void Edgeg::updateSelectable()
{
    // An edge with lanes can be selected only in wireframe; an edge without lanes can be selected
    // in either mode.
    const bool selectable = m_edge->lanesCount() == 0 || m_wireframe;
    if (selectable != m_selectable) {
        m_selectable = selectable;
        setFlag(ItemIsSelectable, selectable);
    }
}

QPolygonF Edgeg::skeletonPolygon() const
{
    return m_polygon;
}

void Edgeg::objectChanged(int)
{
    prepareGeometryChange();
    m_rect = QRectF();
    m_outline = QPainterPath();
    const Kavrela::GeoPolyline s = m_edge->skeleton();
    // Runs before the test of m_selectable below, since the number of lanes may have changed since
    // the last refresh.
    updateSelectable();
    m_polygon = QPolygonF(s.points());
    xyPolygonToGeo(m_polygon, geoUtil());
    addStroke(&m_outline, s, outlineWidth);
    m_arrow = QPolygonF();
    // The direction of the arrow needs a last segment, so a skeleton of fewer than two points has
    // no arrowhead.
    if (s.count() >= 2) {
        const QPointF l = s.constLast();
        const QPointF p = s.at(s.count() - 2);
        QTransform frame;
        frame.translate(l.x(), l.y());
        // The frame has its origin at the end point and its x axis along the last segment. For a
        // segment from (0, 0) to (10, 0) the corners are (7, -1), (10, 0) and (7, 1).
        frame.rotate(-QLineF(p, l).angle());
        m_arrow = QPolygonF(QVector<QPointF>{frame.map(QPointF(-3, -1)), l,
                                              frame.map(QPointF(-3, 1))});
        xyPolygonToGeo(m_arrow, geoUtil());
        m_rect |= m_arrow.boundingRect();
    }
    xyPathToGeo(m_outline, geoUtil());
    m_rect |= m_outline.boundingRect();
    // A skeleton without points clears the connectors too.
    connectors(s, m_edge->start(), m_edge->end(), geoUtil(), &m_startConnector, &m_endConnector,
               &m_rect);
    // The work on the markings is put off here, and setWireframe(false) looks at the flag to catch
    // up.
    if (m_selectable) {
        m_markingsOutdated = true;
        return;
    }
    rebuildMarkings();
}

void Edgeg::rebuildMarkings()
{
    // Null once the marking has been deleted with its layer.
    if (!m_marking)
        return;
    const int n = m_edge->lanesCount();
    const QList<Kavrela::Edge *> opposites = m_edge->opposite();
    Kavrela::Edge *opposite = opposites.isEmpty() ? nullptr : opposites.first();
    // The list is brought to one path per lane, so that index i stands for lane i. Lanes without a
    // line keep an empty path.
    while (m_marking->m_paths.size() > n)
        m_marking->m_paths.removeLast();
    while (m_marking->m_paths.size() < n)
        m_marking->m_paths.append(QPainterPath());
    m_marking->m_rect = QRectF();
    m_marking->prepareGeometryChange();
    Layer::noteAreaChange(m_marking);
    for (int i = 0; i < n; ++i) {
        Kavrela::Lane *lane = m_edge->lane(i);
        Kavrela::Lane *next = i + 1 < n ? m_edge->lane(i + 1) : nullptr;
        m_marking->m_paths[i] = QPainterPath();
        // No bit set means that no vehicle class may use the lane, and it gets no line.
        if (!lane->allowed())
            continue;
        // A lane that ends at a node other than a dead end and has a stop line gets an unbroken
        // stretch before it. The node is tested first because it may be null.
        const bool solidEnd = lane->endNode() &&
                              lane->endNode()->type() != Kavrela::Node::DeadEnd &&
                              lane->hasStopline(nullptr);
        if (lane->allowed() & Kavrela::Lane::vcTram)
            continue;
        Marking::LineKind kind;
        // Between two lanes of the edge the line is dashed, and it is left out when the neighbour
        // is closed or carries trams.
        if (next) {
            if ((next->allowed() & Kavrela::Lane::vcTram) || !next->allowed())
                continue;
            kind = Marking::DashedLine;
        } else {
            // This is the last lane, so its line separates the two directions. It needs an
            // opposite edge with lanes, and leaving the loop here skips no further lane.
            if (!opposite || opposite->lanesCount() == 0)
                break;
            Kavrela::Lane *last = opposite->lane(opposite->lanesCount() - 1);
            if (!last->allowed() || (last->allowed() & Kavrela::Lane::vcTram))
                break;
            // The lanes of both directions count together: 2 + 2 gives a double line, 1 + 2 a
            // single one.
            kind = n + opposite->lanesCount() >= 4 ? Marking::DoubleLine : Marking::SolidLine;
        }
        // The lane's skeleton is shifted by half its width to reach its edge, 1.75 m for a lane
        // 3.5 m wide.
        const Kavrela::GeoPolyline boundary = lane->skeleton().parallel(lane->width() / 2, true);
        m_marking->m_paths[i] = markingPath(boundary, kind, solidEnd, geoUtil());
        m_marking->m_rect |= m_marking->m_paths.at(i).boundingRect();
    }
    m_marking->update();
}

QPainterPath Edgeg::markingPath(const Kavrela::GeoPolyline &line, Marking::LineKind kind,
                                bool solidEnd, Kavrela::GeoUtil *geo)
{
    // The pieces are laid out first and the path is given room for all of
    // them at once: grown piece by piece, a line of many dashes (a marking
    // for each lane) kept up to twice the room it needs.
    QVector<QPolygonF> pieces;
    bool closed = false;
    const auto add = [&pieces](const Kavrela::GeoPolyline &piece) {
        pieces.append(QPolygonF(piece.stroke(markingWidth)));
    };
    switch (kind) {
    case Marking::SolidLine:
        add(line);
        break;
    case Marking::DoubleLine:
        // One strip is laid, not two. The negative shift brings it 0.2 m back from the boundary
        // towards the lane.
        add(line.parallel(-markingWidth, true));
        break;
    case Marking::DashedLine: {
        const double len = line.length();
        const double period = dashLength + gapLength;
        double tail = 0;
        if (solidEnd) {
            tail = solidEndLength;
            // Too short for the solid stretch plus one period: a 12 m line is drawn solid
            // throughout, while one of 15 m still goes on to the dashed layout.
            if (period + solidEndLength > len) {
                add(line);
                break;
            }
        }
        closed = true;
        if (solidEnd)
            add(line.part(len - solidEndLength, len, true));
        // Dashes are laid backwards from the end. For 42 m with a solid end, offset starts at 13,
        // so the first dash covers 27 to 29, the next 22 to 24, and the sixth 2 to 4.
        const int k = int(len / period);
        double offset = gapLength + tail;
        for (int j = 0; j < k; ++j) {
            const double end = len - offset;
            // The count k ignores the solid stretch, so the dashes can run out early. At 42 m k is
            // 8, but the seventh dash would end at -1.
            if (end < 0)
                break;
            add(line.part(end - dashLength, end, true));
            offset += period;
        }
        break;
    }
    }
    QPainterPath path;
    int elements = 0;
    // Closing an open polygon adds one more element, so an open piece of 4 points needs 5. The sum
    // has to match what the next loop appends.
    for (const QPolygonF &piece : qAsConst(pieces))
        elements += piece.size() + (closed && !piece.isClosed() ? 1 : 0);
    path.reserve(elements);
    for (const QPolygonF &piece : qAsConst(pieces)) {
        path.addPolygon(piece);
        if (closed)
            path.closeSubpath();
    }
    // Converted last, so that the lengths and widths above stay in metres.
    xyPathToGeo(path, geo);
    return path;
}

void Edgeg::setWireframe(bool on)
{
    if (on == m_wireframe)
        return;
    m_wireframe = on;
    if (m_marking) {
        // Hidden through its own flag, which paint() checks, and not through the item's
        // visibility.
        m_marking->m_hidden = on;
        m_marking->update();
    }
    updateSelectable();
    update();
    // m_wireframe is already off, so objectChanged now rebuilds the markings of an edge with
    // lanes. The number passed has no effect, because objectChanged ignores its argument.
    if (m_markingsOutdated && !on) {
        objectChanged(15);
        // Cleared after the call, because objectChanged sets it again for an edge without lanes.
        m_markingsOutdated = false;
    }
}

void Edgeg::setEdit(bool on)
{
    if (isReadOnly())
        return;
    if (on && !edited()) {
        prepareGeometryChange();
        startEdit(m_edge->skeleton());
    } else if (!on && edited()) {
        prepareGeometryChange();
        endEdit();
        // The flag covers one edit, so it is reset when the edit ends.
        m_changed = false;
    }
}

void Edgeg::polylineChanged(const Kavrela::GeoPolyline &polyline)
{
    Kavrela::GeoPolyline line = polyline;
    // The editor works in scene coordinates and the model in metres, so a projected line is
    // converted back first.
    if (isProjected(geoUtil()))
        geoUtil()->geoToXY(&line);
    // The line is stored in either case, but it counts as a change only if the model took it
    // during an edit.
    if (m_edge->setSkeleton(line) && edited())
        m_changed = true;
}

// ---------------------------------------------------------------------------

EdgeGroupg::EdgeGroupg(Kavrela::EdgeGroup *group, Kavrela::GeoUtil *geo, QGraphicsItem *parent)
    : GenericGraphicsItem(parent, geo), GeometryEditor(this), m_group(group)
{
    updateTooltip();
    setCursor(edgeCursor);
    setFlag(ItemIsSelectable, true);
}

EdgeGroupg::~EdgeGroupg()
{
    // Ends an open edit in the same way as the edge item does.
    if (!isReadOnly() && edited()) {
        prepareGeometryChange();
        endEdit();
        m_changed = false;
    }
}

QRectF EdgeGroupg::boundingRect() const
{
    return m_rect;
}

QPainterPath EdgeGroupg::shape() const
{
    return m_outline;
}

int EdgeGroupg::type() const
{
    return Type;
}

Kavrela::NetObject *EdgeGroupg::networkObject()
{
    return m_group;
}

void EdgeGroupg::updateVisibility()
{
    // With edges present and no wireframe the group stays hidden, except while it is being edited.
    setVisible(m_wireframe || m_group->edgeCount() == 0 || edited());
}

void EdgeGroupg::objectChanged(int)
{
    prepareGeometryChange();
    m_rect = QRectF();
    const Kavrela::GeoPolyline s = m_group->skeleton();
    m_outline = QPainterPath();
    m_skeleton = QPainterPath();
    addStroke(&m_outline, s, outlineWidth);
    xyPathToGeo(m_outline, geoUtil());
    m_rect |= m_outline.boundingRect();
    // The points are converted one by one into an open path. It is drawn as a thin line, while the
    // wider outline serves as the shape.
    if (!s.isEmpty()) {
        m_skeleton.moveTo(geoPos(s.constFirst()));
        for (int i = 1; i < s.count(); ++i)
            m_skeleton.lineTo(geoPos(s.at(i)));
    }
    connectors(s, m_group->start(), m_group->end(), geoUtil(), &m_startConnector,
               &m_endConnector, &m_rect);
    // The number of edges may have changed, and visibility depends on it.
    updateVisibility();
}

void EdgeGroupg::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen = painter->pen();
    pen.setCosmetic(true);
    // An assigned colour wins over the selection colour. Otherwise an unselected group keeps the
    // painter's pen and gets just a black brush.
    if (m_colour.isValid()) {
        pen.setColor(m_colour);
        painter->setBrush(m_colour);
    } else if (isSelected()) {
        pen.setColor(Qt::darkGreen);
        painter->setBrush(QColor(Qt::darkGreen));
    } else {
        painter->setBrush(QColor(Qt::black));
    }
    painter->setPen(pen);
    painter->setOpacity(1.0);
    strokeKeptPath(painter, m_skeleton, pen);
    // Set after the skeleton has been drawn, so that only the connectors are dashed.
    pen.setStyle(Qt::DashLine);
    painter->setPen(pen);
    if (!m_startConnector.isNull())
        painter->drawLine(m_startConnector);
    if (!m_endConnector.isNull())
        painter->drawLine(m_endConnector);
}

void EdgeGroupg::setWireframe(bool on)
{
    if (on == m_wireframe)
        return;
    m_wireframe = on;
    // Switching this flag off also deselects the item, so no selection remains on a group that is
    // about to be hidden.
    setFlag(ItemIsSelectable, on);
    updateVisibility();
}

void EdgeGroupg::setEdit(bool on)
{
    if (isReadOnly())
        return;
    if (on && !edited()) {
        prepareGeometryChange();
        startEdit(m_group->skeleton());
    } else if (!on && edited()) {
        prepareGeometryChange();
        endEdit();
        m_changed = false;
    }
    // Has to follow startEdit or endEdit, because visibility depends on edited().
    updateVisibility();
}

bool EdgeGroupg::isChanged()
{
    return m_changed;
}

void EdgeGroupg::setColor(QColor color)
{
    if (color == m_colour)
        return;
    m_colour = color;
    update();
}

void EdgeGroupg::resetColor()
{
    // An invalid colour stands for none assigned, which is what paint() tests.
    if (!m_colour.isValid())
        return;
    m_colour = QColor();
    update();
}

void EdgeGroupg::addEditPoint(const QPointF &p)
{
    // Points that arrive outside an edit are dropped.
    if (edited())
        GeometryEditor::addEditPoint(p);
}

void EdgeGroupg::addNewPoint(const QPointF &p)
{
    if (edited())
        GeometryEditor::addNewPoint(p);
}

void EdgeGroupg::polylineChanged(const Kavrela::GeoPolyline &polyline)
{
    Kavrela::GeoPolyline line = polyline;
    // Works on a copy, because the argument is const and the model expects metres.
    if (isProjected(geoUtil()))
        geoUtil()->geoToXY(&line);
    if (m_group->setSkeleton(line) && edited())
        m_changed = true;
}

} // namespace Kavrelga
