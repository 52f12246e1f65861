// Invisible parent item of all items of one kind; its z value orders the kinds.
#pragma once

#include "itemtypes.h"
#include "kavrelga_export.h"

#include <QGraphicsObject>

namespace Kavrelga {

class Networkg;

class KAVRELGA_EXPORT Layer : public QGraphicsObject
{
    Q_OBJECT

public:
    enum { Type = LayerType };

    // Layers are made by Networkg::insertLayer. The layer becomes a Qt child
    // of the network's scene, so that the scene deletes it if it goes first.
    Layer(const QString &name, Networkg *network, double z);
    ~Layer() override;

    Networkg *network() const { return m_network; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    friend class Networkg;
    Networkg *m_network;
};

} // namespace Kavrelga
