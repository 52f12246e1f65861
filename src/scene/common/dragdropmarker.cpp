/*
 * Paints a small round handle and turns a drag on it into a Qt drag-and-drop operation. A move
 * past the start distance runs a blocking QDrag, and the drop handler may delete the marker before
 * that call returns. The destructor therefore reports to the drag, to a flag in the waiting move
 * handler and to the list that holds the marker.
 */
#include KAV_EDITOR_GENERATION_HEADER
#include "dragdropmarker.h"

#include "geometryeditor.h"
#include "mimekavrel.h"

#include <QApplication>
#include <QDrag>
#include <QGraphicsSceneMouseEvent>
#include <QCursor>
#include <QPainter>
#include <QPointer>
#include <QWidget>

KAV_EDITOR_BEGIN

DragDropMarker::DragDropMarker(const QPointF &scenePos, QVariantMap map_, QGraphicsItem *owner)
    : QGraphicsItem(nullptr), map(std::move(map_)), m_rect(-10, -10, 20, 20)
{
    // ItemIsSelectable also makes the base accept a left press. Without it Qt would ignore the
    // press and send no moves to start a drag from.
    setFlags(ItemIsSelectable | ItemIgnoresTransformations | ItemSendsGeometryChanges);
    setPos(scenePos);
    // An owner outside a scene becomes the parent itself, otherwise the marker layer does. With no
    // such layer the marker stays parentless and in no scene. setParentItem() keeps pos(), so
    // scenePos counts in the parent's coordinates.
    if (owner) {
        if (!owner->scene()) {
            setParentItem(owner);
        } else if (QGraphicsItem *layer = markerLayerFor(owner)) {
            setParentItem(layer);
        }
    }
    setCursor(Qt::OpenHandCursor);
    setToolTip(tr("Control marker"));
}

DragDropMarker::~DragDropMarker()
{
    if (drag)
        drag->setProperty("removed_on_drag", true);
    if (m_deletedFlag)
        *m_deletedFlag = true;
    if (m_registry)
        m_registry->removeOne(this);
}

QRectF DragDropMarker::boundingRect() const
{
    return m_rect;
}

void DragDropMarker::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen = painter->pen();
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(isSelected() ? QColor(Qt::green) : QColor(Qt::gray));
    painter->drawEllipse(m_rect);
    const QString caption = map.value(QStringLiteral("caption")).toString();
    if (!caption.isEmpty())
        painter->drawText(m_rect, Qt::AlignCenter, caption);
}

int DragDropMarker::type() const
{
    return Type;
}

void DragDropMarker::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    setCursor(Qt::ClosedHandCursor);
    QGraphicsItem::mousePressEvent(event);
}

void DragDropMarker::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    setCursor(Qt::OpenHandCursor);
    QGraphicsItem::mouseReleaseEvent(event);
}

void DragDropMarker::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    const QPoint down = event->buttonDownScreenPos(Qt::LeftButton);
    // With a start distance of 10, a move by (6, 7) pixels is about 9.2 long and starts nothing
    // yet.
    if (QLineF(down, event->screenPos()).length() < QApplication::startDragDistance())
        return;
    QPointer<QDrag> running = new QDrag(event->widget());
    drag = running.data();
    auto *mime = new MimeKavrel;
    mime->map = map;
    drag->setMimeData(mime);
    bool deleted = false;
    m_deletedFlag = &deleted;
    // exec() returns only after the drop or cancel. The flag is a local variable, so it stays
    // readable when the marker is gone, while members may be touched only after the check below.
    running->exec(Qt::MoveAction);
    // The drop handling may have deleted this marker; the drag tells (and so
    // does the flag, should the framework have disposed of the drag already).
    if (deleted || (running && running->property("removed_on_drag").toBool()))
        return;
    m_deletedFlag = nullptr;
    setCursor(Qt::OpenHandCursor);
    drag = nullptr;
}

void deleteMarkers(QList<DragDropMarker *> *markers)
{
    // The list is emptied and the registry link cut before each delete, so the destructors do not
    // search or change the caller's list. The pointer to the list must not be null.
    const QList<DragDropMarker *> all = *markers;
    markers->clear();
    for (DragDropMarker *marker : all) {
        marker->setRegistry(nullptr);
        delete marker;
    }
}

KAV_EDITOR_END
