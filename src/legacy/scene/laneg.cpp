/*
 * Turns a lane into cached painter paths and paints from them. objectChanged() rebuilds the hit
 * shape, the bounds and one path per split at once, but only marks the end arrow and the chevrons
 * outdated; these are rebuilt when next asked for. Edits run the other way: polylineChanged()
 * stores the edited skeleton in the lane and reports it with emitDirty(). The path at index i in
 * m_splitPaths belongs to split i of the lane, and paint() relies on that pairing.
 */
#include "legacy/scene/laneg.h"

#include "legacy/scene/itemcursors.h"
#include "legacy/scene/itemgeometry_p.h"
#include "legacy/scene/pathfunctions.h"

#include "legacy/geometry/geofunctions.h"
#include "legacy/road/lane.h"
#include "legacy/road/split.h"

#include <QPainter>

#include <algorithm>

QColor Laneg::markerColor = QColor::fromRgba(0xFFFF0000);
// The top byte is the alpha: 0x7F leaves the band about half transparent, so whatever lies beneath
// shows through.
QColor Laneg::roadColor = QColor::fromRgba(0x7F000000);
QColor Laneg::sidewalkColor = QColor::fromRgba(0x7FC0C0C0);

Laneg::Laneg(Lane *lane, QGraphicsItem *parent)
    : GenericGraphicsItem(parent), GeometryEditor(this), m_lane(lane)
{
    setFlags(ItemIsSelectable | ItemIsFocusable);
    updateTooltip();
    setCursor(laneCursor);
    setAcceptDrops(true);
}

Laneg::~Laneg()
{
    endEdit();
    // The list owns its paths, and splitPaths() hands out these same pointers, so callers must not
    // keep them beyond the item's life.
    qDeleteAll(m_splitPaths);
}

int Laneg::type() const
{
    return Type;
}

QRectF Laneg::boundingRect() const
{
    return m_rect;
}

QPainterPath Laneg::shape() const
{
    return m_shape;
}

NetObject *Laneg::networkObject()
{
    return m_lane;
}

bool Laneg::isChanged()
{
    return m_changed;
}

void Laneg::objectChanged()
{
    // Must come before m_rect changes, because the scene still needs the old bounds to update its
    // index and repaint the old area.
    prepareGeometryChange();
    const GeoPolyline skeleton = m_lane->skeleton();
    const GeoPolyline full = m_lane->fullSkeleton();
    m_shape = QPainterPath();
    if (!skeleton.isEmpty())
        addStroke(&m_shape, skeleton, m_lane->width());
    // The full skeleton is included because paint() draws the whole of it while the lane is
    // edited.
    m_rect = full.boundingRect() | m_shape.boundingRect();

    const int n = m_lane->splitCount();
    // With an unchanged split count the path objects are overwritten in place, so pointers taken
    // from splitPaths() stay valid; a changed count deletes them all.
    if (m_splitPaths.size() != n) {
        qDeleteAll(m_splitPaths);
        m_splitPaths.clear();
        for (int i = 0; i < n; ++i)
            m_splitPaths.append(new QPainterPath(splitShape(m_lane->split(i), GeoPolyline())));
    } else {
        for (int i = 0; i < n; ++i)
            *m_splitPaths[i] = splitShape(m_lane->split(i), GeoPolyline());
    }

    // The end arrow is drawn only while the lane is edited: built then.
    m_arrowOutdated = true;
    m_chevronsOutdated = true;
}

QPainterPath Laneg::chevrons() const
{
    if (m_chevronsOutdated) {
        // The mark size follows the lane width: a lane 3.5 wide passes 1.4. The cache members are
        // mutable so that this const getter can fill them.
        m_chevrons = chevronPath(m_lane->skeleton(), m_lane->width() * 0.4, false);
        m_chevronsOutdated = false;
    }
    return m_chevrons;
}

QColor Laneg::splitColor(Split *split)
{
    // This compares the whole mask instead of testing one bit, so a split shared by pedestrians
    // and another class gets the road colour, as does a null split.
    if (split && int(split->allowed()) == Split::vcPedestrian)
        return sidewalkColor;
    return roadColor;
}

