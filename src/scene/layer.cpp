/*
 * Parent item without drawing of its own that keeps an action among its children in step with its
 * visibility and reports its destruction to the network.
 */
#include "layer.h"

#include "networkg.h"

#include <QAction>
#include <QGraphicsScene>

namespace Kavrelga {

Layer::Layer(const QString &name, Networkg *network, double z)
    : QGraphicsObject(nullptr), m_network(network)
{
    if (network && network->scene())
        setParent(network->scene());
    setObjectName(name);
    setFlags(ItemHasNoContents);
    setZValue(z);
}

Layer::~Layer()
{
    // The items below go with the layer: the network must not delete them
    // again.
    if (m_network)
        m_network->layerDestroyed(this);
}

QRectF Layer::boundingRect() const
{
    return QRectF();
}

void Layer::paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) {}

int Layer::type() const
{
    return Type;
}

QVariant Layer::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemVisibleHasChanged) {
        if (QAction *action = findChild<QAction *>()) {
            // Unblocked, setChecked would emit toggled, and a handler that switches the layer
            // would run from inside this very visibility change.
            const bool blocked = action->blockSignals(true);
            action->setChecked(value.toBool());
            action->blockSignals(blocked);
        }
    }
    return QGraphicsObject::itemChange(change, value);
}

} // namespace Kavrelga
