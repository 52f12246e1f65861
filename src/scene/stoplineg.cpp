/*
 * Shows a stop line or start line as a thin bar and turns drags into distances along the lane.
 * objectChanged() places the item at the line's centre and builds the bar relative to it.
 * itemChange() works the other way: it projects a requested position onto the lane's full
 * skeleton, writes the distance to the line and returns the snapped point. m_suppress keeps the
 * first path from setting off the second.
 */
#include "stoplineg.h"

#include "pathfunctions.h"
#include "toolcursors.h"

#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "geometry/geoutil.h"
#include "road/lane.h"
#include "road/stopline.h"

#include <QPainter>

namespace Kavrelga {

Stoplineg::Stoplineg(Kavrela::Stopline *line, Kavrela::GeoUtil *geo, QGraphicsItem *parent)
    : GenericGraphicsItem(parent, geo), m_line(line),
      m_lane(qobject_cast<Kavrela::Lane *>(line->parent()))
{
    setFlags(ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    setFlag(ItemIsMovable, !isReadOnly());
    updateTooltip();
    setCursor(stoplineCursor);
}

Stoplineg::~Stoplineg() = default;

QRectF Stoplineg::boundingRect() const
{
    return m_rect;
}

QPainterPath Stoplineg::shape() const
{
    return m_path;
}

int Stoplineg::type() const
{
    return Type;
}

Kavrela::NetObject *Stoplineg::networkObject()
{
    return m_line;
}

// A line whose parent is not a lane has no lane end to check, so it never counts as missing.
bool Stoplineg::laneEndMissing() const
{
    if (!m_lane)
        return false;
    return m_line->isStopline() ? !m_lane->hasStopline(nullptr) : !m_lane->hasStartline(nullptr);
}

void Stoplineg::objectChanged(int)
{
    prepareGeometryChange();
    m_path = QPainterPath();
    m_rect = QRectF();
    const bool hidden = laneEndMissing() || m_wireframe;
    m_builtInWireframe = m_wireframe;
    if (isVisible() == hidden)
        setVisible(!hidden);
    if (hidden)
        return;
    if (bool(flags() & ItemIsMovable) == isReadOnly())
        setFlag(ItemIsMovable, !isReadOnly());
    const QLineF l = m_line->line();
    QPointF m = l.center();
    if (isProjected(geoUtil()))
        geoUtil()->xyToGeo(&m);
    m_suppress = true;
    setPos(m);
    m_suppress = false;
    m_path = polygonPath(QPolygonF(Kavrela::GeoPolyline(l).stroke(0.5)));
    xyPathToGeo(m_path, geoUtil());
    // The path and m are both in scene coordinates by now. Subtracting m makes the path local,
    // because the item's position already carries that offset.
    m_path.translate(-m);
    m_rect = m_path.boundingRect();
}

QVariant Stoplineg::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && !m_suppress && m_lane) {
        QPointF p = value.toPointF();
        if (isProjected(geoUtil()))
            geoUtil()->geoToXY(&p);
        const Kavrela::GeoPolyline full = m_lane->fullSkeleton();
        double distance = 0;
        QPointF q = full.pointOn(p, &distance, true);
        // A stop line is measured from the lane's end, a start line from its beginning: with a
        // full length of 100, a drag to 80 gives 20 for the former and 80 for the latter.
        if (m_line->isStopline())
            distance = m_lane->fullLength() - distance;
        m_draggedDistance = distance;
        m_line->setDistance(distance);
        if (isProjected(geoUtil()))
            geoUtil()->xyToGeo(&q);
        return q;
    }
    // Returning false overrides any request to show the bar while the lane lacks this end.
    if (change == ItemVisibleChange && laneEndMissing())
        return false;
    return value;
}

void Stoplineg::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen = painter->pen();
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(isSelected() ? QColor(Qt::yellow) : QColor(Qt::white));
    drawKeptPath(painter, m_path);
}

void Stoplineg::setWireframe(bool on)
{
    if (on == m_wireframe)
        return;
    m_wireframe = on;
    setVisible(!on);
    // A rebuild during wireframe left the path empty, so the bar has to be built now.
    if (m_builtInWireframe && !on) {
        objectChanged(3);
        m_builtInWireframe = false;
    }
}

} // namespace Kavrelga
