/*
 * Supplies the default behaviour of items that show network objects and keeps their layer group
 * informed when the area they cover may change. Such notices leave from prepareGeometryChange(),
 * setPos() and itemChange(), and all end in Layer::noteAreaChange(). Coordinate conversion, scene
 * rectangles and the tooltip are shared here too, the tooltip relying on the object that a
 * subclass returns from networkObject().
 */
#include KAV_EDITOR_GENERATION_HEADER
#include "genericgraphicsitem.h"
#include "layer.h"

#include <QStringBuilder>

KAV_EDITOR_BEGIN

#if KAV_EDITOR_LEGACY
GenericGraphicsItem::GenericGraphicsItem(QGraphicsItem *parent) : QGraphicsItem(parent) {}
#else
bool isProjected(const Kavrela::GeoUtil *geo)
{
    return geo && geo->isInit();
}

GenericGraphicsItem::GenericGraphicsItem(QGraphicsItem *parent, Kavrela::GeoUtil *geoUtil)
    : QGraphicsItem(parent), m_geoUtil(geoUtil)
{
}
#endif

GenericGraphicsItem::~GenericGraphicsItem() = default;

int GenericGraphicsItem::type() const
{
    return Type;
}

void GenericGraphicsItem::setWireframe(bool on)
{
    setVisible(!on);
}

NetObject *GenericGraphicsItem::networkObject()
{
    return nullptr;
}

// The empty defaults from here on let callers treat all items alike; an item that can be edited or
// coloured overrides them.
void GenericGraphicsItem::setEdit(bool) {}

bool GenericGraphicsItem::isChanged()
{
    return false;
}

void GenericGraphicsItem::setColor(QColor) {}

void GenericGraphicsItem::resetColor() {}

void GenericGraphicsItem::addEditPoint(const QPointF &) {}

void GenericGraphicsItem::addNewPoint(const QPointF &) {}

#if !KAV_EDITOR_LEGACY
// Counterpart of netPos(). Both use the same test, so without a projection a point passes
// unchanged in both directions and a round trip stays consistent.
QPointF GenericGraphicsItem::geoPos(const QPointF &modelPoint) const
{
    return isProjected(m_geoUtil) ? m_geoUtil->xyToGeo(modelPoint) : modelPoint;
}

QPointF GenericGraphicsItem::netPos(const QPointF &scenePoint) const
{
    return isProjected(m_geoUtil) ? m_geoUtil->geoToXY(scenePoint) : scenePoint;
}
#endif

void GenericGraphicsItem::prepareGeometryChange()
{
    Layer::noteAreaChange(this);
    QGraphicsItem::prepareGeometryChange();
}

// Hides the base method, which is not virtual: a call through a QGraphicsItem pointer skips the
// notice below.
void GenericGraphicsItem::setPos(const QPointF &pos)
{
    QGraphicsItem::setPos(pos);
    // With ItemSendsGeometryChanges set, itemChange() has already told the layer about the move,
    // so only items without the flag need it here.
    if (!(flags() & ItemSendsGeometryChanges))
        Layer::noteAreaChange(this);
}

// The two child changes belong here although their names lack "Has". A change told beforehand,
// such as ItemPositionChange, must stay out: Qt takes the returned value as the new position, and
// an empty QVariant would send the item to (0, 0).
bool isAfterItemChange(QGraphicsItem::GraphicsItemChange change)
{
    switch (change) {
    case QGraphicsItem::ItemPositionHasChanged:
    case QGraphicsItem::ItemTransformHasChanged:
    case QGraphicsItem::ItemRotationHasChanged:
    case QGraphicsItem::ItemScaleHasChanged:
    case QGraphicsItem::ItemTransformOriginPointHasChanged:
    case QGraphicsItem::ItemVisibleHasChanged:
    case QGraphicsItem::ItemEnabledHasChanged:
    case QGraphicsItem::ItemSelectedHasChanged:
    case QGraphicsItem::ItemParentHasChanged:
    case QGraphicsItem::ItemChildAddedChange:
    case QGraphicsItem::ItemChildRemovedChange:
    case QGraphicsItem::ItemSceneHasChanged:
    case QGraphicsItem::ItemCursorHasChanged:
    case QGraphicsItem::ItemToolTipHasChanged:
    case QGraphicsItem::ItemFlagsHaveChanged:
    case QGraphicsItem::ItemZValueHasChanged:
    case QGraphicsItem::ItemOpacityHasChanged:
    case QGraphicsItem::ItemScenePositionHasChanged:
        return true;
    default:
        return false;
    }
}

