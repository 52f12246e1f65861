// Type ids of the graphics items of the editor library, as returned by
// QGraphicsItem::type(): QGraphicsItem::UserType plus a fixed number.
#pragma once

#include <QGraphicsItem>

namespace Kavrelga {

enum ItemType {
    CompositeDetectorType = QGraphicsItem::UserType + 1,
    ConnectionType = QGraphicsItem::UserType + 2,
    CrossWalkType = QGraphicsItem::UserType + 3,
    DetectorType = QGraphicsItem::UserType + 4,
    DetectorGroupType = QGraphicsItem::UserType + 5,
    MarkingType = QGraphicsItem::UserType + 6,
    EdgeType = QGraphicsItem::UserType + 7,
    GeometryEditorMarkerType = QGraphicsItem::UserType + 8,
    LaneType = QGraphicsItem::UserType + 9,
    LayerType = QGraphicsItem::UserType + 10,
    GenericItemType = QGraphicsItem::UserType + 11,
    NodeType = QGraphicsItem::UserType + 12,
    PolygonObjectType = QGraphicsItem::UserType + 13,
    PtStopType = QGraphicsItem::UserType + 14,
    DragDropMarkerType = QGraphicsItem::UserType + 15,
    RouteType = QGraphicsItem::UserType + 16,
    SignalGroupType = QGraphicsItem::UserType + 17,
    StoplineType = QGraphicsItem::UserType + 19,
    EmergencyDetectorType = QGraphicsItem::UserType + 21,
    WalkingAreaType = QGraphicsItem::UserType + 22,
    EdgeGroupType = QGraphicsItem::UserType + 23,
    TazType = QGraphicsItem::UserType + 24,
    LayerGroupType = QGraphicsItem::UserType + 25
};

} // namespace Kavrelga
