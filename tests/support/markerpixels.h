// Checks of a mark drawn in device pixels (the node markers): the view's
// pixels around it against the same kind of item drawn alone on a scene of
// its own through the same view, and presses and rubber bands at given
// device pixels.
#pragma once

#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QMouseEvent>

namespace MarkerPixels {

// The view's pixels within half pixels of scene point p.
inline QImage patch(QGraphicsView &view, const QPointF &p, int half = 12)
{
    const QImage image = view.viewport()->grab().toImage();
    return image.copy(QRect(view.mapFromScene(p) - QPoint(half, half),
                            QSize(2 * half + 1, 2 * half + 1)));
}

// The same patch with reference (an item on no scene, made like the one
// shown) alone at p on a scene of its own, shown through the same view at
// the same place. The view's scene must have a fixed scene rectangle.
inline QImage referencePatch(QGraphicsView &view, QGraphicsItem *reference, const QPointF &p,
                             int half = 12)
{
    QGraphicsScene *own = view.scene();
    const QPointF centre = view.mapToScene(view.viewport()->rect().center());
    QGraphicsScene scene;
    scene.setSceneRect(own->sceneRect());
    reference->setPos(p);
    scene.addItem(reference);
    view.setScene(&scene);
    view.centerOn(centre);
    const QImage image = patch(view, p, half);
    scene.removeItem(reference);
    view.setScene(own);
    view.centerOn(centre);
    return image;
}

// A press with the left button at a viewport pixel, and its release.
inline void click(QGraphicsView &view, const QPoint &at)
{
    const QPoint global = view.viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &release);
}

// The view's rubber band from one viewport pixel to another (the press on
// empty ground).
inline void band(QGraphicsView &view, const QPoint &from, const QPoint &to)
{
    const QGraphicsView::DragMode mode = view.dragMode();
    view.setDragMode(QGraphicsView::RubberBandDrag);
    QMouseEvent press(QEvent::MouseButtonPress, from, view.viewport()->mapToGlobal(from),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &press);
    QMouseEvent move(QEvent::MouseMove, to, view.viewport()->mapToGlobal(to), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, view.viewport()->mapToGlobal(to),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &release);
    view.setDragMode(mode);
}

} // namespace MarkerPixels
