// Base of the graphics items that show network objects.
#pragma once

#include "itemtypes.h"
#include "kavrelga_export.h"

#include <QColor>
#include <QGraphicsItem>
#include <QPointF>
#include <QRectF>

namespace Kavrela {
class GeoUtil;
class NetObject;
} // namespace Kavrela

namespace Kavrelga {

// Whether geo converts at all: a projection service without a projection set
// up leaves model metres as they are, and scene points must not be taken for
// degrees (the first such conversion would set the network's projection up
// around them).
KAVRELGA_EXPORT bool isProjected(const Kavrela::GeoUtil *geo);

// Model objects keep their geometry in metres on the network's local plane;
// the scene is geographic. An item converts model points with geoPos() before
// it draws them and scene points with netPos() before it writes them back. An
// item without projection service works in metres.
class KAVRELGA_EXPORT GenericGraphicsItem : public QGraphicsItem
{
public:
    enum { Type = GenericItemType };

    GenericGraphicsItem(QGraphicsItem *parent, Kavrela::GeoUtil *geoUtil);
    ~GenericGraphicsItem() override;

    int type() const override;

    // Rebuilds the item from its model object; 0xFFFF asks for everything.
    virtual void objectChanged(int flags) = 0;
    // The base hides the item in wireframe mode.
    virtual void setWireframe(bool on);
    virtual Kavrela::NetObject *networkObject();
    virtual void setEdit(bool on);
    virtual bool isChanged();
    virtual void setColor(QColor color);
    virtual void resetColor();
    virtual void addEditPoint(const QPointF &scenePoint);
    virtual void addNewPoint(const QPointF &scenePoint);

    Kavrela::GeoUtil *geoUtil() const { return m_geoUtil; }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    QPointF geoPos(const QPointF &modelPoint) const;
    QPointF netPos(const QPointF &scenePoint) const;

    // Items drawn in device pixels count as points here.
    QRectF sceneBoundingRect() const;

    // "<class display name> <name or id>".
    void updateTooltip();

private:
    bool m_readOnly = false;
    Kavrela::GeoUtil *m_geoUtil;
};

} // namespace Kavrelga
