/*
 * Draws a route from two things built in objectChanged(): the skeleton stroked as a band, which
 * also serves as the hit shape, and an arrow head at its end. Selection changes alter the stacking
 * order, while colour changes only ask for a repaint, since the geometry does not depend on them.
 */
#include "legacy/scene/routeg.h"

#include "legacy/scene/itemcursors.h"
#include "legacy/scene/itemgeometry_p.h"
#include "legacy/scene/layer.h"
#include "legacy/scene/pathfunctions.h"

#include "legacy/control/route.h"
#include "legacy/geometry/geofunctions.h"

#include <QPainter>

QColor Routeg::routeColor = QColor::fromRgba(0x7F2282FF);
QColor Routeg::selectedRouteColor = QColor::fromRgba(0xFFF6FB00);

Routeg::Routeg(Route *route, QGraphicsItem *parent) : GenericGraphicsItem(parent), m_route(route)
{
    setFlags(ItemIsSelectable | ItemIsFocusable);
    updateTooltip();
    setCursor(routeCursor);
}

Routeg::~Routeg() = default;

int Routeg::type() const
{
    return Type;
}

QRectF Routeg::boundingRect() const
{
    return m_rect;
}

QPainterPath Routeg::shape() const
{
    return m_shape;
}

NetObject *Routeg::networkObject()
{
    return m_route;
}

void Routeg::objectChanged()
{
    prepareGeometryChange();
    const GeoPolyline skeleton = m_route->skeleton();
    m_arrow.clear();
    // The arrow takes its direction from the last segment, so a skeleton of fewer than two points
    // has none; m_arrow was cleared above and stays empty.
    if (skeleton.count() >= 2) {
        const QLineF last =
            geoToXY(QLineF(skeleton.at(skeleton.count() - 2), skeleton.constLast()));
        // In the frame of the last segment the base is 6 m wide and centred on the route's end.
        m_arrow = framePolygon(last, {QPointF(0, -3), QPointF(9, 0), QPointF(0, 3)});
    }
    m_shape = QPainterPath();
    if (!skeleton.isEmpty())
        addStroke(&m_shape, skeleton, 2.0);
    m_rect = skeleton.boundingRect() | m_arrow.boundingRect();
}

QVariant Routeg::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Qt sends this after the state has changed, for selecting and deselecting alike.
    if (change == ItemSelectedHasChanged) {
        QGraphicsItem *parent = parentItem();
        Layer *layer = Layer::fromParent(parent);
        if (parent) {
            // The siblings, this item among them, go back to 0 first, so a route raised earlier
            // does not stay level with this one.
            for (QGraphicsItem *sibling : parent->childItems())
                sibling->setZValue(0);
        }
        // The base is the layer's z value, else the parent's, else 0: a layer at 5 puts this route
        // at 5.1.
        const double base = layer ? layer->zValue() : parent ? parent->zValue() : 0;
        setZValue(base + 0.1);
    }
    return GenericGraphicsItem::itemChange(change, value);
}

void Routeg::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen = painter->pen();
    // A cosmetic pen keeps its width in pixels at any zoom.
    pen.setCosmetic(true);
    painter->setPen(pen);
    if (m_color.isValid())
        painter->setBrush(m_color);
    else
        painter->setBrush(isSelected() ? selectedRouteColor : routeColor);
    drawKeptPath(painter, m_shape);
    painter->drawPolygon(m_arrow);
}

void Routeg::setColor(QColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void Routeg::resetColor()
{
    if (!m_color.isValid())
        return;
    m_color = QColor();
    update();
}
