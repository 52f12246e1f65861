/*
 * Draws a lane connection in the scene and lets its skeleton and end lanes be edited.
 * objectChanged() is the centre: it reads the connection's skeleton and refills the cached line,
 * arrow, outline and bounding box for the current view, and paint() draws from these caches. The
 * picking outline of the simple view and the direction marks are costlier and wait behind outdated
 * flags until asked for. Edits go the other way, from polylineChanged() into the connection, which
 * then announces the change.
 */
#include "legacy/scene/connectiong.h"

#include "legacy/scene/dragdropmarker.h"
#include "legacy/scene/itemcursors.h"
#include "legacy/scene/itemgeometry_p.h"
#include "legacy/scene/laneg.h"
#include "legacy/scene/layer.h"
#include "legacy/scene/pathfunctions.h"

#include "legacy/geometry/geofunctions.h"
#include "legacy/road/connection.h"
#include "legacy/road/lane.h"
#include "legacy/road/split.h"
#include "legacy/road/stopline.h"

#include <QPainter>

#include <algorithm>

// Builds no geometry: the bounding box stays empty until objectChanged() or setSimpleView() has
// run.
Connectiong::Connectiong(Connection *connection, QGraphicsItem *parent)
    : GenericGraphicsItem(parent), GeometryEditor(this), m_connection(connection)
{
    setFlags(ItemIsSelectable | ItemIsFocusable);
    updateTooltip();
    setCursor(connectionCursor);
}

Connectiong::~Connectiong()
{
    // The markers are child items holding a pointer to m_markers. Left to the base class
    // destructor, which deletes children, they would outlive that list.
    deleteMarkers(&m_markers);
    endEdit();
}

int Connectiong::type() const
{
    return Type;
}

QRectF Connectiong::boundingRect() const
{
    return m_rect;
}

QPainterPath Connectiong::shape() const
{
    // Building the outline late needs no prepareGeometryChange(), because m_rect already covers
    // it. The kept skeleton is released once it has been used.
    if (m_shapeOutdated) {
        addStroke(&m_shape, m_strokeLine, 1.0);
        m_strokeLine = GeoPolyline();
        m_shapeOutdated = false;
    }
    return m_shape;
}

NetObject *Connectiong::networkObject()
{
    return m_connection;
}

bool Connectiong::isChanged()
{
    return m_changed;
}

QPolygonF Connectiong::arrow() const
{
    QPolygonF arrow;
    arrow.reserve(m_arrowPoints);
    for (int i = 0; i < m_arrowPoints; ++i)
        arrow.append(m_arrow[i]);
    return arrow;
}

QList<DragDropMarker *> Connectiong::markers() const
{
    return m_markers;
}

