// Base of the graphics items that show network objects.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include "itemtypes.h"

#include <QColor>
#include <QGraphicsItem>
#include <QPointF>
#include <QRectF>

KAV_EDITOR_BEGIN

#if !KAV_EDITOR_LEGACY
// Whether geo converts at all: a projection service without a projection set
// up leaves model metres as they are, and scene points must not be taken for
// degrees (the first such conversion would set the network's projection up
// around them).
KAV_EDITOR_EXPORT bool isProjected(const Kavrela::GeoUtil *geo);
#endif

// Whether change is told after it was made (what itemChange() gives back for
// it is ignored then).
bool isAfterItemChange(QGraphicsItem::GraphicsItemChange change);

// Current generation: model objects keep their geometry in metres on the
// network's local plane; the scene is geographic. An item converts model
// points with geoPos() before it draws them and scene points with netPos()
// before it writes them back. An item without projection service works in
// metres.
// Legacy generation: the model and the scene are geographic alike; an item
// converts into plane metres (geoToXY, xyToGeo) only what it builds to a size
// in metres.
class KAV_EDITOR_EXPORT GenericGraphicsItem : public QGraphicsItem
{
public:
    enum { Type = GenericItemType };

#if KAV_EDITOR_LEGACY
    explicit GenericGraphicsItem(QGraphicsItem *parent);
#else
    GenericGraphicsItem(QGraphicsItem *parent, Kavrela::GeoUtil *geoUtil);
#endif
    ~GenericGraphicsItem() override;

    int type() const override;

#if KAV_EDITOR_LEGACY
    // Rebuilds the item from its model object.
    virtual void objectChanged() = 0;
#else
    // Rebuilds the item from its model object; 0xFFFF asks for everything.
    virtual void objectChanged(int flags) = 0;
#endif
    // The base hides the item in wireframe mode.
    virtual void setWireframe(bool on);
    virtual NetObject *networkObject();
    virtual void setEdit(bool on);
    virtual bool isChanged();
    virtual void setColor(QColor color);
    virtual void resetColor();
    virtual void addEditPoint(const QPointF &scenePoint);
    virtual void addNewPoint(const QPointF &scenePoint);

#if !KAV_EDITOR_LEGACY
    Kavrela::GeoUtil *geoUtil() const { return m_geoUtil; }
#endif
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

#if !KAV_EDITOR_LEGACY
    QPointF geoPos(const QPointF &modelPoint) const;
    QPointF netPos(const QPointF &scenePoint) const;
#endif

    // Items drawn in device pixels count as points here.
    QRectF sceneBoundingRect() const;
    // The scene rectangle of what the item shows of its object, without what
    // its repaint area adds in device pixels (which depends on the zoom of
    // the views); items drawn in device pixels count as points here.
    QRectF sceneOutlineRect() const;
    // sceneOutlineRect() in item coordinates: the bounding rectangle, unless
    // the item widens that for its repaints.
    virtual QRectF outlineRect() const { return boundingRect(); }

    // "<class display name> <name or id>".
    void updateTooltip();

    // As QGraphicsItem's, and tell the layer group of the move also where
    // the item does not send geometry changes.
    void setPos(const QPointF &pos);
    void setPos(qreal x, qreal y) { setPos(QPointF(x, y)); }

protected:
    // As QGraphicsItem's, and tells the item's layer group that its area may
    // change (see Layer::noteAreaChange): item classes call this one.
    void prepareGeometryChange();
    // Tells the layer group of moves, transforms and new children.
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    bool m_readOnly = false;
#if !KAV_EDITOR_LEGACY
    Kavrela::GeoUtil *m_geoUtil;
#endif
};

KAV_EDITOR_END
