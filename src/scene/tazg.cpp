/*
 * Draws a zone as a disc, with one connector line per linked edge beside it on the same parent and
 * drag markers while the links are edited. objectChanged() is the hub: it moves the item, then
 * creates, moves or deletes lines and markers to match the zone's edges. Dragging runs the other
 * way, from itemChange() into the zone, and m_repositioning keeps the two from feeding each other.
 * m_markers and m_markerOf describe the same markers and must change together; a non-empty
 * m_zoneMarkers means that editing is on.
 */
#include "tazg.h"

#include "connectionline.h"
#include "dragdropmarker.h"
#include "toolcursors.h"

#include "control/taz.h"
#include "geometry/geopolyline.h"
#include "road/edge.h"
#include "pathfunctions.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QRadialGradient>
#include <QWidget>

namespace Kavrelga {

// A connector line that tells its zone item when something else deletes it
// (its layer, when the scene goes first).
class ZoneLine : public ConnectionLine
{
public:
    ZoneLine(const QPointF &start, const QPointF &end, Kavrela::GeoUtil *geo,
             QGraphicsItem *parent, QHash<Kavrela::Edge *, ConnectionLine *> *registry)
        : ConnectionLine(start, end, geo, parent), m_registry(registry)
    {
    }
    // The table is keyed by edge and the line does not know its edge, so the entry is found by
    // value. A null m_registry means that the owner has already removed the entry.
    ~ZoneLine() override
    {
        if (m_registry) {
            for (auto it = m_registry->begin(); it != m_registry->end(); ++it) {
                if (it.value() == this) {
                    m_registry->erase(it);
                    break;
                }
            }
        }
    }
    QHash<Kavrela::Edge *, ConnectionLine *> *m_registry;
};

QColor Tazg::selectedTazColor = QColor(0xF6, 0xFB, 0x00);
QColor Tazg::tazColor = QColor(0x1D, 0xEC, 0xE5);

Tazg::Tazg(Kavrela::Taz *zone, Kavrela::GeoUtil *geo, QGraphicsItem *parent)
    : GenericGraphicsItem(parent, geo), m_zone(zone)
{
    setCursor(tazCursor);
    setFlags(ItemIsSelectable | ItemIgnoresTransformations | ItemSendsGeometryChanges);
    setFlag(ItemIsMovable, !isReadOnly());
}

Tazg::~Tazg()
{
    deleteMarkers(&m_zoneMarkers);
    deleteMarkers(&m_markers);
    m_markerOf.clear();
    // The lines live beside the item on its layer; those that a layer took
    // along have left the table.
    const QHash<Kavrela::Edge *, ConnectionLine *> lines = m_lines;
    // The table is emptied and each line detached before it is deleted, so no line's destructor
    // touches the hash during the loop.
    m_lines.clear();
    for (ConnectionLine *line : lines) {
        static_cast<ZoneLine *>(line)->m_registry = nullptr;
        delete line;
    }
}

DragDropMarker *Tazg::connectorMarker(Kavrela::Edge *edge) const
{
    return m_markerOf.value(edge);
}

QRectF Tazg::boundingRect() const
{
    return m_bounds;
}

QPainterPath Tazg::shape() const
{
    return m_path;
}

int Tazg::type() const
{
    return Type;
}

QPointF Tazg::linkPoint(Kavrela::Edge *edge) const
{
    const Kavrela::Taz::EdgeData *data = m_zone->edgeData(edge);
    QPointF p;
    // An edge without link data gets distance 0, the start of its skeleton.
    edge->skeleton().lineAtDistance(data ? data->linkDist : 0, true, &p);
    return geoPos(p);
}

void Tazg::objectChanged(int)
{
    prepareGeometryChange();
    if (bool(flags() & ItemIsMovable) == isReadOnly())
        setFlag(ItemIsMovable, !isReadOnly());
    if (!m_zoneMarkers.isEmpty())
        updateConnectionMarkers();
    m_repositioning = true;
    setPos(geoPos(m_zone->pos()));
    m_path = QPainterPath();
    m_path.addEllipse(QRectF(-24, -24, 48, 48));

    // stale begins as every edge that still has a line, and the loop below strikes out those the
    // zone still links. With lines for A, B and C and zone edges B and D, B's line is moved, D
    // gets a new one, and A and C remain to be deleted.
    QList<Kavrela::Edge *> stale;
    for (Kavrela::Edge *edge : qAsConst(m_lineOrder)) {
        if (m_lines.contains(edge))
            stale.append(edge);
    }
    m_lineOrder = stale;
    const QList<Kavrela::Edge *> edges = m_zone->edges();
    for (Kavrela::Edge *edge : edges) {
        stale.removeOne(edge);
        const Kavrela::Taz::EdgeData *data = m_zone->edgeData(edge);
        const bool source = data && data->source;
        QPointF start = pos();
        QPointF end = linkPoint(edge);
        // The line runs from the zone to a source edge, and from any other edge to the zone.
        if (!source)
            std::swap(start, end);
        if (ConnectionLine *line = m_lines.value(edge)) {
            line->setLine(start, end);
        } else {
            line = new ZoneLine(start, end, geoUtil(), parentItem(), &m_lines);
            // A parent brings the line into its scene by itself; without one, the line has to be
            // added explicitly.
            if (!parentItem() && scene())
                scene()->addItem(line);
            // Lines to source edges lie just below the disc and the others just above it: a zone
            // at 5 gives 4.999 and 5.001.
            line->setZValue(zValue() + (source ? -0.001 : 0.001));
            m_lines.insert(edge, line);
            m_lineOrder.append(edge);
            line->setVisible(isSelected() || !m_zoneMarkers.isEmpty() || m_alwaysVisible);
        }
    }
    for (Kavrela::Edge *edge : qAsConst(stale)) {
        // In this loop the edge serves purely as a key and is not dereferenced, so its own data is
        // not needed to clear up after it.
        if (ConnectionLine *line = m_lines.take(edge)) {
            static_cast<ZoneLine *>(line)->m_registry = nullptr;
            delete line;
        }
        m_lineOrder.removeOne(edge);
        if (DragDropMarker *marker = m_markerOf.take(edge)) {
            m_markers.removeOne(marker);
            marker->setRegistry(nullptr);
            delete marker;
        }
    }
    m_bounds = m_path.boundingRect();
    m_repositioning = false;
}

void Tazg::updateConnectionMarkers()
{
    if (m_zoneMarkers.isEmpty()) {
        QVariantMap map;
        map.insert(QStringLiteral("taz"), QVariant::fromValue<QObject *>(m_zone));
        auto *marker = new DragDropMarker(geoPos(m_zone->pos()), map, this);
        marker->setRegistry(&m_zoneMarkers);
        m_zoneMarkers.append(marker);
    }
    const QList<Kavrela::Edge *> edges = m_zone->edges();
    for (Kavrela::Edge *edge : edges) {
        const QPointF p = linkPoint(edge);
        if (DragDropMarker *marker = m_markerOf.value(edge)) {
            // An entry in m_markerOf is used only if its marker is still listed in m_markers. The
            // check compares pointers without dereferencing them; otherwise a new marker replaces
            // the entry.
            if (m_markers.contains(marker)) {
                marker->setPos(p);
                continue;
            }
        }
        QVariantMap map;
        map.insert(QStringLiteral("taz"), QVariant::fromValue<QObject *>(m_zone));
        map.insert(QStringLiteral("edge"), QVariant::fromValue<QObject *>(edge));
        auto *marker = new DragDropMarker(p, map, this);
        marker->setRegistry(&m_markers);
        m_markers.append(marker);
        m_markerOf.insert(edge, marker);
    }
}

void Tazg::setConnectionsEdit(bool on)
{
    // An empty m_zoneMarkers means editing is off, so on differs from isEmpty() exactly when the
    // requested state already holds.
    if (on != m_zoneMarkers.isEmpty())
        return;
    if (!on) {
        deleteMarkers(&m_zoneMarkers);
        deleteMarkers(&m_markers);
        m_markerOf.clear();
    } else {
        updateConnectionMarkers();
    }
    updateConnectorsVisibility();
}

void Tazg::setConnectorsAlwaysVisible(bool on)
{
    if (on == m_alwaysVisible)
        return;
    m_alwaysVisible = on;
    updateConnectorsVisibility();
}

void Tazg::updateConnectorsVisibility()
{
    // The lines are siblings of the disc, not children, so Qt does not hide them along with it;
    // isVisible() has to be part of the condition.
    const bool visible =
        isVisible() && (isSelected() || !m_zoneMarkers.isEmpty() || m_alwaysVisible);
    for (ConnectionLine *line : qAsConst(m_lines))
        line->setVisible(visible);
}

QVariant Tazg::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // This arrives before the item moves, so the new position comes from value, not from pos().
    if (change == ItemPositionChange && !m_repositioning)
        m_zone->setPos(netPos(value.toPointF()));
    else if (change == ItemVisibleHasChanged || change == ItemSelectedHasChanged)
        updateConnectorsVisibility();
    return value;
}

