// Item of a walking area: its polygon, connector lines to the ends it joins
// while selected, and drag markers while its connections are edited.
#pragma once

#include "genericgraphicsitem.h"
#include "geometryeditor.h"

#include "road/walkingarea.h"

#include <QPainterPath>

// Lets a pointer to an Item travel in a QVariant. The macro has to stand at global scope and come
// before the first use of the type in a QVariant.
Q_DECLARE_METATYPE(Kavrela::WalkingArea::Item *)

namespace Kavrelga {

class DragDropMarker;

// The item acts as its own geometry editor: the editor hands edited shapes to shapeChanged(),
// which stores them in the area.
class KAVRELGA_EXPORT WalkingAreag : public GenericGraphicsItem, public GeometryEditor
{
public:
    enum { Type = WalkingAreaType };

    static QColor color;
    static QColor selectedColor;

    WalkingAreag(Kavrela::WalkingArea *area, Kavrela::GeoUtil *geo, QGraphicsItem *parent);
    ~WalkingAreag() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override;
    void objectChanged(int flags) override;
    Kavrela::NetObject *networkObject() override;
    void setEdit(bool on) override;
    bool isChanged() override;
    void addEditPoint(const QPointF &p) override;
    void addNewPoint(const QPointF &p) override;
    void shapeChanged(const Kavrela::GeoShape &shape) override;

    void setConnectionsEdit(bool on);
    // Null while no area marker exists, as value(0) on an empty list yields a null pointer.
    DragDropMarker *areaMarker() const { return m_areaMarkers.value(0); }
    QList<DragDropMarker *> itemMarkers() const { return m_itemMarkers; }
    QList<QPointF> connectorPoints() const { return m_connectors; }

private:
    void createConnectionMarkers();

    Kavrela::WalkingArea *m_area;
    // The bounds and the path are both relative to the item's position, and objectChanged() renews
    // them together.
    QRectF m_rect;
    QPainterPath m_path;
    // Set by shapeChanged() when a shape arrives while edited() holds.
    bool m_changed = false;
    QList<QPointF> m_connectors;
    QList<DragDropMarker *> m_areaMarkers;
    QList<DragDropMarker *> m_itemMarkers;
};

} // namespace Kavrelga
