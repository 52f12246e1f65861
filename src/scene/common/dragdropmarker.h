// Handle that an item shows while one of its relations is edited by drag and
// drop. Dragging it hands a copy of its map to the drop handler; the marker
// itself never moves.
#pragma once

#include "itemtypes.h"
#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include <QCoreApplication>
#include <QGraphicsItem>
#include <QVariantMap>

class QDrag;

KAV_EDITOR_BEGIN

class KAV_EDITOR_EXPORT DragDropMarker : public QGraphicsItem
{
    Q_DECLARE_TR_FUNCTIONS(DragDropMarker)

public:
    enum { Type = DragDropMarkerType };

    DragDropMarker(const QPointF &scenePos, QVariantMap map, QGraphicsItem *owner);
    ~DragDropMarker() override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override;

    // Keeps registry free of the marker when something else deletes it (its
    // layer going with the scene). The producing item sets it to its list.
    void setRegistry(QList<DragDropMarker *> *registry) { m_registry = registry; }

    QVariantMap map;
    QDrag *drag = nullptr;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QRectF m_rect;
    QList<DragDropMarker *> *m_registry = nullptr;
    bool *m_deletedFlag = nullptr;
};

// Deletes every marker of the list and empties it.
KAV_EDITOR_EXPORT void deleteMarkers(QList<DragDropMarker *> *markers);

KAV_EDITOR_END
