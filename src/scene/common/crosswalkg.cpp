/*
 * Draws a crosswalk and starts the dragging of its ends. Painting and hit testing read the cached
 * outline, stripes and handle rectangles. A press on a handle of a selected item records the end
 * in m_dragLane and m_draggedEnd, and the release clears the lane again. Separately, setLanesEdit
 * creates or deletes a pair of markers, each carrying the crosswalk and one of its lanes.
 */
#include KAV_EDITOR_GENERATION_HEADER

#include "crosswalkg.h"

#include "dragdropmarker.h"
#include "geometryeditor.h"
#include "itemcursors.h"
#include "layer.h"
#include "pathfunctions.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

KAV_EDITOR_BEGIN

QColor CrossWalkg::color = QColor::fromRgba(0x8F808080);

#if KAV_EDITOR_LEGACY
CrossWalkg::CrossWalkg(CrossWalk *crosswalk, QGraphicsItem *parent)
    : GenericGraphicsItem(parent), m_crosswalk(crosswalk)
#else
CrossWalkg::CrossWalkg(CrossWalk *crosswalk, Kavrela::GeoUtil *geo, QGraphicsItem *parent)
    : GenericGraphicsItem(parent, geo), m_crosswalk(crosswalk)
#endif
{
    m_markersLayer = siblingLayer(parent, SceneNetwork::layerMarkers);
    setFlags(ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    // Has to follow setFlags, which replaces the whole flag set and would clear the movable flag
    // again.
    setFlag(ItemIsMovable, !isReadOnly());
    updateTooltip();
    setCursor(crosswalkCursor);
    setAcceptDrops(true);
}

CrossWalkg::~CrossWalkg()
{
    // The markers were given a pointer to m_markers as their registry, so they have to go while
    // the list still exists.
    deleteMarkers(&m_markers);
}

QRectF CrossWalkg::boundingRect() const
{
    return m_rect;
}

QPainterPath CrossWalkg::shape() const
{
    return m_polygon;
}

int CrossWalkg::type() const
{
    return Type;
}

NetObject *CrossWalkg::networkObject()
{
    return m_crosswalk;
}

bool CrossWalkg::handlesShown() const
{
    // Without a markers layer the handles count as hidden, so they are neither painted nor
    // draggable.
    return m_markersLayer && m_markersLayer->isVisible();
}

void CrossWalkg::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // A colour given by setColor wins over the selection yellow, and the static default comes
    // last.
    const QColor fill =
        m_colour.isValid() ? m_colour : (isSelected() ? QColor(Qt::yellow) : color);
    QPen pen = painter->pen();
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(fill);
    drawKeptPath(painter, m_polygon);
    fillKeptPath(painter, m_stripes, QBrush(Qt::white));
    if (handlesShown() && isSelected()) {
        painter->setBrush(QColor(Qt::red));
        painter->drawRect(m_handle1);
        painter->drawRect(m_handle2);
        if (crosswalkHandleNumbers) {
            // The handle rectangles are mapped to device coordinates first, so that the digits
            // keep their font size at any zoom; the transform is put back afterwards.
            const QTransform t = painter->transform();
            painter->resetTransform();
            painter->drawText(t.mapRect(m_handle1), Qt::AlignCenter, QStringLiteral("1"));
            painter->drawText(t.mapRect(m_handle2), Qt::AlignCenter, QStringLiteral("2"));
            painter->setTransform(t);
        }
    }
}

void CrossWalkg::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // An end can be dragged only on an item that is already selected and joins two different
    // lanes; any other press goes to the base class. Where the handles overlap, the first one
    // wins.
    if (!isReadOnly() && m_crosswalk->lane1() != m_crosswalk->lane2() && isSelected()) {
        m_dragLane = nullptr;
        if (handlesShown() && m_handle1.contains(event->pos())) {
            m_dragLane = m_crosswalk->lane1();
            m_draggedEnd = true;
        } else if (handlesShown() && m_handle2.contains(event->pos())) {
            m_dragLane = m_crosswalk->lane2();
            m_draggedEnd = false;
        }
        if (m_dragLane) {
            grabMouse();
            event->accept();
            return;
        }
    }
    GenericGraphicsItem::mousePressEvent(event);
}

void CrossWalkg::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (!isReadOnly()) {
        ungrabMouse();
        m_dragLane = nullptr;
    }
    GenericGraphicsItem::mouseReleaseEvent(event);
}

void CrossWalkg::setLanesEdit(bool on)
{
    // The markers are already in the requested state. Without this a repeated call would rebuild
    // them.
    if (on == !m_markers.isEmpty())
        return;
    deleteMarkers(&m_markers);
    if (!on || !m_crosswalk || !m_crosswalk->lane1() || !m_crosswalk->lane2())
        return;
    QVariantMap map;
    map.insert(QStringLiteral("crosswalk"), QVariant::fromValue<QObject *>(m_crosswalk));
    map.insert(QStringLiteral("lane1"), QVariant::fromValue<QObject *>(m_crosswalk->lane1()));
    auto *m1 = new DragDropMarker(m_handle1Point, map, this);
    // The map is reused, so lane1 has to leave it before lane2 enters; the second marker then
    // names only its own lane.
    map.remove(QStringLiteral("lane1"));
    map.insert(QStringLiteral("lane2"), QVariant::fromValue<QObject *>(m_crosswalk->lane2()));
    auto *m2 = new DragDropMarker(m_handle2Point, map, this);
    for (DragDropMarker *m : {m1, m2}) {
        m->setRegistry(&m_markers);
        m_markers.append(m);
    }
}

void CrossWalkg::setColor(QColor c)
{
    if (c == m_colour)
        return;
    m_colour = c;
    update();
}

void CrossWalkg::resetColor()
{
    if (!m_colour.isValid())
        return;
    m_colour = QColor();
    update();
}

KAV_EDITOR_END
