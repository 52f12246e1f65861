/*
 * Draws a route as one filled arrow and keeps the arrow, its selection chevrons and its drag
 * markers in step with the route. objectChanged() rebuilds the outline from the skeleton and
 * caches it with its bounds, which shape(), boundingRect() and paint() then read. The chevrons are
 * merely marked stale there and are built in itemChange() on selection. setEdit() creates and
 * deletes the markers, and a non-empty m_endMarkers is the sign that editing is on.
 */
#include "routeg.h"

#include "dragdropmarker.h"
#include "pathfunctions.h"
#include "toolcursors.h"

#include "control/route.h"
#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "road/edge.h"

#include <QPainter>
#include <QTransform>

namespace Kavrelga {

QColor Routeg::routeColor = QColor::fromRgba(0x7F2282FF);
QColor Routeg::selectedRouteColor = QColor::fromRgba(0xFFF6FB00);

Routeg::Routeg(Kavrela::Route *route, Kavrela::GeoUtil *geo, QGraphicsItem *parent)
    : GenericGraphicsItem(parent, geo), m_route(route)
{
    setFlags(ItemIsSelectable | ItemIsFocusable);
    updateTooltip();
    setCursor(routeCursor);
}

Routeg::~Routeg()
{
    // The markers were given the addresses of this item's lists, so they are deleted while those
    // lists still exist.
    setEdit(false);
}

QRectF Routeg::boundingRect() const
{
    return m_bounds;
}

QPainterPath Routeg::shape() const
{
    return m_path;
}

int Routeg::type() const
{
    return Type;
}

Kavrela::NetObject *Routeg::networkObject()
{
    return m_route;
}

void Routeg::objectChanged(int)
{
    // boundingRect() returns the cached m_bounds, so the scene has to be told before that value
    // changes, or its index keeps the old area.
    prepareGeometryChange();
    m_path = QPainterPath();
    const Kavrela::GeoPolyline s = m_route->skeleton();
    const double length = s.length();
    double h = 9;
    double w = 3;
    // h is the length of the arrow head and w half its width. Short routes scale both down: a
    // length of 6 gives h = 2 and w = 0.67, so the shaft ends at 4 and the head takes the
    // remaining 2.
    if (length < 9) {
        h = length / 3;
        w = length / 9;
    }
    if (s.count() >= 2) {
        const Kavrela::GeoPolyline b = s.part(0, length - h, true);
        if (b.count() >= 2) {
            m_path.addPolygon(QPolygonF(b.stroke(2.0)));
            const QLineF last = b.lastLine();
            // The head is laid out along the x axis with its base at the origin, then turned and
            // moved to the shaft's end. QLineF::angle() counts counter-clockwise while rotate()
            // turns clockwise with y pointing down, hence the minus sign.
            QTransform frame;
            frame.translate(last.p2().x(), last.p2().y());
            frame.rotate(-last.angle());
            m_path.addPolygon(QPolygonF(QVector<QPointF>{frame.map(QPointF(0, -w)),
                                                         frame.map(QPointF(h, 0)),
                                                         frame.map(QPointF(0, w))}));
            m_path.closeSubpath();
        }
        m_highlightStale = true;
    }
    xyPathToGeo(m_path, geoUtil());
    if (!m_endMarkers.isEmpty())
        updateControlMarkers();
    m_bounds = m_path.boundingRect();
}

QVariant Routeg::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemSelectedHasChanged && parentItem()) {
        for (QGraphicsItem *sibling : parentItem()->childItems())
            sibling->setZValue(0);
        setZValue(parentItem()->zValue() + 0.1);
        // Changes made while the route is unselected cost no chevron work. On deselection value is
        // false, so a stale flag survives until the next selection.
        if (m_highlightStale && value.toBool()) {
            const Kavrela::GeoPolyline s = m_route->skeleton();
            if (!s.isEmpty())
                m_highlight = directionArrowsPath(s, 2.0, geoUtil());
            m_highlightStale = false;
        }
    }
    return QGraphicsItem::itemChange(change, value);
}

void Routeg::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen = painter->pen();
    pen.setCosmetic(true);
    painter->setPen(pen);
    QColor fill;
    if (m_colour.isValid())
        fill = m_colour;
    else if (m_route->isValid())
        fill = isSelected() ? selectedRouteColor : routeColor;
    else
        fill = Qt::red;
    painter->setBrush(fill);
    drawKeptPath(painter, m_path);
    if (isSelected() && !m_highlight.isEmpty()) {
        pen.setColor(Qt::black);
        painter->setPen(pen);
        painter->setBrush(m_colour.isValid() ? m_colour : QColor(Qt::darkGreen));
        drawKeptPath(painter, m_highlight);
    }
}

void Routeg::setColor(QColor c)
{
    if (c == m_colour)
        return;
    m_colour = c;
    update();
}

void Routeg::resetColor()
{
    if (!m_colour.isValid())
        return;
    m_colour = QColor();
    update();
}

void Routeg::setEdit(bool on)
{
    if (on == !m_endMarkers.isEmpty())
        return;
    if (!on) {
        deleteMarkers(&m_endMarkers);
        deleteMarkers(&m_controlMarkers);
        return;
    }
    const Kavrela::GeoPolyline s = m_route->skeleton();
    // Without a skeleton there is no place for the end marker; the item stays out of editing, and
    // a later setEdit(true) tries again.
    if (s.isEmpty())
        return;
    QVariantMap map;
    map.insert(QStringLiteral("route"), QVariant::fromValue<QObject *>(m_route));
    auto *end = new DragDropMarker(geoPos(s.constLast()), map, this);
    end->setRegistry(&m_endMarkers);
    m_endMarkers.append(end);
    updateControlMarkers();
}

void Routeg::updateControlMarkers()
{
    const QList<Kavrela::Edge *> edges = m_route->controlEdges();
    // Surplus markers go from the back: with five markers and three edges, indexes 4 and 3 are
    // dropped and 0 to 2 are reused below.
    while (m_controlMarkers.size() > edges.size()) {
        DragDropMarker *last = m_controlMarkers.takeLast();
        last->setRegistry(nullptr);
        delete last;
    }
    for (int i = 0; i < edges.size(); ++i) {
        const Kavrela::GeoPolyline line = edges.at(i)->routeSkeleton(m_route->allowedVehicles());
        QPointF p;
        line.lineAtDistance(line.length() / 2, true, &p);
        DragDropMarker *marker;
        if (i < m_controlMarkers.size()) {
            marker = m_controlMarkers.at(i);
            marker->setPos(geoPos(p));
        } else {
            QVariantMap map;
            map.insert(QStringLiteral("route"), QVariant::fromValue<QObject *>(m_route));
            map.insert(QStringLiteral("edge"), QVariant::fromValue<QObject *>(edges.at(i)));
            marker = new DragDropMarker(geoPos(p), map, this);
            marker->setRegistry(&m_controlMarkers);
            m_controlMarkers.append(marker);
        }
        marker->map.insert(QStringLiteral("caption"), i + 1);
        marker->map.insert(QStringLiteral("index"), i);
        marker->update();
    }
    const Kavrela::GeoPolyline s = m_route->skeleton();
    if (!m_endMarkers.isEmpty()) {
        if (!s.isEmpty())
            m_endMarkers.first()->setPos(geoPos(s.constLast()));
        // The end marker is numbered after the control edges: with three of them, their indexes
        // are 0 to 2, their captions 1 to 3, and the end marker's index is 3.
        m_endMarkers.first()->map.insert(QStringLiteral("index"), int(edges.size()));
    }
}

} // namespace Kavrelga
