// Items of a lane connection (simple view: the skeleton with an arrow head;
// full view: a band as wide as the lane) and of a signal group (draws
// nothing).
#pragma once

#include "genericgraphicsitem.h"
#include "geometryeditor.h"
#include "signalgroupg.h"

#include <QPainterPath>
#include <QPolygonF>

namespace Kavrela {
class Connection;
class GeoPolyline;
} // namespace Kavrela

namespace Kavrelga {

class DragDropMarker;

class KAVRELGA_EXPORT Connectiong : public GenericGraphicsItem, public GeometryEditor
{
public:
    enum { Type = ConnectionType };

    Connectiong(Kavrela::Connection *connection, Kavrela::GeoUtil *geo, QGraphicsItem *parent);
    ~Connectiong() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override;

    void objectChanged(int flags) override;
    Kavrela::NetObject *networkObject() override;
    void setEdit(bool on) override;
    bool isChanged() override;
    void setColor(QColor color) override;
    void resetColor() override;
    void addEditPoint(const QPointF &p) override;
    void addNewPoint(const QPointF &p) override;
    void polylineChanged(const Kavrela::GeoPolyline &polyline) override;

    void setLanesEdit(bool on);
    void setSimpleView(bool simple);
    bool isSimpleView() const { return m_simple; }

    QPainterPath body() const { return m_body; }
    QPainterPath arrows() const { return m_arrows; }
    QPolygonF arrowHead() const { return m_arrowHead; }
    QList<DragDropMarker *> laneMarkers() const { return m_markers; }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    Kavrela::Connection *m_connection;
    QRectF m_rect;
    QPainterPath m_body;
    QPainterPath m_skeleton;
    QPainterPath m_arrows;
    bool m_arrowsOutdated = false;
    QPolygonF m_arrowHead;
    bool m_simple = true;
    bool m_changed = false;
    QColor m_colour;
    // From marker and to marker, while the lanes are edited.
    QList<DragDropMarker *> m_markers;
};

} // namespace Kavrelga
