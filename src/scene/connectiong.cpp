/*
 * Draws a lane connection in one of two views and lets its skeleton and its lanes be edited.
 * objectChanged() computes the paths for the current view from the model, and paint(), shape() and
 * boundingRect() only use what it stored. Skeleton edits go the other way, from the GeometryEditor
 * base through polylineChanged() into the model. The direction arrows are the exception to the
 * stored paths: they are built on selection, when marked outdated.
 */
#include "connectiong.h"

#include "dragdropmarker.h"
#include "layer.h"
#include "laneg.h"
#include "pathfunctions.h"
#include "toolcursors.h"

#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "geometry/geoutil.h"
#include "road/connection.h"
#include "road/lane.h"
#include "road/stopline.h"

#include <QPainter>
#include <QTransform>

namespace Kavrelga {

Connectiong::Connectiong(Kavrela::Connection *connection, Kavrela::GeoUtil *geo,
                         QGraphicsItem *parent)
    : GenericGraphicsItem(parent, geo), GeometryEditor(this), m_connection(connection)
{
    setFlags(ItemIsSelectable | ItemIsFocusable);
    updateTooltip();
    setCursor(connectionCursor);
}

Connectiong::~Connectiong()
{
    if (!isReadOnly() && edited()) {
        prepareGeometryChange();
        endEdit();
        m_changed = false;
    }
    deleteMarkers(&m_markers);
}

QRectF Connectiong::boundingRect() const
{
    return m_rect;
}

QPainterPath Connectiong::shape() const
{
    return m_body;
}

int Connectiong::type() const
{
    return Type;
}

Kavrela::NetObject *Connectiong::networkObject()
{
    return m_connection;
}

// Rebuilds everything the current view needs, whatever the flags say. The paths of the other view
// are left empty, except for m_body, which both views fill because it also serves as the shape and
// the bounding rectangle.
void Connectiong::objectChanged(int)
{
    prepareGeometryChange();
    const Kavrela::GeoPolyline s = m_connection->skeleton();
    // The markers exist only during lane editing; they follow the ends of the connection and are
    // told the current lanes.
    if (!s.isEmpty() && m_markers.size() == 2) {
        if (Kavrela::Lane *lane = m_connection->startLane()) {
            m_markers.at(0)->map.insert(QStringLiteral("from"), QVariant::fromValue<QObject *>(lane));
            m_markers.at(0)->setPos(geoPos(s.constFirst()));
        }
        if (Kavrela::Lane *lane = m_connection->endLane()) {
            m_markers.at(1)->map.insert(QStringLiteral("to"), QVariant::fromValue<QObject *>(lane));
            m_markers.at(1)->setPos(geoPos(s.constLast()));
        }
    }
    m_skeleton = QPainterPath();
    m_body = QPainterPath();
    m_arrowHead = QPolygonF();
    if (!m_simple) {
        Kavrela::Lane *lane = m_connection->startLane();
        Kavrela::Lane *to = m_connection->endLane();
        // When trams may use the start lane but not the end lane, the band takes its form from the
        // end lane; in the other cases the start lane decides.
        if (lane && (lane->allowed() & Kavrela::Lane::vcTram) && to &&
            !(to->allowed() & Kavrela::Lane::vcTram))
            lane = to;
        // laneShape() receives the GeoUtil itself, so this path gets no conversion afterwards,
        // unlike the one of the simple view.
        m_body = Laneg::laneShape(lane, geoUtil(), s);
    } else {
        if (!s.isEmpty()) {
            m_skeleton.moveTo(s.constFirst());
            for (int i = 1; i < s.count(); ++i)
                m_skeleton.lineTo(s.at(i));
        }
        // The simple view never paints this band: it gives the thin skeleton line an area that can
        // be hit with the mouse.
        m_body.addPolygon(QPolygonF(s.stroke(1.0)));
        if (s.count() >= 2) {
            const QPointF l = s.constLast();
            // Walks back from the end to the first point more than 1.5 away, the length of the
            // arrow head, so that tiny last segments don't set its direction. With points 0.2, 1.0
            // and 4.0 from the end, the last of these is used; if none is far enough there is no
            // head.
            for (int i = s.count() - 2; i >= 0; --i) {
                const QPointF p = s.at(i);
                if (QLineF(p, l).length() > 1.5) {
                    QTransform frame;
                    frame.translate(l.x(), l.y());
                    // QLineF::angle() counts against the sense of rotate(), hence the minus sign;
                    // the frame's x axis then points along the line. From (0, 0) to (0, 10) the
                    // angle is 270, and the head gets the corners (0.5, 8.5), (0, 10) and (-0.5,
                    // 8.5).
                    frame.rotate(-QLineF(p, l).angle());
                    m_arrowHead = QPolygonF(QVector<QPointF>{frame.map(QPointF(-1.5, -0.5)), l,
                                                              frame.map(QPointF(-1.5, 0.5))});
                    break;
                }
            }
        }
        xyPathToGeo(m_body, geoUtil());
    }
    xyPolygonToGeo(m_arrowHead, geoUtil());
    xyPathToGeo(m_skeleton, geoUtil());
    m_arrowsOutdated = true;
    m_rect = m_body.boundingRect();
}

QVariant Connectiong::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemSelectedHasChanged) {
        if (value.toBool()) {
            // Arrows are needed by few connections at a time, so objectChanged() only marks them
            // and the work is done here. Without a start lane the width passed is 0.
            if (m_arrowsOutdated) {
                const Kavrela::GeoPolyline s = m_connection->skeleton();
                Kavrela::Lane *from = m_connection->startLane();
                if (!s.isEmpty())
                    m_arrows = directionArrowsPath(s, from ? from->width() : 0, geoUtil());
                m_arrowsOutdated = false;
            }
        }
        Layer::raiseInLayer(this, value.toBool());
    }
    return QGraphicsItem::itemChange(change, value);
}

