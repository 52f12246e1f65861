/*
 * Shows a walking area as a filled outline, with lines from its origin to the connector points of
 * its items while it is selected or item markers are shown. placeConnectors() derives those points
 * from the model and, during connection editing, refreshes the drag markers too. Vertex editing is
 * independent of this and runs through setEdit() and the GeometryEditor base. A non-empty
 * m_areaMarkers is what tells that connections are being edited.
 */
#include KAV_EDITOR_GENERATION_HEADER

#include "walkingareag.h"

#include "dragdropmarker.h"
#include "itemcursors.h"
#include "pathfunctions.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>

KAV_EDITOR_BEGIN

QColor WalkingAreag::color = QColor::fromRgba(0x7FC0C0C0);
QColor WalkingAreag::selectedColor = QColor::fromRgba(0x7F00FF00);

#if KAV_EDITOR_LEGACY
WalkingAreag::WalkingAreag(WalkingArea *area, QGraphicsItem *parent)
    : GenericGraphicsItem(parent), GeometryEditor(this), m_area(area)
#else
WalkingAreag::WalkingAreag(WalkingArea *area, Kavrela::GeoUtil *geo, QGraphicsItem *parent)
    : GenericGraphicsItem(parent, geo), GeometryEditor(this), m_area(area)
#endif
{
#if !KAV_EDITOR_LEGACY
    // Registered under this exact name so that the pointer type can also be found by its name at
    // run time.
    qRegisterMetaType<Kavrela::WalkingArea::Item *>("Kavrela::WalkingArea::Item*");
#endif
    setFlags(ItemIsSelectable | ItemIsFocusable);
    setCursor(waCursor);
    updateTooltip();
}

WalkingAreag::~WalkingAreag()
{
    if (edited()) {
        prepareGeometryChange();
        endEdit();
        m_changed = false;
    }
    // Only an item that shows its connection markers has anything to take
    // down: announcing a geometry change of an item on its way out makes the
    // scene move it in its index for nothing.
    if (!m_areaMarkers.isEmpty())
        setConnectionsEdit(false);
}

QRectF WalkingAreag::boundingRect() const
{
    return m_rect;
}

QPainterPath WalkingAreag::shape() const
{
    return m_path;
}

int WalkingAreag::type() const
{
    return Type;
}

NetObject *WalkingAreag::networkObject()
{
    return m_area;
}

// Only ever widens m_rect and announces no geometry change, so the caller has to call
// prepareGeometryChange() and reset m_rect to the outline's rectangle beforehand; otherwise the
// reach of former connectors would remain.
void WalkingAreag::placeConnectors(const QPointF &at)
{
    m_connectors.clear();
    for (const WalkingArea::Item *item : m_area->items()) {
        const QPointF c = item->connectorPoint();
        // NaN marks an item without a connector point. Skipping it means that indexes into
        // m_connectors need not match those of the area's items.
        if (qIsNaN(c.x()))
            continue;
        // Stored relative to the item, as paint() draws from (0, 0): a connector at (12, 5) with
        // the item at (10, 2) becomes (2, 3).
        m_connectors.append(itemScenePoint(this, c) - at);
    }
    // The lines to the connectors may leave the outline, and whatever paint() draws has to lie
    // inside boundingRect(), or traces stay behind when the item changes.
    for (const QPointF &c : qAsConst(m_connectors)) {
        m_rect.setLeft(std::min(m_rect.left(), c.x()));
        m_rect.setRight(std::max(m_rect.right(), c.x()));
        m_rect.setTop(std::min(m_rect.top(), c.y()));
        m_rect.setBottom(std::max(m_rect.bottom(), c.y()));
    }
    if (!m_areaMarkers.isEmpty())
        createConnectionMarkers();
}

// Serves for creation and update alike: existing markers are moved and given current data, absent
// ones are appended and surplus ones deleted. Afterwards marker i belongs to item i of the area.
void WalkingAreag::createConnectionMarkers()
{
    QVariantMap map;
    map.insert(QStringLiteral("walkingarea"), QVariant::fromValue<QObject *>(m_area));
    const QPointF at = itemScenePoint(this, m_area->pos());
    if (m_areaMarkers.isEmpty()) {
        auto *marker = new DragDropMarker(at, map, this);
        marker->setRegistry(&m_areaMarkers);
        m_areaMarkers.append(marker);
    } else {
        m_areaMarkers.first()->setPos(at);
    }
    const QList<WalkingArea::Item *> items = m_area->items();
    for (int i = 0; i < items.size(); ++i) {
        // Replaces the entry of the previous turn, so each item marker carries the area and its
        // own item; the area marker was made before and has no such entry.
        map.insert(QStringLiteral("wa_item"), QVariant::fromValue(items.at(i)));
        const QPointF c = itemScenePoint(this, items.at(i)->connectorPoint());
        if (m_itemMarkers.size() < i + 1) {
            auto *marker = new DragDropMarker(c, map, this);
            marker->setRegistry(&m_itemMarkers);
            m_itemMarkers.append(marker);
        } else {
            DragDropMarker *marker = m_itemMarkers.at(i);
            if (marker->isSelected())
                marker->setSelected(false);
            marker->setPos(c);
            if (marker->map != map)
                marker->map = map;
        }
    }
    // Items may have been removed from the area since the last call: with three markers and one
    // item, two markers go.
    while (m_itemMarkers.size() > items.size()) {
        DragDropMarker *marker = m_itemMarkers.takeLast();
        // takeLast() has already removed the marker from the list, so it is detached from that
        // list before it is deleted.
        marker->setRegistry(nullptr);
        delete marker;
    }
}

void WalkingAreag::setConnectionsEdit(bool on)
{
    // The area marker is created even for an area without items, which makes its list a reliable
    // sign of whether editing is on.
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
    // A cosmetic pen keeps its width in pixels at every zoom.
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(isSelected() ? selectedColor : color);
    if (!m_path.isEmpty())
        drawKeptPath(painter, m_path);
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
        // The flag covers a single editing session, so it is cleared when the session ends.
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

KAV_EDITOR_END
