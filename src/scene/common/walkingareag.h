// Item of a walking area: its outline and the connector lines of its items,
// vertex editing of the outline, and drag markers of the area and its items
// while its connections are edited.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include "genericgraphicsitem.h"
#include "geometryeditor.h"

#include KAV_EDITOR_WALKINGAREA_HEADER

#include <QList>
#include <QMetaType>
#include <QPainterPath>
#include <QVector>

#if KAV_EDITOR_LEGACY
Q_DECLARE_METATYPE(WalkingArea::Item *)
#else
Q_DECLARE_METATYPE(Kavrela::WalkingArea::Item *)
#endif

KAV_EDITOR_BEGIN

class DragDropMarker;

class KAV_EDITOR_EXPORT WalkingAreag : public GenericGraphicsItem, public GeometryEditor
{
public:
    enum { Type = WalkingAreaType };

    static QColor color;
    static QColor selectedColor;

#if KAV_EDITOR_LEGACY
    WalkingAreag(WalkingArea *area, QGraphicsItem *parent);
#else
    WalkingAreag(WalkingArea *area, Kavrela::GeoUtil *geo, QGraphicsItem *parent);
#endif
    ~WalkingAreag() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override;
#if KAV_EDITOR_LEGACY
    void objectChanged() override;
#else
    void objectChanged(int flags) override;
#endif
    NetObject *networkObject() override;
    void setEdit(bool on) override;
    bool isChanged() override;
    void addEditPoint(const QPointF &p) override;
    void addNewPoint(const QPointF &p) override;
    void shapeChanged(const GeoShape &shape) override;

    // Shows or removes the drag markers of the area (map key "walkingarea")
    // and of its items ("wa_item").
    void setConnectionsEdit(bool on);
    QList<DragDropMarker *> itemMarkers() const { return m_itemMarkers; }
#if KAV_EDITOR_LEGACY
    // The items' connector points, relative to the item.
    QVector<QPointF> connectors() const { return m_connectors.toVector(); }
#else
    DragDropMarker *areaMarker() const { return m_areaMarkers.value(0); }
    QList<QPointF> connectorPoints() const { return m_connectors; }
#endif

private:
    // The connector points of the items with one, relative to the item at
    // scene point at; the rectangle widened to them; the markers moved.
    void placeConnectors(const QPointF &at);
    void createConnectionMarkers();

    WalkingArea *m_area;
    QRectF m_rect;
    QPainterPath m_path;
    bool m_changed = false;
    QList<QPointF> m_connectors;
    QList<DragDropMarker *> m_areaMarkers;
    QList<DragDropMarker *> m_itemMarkers;
};

KAV_EDITOR_END