void Tazg::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *widget)
{
    if (widget) {
        if (auto *view = qobject_cast<QGraphicsView *>(widget->parentWidget())) {
            const double viewScale = view->transform().m11();
            if (viewScale < 12000) {
                // Below a view scale of 12000 the disc shrinks in proportion: at 6000, with an
                // identity item transform, s is 0.5 and the 48 unit disc appears 24 pixels wide.
                // transform() leaves out what setScale() set, so the factor does not compound from
                // one paint to the next.
                const double s = transform().m11() * viewScale / 12000;
                if (!qFuzzyCompare(s, scale()))
                    setScale(s);
            }
        }
    }
    QPen pen(Qt::black, isSelected() ? 2 : 1);
    pen.setCosmetic(true);
    QColor centre = m_colour.isValid() ? m_colour : (isSelected() ? selectedTazColor : tazColor);
    QColor outer(167, 162, 162);
    if (m_colour.isValid()) {
        // The rim and the outline take over the alpha of the explicit colour, so the whole disc
        // fades evenly.
        outer.setAlpha(m_colour.alpha());
        QColor penColour(Qt::black);
        penColour.setAlpha(m_colour.alpha());
        pen.setColor(penColour);
    }
    QRadialGradient gradient(QPointF(0, 0), 24);
    gradient.setColorAt(0, centre);
    gradient.setColorAt(1, outer);
    painter->setPen(pen);
    painter->setBrush(gradient);
    drawKeptPath(painter, m_path);
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(QRectF(-12, -12, 24, 24));
}

void Tazg::setColor(QColor c)
{
    if (c == m_colour)
        return;
    m_colour = c;
    update();
}

void Tazg::resetColor()
{
    if (!m_colour.isValid())
        return;
    m_colour = QColor();
    update();
}

} // namespace Kavrelga
