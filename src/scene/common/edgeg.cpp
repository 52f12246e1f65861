// The members of the edge item that both generations share. Each generation
// declares its edge item (with its own marking item) in its edgeg.h; the
// members defined here name the same private members in both.
#include KAV_EDITOR_GENERATION_HEADER

#include <QPainter>

KAV_EDITOR_BEGIN

QColor Edgeg::markerColor = QColor::fromRgba(0xFFFF0000);

QRectF Edgeg::boundingRect() const
{
    return m_rect;
}

QPainterPath Edgeg::shape() const
{
    return m_outline;
}

int Edgeg::type() const
{
    return Type;
}

NetObject *Edgeg::networkObject()
{
    return m_edge;
}

void Edgeg::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // An edge with lanes is drawn by its lanes, unless in wireframe mode or
    // while its skeleton is edited.
    if (!m_wireframe && !edited() && m_edge->lanesCount() > 0)
        return;
    QPen pen = painter->pen();
    pen.setCosmetic(true);
    if (m_colour.isValid()) {
        pen.setColor(m_colour);
        painter->setBrush(m_colour);
    } else if (isSelected()) {
        pen.setColor(Qt::darkGreen);
        painter->setBrush(QColor(Qt::darkGreen));
    } else {
        painter->setBrush(QColor(Qt::black));
    }
    painter->setPen(pen);
    painter->setOpacity(1.0);
    painter->drawPolyline(skeletonPolygon());
    painter->drawPolygon(m_arrow);
    if (m_wireframe) {
        pen.setStyle(Qt::DashLine);
        painter->setPen(pen);
        if (!m_startConnector.isNull())
            painter->drawLine(m_startConnector);
        if (!m_endConnector.isNull())
            painter->drawLine(m_endConnector);
    }
}

bool Edgeg::isChanged()
{
    return m_changed;
}

void Edgeg::setColor(QColor color)
{
    if (color == m_colour)
        return;
    m_colour = color;
    update();
}

void Edgeg::resetColor()
{
    if (!m_colour.isValid())
        return;
    m_colour = QColor();
    update();
}

void Edgeg::addEditPoint(const QPointF &p)
{
    if (edited())
        GeometryEditor::addEditPoint(p);
}

void Edgeg::addNewPoint(const QPointF &p)
{
    if (edited())
        GeometryEditor::addNewPoint(p);
}

KAV_EDITOR_END
