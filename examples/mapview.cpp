#include "mapview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtMath>

#include <cmath>

namespace {

// Metres on the ground per degree of longitude at the equator.
const double metresPerDegree = 111320.0;
// The part of the viewport left free around a fitted rectangle, each side.
const double fitMargin = 0.05;

} // namespace

MapView::MapView(QGraphicsScene *scene, QWidget *parent) : QGraphicsView(scene, parent)
{
    setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    setRenderHint(QPainter::Antialiasing);
    setDragMode(QGraphicsView::ScrollHandDrag);
    applyZoom();
}

void MapView::setGeographic(bool degrees, double latitude)
{
    m_degrees = degrees;
    // Near the poles a degree of longitude shrinks to nothing; the stretch
    // stays finite there.
    const double c = std::cos(qDegreesToRadians(qBound(-85.0, latitude, 85.0)));
    m_latitudeStretch = degrees ? 1.0 / c : 1.0;
    applyZoom();
}

QSizeF MapView::pixelsPerUnit(double level) const
{
    const double perDegree = std::pow(2.0, level) * 256.0 / 360.0;
    if (!m_degrees)
        return QSizeF(perDegree / metresPerDegree, perDegree / metresPerDegree);
    return QSizeF(perDegree, perDegree * m_latitudeStretch);
}

void MapView::applyZoom()
{
    // North up: the scene's y (latitude, northing) grows upwards on the
    // screen.
    const QSizeF k = pixelsPerUnit(m_level);
    QTransform t;
    t.scale(k.width(), -k.height());
    setTransform(t);
}

int MapView::zoom() const
{
    // A level a hair below a whole one (from a fit) counts as that one.
    return int(std::floor(m_level + 1e-9));
}

void MapView::setZoom(int zoom)
{
    setLevel(zoom);
}

void MapView::setLevel(double level)
{
    if (!m_moving)
        m_keepFitted = false;
    level = qBound(double(minZoom), level, double(maxZoom));
    if (level == m_level)
        return;
    const int before = zoom();
    m_level = level;
    applyZoom();
    if (zoom() != before)
        emit zoomChanged(zoom());
}

void MapView::fitInView(const QRectF &rect)
{
    if (rect.width() <= 0 && rect.height() <= 0) { // a point: keep the scale
        m_keepFitted = false;
        centerOn(rect.center());
        return;
    }
    m_fitted = rect;
    m_keepFitted = true;
    fit();
}

void MapView::fit()
{
    const QRectF rect = m_fitted;
    const bool moving = m_moving;
    m_moving = true;
    const QRect area = viewport()->rect();
    const QSizeF unit = pixelsPerUnit(0);
    const double room = 1.0 - 2 * fitMargin;
    double level = double(maxZoom);
    if (rect.width() > 0)
        level = std::min(level, std::log2(area.width() * room / (rect.width() * unit.width())));
    if (rect.height() > 0)
        level = std::min(level, std::log2(area.height() * room / (rect.height() * unit.height())));
    setLevel(level);
    centerOn(rect.center());
    m_moving = moving;
}

void MapView::resizeEvent(QResizeEvent *event)
{
    const bool moving = m_moving;
    m_moving = true;
    QGraphicsView::resizeEvent(event);
    m_moving = moving;
    if (m_keepFitted)
        fit();
}

void MapView::scrollContentsBy(int dx, int dy)
{
    if (!m_moving)
        m_keepFitted = false;
    QGraphicsView::scrollContentsBy(dx, dy);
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
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    // One notch of a wheel is one zoom level; a touchpad's smaller steps
    // zoom by parts of one. Zoom about the point under the pointer.
    const QPointF before = mapToScene(event->position().toPoint());
    setLevel(m_level + delta / 120.0);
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
