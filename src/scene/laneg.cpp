/*
 * Draws a lane as a filled area in scene coordinates. objectChanged rebuilds the kept paths and
 * the rectangle from the model lane; paint, shape and boundingRect read what it left, so the item
 * has no outline until its first call. The arrows are the exception: objectChanged marks them
 * outdated and painting a selected lane rebuilds them.
 */
#include "laneg.h"

#include "pathfunctions.h"
#include "toolcursors.h"

#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "road/lane.h"

#include <QPainter>

#include <algorithm>

namespace Kavrelga {

QColor Laneg::markerColor = QColor::fromRgba(0xFFFF0000);
QColor Laneg::roadColor = QColor::fromRgba(0x7F000000);
QColor Laneg::sidewalkColor = QColor::fromRgba(0x7FC0C0C0);
QColor Laneg::splitlaneColor = QColor::fromRgba(0x7FFF0000);

Laneg::Laneg(Kavrela::Lane *lane, Kavrela::GeoUtil *geo, QGraphicsItem *parent)
    : GenericGraphicsItem(parent, geo), m_lane(lane)
{
    setFlags(ItemIsSelectable | ItemIsFocusable);
    updateTooltip();
    setCursor(laneCursor);
    setAcceptDrops(true);
}

Laneg::~Laneg() = default;

QRectF Laneg::boundingRect() const
{
    return m_rect;
}

QPainterPath Laneg::shape() const
{
    return m_shape;
}

int Laneg::type() const
{
    return Type;
}

Kavrela::NetObject *Laneg::networkObject()
{
    return m_lane;
}

bool Laneg::isChanged()
{
    return m_changed;
}

void Laneg::objectChanged(int)
{
    // Must come before m_rect changes: the scene still has to find the item under its old
    // rectangle.
    prepareGeometryChange();
    m_outline = laneShape(m_lane, geoUtil(), Kavrela::GeoPolyline());
    // The full lane area, also for a tram lane, so that a click between the rails or sleepers
    // still hits it.
    m_shape = polygonPath(QPolygonF(m_lane->shape()));
    xyPathToGeo(m_shape, geoUtil());
    m_rect = m_outline.boundingRect() | m_shape.boundingRect();
    m_noClasses = !m_lane->allowed();
    m_arrowsOutdated = true;
}

QColor Laneg::laneColor(Kavrela::Lane *lane)
{
    if (!lane)
        return roadColor;
    const int allowed = int(lane->allowed());
    // An equality, not a bit test: a lane that allows pedestrians together with another class gets
    // the road colour.
    if (allowed == Kavrela::Lane::vcPedestrian)
        return sidewalkColor;
    if (allowed == 0)
        return splitlaneColor;
    return roadColor;
}

QPainterPath Laneg::laneShape(Kavrela::Lane *lane, Kavrela::GeoUtil *geo,
                              const Kavrela::GeoPolyline &skeleton)
{
    QPainterPath path;
    if (!lane || (lane->allowed() & Kavrela::Lane::vcTram))
        path.setFillRule(Qt::WindingFill);
    if (!lane)
        return path;
    const Kavrela::GeoPolyline line = skeleton.isEmpty() ? lane->skeleton() : skeleton;
    if (lane->allowed() & Kavrela::Lane::vcTram) {
        const double g = std::min(2.0, lane->width());
        // The rails lie r to each side of the centre line: a lane 3 wide gives g = 2 and r = 1 -
        // 0.3 = 0.7.
        const double r = g * 0.5 - g * 0.5 * 0.3;
        // A line of length 10 gets 13 sleepers, the last at 9.75; one shorter than 0.75 gets rails
        // alone.
        const int k = int(line.length() / 0.75);
        for (int j = 1; j <= k; ++j) {
            QPointF point;
            QLineF segment = line.lineAtDistance(0.75 * j, true, &point);
            segment.translate(point - segment.p1());
            // The normal starts at the sleeper's point on the line; taking it from -0.5 to 0.5 of
            // its length centres the sleeper there.
            QLineF normal = segment.normalVector();
            normal.setLength(g);
            const Kavrela::GeoPolyline sleeper(QLineF(normal.pointAt(0.5), normal.pointAt(-0.5)));
            path.addPolygon(QPolygonF(sleeper.stroke(0.25)));
            path.closeSubpath();
        }
        path.addPolygon(QPolygonF(line.parallel(r, true).stroke(0.2)));
        path.closeSubpath();
        path.addPolygon(QPolygonF(line.parallel(-r, true).stroke(0.2)));
        path.closeSubpath();
    } else {
        path = polygonPath(QPolygonF(skeleton.isEmpty() ? lane->shape()
                                                        : skeleton.stroke(lane->width())));
        // Set here because the assignment above replaced the whole path, fill rule included.
        path.setFillRule(Qt::WindingFill);
    }
    xyPathToGeo(path, geo);
    return path;
}

QVariant Laneg::itemChange(GraphicsItemChange change, const QVariant &value)
{
    return QGraphicsItem::itemChange(change, value);
}

QPainterPath Laneg::arrows() const
{
    // Unselected, this returns the arrows as last built, possibly outdated.
    if (isSelected() && m_arrowsOutdated) {
        const Kavrela::GeoPolyline s = m_lane->skeleton();
        m_arrows = s.isEmpty() ? QPainterPath()
                               : directionArrowsPath(s, m_lane->width(), geoUtil());
        m_arrowsOutdated = false;
    }
    return m_arrows;
}

void Laneg::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen = painter->pen();
    pen.setCosmetic(true);
    pen.setColor(Qt::black);
    painter->setPen(pen);
    QColor fill;
    if (m_colour.isValid())
        fill = m_colour;
    else if (isSelected())
        fill = Qt::yellow;
    else
        fill = laneColor(m_lane);
    fillKeptPath(painter, m_outline, QBrush(fill));
    // Calling arrows() also brings m_arrows up to date for the draw below.
    if (m_lane->allowed() && isSelected() && !arrows().isEmpty()) {
        painter->setBrush(m_colour.isValid() ? m_colour : QColor(Qt::darkGreen));
        drawKeptPath(painter, m_arrows);
    }
}

void Laneg::setColor(QColor color)
{
    if (color == m_colour)
        return;
    // A valid colour overrides both the selection and the class colour; an invalid one means no
    // override.
    m_colour = color;
    update();
}

void Laneg::resetColor()
{
    if (!m_colour.isValid())
        return;
    m_colour = QColor();
    update();
}

} // namespace Kavrelga