void Connectiong::objectChanged()
{
    // Has to precede any change of m_rect, or the scene's index would keep the old box.
    prepareGeometryChange();
    // An automatic skeleton may have moved under the edit points, so the edit starts again from
    // the new one, which also resets m_changed. With a skeleton of its own the connection keeps
    // the running edit.
    if (m_editing && m_connection->autoSkeleton()) {
        setEdit(false);
        setEdit(true);
    }
    const GeoPolyline skeleton = m_connection->skeleton();
    if (!skeleton.isEmpty()) {
        // The pointer is used only while the marker is still listed. Its lane is refreshed along
        // with its place, as the connection may have been given another one.
        if (m_fromMarker && m_markers.contains(m_fromMarker)) {
            m_fromMarker->map.insert(QStringLiteral("from"),
                                     QVariant::fromValue<QObject *>(m_connection->startLane()));
            m_fromMarker->setPos(skeleton.constFirst());
        }
        if (m_toMarker && m_markers.contains(m_toMarker)) {
            m_toMarker->map.insert(QStringLiteral("to"),
                                   QVariant::fromValue<QObject *>(m_connection->endLane()));
            m_toMarker->setPos(skeleton.constLast());
        }
    }
    m_linePoints.clear();
    m_shape = QPainterPath();
    m_shapeOutdated = false;
    m_strokeLine = GeoPolyline();
    QRectF strokeRect;
    m_arrowPoints = 0;
    QRectF arrowRect;
    if (m_simpleView) {
        m_linePoints = QPolygonF(skeleton.points());
        // Outline and arrow built in one plane about the connection when it
        // is short enough (it usually is). The outline serves picking only:
        // in that plane it is built when first asked for, and a box that
        // holds it stands in for it until then.
        const LocalPlane local(skeleton, nearReach(0.5));
        if (!skeleton.isEmpty()) {
            // With a box at hand the outline can wait; otherwise it is built now, since m_rect
            // needs its bounds.
            if (strokeBounds(skeleton, 1.0, local, &strokeRect)) {
                m_strokeLine = skeleton;
                m_shapeOutdated = true;
            } else {
                addStroke(&m_shape, skeleton, 1.0, &local);
            }
        }
        // The arrow looks back from the last point to the nearest point more
        // than 1.5 m away (none: no arrow).
        const int n = skeleton.count();
        if (n >= 2) {
            // Tip at the origin, with the two rear corners 1.5 back and 0.5 to either side;
            // framePolygon() sets it along the segment.
            static const QVector<QPointF> head = {QPointF(-1.5, -0.5), QPointF(0, 0),
                                                  QPointF(-1.5, 0.5)};
            const auto plane = [&](int i) {
                return local.isValid() ? local.points().at(i) : geoToXY(skeleton.at(i));
            };
            const QPointF last = plane(n - 1);
            // Skipping near points keeps a short last piece from turning the arrow. On a straight
            // line with points at 0, 9 and 10 m, the point at 9 is only 1 m away, so the direction
            // is taken from 0 to 10.
            for (int i = n - 2; i >= 0; --i) {
                const QLineF segment(plane(i), last);
                if (segment.length() > 1.5) {
                    QPolygonF arrow = local.isValid() ? framePolygon(segment, head, local)
                                                      : framePolygon(segment, head);
                    // Index 1 is the tip. Setting it to the skeleton's own last point makes arrow
                    // and line meet exactly, without conversion error.
                    arrow[1] = skeleton.constLast();
                    // Kept in the item itself: one allocation less per
                    // connection.
                    m_arrowPoints = std::min(int(arrow.size()), 3);
                    std::copy(arrow.constBegin(), arrow.constBegin() + m_arrowPoints, m_arrow);
                    arrowRect = arrow.boundingRect();
                    break;
                }
            }
        }
    } else {
        Stopline *from = m_connection->from();
        Stopline *to = m_connection->to();
        Lane *fromLane = from ? qobject_cast<Lane *>(from->parent()) : nullptr;
        Lane *toLane = to ? qobject_cast<Lane *>(to->parent()) : nullptr;
        Split *split = fromLane ? fromLane->split(0) : nullptr;
        // The start lane's first split gives the look, except where it allows trams and the end
        // lane's last split does not: then that last split is used. Without a start lane or split
        // the outline stays empty.
        if (split && (split->allowed() & Split::vcTram) && toLane) {
            Split *last = toLane->lastSplit();
            if (last && !(last->allowed() & Split::vcTram))
                split = last;
        }
        if (split && !skeleton.isEmpty())
            m_shape = Laneg::splitShape(split, skeleton);
    }
    m_chevronsOutdated = true;
    // While the outline is pending m_shape is still empty, so the box from strokeBounds() takes
    // its place.
    m_rect = (m_shapeOutdated ? strokeRect : m_shape.boundingRect()) | m_linePoints.boundingRect()
             | arrowRect;
}

QPainterPath Connectiong::chevrons() const
{
    if (m_chevronsOutdated) {
        Lane *fromLane = m_connection->startLane();
        // Uses a tenth of the start lane's width, such as 0.35 for a width of 3.5, or 0 without a
        // start lane.
        m_chevrons =
            chevronPath(m_connection->skeleton(), (fromLane ? fromLane->width() : 0) * 0.1, true);
        m_chevronsOutdated = false;
    }
    return m_chevrons;
}

