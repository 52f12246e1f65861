#include "legacy/scene/polygonobjectg.h"

#include "legacy/geometry/geoshape.h"
#include "legacy/model/polygonobject.h"

#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

PolygonObjectg::PolygonObjectg(PolygonObject *polygon, QGraphicsItem *parent)
    : GenericGraphicsItem(parent), GeometryEditor(this), m_polygon(polygon)
{
    setFlags(ItemIsSelectable | ItemSendsGeometryChanges);
    setFlag(ItemIsMovable, !isReadOnly());
    updateTooltip();
}

PolygonObjectg::~PolygonObjectg()
{
    endEdit();
}

int PolygonObjectg::type() const
{
    return Type;
}

QRectF PolygonObjectg::boundingRect() const
{
    return m_rect;
}

QPainterPath PolygonObjectg::shape() const
{
    return m_path;
}

NetObject *PolygonObjectg::networkObject()
{
    return m_polygon;
}

void PolygonObjectg::objectChanged()
{
    prepareGeometryChange();
    setFlag(ItemIsMovable, !isReadOnly());
    // The shape as stored, in scene coordinates (the getter reports a stale
    // cache first).
    m_path = QPainterPath();
    m_path.addPolygon(QPolygonF(m_polygon->shape().points()));
    m_rect = m_path.boundingRect();
    const QPointF c = m_rect.center();
    setPos(c);
    m_path.translate(-c);
    m_rect.translate(-c);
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
    return GenericGraphicsItem::itemChange(change, value);
}

void PolygonObjectg::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_moving) {
        m_moving = false;
        QPolygonF polygon = m_path.toFillPolygon();
        polygon.translate(pos());
        if (m_polygon->setShape(GeoShape(QVector<QPointF>(polygon))))
            m_polygon->emitDirty();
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

void PolygonObjectg::shapeChanged(const GeoShape &shape)
{
    if (!m_polygon->setShape(shape))
        return;
    if (edited())
        m_changed = true;
    m_polygon->emitDirty();
}
