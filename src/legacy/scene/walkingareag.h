// Item of a legacy walking area: its outline and the connector lines of its
// items, vertex editing of the outline, and drag markers of the area and its
// items while its connections are edited.
#pragma once

#include "legacy/scene/genericgraphicsitem.h"
#include "legacy/scene/geometryeditor.h"

#include "legacy/road/walkingarea.h"

#include <QList>
#include <QMetaType>
#include <QPainterPath>
#include <QVector>

class DragDropMarker;

class KAVRELG_EXPORT WalkingAreag : public GenericGraphicsItem, public GeometryEditor
{
public:
    enum { Type = WalkingAreaType };

    static QColor color;
    static QColor selectedColor;

    WalkingAreag(WalkingArea *area, QGraphicsItem *parent);
    ~WalkingAreag() override;

    int type() const override;
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void objectChanged() override;
    NetObject *networkObject() override;
    void setEdit(bool on) override;
    bool isChanged() override;
    void addEditPoint(const QPointF &scenePoint) override;
    void addNewPoint(const QPointF &scenePoint) override;

    void shapeChanged(const GeoShape &shape) override;

    // Shows or removes the drag markers of the area (map key "walkingarea")
    // and of its items ("wa_item").
    void setConnectionsEdit(bool on);
    QList<DragDropMarker *> itemMarkers() const { return m_itemMarkers; }
    // The items' connector points, relative to the item.
    QVector<QPointF> connectors() const { return m_connectors; }

private:
    void createConnectionMarkers();

    WalkingArea *m_area;
    QRectF m_rect;
    QPainterPath m_shape;
    bool m_changed = false;
    QVector<QPointF> m_connectors;
    QList<DragDropMarker *> m_areaMarkers;
    QList<DragDropMarker *> m_itemMarkers;
};

Q_DECLARE_METATYPE(WalkingArea::Item *)
