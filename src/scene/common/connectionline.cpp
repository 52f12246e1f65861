/*
 * Keeps a polyline whose last segment carries an arrow head. Every constructor and setter ends in
 * setEnd, which recomputes the arrow and the cached bounds from the last two points, so
 * boundingRect and paint only read stored results. Where the projection macro holds for m_geoUtil,
 * the arrow is built in plane coordinates and its three corners are mapped back to the scene.
 */
#include KAV_EDITOR_GENERATION_HEADER
#include "connectionline.h"

#include <QPainter>
#include <QTransform>

KAV_EDITOR_BEGIN

#if KAV_EDITOR_LEGACY
ConnectionLine::ConnectionLine(const QPointF &start, QGraphicsItem *parent)
    : QGraphicsItem(parent)
{
    // On the empty line this leaves two equal points: setStart appends start, then setEnd finds a
    // single point and appends it again as the end.
    setStart(start);
}
#else
ConnectionLine::ConnectionLine(const QPointF &start, Kavrela::GeoUtil *geoUtil,
                               QGraphicsItem *parent)
    : QGraphicsItem(parent), m_geoUtil(geoUtil)
{
    setStart(start);
}

ConnectionLine::ConnectionLine(const QPointF &start, const QPointF &end,
                               Kavrela::GeoUtil *geoUtil, QGraphicsItem *parent)
    : QGraphicsItem(parent), m_geoUtil(geoUtil)
{
    m_points.append(start);
    setEnd(end);
}
#endif

void ConnectionLine::setStart(const QPointF &p)
{
    prepareGeometryChange();
    if (m_points.isEmpty())
        m_points.append(p);
    else
        m_points[0] = p;
    // Handing the last point back keeps the end in place but turns the arrow to the moved start.
    setEnd(m_points.last());
}

void ConnectionLine::setEnd(const QPointF &p)
{
    prepareGeometryChange();
    if (m_points.isEmpty())
        return;
    if (m_points.size() == 1)
        m_points.append(p);
    else
        m_points.last() = p;

    QLineF line(m_points.at(m_points.size() - 2), p);
    if (KAV_EDITOR_PROJECTS(m_geoUtil))
        KAV_EDITOR_TO_PLANE(m_geoUtil, &line);
    QTransform frame;
    frame.translate(line.p2().x(), line.p2().y());
    // QLineF::angle counts counter-clockwise on a y-down scene while rotate turns clockwise, hence
    // the minus. For (0,0) to (0,10) the angle is 270, and the corners land at (1,7) and (-1,7)
    // behind the tip (0,10).
    frame.rotate(-line.angle());
    QPointF a = frame.map(QPointF(-3, -1));
    QPointF tip = line.p2();
    QPointF b = frame.map(QPointF(-3, 1));
    if (KAV_EDITOR_PROJECTS(m_geoUtil)) {
        KAV_EDITOR_TO_SCENE(m_geoUtil, &a);
        KAV_EDITOR_TO_SCENE(m_geoUtil, &tip);
        KAV_EDITOR_TO_SCENE(m_geoUtil, &b);
    }
    m_arrow = QPolygonF({a, tip, b});
    m_bounds = m_points.boundingRect() | m_arrow.boundingRect();
}

#if !KAV_EDITOR_LEGACY
void ConnectionLine::setLine(const QPointF &start, const QPointF &end)
{
    prepareGeometryChange();
    // With only the start left, setEnd appends the end instead of replacing a point.
    m_points.clear();
    m_points.append(start);
    setEnd(end);
}
#endif

QRectF ConnectionLine::boundingRect() const
{
    return m_bounds;
}

void ConnectionLine::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen = painter->pen();
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->drawPolyline(m_points);
    painter->setBrush(Qt::black);
    painter->drawPolygon(m_arrow, Qt::OddEvenFill);
}

KAV_EDITOR_END