QPainterPath Laneg::splitShape(Split *split, const GeoPolyline &skeleton)
{
    QPainterPath path;
    if (!split)
        return path;
    auto *lane = qobject_cast<Lane *>(split->parent());
    const bool given = !skeleton.isEmpty();
    const GeoPolyline line = given ? skeleton : split->skeleton();
    // The tram bit decides first: a split that allows trams along with other classes is still
    // drawn as a track.
    if (!(split->allowed() & Split::vcTram)) {
        if (int(split->disallowed()) == Split::vcAll)
            return path;
        if (given) {
            addStroke(&path, line, lane ? lane->width() : 0);
        } else {
            addClosedPolygon(&path, QPolygonF(split->shape().points()));
        }
        return path;
    }
    // A tram track: sleepers every metre from 0.75 m and two rails, built in
    // metres.
    const double w = std::min(2.0, lane ? lane->width() : 0.0);
    const GeoPolyline plane = line.count() < 2 ? line : geoToXY(line);
    if (plane.count() < 2)
        return path;
    const double length = plane.length();
    // A 3 m track gets sleepers at 0.75, 1.75 and 2.75 m.
    for (double d = 0.75; d < length; d += 1.0) {
        QPointF at;
        QLineF segment = plane.lineAtDistance(d, true, &at);
        // Moves the segment so that it starts at the sleeper's point. The normal then starts there
        // too, and its points at -0.5 and 0.5 lie half the track width to either side.
        segment.translate(at - segment.p1());
        QLineF normal = segment.normalVector();
        normal.setLength(w);
        const GeoPolyline bar({normal.pointAt(-0.5), normal.pointAt(0.5)}, true);
        addStroke(&path, bar, 0.25);
    }
    // The rails lie 0.35 of the width off the centre: for a 2 m track 0.7 m to each side, so 1.4 m
    // apart.
    addStroke(&path, plane.parallel(0.35 * w, true), 0.2);
    addStroke(&path, plane.parallel(-0.35 * w, true), 0.2);
    xyPathToGeo(path);
    return path;
}

void Laneg::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen(Qt::white);
    pen.setCosmetic(true);
    painter->setPen(pen);
    for (int i = 0; i < m_splitPaths.size(); ++i) {
        Split *split = m_lane->split(i);
        if (!split)
            continue;
        QColor fill;
        // A colour set by setColor() wins over the selection's yellow, which wins over the split's
        // own colour.
        if (m_color.isValid())
            fill = m_color;
        else if (isSelected())
            fill = Qt::yellow;
        else
            fill = splitColor(split);
        painter->setBrush(QBrush(fill));
        drawKeptPath(painter, *m_splitPaths.at(i));
    }
    if (edited()) {
        painter->setOpacity(1);
        QPen black(Qt::black);
        black.setCosmetic(true);
        painter->setPen(black);
        painter->setBrush(QBrush(Qt::black));
        const GeoPolyline full = m_lane->fullSkeleton();
        painter->drawPolyline(QPolygonF(full.points()));
        if (m_arrowOutdated) {
            m_arrow = endArrow(full);
            m_arrowOutdated = false;
        }
        painter->drawPolygon(m_arrow);
    }
    // The call to chevrons() also refreshes m_chevrons, which is drawn directly below, so it has
    // to stay ahead of the drawing.
    if (isSelected() && !chevrons().isEmpty()) {
        QPen black(Qt::black);
        black.setCosmetic(true);
        painter->setPen(black);
        painter->setBrush(QBrush(m_color.isValid() ? m_color : QColor(Qt::darkGreen)));
        drawKeptPath(painter, m_chevrons);
    }
}

void Laneg::setEdit(bool on)
{
    if (isReadOnly() || on == edited())
        return;
    prepareGeometryChange();
    if (on) {
        startEdit(m_lane->fullSkeleton());
    } else {
        endEdit();
        // Ending the edit clears the change mark, so isChanged() speaks only of the current edit
        // session.
        m_changed = false;
    }
}

void Laneg::polylineChanged(const GeoPolyline &polyline)
{
    // A skeleton the lane does not take leaves the change mark alone and sends no dirty signal.
    if (!m_lane->setFullSkeleton(documentPoints(polyline)))
        return;
    if (edited())
        m_changed = true;
    m_lane->emitDirty();
}

void Laneg::addEditPoint(const QPointF &p)
{
    if (edited())
        GeometryEditor::addEditPoint(p);
}

void Laneg::addNewPoint(const QPointF &p)
{
    if (edited())
        GeometryEditor::addNewPoint(p);
}

void Laneg::setColor(QColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void Laneg::resetColor()
{
    // An invalid colour means that no override is set.
    if (!m_color.isValid())
        return;
    m_color = QColor();
    update();
}
