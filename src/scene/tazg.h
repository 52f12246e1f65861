// Item of a traffic assignment zone: a disc of constant screen size with one
// connector line per linked edge; drag markers while its links are edited.
#pragma once

#include "genericgraphicsitem.h"

#include <QHash>
#include <QPainterPath>

namespace Kavrela {
class Edge;
class Taz;
} // namespace Kavrela

namespace Kavrelga {

class ConnectionLine;
class DragDropMarker;

class KAVRELGA_EXPORT Tazg : public GenericGraphicsItem
{
public:
    enum { Type = TazType };

    static QColor selectedTazColor;
    static QColor tazColor;

    Tazg(Kavrela::Taz *zone, Kavrela::GeoUtil *geo, QGraphicsItem *parent);
    ~Tazg() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override;
    void objectChanged(int flags) override;
    void setColor(QColor c) override;
    void resetColor() override;

    void setConnectionsEdit(bool on);
    void setConnectorsAlwaysVisible(bool on);

    ConnectionLine *connectorLine(Kavrela::Edge *edge) const { return m_lines.value(edge); }
    DragDropMarker *connectorMarker(Kavrela::Edge *edge) const;
    DragDropMarker *zoneMarker() const { return m_zoneMarkers.value(0); }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    QPointF linkPoint(Kavrela::Edge *edge) const;
    void updateConnectionMarkers();
    void updateConnectorsVisibility();

    Kavrela::Taz *m_zone;
    QRectF m_bounds;
    QPainterPath m_path;
    bool m_repositioning = false;
    // The zone marker, while the links are edited.
    QList<DragDropMarker *> m_zoneMarkers;
    // The connector markers (all of them, for their deletion) and by edge.
    QList<DragDropMarker *> m_markers;
    QHash<Kavrela::Edge *, DragDropMarker *> m_markerOf;
    QHash<Kavrela::Edge *, ConnectionLine *> m_lines;
    QList<Kavrela::Edge *> m_lineOrder;
    bool m_alwaysVisible = true;
    QColor m_colour;
};

} // namespace Kavrelga
