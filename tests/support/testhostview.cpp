/*
 * Shows a scene at map scale and lets a test observe what drives it. The zoom level alone decides
 * the transform, which setZoom rebuilds through applyZoom. The path operations keep one shape that
 * drawForeground paints over the scene, and input events go through the base view before they are
 * passed on as signals.
 */
#include "testhostview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QtMath>

TestHostView::TestHostView(QGraphicsScene *scene, QWidget *parent) : QGraphicsView(scene, parent)
{
    setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    applyZoom();
}

double TestHostView::pixelsPerDegree(int z)
{
    return qPow(2.0, z) * 256.0 / 360.0;
}

void TestHostView::setZoom(int z)
{
    if (z == m_zoom)
        return;
    m_zoom = z;
    applyZoom();
    emit zoomChanged(z);
}

void TestHostView::applyZoom()
{
    const double k = pixelsPerDegree(m_zoom);
    QTransform t;
    // The negative y factor makes scene y grow upwards. At zoom 17 one degree spans 131072 * 256 /
    // 360, about 93207 pixels.
    t.scale(k, -k);
    setTransform(t);
}

// Centres on the rectangle and keeps the zoom, unlike the base class methods of this name, which
// scale.
void TestHostView::fitInView(const QRectF &rect)
{
    calls << QStringLiteral("fitInView");
    lastRect = rect;
    centerOn(rect.center());
}

void TestHostView::fitInViewZ(const QRectF &rect, int zoom)
{
    calls << QStringLiteral("fitInViewZ");
    lastRect = rect;
    setZoom(zoom);
    centerOn(rect.center());
}

void TestHostView::setEnabledPath(const QPainterPath &path)
{
    calls << QStringLiteral("setEnabledPath");
    m_enabledPath = path;
    viewport()->update();
}

void TestHostView::uniteEnabledPath(const QPainterPath &path)
{
    calls << QStringLiteral("uniteEnabledPath");
    m_enabledPath = m_enabledPath.united(path);
    viewport()->update();
}

void TestHostView::mouseReleaseEvent(QMouseEvent *event)
{
    QGraphicsView::mouseReleaseEvent(event);
    emit mouseReleased(int(event->button()), mapToScene(event->pos()));
}

void TestHostView::keyPressEvent(QKeyEvent *event)
{
    QGraphicsView::keyPressEvent(event);
    emit keyPressed(event->key(), int(event->modifiers()));
}

void TestHostView::keyReleaseEvent(QKeyEvent *event)
{
    QGraphicsView::keyReleaseEvent(event);
    emit keyReleased(event->key(), int(event->modifiers()));
}

void TestHostView::drawForeground(QPainter *painter, const QRectF &rect)
{
    QGraphicsView::drawForeground(painter, rect);
    if (m_enabledPath.isEmpty())
        return;
    QPen pen(Qt::darkBlue);
    // A cosmetic pen keeps its width in pixels; otherwise the view's scale would stretch the line
    // too.
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(m_enabledPath);
}