void Connectiong::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen = painter->pen();
    pen.setCosmetic(true);
    QColor c;
    // A colour that was set wins over the selection's yellow, and that over the split's colour.
    if (m_color.isValid()) {
        c = m_color;
    } else {
        Lane *from = m_connection->startLane();
        c = isSelected() ? QColor(Qt::yellow) : Laneg::splitColor(from ? from->split(0) : nullptr);
    }
    pen.setColor(c);
    painter->setPen(pen);
    painter->setBrush(c);
    if (m_simpleView) {
        // A path of the moment: one kept would keep the painter's vector
        // form of it too.
        QPainterPath line;
        line.addPolygon(m_linePoints);
        // Strokes only: drawn with the brush set above, a bent line would be filled as an area.
        // The brush is meant for the arrow head.
        painter->strokePath(line, pen);
        painter->drawPolygon(m_arrow, m_arrowPoints);
        return;
    }
    fillKeptPath(painter, m_shape, QBrush(c));
    if ((m_color.isValid() || isSelected()) && !chevrons().isEmpty()) {
        QPen black(Qt::black);
        black.setWidth(2);
        black.setCosmetic(true);
        strokeKeptPath(painter, chevrons(), black);
    }
}

QVariant Connectiong::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Selected: above the other connections (and its group above the other
    // groups of the layer).
    if (change == ItemSelectedHasChanged)
        Layer::raiseInLayer(this, value.toBool());
    return GenericGraphicsItem::itemChange(change, value);
}

void Connectiong::setSimpleView(bool simple)
{
    // The two views fill different caches, so switching has to rebuild them all before the
    // repaint.
    m_simpleView = simple;
    objectChanged();
    update();
}

void Connectiong::setLanesEdit(bool on)
{
    // Nothing to do when the markers already are as asked. With an empty skeleton none are made,
    // so a later call can try again.
    if (on == !m_markers.isEmpty())
        return;
    deleteMarkers(&m_markers);
    m_fromMarker = nullptr;
    m_toMarker = nullptr;
    if (!on)
        return;
    const GeoPolyline skeleton = m_connection->skeleton();
    if (skeleton.isEmpty())
        return;
    QVariantMap map;
    map.insert(QStringLiteral("connection"), QVariant::fromValue<QObject *>(m_connection));
    map.insert(QStringLiteral("from"), QVariant::fromValue<QObject *>(m_connection->startLane()));
    m_fromMarker = new DragDropMarker(skeleton.constFirst(), map, this);
    // The map is reused for the second marker, so that each carries the connection and just the
    // lane at its own end.
    map.remove(QStringLiteral("from"));
    map.insert(QStringLiteral("to"), QVariant::fromValue<QObject *>(m_connection->endLane()));
    m_toMarker = new DragDropMarker(skeleton.constLast(), map, this);
    for (DragDropMarker *m : {m_fromMarker, m_toMarker}) {
        m->setRegistry(&m_markers);
        m_markers.append(m);
    }
}

void Connectiong::setEdit(bool on)
{
    if (isReadOnly() || on == edited())
        return;
    prepareGeometryChange();
    if (on) {
        startEdit(m_connection->skeleton());
        m_editing = true;
    } else {
        endEdit();
        m_editing = false;
        // Ending the edit forgets the change, so isChanged() has to be asked before.
        m_changed = false;
    }
}

void Connectiong::polylineChanged(const GeoPolyline &polyline)
{
    // A skeleton the connection does not take over leaves the change mark alone and announces
    // nothing.
    if (!m_connection->setSkeleton(documentPoints(polyline)))
        return;
    // Set before the signal, so that its receivers already find isChanged() true.
    if (edited())
        m_changed = true;
    m_connection->emitDirty();
}

void Connectiong::addEditPoint(const QPointF &p)
{
    // Ignored outside an edit, when there are no edit points to work on.
    if (edited())
        GeometryEditor::addEditPoint(p);
}

void Connectiong::addNewPoint(const QPointF &p)
{
    if (edited())
        GeometryEditor::addNewPoint(p);
}

void Connectiong::setColor(QColor color)
{
    if (color == m_color)
        return;
    // An invalid colour means none, so passing one has the effect of resetColor(). Colour is read
    // in paint() only, and a repaint is enough.
    m_color = color;
    update();
}

void Connectiong::resetColor()
{
    if (!m_color.isValid())
        return;
    m_color = QColor();
    update();
}
