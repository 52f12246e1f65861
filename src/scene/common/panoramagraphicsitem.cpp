#include KAV_EDITOR_GENERATION_HEADER
#include "panoramagraphicsitem.h"

#include "pathfunctions.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QtMath>

KAV_EDITOR_BEGIN

namespace {

const QGraphicsItem::GraphicsItemFlags markerFlags =
    QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIgnoresParentOpacity;

} // namespace

#if KAV_EDITOR_LEGACY
ViewAreaItem::ViewAreaItem(PanoramaGraphicsItem *marker)
    : QGraphicsPathItem(marker), m_marker(marker)
#else
ViewAreaItem::ViewAreaItem(PanoramaGraphicsItem *marker, Kavrela::GeoUtil *geoUtil)
    : QGraphicsPathItem(marker), m_marker(marker), m_geoUtil(geoUtil)
#endif
{
    setFlags(markerFlags);
    setCursor(Qt::ArrowCursor);
    setBrush(QColor(Qt::blue));
    setOpacity(0.25);
    QPen p = pen();
    if (!p.isCosmetic()) {
        p.setCosmetic(true);
        p.setWidth(0);
        setPen(p);
    }
}

void ViewAreaItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    event->accept();
}

void ViewAreaItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!m_pressed)
        return;
    QLineF line(m_marker->scenePos(), event->scenePos());
    if (KAV_EDITOR_PROJECTS(m_geoUtil))
        KAV_EDITOR_TO_PLANE(m_geoUtil, &line);
    m_marker->setAngle(line.angle());
}

void ViewAreaItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        double heading = m_marker->angle() + 90;
        if (heading < 0)
            heading += 360;
        emit m_marker->angChanged(heading);
        m_pressed = false;
    }
}

// ---------------------------------------------------------------------------

#if KAV_EDITOR_LEGACY
PanoramaGraphicsItem::PanoramaGraphicsItem(const QPointF &scenePos, double angle,
                                           QGraphicsItem *parent)
    : QGraphicsObject(parent)
{
    m_viewArea = new ViewAreaItem(this);
#else
PanoramaGraphicsItem::PanoramaGraphicsItem(const QPointF &scenePos, Kavrela::GeoUtil *geoUtil,
                                           double angle, QGraphicsItem *parent)
    : QGraphicsObject(parent), m_geoUtil(geoUtil)
{
    m_viewArea = new ViewAreaItem(this, geoUtil);
#endif
    setPos(scenePos);
    setFlags(markerFlags);
    build(angle);
    setCursor(Qt::SizeAllCursor);
}

PanoramaGraphicsItem::~PanoramaGraphicsItem()
{
    delete m_viewArea;
}

void PanoramaGraphicsItem::setAngle(double angle)
{
    if (qFuzzyCompare(angle, m_angle))
        return;
    build(angle);
}

void PanoramaGraphicsItem::build(double angle)
{
    m_angle = angle;
    prepareGeometryChange();
    m_path = QPainterPath();
    m_cone = QPainterPath();
    m_dot = QPainterPath();
    QPointF c = pos();
    if (KAV_EDITOR_PROJECTS(m_geoUtil))
        KAV_EDITOR_TO_PLANE(m_geoUtil, &c);
    QRectF r(-20, -20, 40, 40);
    r.moveCenter(c);
    m_cone.moveTo(c);
    m_cone.arcTo(r, angle - 30, 60);
    m_cone.closeSubpath();
    m_dot.addEllipse(c, 20.0 / 7, 20.0 / 7);
    KAV_EDITOR_PATH_TO_SCENE(m_geoUtil, m_cone);
    KAV_EDITOR_PATH_TO_SCENE(m_geoUtil, m_dot);
    m_cone.translate(-pos());
    m_dot.translate(-pos());
    m_path = m_cone;
    m_path.addPath(m_dot);
    m_bounds = m_path.boundingRect();
    m_viewArea->setPath(m_cone);
}

QRectF PanoramaGraphicsItem::boundingRect() const
{
    return m_bounds;
}

QPainterPath PanoramaGraphicsItem::shape() const
{
    return m_path;
}

void PanoramaGraphicsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen = painter->pen();
    pen.setCosmetic(true);
    pen.setColor(Qt::white);
    painter->setPen(pen);
    painter->setBrush(QColor(Qt::lightGray));
    painter->setOpacity(0.6);
    drawKeptPath(painter, m_path);
}

void PanoramaGraphicsItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton) && !m_dragging)
        m_dragging = true;
    QGraphicsObject::mouseMoveEvent(event);
}

void PanoramaGraphicsItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        emit posChanged(pos().y(), pos().x());
        m_dragging = false;
    }
    QGraphicsObject::mouseReleaseEvent(event);
}

KAV_EDITOR_END
