#include KAV_EDITOR_GENERATION_HEADER
#include "layer.h"

#include "genericgraphicsitem.h"

#include <QAction>
#include <QGraphicsScene>
#include <QGraphicsView>

#include <algorithm>
#include <cmath>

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

// Groups of items per group of groups.
const int groupsPerGroup = 16;

// Appends the items below parent in stacking order, not the groups.
void collectItems(const QGraphicsItem *parent, const QGraphicsItem *anchor,
                  QList<QGraphicsItem *> *out)
{
    for (QGraphicsItem *child : parent->childItems()) {
        if (child->type() != LayerGroup::Type) {
            if (child != anchor)
                out->append(child);
        } else if (static_cast<LayerGroup *>(child)->holdsGroups()) {
            collectItems(child, anchor, out);
        } else {
            out->append(child->childItems());
        }
    }
}

// Deletes the groups below parent that hold no item; whether a group is
// left.
bool removeEmpty(QGraphicsItem *parent)
{
    bool groups = false;
    for (QGraphicsItem *child : parent->childItems()) {
        if (child->type() != LayerGroup::Type)
            continue;
        if (static_cast<LayerGroup *>(child)->holdsGroups())
            removeEmpty(child);
        if (child->childItems().isEmpty())
            delete child;
        else
            groups = true;
    }
    return groups;
}

} // namespace

double Layer::largestPixelExtent(const QGraphicsScene *scene)
{
    double extent = 0;
    if (scene) {
        for (const QGraphicsView *view : scene->views()) {
            bool invertible = false;
            const QTransform back = view->transform().inverted(&invertible);
            if (!invertible)
                continue;
            const QRectF pixel = back.mapRect(QRectF(0, 0, 1, 1));
            extent = std::max({extent, pixel.width(), pixel.height()});
        }
    }
    return std::isfinite(extent) ? extent : 0;
}

LayerGroup::LayerGroup(Layer *layer, QGraphicsItem *parent, bool pixelItems, int level)
    : QGraphicsItem(parent), m_layer(layer), m_pixelItems(pixelItems), m_level(std::max(0, level))
{
    setFlags(ItemHasNoContents | ItemContainsChildrenInShape);
    setAcceptedMouseButtons(Qt::NoButton);
}

LayerGroup::~LayerGroup()
{
    if (m_layer && !m_pixelItems && m_level < m_layer->m_last.size()
        && m_layer->m_last.at(m_level) == this)
        m_layer->m_last[m_level] = nullptr;
    if (m_layer && m_layer->m_lastPixelGroup == this)
        m_layer->m_lastPixelGroup = nullptr;
    if (m_layer && m_pixelItems) {
        for (auto it = m_layer->m_pixelGroups.begin(); it != m_layer->m_pixelGroups.end();) {
            if (it.value() == this)
                it = m_layer->m_pixelGroups.erase(it);
            else
                ++it;
        }
    }
}

QRectF LayerGroup::boundingRect() const
{
    if (m_pixelItems)
        return pixelItemsRect();
    if (reported()) {
        // Only what was reported changed since the last request.
        if (m_changed) {
            m_changed = false;
            if (m_level > 0) {
                // Only groups are placed here (Layer::itemParent); each
                // takes its area into this group as it grows.
                for (const QGraphicsItem *child : childItems()) {
                    const auto *group = static_cast<const LayerGroup *>(child);
                    if (group->m_changed)
                        group->boundingRect();
                }
            } else {
                grow(childrenBoundingRect());
            }
        }
        return m_bounds;
    }
    if (m_level > 0) {
        // Each group's items' rectangle as the scene keeps it: renewed only
        // when one of them moved, changed its geometry, came or went. (The
        // scene's rectangle of all items below this group would be gathered
        // again item by item after any change below it, at every step of a
        // drag.)
        // Only groups are placed here (Layer::itemParent).
        for (const QGraphicsItem *child : childItems()) {
            const auto *group = static_cast<const LayerGroup *>(child);
            const QRectF r = group->childrenBoundingRect();
            if (r != group->m_seenChildren) {
                group->m_seenChildren = r;
                m_bounds |= r;
            }
        }
        return m_bounds;
    }
    // The scene keeps the children's rectangle and renews it when a child
    // moves, changes its geometry, comes or goes.
    m_bounds |= childrenBoundingRect();
    return m_bounds;
}

