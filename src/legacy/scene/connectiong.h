// Item of a legacy lane connection: the skeleton with an arrow head (simple
// view) or a band drawn like the lane's split (full view), direction marks
// while selected, vertex editing of the skeleton and drag markers that
// re-assign its lanes.
#pragma once

#include "legacy/scene/genericgraphicsitem.h"
#include "legacy/scene/geometryeditor.h"

#include "legacy/geometry/geopolyline.h"

#include <QList>
#include <QPainterPath>
#include <QPolygonF>

class Connection;
class DragDropMarker;

class KAVRELG_EXPORT Connectiong : public GenericGraphicsItem, public GeometryEditor
{
public:
    enum { Type = ConnectionType };

    Connectiong(Connection *connection, QGraphicsItem *parent);
    ~Connectiong() override;

    int type() const override;
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void objectChanged() override;
    NetObject *networkObject() override;
    void setEdit(bool on) override;
    bool isChanged() override;
    void setColor(QColor color) override;
    void resetColor() override;
    void addEditPoint(const QPointF &scenePoint) override;
    void addNewPoint(const QPointF &scenePoint) override;

    void polylineChanged(const GeoPolyline &polyline) override;

    // Shows or removes the drag markers that re-assign the connection's
    // lanes.
    void setLanesEdit(bool on);
    // The simple form when true, the full form when false.
    void setSimpleView(bool simple);
    bool isSimpleView() const { return m_simpleView; }

    // The direction marks (drawn in the full view while selected or
    // coloured; built when first needed after a change).
    QPainterPath chevrons() const;
    // The arrow head of the simple view, in scene coordinates (empty when no
    // point lies more than 1.5 m before the last one).
    QPolygonF arrow() const;
    QList<DragDropMarker *> markers() const;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    // The flags sit together: a network has many connection items.
    Connection *m_connection;
    QRectF m_rect;
    // The outline, built from m_strokeLine when first asked for while
    // m_shapeOutdated.
    mutable QPainterPath m_shape;
    mutable GeoPolyline m_strokeLine;
    // The simple view's line, stroked in paint as a path of these points.
    QPolygonF m_linePoints;
    mutable QPainterPath m_chevrons;
    // The arrow head (m_arrowPoints of them: none or three).
    QPointF m_arrow[3];
    int m_arrowPoints = 0;
    mutable bool m_shapeOutdated = false;
    mutable bool m_chevronsOutdated = true;
    bool m_editing = false;
    bool m_simpleView = true;
    bool m_changed = false;
    QColor m_color;
    DragDropMarker *m_fromMarker = nullptr;
    DragDropMarker *m_toMarker = nullptr;
    QList<DragDropMarker *> m_markers;
};