void Connectiong::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen = painter->pen();
    pen.setCosmetic(true);
    QColor c;
    // A colour set with setColor() wins over the selection, and the selection over the lane's
    // colour; an invalid m_colour means that none is set.
    if (m_colour.isValid())
        c = m_colour;
    else if (isSelected())
        c = Qt::yellow;
    else
        c = Laneg::laneColor(m_connection->startLane());
    pen.setColor(c);
    painter->setPen(pen);
    painter->setBrush(c);
    if (m_simple) {
        strokeKeptPath(painter, m_skeleton, pen);
        painter->drawPolygon(m_arrowHead, Qt::OddEvenFill);
    } else {
        fillKeptPath(painter, m_body, QBrush(c));
        if ((m_colour.isValid() || isSelected()) && !m_arrows.isEmpty()) {
            QPen arrowPen(Qt::black, 2);
            arrowPen.setCosmetic(true);
            strokeKeptPath(painter, m_arrows, arrowPen);
        }
    }
}

void Connectiong::setSimpleView(bool simple)
{
    if (simple == m_simple)
        return;
    m_simple = simple;
    // The views need different paths, so they are rebuilt at once; the value passed has no effect,
    // as objectChanged() ignores it.
    objectChanged(3);
}

void Connectiong::setLanesEdit(bool on)
{
    if (on == !m_markers.isEmpty())
        return;
    deleteMarkers(&m_markers);
    if (!on || !m_connection)
        return;
    Kavrela::Lane *from = m_connection->startLane();
    Kavrela::Lane *to = m_connection->endLane();
    // The markers sit at the end of the start lane and the beginning of the end lane, so both
    // lanes need a skeleton.
    if (!from || !to || from->skeleton().isEmpty() || to->skeleton().isEmpty())
        return;
    QVariantMap map;
    map.insert(QStringLiteral("connection"), QVariant::fromValue<QObject *>(m_connection));
    map.insert(QStringLiteral("from"), QVariant::fromValue<QObject *>(from));
    auto *m1 = new DragDropMarker(geoPos(from->skeleton().constLast()), map, this);
    // The map is reused: the first marker keeps its copy with "from", while the second must carry
    // only "to" besides the connection.
    map.remove(QStringLiteral("from"));
    map.insert(QStringLiteral("to"), QVariant::fromValue<QObject *>(to));
    auto *m2 = new DragDropMarker(geoPos(to->skeleton().constFirst()), map, this);
    // The order matters: objectChanged() takes index 0 for the start lane and index 1 for the end
    // lane.
    for (DragDropMarker *m : {m1, m2}) {
        m->setRegistry(&m_markers);
        m_markers.append(m);
    }
}

void Connectiong::setEdit(bool on)
{
    if (isReadOnly())
        return;
    if (on && !edited()) {
        prepareGeometryChange();
        startEdit(m_connection->skeleton());
    } else if (!on && edited()) {
        prepareGeometryChange();
        endEdit();
        m_changed = false;
    }
}

bool Connectiong::isChanged()
{
    return m_changed;
}

void Connectiong::setColor(QColor color)
{
    if (color == m_colour)
        return;
    m_colour = color;
    update();
}

void Connectiong::resetColor()
{
    if (!m_colour.isValid())
        return;
    m_colour = QColor();
    update();
}

void Connectiong::addEditPoint(const QPointF &p)
{
    if (edited())
        GeometryEditor::addEditPoint(p);
}

void Connectiong::addNewPoint(const QPointF &p)
{
    if (edited())
        GeometryEditor::addNewPoint(p);
}

void Connectiong::polylineChanged(const Kavrela::GeoPolyline &polyline)
{
    // The model expects plane coordinates, and geoToXY() converts in place, so it works on a copy.
    Kavrela::GeoPolyline line = polyline;
    if (isProjected(geoUtil()))
        geoUtil()->geoToXY(&line);
    // Counts as a change only if setSkeleton() reports success while an edit is running; ending
    // the edit clears the flag.
    if (m_connection->setSkeleton(line) && edited())
        m_changed = true;
}

} // namespace Kavrelga