QVariant GenericGraphicsItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    switch (change) {
    case ItemPositionHasChanged:
    case ItemTransformHasChanged:
    case ItemRotationHasChanged:
    case ItemScaleHasChanged:
    case ItemTransformOriginPointHasChanged:
    case ItemChildAddedChange:
    // Flags count as an area change because ItemIgnoresTransformations switches the scene
    // rectangles below between a point and a full rectangle.
    case ItemFlagsHaveChanged:
        Layer::noteAreaChange(this);
        break;
    default:
        break;
    }
    // Qt ignores what comes back after a change: a copy of the value (a scene
    // load makes several per item) is not made then.
    if (isAfterItemChange(change))
        return QVariant();
    return QGraphicsItem::itemChange(change, value);
}

QRectF GenericGraphicsItem::sceneBoundingRect() const
{
    if (flags() & ItemIgnoresTransformations)
        return scenePointRect(pos());
    return QGraphicsItem::sceneBoundingRect();
}

QRectF GenericGraphicsItem::sceneOutlineRect() const
{
    if (flags() & ItemIgnoresTransformations)
        return scenePointRect(pos());
    // For a rotated item mapRect() gives the upright rectangle around the turned outline, which is
    // larger than the outline itself.
    return sceneTransform().mapRect(outlineRect());
}

#if KAV_EDITOR_LEGACY
namespace {

// "<className> <printable name>" (the object's name, or its id when it has
// none) in one allocation: a scene load makes one per item.
QString toolTipText(QLatin1String className, const NetObject *obj)
{
    const QString name = obj->objectName();
    if (!name.isEmpty())
        return className % QLatin1Char(' ') % name;
    // The id's decimal digits, as QString::number gives them.
    const int id = obj->id();
    // Widening before the negation keeps the smallest int from overflowing.
    quint64 magnitude = id < 0 ? quint64(-qint64(id)) : quint64(id);
    QChar digits[24];
    int first = 24;
    // Digits are filled in from the end. For id -42, '2' goes to slot 23, '4' to 22 and '-' to 21,
    // so first is 21 and 24 - 21 = 3 characters follow the space. Testing after the first pass
    // makes id 0 give "0".
    do {
        digits[--first] = QLatin1Char(char('0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude);
    if (id < 0)
        digits[--first] = QLatin1Char('-');
    // The text starts uninitialised, so the size must match exactly what the loops below write.
    QString text(className.size() + 1 + 24 - first, Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : className)
        *out++ = QLatin1Char(c);
    *out++ = QLatin1Char(' ');
    for (int i = first; i < 24; ++i)
        *out++ = digits[i];
    return text;
}

} // namespace
#endif

void GenericGraphicsItem::updateTooltip()
{
    // Without an object the previous tooltip stays. In a constructor the virtual call reaches only
    // the classes built so far, so a subclass should call this once its own object is set.
    NetObject *obj = networkObject();
    if (!obj)
        return;
#if KAV_EDITOR_LEGACY
    setToolTip(toolTipText(itemClassName(obj), obj));
#else
    setToolTip(itemClassName(obj) % QLatin1Char(' ') % obj->printableName());
#endif
}

KAV_EDITOR_END
