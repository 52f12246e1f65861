#include "mapview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtMath>

MapView::MapView(QGraphicsScene *scene, QWidget *parent) : QGraphicsView(scene, parent)
{
    setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    setRenderHint(QPainter::Antialiasing);
    setDragMode(QGraphicsView::ScrollHandDrag);
    applyZoom();
}

double MapView::pixelsPerUnit(int zoom)
{
    return qPow(2.0, zoom) * 256.0 / 360.0;
}

void MapView::applyZoom()
{
    // North up: the scene's y (latitude) grows upwards on the screen.
    const double k = pixelsPerUnit(m_zoom);
    QTransform t;
    t.scale(k, -k);
    setTransform(t);
}

void MapView::setZoom(int zoom)
{
    zoom = qBound(minZoom, zoom, maxZoom);
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    applyZoom();
    emit zoomChanged(zoom);
}

void MapView::fitInView(const QRectF &rect)
{
    if (!rect.isValid()) { // a point: keep the zoom level
        centerOn(rect.center());
        return;
    }
    const QRect area = viewport()->rect();
    int zoom = maxZoom;
    while (zoom > minZoom) {
        const double k = pixelsPerUnit(zoom);
        if (rect.width() * k <= area.width() && rect.height() * k <= area.height())
            break;
        --zoom;
    }
    setZoom(zoom);
    centerOn(rect.center());
}

void MapView::fitInViewZ(const QRectF &rect, int zoom)
{
    setZoom(zoom);
    centerOn(rect.center());
}

void MapView::setEnabledPath(const QPainterPath &path)
{
    m_enabledPath = path;
    viewport()->update();
}

void MapView::uniteEnabledPath(const QPainterPath &path)
{
    m_enabledPath = m_enabledPath.united(path);
    viewport()->update();
}

void MapView::mouseReleaseEvent(QMouseEvent *event)
{
    QGraphicsView::mouseReleaseEvent(event);
    emit mouseReleased(int(event->button()), mapToScene(event->pos()));
}

void MapView::keyPressEvent(QKeyEvent *event)
{
    QGraphicsView::keyPressEvent(event);
    emit keyPressed(event->key(), int(event->modifiers()));
}

void MapView::keyReleaseEvent(QKeyEvent *event)
{
    QGraphicsView::keyReleaseEvent(event);
    emit keyReleased(event->key(), int(event->modifiers()));
}

void MapView::wheelEvent(QWheelEvent *event)
{
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    // Zoom about the point under the pointer.
    const QPointF before = mapToScene(event->position().toPoint());
    setZoom(m_zoom + steps);
    const QPointF shift = QPointF(mapFromScene(before)) - event->position();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + qRound(shift.x()));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + qRound(shift.y()));
    event->accept();
}

void MapView::drawForeground(QPainter *painter, const QRectF &rect)
{
    QGraphicsView::drawForeground(painter, rect);
    if (m_enabledPath.isEmpty())
        return;
    QPen pen(Qt::darkBlue);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(m_enabledPath);
}
