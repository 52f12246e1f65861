#include "legacy/scene/walkingareag.h"

#include "legacy/scene/dragdropmarker.h"
#include "legacy/scene/itemcursors.h"

#include "legacy/geometry/geoshape.h"

#include <QPainter>

#include <algorithm>

QColor WalkingAreag::color = QColor::fromRgba(0x7FC0C0C0);
QColor WalkingAreag::selectedColor = QColor::fromRgba(0x7F00FF00);

WalkingAreag::WalkingAreag(WalkingArea *area, QGraphicsItem *parent)
    : GenericGraphicsItem(parent), GeometryEditor(this), m_area(area)
{
    qRegisterMetaType<WalkingArea::Item *>("WalkingArea::Item*");
    setFlags(ItemIsSelectable | ItemIsFocusable);
    updateTooltip();
    setCursor(waCursor);
}

WalkingAreag::~WalkingAreag()
{
    endEdit();
    deleteMarkers(&m_itemMarkers);
    deleteMarkers(&m_areaMarkers);
}

int WalkingAreag::type() const
{
    return Type;
}

QRectF WalkingAreag::boundingRect() const
{
    return m_rect;
}

QPainterPath WalkingAreag::shape() const
{
    return m_shape;
}

NetObject *WalkingAreag::networkObject()
{
    return m_area;
}

void WalkingAreag::objectChanged()
{
    prepareGeometryChange();
    const QPointF p = m_area->pos();
    setPos(p);
    m_connectors.clear();
    m_shape = QPainterPath();
    m_shape.addPolygon(QPolygonF(m_area->shape().points()));
    m_shape.closeSubpath();
    m_rect = m_shape.boundingRect();
    m_shape.translate(-p);
    m_rect.translate(-p);
    for (const WalkingArea::Item *item : m_area->items()) {
        const QPointF c = item->connectorPoint();
        if (qIsNaN(c.x()))
            continue;
        m_connectors.append(c - p);
    }
    for (const QPointF &c : qAsConst(m_connectors)) {
        m_rect.setLeft(std::min(m_rect.left(), c.x()));
        m_rect.setRight(std::max(m_rect.right(), c.x()));
        m_rect.setTop(std::min(m_rect.top(), c.y()));
        m_rect.setBottom(std::max(m_rect.bottom(), c.y()));
    }
    if (!m_areaMarkers.isEmpty())
        createConnectionMarkers();
}

void WalkingAreag::createConnectionMarkers()
{
    QVariantMap map;
    map.insert(QStringLiteral("walkingarea"), QVariant::fromValue<QObject *>(m_area));
    const QPointF at = m_area->pos();
    if (m_areaMarkers.isEmpty()) {
        auto *marker = new DragDropMarker(at, map, this);
        marker->setRegistry(&m_areaMarkers);
        m_areaMarkers.append(marker);
    } else {
        m_areaMarkers.first()->setPos(at);
    }
    const QList<WalkingArea::Item *> items = m_area->items();
    for (int i = 0; i < items.size(); ++i) {
        map.insert(QStringLiteral("wa_item"), QVariant::fromValue(items.at(i)));
        const QPointF c = items.at(i)->connectorPoint();
        if (m_itemMarkers.size() < i + 1) {
            auto *marker = new DragDropMarker(c, map, this);
            marker->setRegistry(&m_itemMarkers);
            m_itemMarkers.append(marker);
        } else {
            DragDropMarker *marker = m_itemMarkers.at(i);
            marker->setSelected(false);
            marker->setPos(c);
            marker->map = map;
        }
    }
    while (m_itemMarkers.size() > items.size()) {
        DragDropMarker *marker = m_itemMarkers.takeLast();
        marker->setRegistry(nullptr);
        delete marker;
    }
}

void WalkingAreag::setConnectionsEdit(bool on)
{
    if (on == !m_areaMarkers.isEmpty())
        return;
    prepareGeometryChange();
    deleteMarkers(&m_itemMarkers);
    deleteMarkers(&m_areaMarkers);
    if (on)
        createConnectionMarkers();
}

void WalkingAreag::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen = painter->pen();
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(isSelected() ? selectedColor : color);
    if (!m_shape.isEmpty())
        painter->drawPath(m_shape);
    if (isSelected() || !m_itemMarkers.isEmpty()) {
        for (const QPointF &c : qAsConst(m_connectors))
            painter->drawLine(QPointF(0, 0), c);
    }
}

void WalkingAreag::setEdit(bool on)
{
    if (on == edited())
        return;
    prepareGeometryChange();
    if (on) {
        startEdit(m_area->shape());
    } else {
        endEdit();
        m_changed = false;
    }
}

bool WalkingAreag::isChanged()
{
    return m_changed;
}

void WalkingAreag::addEditPoint(const QPointF &p)
{
    if (edited())
        GeometryEditor::addEditPoint(p);
}

void WalkingAreag::addNewPoint(const QPointF &p)
{
    if (edited())
        GeometryEditor::addNewPoint(p);
}

void WalkingAreag::shapeChanged(const GeoShape &shape)
{
    // The setter's result is not looked at, and no change is recorded.
    m_area->setShape(shape);
    m_area->emitDirty();
}
