#include "polygonobjectg.h"

#include "pathfunctions.h"
#include "toolcursors.h"

#include "control/ptstop.h"
#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "geometry/geoutil.h"
#include "model/polygonobject.h"
#include "road/lane.h"

#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

namespace Kavrelga {

QColor PtStopg::color = QColor::fromRgba(0x7F59B7ED);
QColor PtStopg::selectedColor = QColor(0xFF, 0xF3, 0x08);

PolygonObjectg::PolygonObjectg(Kavrela::PolygonObject *polygon, Kavrela::GeoUtil *geo,
                               QGraphicsItem *parent)
    : GenericGraphicsItem(parent, geo), GeometryEditor(this), m_polygon(polygon)
{
    setFlags(ItemIsSelectable | ItemSendsGeometryChanges);
    setFlag(ItemIsMovable, !isReadOnly());
    updateTooltip();
}

PolygonObjectg::~PolygonObjectg()
{
    endEdit();
}

QRectF PolygonObjectg::boundingRect() const
{
    return m_bounds;
}

QPainterPath PolygonObjectg::shape() const
{
    return m_path;
}

int PolygonObjectg::type() const
{
    return Type;
}

Kavrela::NetObject *PolygonObjectg::networkObject()
{
    return m_polygon;
}

void PolygonObjectg::objectChanged(int)
{
    prepareGeometryChange();
    if (bool(flags() & ItemIsMovable) == isReadOnly())
        setFlag(ItemIsMovable, !isReadOnly());
    m_path = QPainterPath();
    m_path.addPolygon(QPolygonF(m_polygon->shape()));
    xyPathToGeo(m_path, geoUtil());
    m_bounds = m_path.boundingRect();
    const QPointF c = m_bounds.center();
    setPos(c);
    m_path.translate(-c);
    m_bounds.translate(-c);
}

void PolygonObjectg::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen = painter->pen();
    pen.setCosmetic(true);
    pen.setColor(QColor(m_polygon->borderColor()));
    painter->setPen(pen);
    QColor fill(m_polygon->backgroundColor());
    if (isSelected())
        fill = fill.lighter(200);
    painter->setBrush(fill);
    painter->drawPath(m_path);
}

QVariant PolygonObjectg::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionHasChanged && m_editable && !m_moving &&
        (QApplication::mouseButtons() & Qt::LeftButton))
        m_moving = true;
    return value;
}

void PolygonObjectg::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_moving) {
        m_moving = false;
        QPolygonF polygon = m_path.toFillPolygon();
        polygon.translate(pos());
        Kavrela::GeoShape s{QVector<QPointF>(polygon)};
        if (isProjected(geoUtil()))
            geoUtil()->geoToXY(&s);
        m_polygon->setShape(s);
    }
    GenericGraphicsItem::mouseReleaseEvent(event);
}

void PolygonObjectg::setEdit(bool on)
{
    if (isReadOnly() || edited() == on)
        return;
    prepareGeometryChange();
    if (on) {
        startEdit(m_polygon->shape());
        m_editable = false;
    } else {
        endEdit();
        m_changed = false;
        m_editable = true;
    }
}

bool PolygonObjectg::isChanged()
{
    return m_changed;
}

void PolygonObjectg::addEditPoint(const QPointF &p)
{
    if (edited())
        GeometryEditor::addEditPoint(p);
}

void PolygonObjectg::addNewPoint(const QPointF &p)
{
    if (edited())
        GeometryEditor::addNewPoint(p);
}

void PolygonObjectg::shapeChanged(const Kavrela::GeoShape &shape)
{
    Kavrela::GeoShape s = shape;
    if (isProjected(geoUtil()))
        geoUtil()->geoToXY(&s);
    if (m_polygon->setShape(s) && !m_changed && edited())
        m_changed = true;
}

// --- stop ------------------------------------------------------------------------

PtStopg::PtStopg(Kavrela::PtStop *stop, Kavrela::GeoUtil *geo, QGraphicsItem *parent)
    : GenericGraphicsItem(parent, geo), m_stop(stop)
{
    setFlags(ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    setFlag(ItemIsMovable, !isReadOnly());
    setCursor(ptStopCursor);
    updateTooltip();
}

PtStopg::~PtStopg() = default;

QRectF PtStopg::boundingRect() const
{
    return m_bounds;
}

QPainterPath PtStopg::shape() const
{
    return m_body;
}

int PtStopg::type() const
{
    return Type;
}

Kavrela::NetObject *PtStopg::networkObject()
{
    return m_stop;
}

void PtStopg::objectChanged(int)
{
    prepareGeometryChange();
    if (bool(flags() & ItemIsMovable) == isReadOnly())
        setFlag(ItemIsMovable, !isReadOnly());
    m_body = QPainterPath();
    m_dot = QPainterPath();
    m_lane = qobject_cast<Kavrela::Lane *>(m_stop->parent());
    const QPointF p = m_stop->pos();
    m_repositioning = true;
    setPos(geoPos(p));
    m_repositioning = false;
    m_body.addPolygon(QPolygonF(m_stop->shape()));
    const double side = 0.7 * m_stop->width();
    QRectF square(p.x() - side / 2, p.y() - side / 2, side, side);
    if (isProjected(geoUtil()))
        square = QRectF(geoPos(square.topLeft()), geoPos(square.bottomRight())).normalized();
    m_dot.addEllipse(square);
    xyPathToGeo(m_body, geoUtil());
    m_body.translate(-pos());
    m_dot.translate(-pos());
    m_bounds = m_body.boundingRect();
}

QVariant PtStopg::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && !m_repositioning && m_lane) {
        const Kavrela::GeoPolyline side =
            m_lane->fullSkeleton().parallel(-m_lane->width() / 2, true);
        double d = 0;
        const QPointF q = side.pointOn(netPos(value.toPointF()), &d, true);
        m_stop->setDistance(d);
        return geoPos(q);
    }
    return value;
}

void PtStopg::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QPen pen = painter->pen();
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(isSelected() ? selectedColor : color);
    painter->drawPath(m_body);
    painter->drawPath(m_dot);
}

} // namespace Kavrelga
