#include KAV_EDITOR_GENERATION_HEADER
#include "layer.h"

#include <QAction>
#include <QGraphicsScene>

#include <algorithm>

KAV_EDITOR_BEGIN

namespace {

class LayerAnchor : public QGraphicsItem
{
public:
    explicit LayerAnchor(QGraphicsItem *parent) : QGraphicsItem(parent)
    {
        setFlags(ItemHasNoContents | ItemIgnoresTransformations);
        setAcceptedMouseButtons(Qt::NoButton);
        setVisible(false);
    }
    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

} // namespace

LayerGroup::LayerGroup(Layer *layer) : QGraphicsItem(layer), m_layer(layer)
{
    setFlags(ItemHasNoContents | ItemContainsChildrenInShape);
    setAcceptedMouseButtons(Qt::NoButton);
}

LayerGroup::~LayerGroup()
{
    if (m_layer && m_layer->m_lastGroup == this)
        m_layer->m_lastGroup = nullptr;
}

QRectF LayerGroup::boundingRect() const
{
    // The scene keeps the children's rectangle and renews it when a child
    // moves, changes its geometry, comes or goes.
    m_bounds |= childrenBoundingRect();
    return m_bounds;
}

QList<QGraphicsItem *> LayerGroup::withoutGroups(QList<QGraphicsItem *> items)
{
    items.erase(std::remove_if(items.begin(), items.end(),
                               [](const QGraphicsItem *item) { return item->type() == Type; }),
                items.end());
    return items;
}

void LayerGroup::paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) {}

int LayerGroup::type() const
{
    return Type;
}

QVariant LayerGroup::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemChildAddedChange)
        ++m_count;
    else if (change == ItemChildRemovedChange)
        --m_count;
    return QGraphicsItem::itemChange(change, value);
}

// ---------------------------------------------------------------------------

Layer::Layer(const QString &name, SceneNetwork *network, double z)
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
    // The groups go after this body (with the items); they must not reach
    // back into this layer.
    m_lastGroup = nullptr;
    m_anchor = nullptr;
    for (QGraphicsItem *child : childItems()) {
        if (child->type() == LayerGroup::Type)
            static_cast<LayerGroup *>(child)->m_layer = nullptr;
    }
}

void Layer::setGroupSize(int size)
{
    m_groupSize = qMax(0, size);
}

QGraphicsItem *Layer::itemParent()
{
    if (m_groupSize <= 0)
        return this;
    // Only the last group takes new items: an item made later is drawn
    // above every item made before it, as among direct children.
    if (!m_lastGroup || m_lastGroup->m_count >= m_groupSize) {
        if (!m_anchor)
            m_anchor = new LayerAnchor(this);
        m_lastGroup = new LayerGroup(this);
    }
    return m_lastGroup;
}

QList<QGraphicsItem *> Layer::items() const
{
    QList<QGraphicsItem *> out;
    for (QGraphicsItem *child : childItems()) {
        if (child->type() == LayerGroup::Type)
            out.append(child->childItems());
        else if (child != m_anchor)
            out.append(child);
    }
    return out;
}

void Layer::removeEmptyGroups()
{
    bool groups = false;
    for (QGraphicsItem *child : childItems()) {
        if (child->type() != LayerGroup::Type)
            continue;
        if (child->childItems().isEmpty())
            delete child;
        else
            groups = true;
    }
    if (!groups) {
        delete m_anchor;
        m_anchor = nullptr;
    }
}

Layer *Layer::fromParent(const QGraphicsItem *parent)
{
    if (!parent)
        return nullptr;
    if (parent->type() == LayerGroup::Type)
        return static_cast<const LayerGroup *>(parent)->layer();
    if (parent->type() == Layer::Type)
        return static_cast<Layer *>(const_cast<QGraphicsItem *>(parent));
    return nullptr;
}

void Layer::raiseInLayer(QGraphicsItem *item, bool raised)
{
    if (!item)
        return;
    QGraphicsItem *parent = item->parentItem();
    Layer *layer = fromParent(parent);
    const double base = layer ? layer->zValue() : parent ? parent->zValue() : 0;
    item->setZValue(raised ? base + 0.1 : base);
    if (!parent || parent->type() != LayerGroup::Type)
        return;
    bool holdsRaised = raised;
    if (!holdsRaised) {
        for (QGraphicsItem *sibling : parent->childItems()) {
            if (sibling->zValue() > base) {
                holdsRaised = true;
                break;
            }
        }
    }
    parent->setZValue(holdsRaised ? 0.1 : 0);
}

void Layer::keepPixelItemOutOfGroups(QGraphicsItem *item)
{
    if (!item || !(item->flags() & QGraphicsItem::ItemIgnoresTransformations))
        return;
    QGraphicsItem *parent = item->parentItem();
    if (!parent || parent->type() != LayerGroup::Type)
        return;
    if (Layer *layer = static_cast<LayerGroup *>(parent)->layer())
        item->setParentItem(layer);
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
            const bool blocked = action->blockSignals(true);
            action->setChecked(value.toBool());
            action->blockSignals(blocked);
        }
    }
    return QGraphicsObject::itemChange(change, value);
}

KAV_EDITOR_END