LayerGroup *LayerGroup::outerGroup() const
{
    if (m_pixelItems)
        return nullptr;
    QGraphicsItem *parent = parentItem();
    return parent && parent->type() == Type ? static_cast<LayerGroup *>(parent) : nullptr;
}

bool LayerGroup::reported() const
{
    return m_layer && m_layer->m_reportsChanges;
}

void LayerGroup::markChanged()
{
    // A group marked changed has its group of groups marked too.
    for (LayerGroup *group = this; group && !group->m_changed; group = group->outerGroup())
        group->m_changed = true;
}

void LayerGroup::grow(const QRectF &area) const
{
    for (const LayerGroup *group = this; group; group = group->outerGroup()) {
        const QRectF united = group->m_bounds | area;
        if (united == group->m_bounds)
            break;
        group->m_bounds = united;
    }
}

void LayerGroup::setHoldsRaised(bool raised)
{
    setZValue(raised ? 0.1 : 0);
    QGraphicsItem *parent = parentItem();
    if (!parent || parent->type() != Type)
        return;
    bool any = raised;
    for (const QGraphicsItem *sibling : parent->childItems())
        any = any || sibling->zValue() > 0;
    static_cast<LayerGroup *>(parent)->setHoldsRaised(any);
}

QRectF LayerGroup::pixelItemsRect() const
{
    // The scene's rectangle of the children changes whenever one of them
    // moves, changes its geometry, comes or goes: only then are their
    // positions looked at again.
    bool look = false;
    if (reported()) {
        look = m_changed;
        m_changed = false;
    } else {
        const QRectF children = childrenBoundingRect();
        look = children != m_seenChildren;
        m_seenChildren = children;
    }
    if (look) {
        for (const QGraphicsItem *child : childItems()) {
            const QRectF r = child->boundingRect();
            m_reach = std::max({m_reach, std::abs(r.left()), std::abs(r.right()),
                                std::abs(r.top()), std::abs(r.bottom())});
            const QPointF p = child->pos();
            if (!m_hasPositions) {
                m_bounds = QRectF(p, QSizeF(0, 0));
                m_hasPositions = true;
            } else {
                m_bounds.setLeft(std::min(m_bounds.left(), p.x()));
                m_bounds.setRight(std::max(m_bounds.right(), p.x()));
                m_bounds.setTop(std::min(m_bounds.top(), p.y()));
                m_bounds.setBottom(std::max(m_bounds.bottom(), p.y()));
            }
        }
    }
    if (!m_hasPositions)
        return QRectF();
    // As far as the items reach, taken as scene units (as the scene does)
    // while there is no view; else one pixel more, at the zoom of the most
    // zoomed-out view.
    const double extent = Layer::largestPixelExtent(scene());
    const double margin = extent > 0 ? (m_reach + 1) * extent : m_reach;
    return m_bounds.adjusted(-margin, -margin, margin, margin);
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
    if (change == ItemChildAddedChange) {
        ++m_count;
        markChanged();
    }
    else if (change == ItemChildRemovedChange)
        --m_count;
    if (isAfterItemChange(change))
        return QVariant();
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

void Layer::forgetLayer(QGraphicsItem *parent)
{
    for (QGraphicsItem *child : parent->childItems()) {
        if (child->type() != LayerGroup::Type)
            continue;
        auto *group = static_cast<LayerGroup *>(child);
        group->m_layer = nullptr;
        if (group->holdsGroups())
            forgetLayer(group);
    }
}

Layer::~Layer()
{
    // The items below go with the layer: the network must not delete them
    // again.
    if (m_network)
        m_network->layerDestroyed(this);
    // The groups go after this body (with the items); they must not reach
    // back into this layer.
    m_last.clear();
    m_lastPixelGroup = nullptr;
    m_pixelGroups.clear();
    m_anchor = nullptr;
    forgetLayer(this);
}

void Layer::setReportsChanges(bool on)
{
    m_reportsChanges = on;
}

void Layer::noteAreaChange(QGraphicsItem *item)
{
    for (QGraphicsItem *parent = item ? item->parentItem() : nullptr; parent;
         parent = parent->parentItem()) {
        const int type = parent->type();
        if (type == LayerGroup::Type) {
            static_cast<LayerGroup *>(parent)->markChanged();
            return;
        }
        if (type == Layer::Type)
            return;
    }
}

int Layer::indexDepth(const QList<Layer *> &layers)
{
    // The layers themselves, and what lies directly below them.
    qint64 indexed = layers.size();
    for (const Layer *layer : layers) {
        if (layer)
            indexed += layer->childItems().size();
    }
    // As the scene's own sizing does for its item count: a leaf per item,
    // at least five levels.
    int depth = 5;
    while (depth < 30 && (qint64(1) << depth) < indexed)
        ++depth;
    return depth;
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
    LayerGroup *last = m_last.value(0);
    if (last && last->m_count < m_groupSize)
        return last;
    if (!m_anchor)
        m_anchor = new LayerAnchor(this);
    // The lowest level whose last group has room takes a new chain of groups
    // down to a new group of items; when none has, a new group at the top.
    const int top = m_last.size() - 1;
    int level = 1;
    while (level <= top && (!m_last.at(level) || m_last.at(level)->m_count >= groupsPerGroup))
        ++level;
    QGraphicsItem *parent = this;
    int from = level - 1;
    if (level <= top) {
        parent = m_last.at(level);
    } else {
        // Without reports of changes a look-up asks every group below a
        // group of groups for its rectangle: no deeper levels then.
        from = m_reportsChanges && top >= 1 ? top + 1 : 1;
        if (m_last.size() < from + 1)
            m_last.resize(from + 1);
    }
    for (int l = from; l >= 1; --l) {
        auto *group = new LayerGroup(this, parent, false, l);
        m_last[l] = group;
        parent = group;
    }
    m_last[0] = new LayerGroup(this, parent, false, 0);
    return m_last.at(0);
}

void Layer::setPixelCellSize(double side)
{
    m_pixelCell = side > 0 && std::isfinite(side) ? side : 0;
}

QGraphicsItem *Layer::pixelItemParent(const QPointF &pos)
{
    LayerGroup **slot = &m_lastPixelGroup;
    if (m_pixelCell > 0) {
        const double x = std::floor(pos.x() / m_pixelCell);
        const double y = std::floor(pos.y() / m_pixelCell);
        if (std::abs(x) < 1e15 && std::abs(y) < 1e15)
            slot = &m_pixelGroups[qMakePair(qint64(x), qint64(y))];
    }
    if (!*slot || (*slot)->m_count >= m_groupSize) {
        if (!m_anchor)
            m_anchor = new LayerAnchor(this);
        *slot = new LayerGroup(this, this, true);
    }
    return *slot;
}

QList<QGraphicsItem *> Layer::items() const
{
    QList<QGraphicsItem *> out;
    collectItems(this, m_anchor, &out);
    return out;
}

void Layer::removeEmptyGroups()
{
    if (!removeEmpty(this)) {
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
    static_cast<LayerGroup *>(parent)->setHoldsRaised(holdsRaised);
}

void Layer::regroup(QGraphicsItem *item)
{
    if (!item)
        return;
    QGraphicsItem *parent = item->parentItem();
    if (!parent || parent->type() != LayerGroup::Type)
        return;
    auto *group = static_cast<LayerGroup *>(parent);
    Layer *layer = group->layer();
    const bool pixels = item->flags() & QGraphicsItem::ItemIgnoresTransformations;
    if (!layer || group->m_pixelItems == pixels)
        return;
    const bool raised = item->zValue() > layer->zValue();
    item->setParentItem(pixels ? layer->pixelItemParent(item->pos()) : layer->itemParent());
    if (group->childItems().isEmpty()) {
        // Mostly the group an item was made in a moment ago.
        QGraphicsItem *outer = group->parentItem();
        delete group;
        if (outer && outer->type() == LayerGroup::Type && !outer->childItems().isEmpty()) {
            // Its group of groups stays raised only while another group in
            // it is.
            auto *first = static_cast<LayerGroup *>(outer->childItems().first());
            first->setHoldsRaised(first->zValue() > 0);
        }
        if (raised)
            raiseInLayer(item, true);
        return;
    }
    if (raised) {
        // The group left behind is raised only while it still holds a raised
        // item.
        bool holdsRaised = false;
        for (const QGraphicsItem *sibling : group->childItems())
            holdsRaised = holdsRaised || sibling->zValue() > layer->zValue();
        group->setHoldsRaised(holdsRaised);
        raiseInLayer(item, true);
    }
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
