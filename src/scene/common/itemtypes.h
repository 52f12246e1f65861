// Type ids of the graphics items of the editor libraries, as returned by
// QGraphicsItem::type(): QGraphicsItem::UserType plus a fixed number. Both
// generations number alike; splits and priority detectors are legacy items,
// edge groups, zones and layer groups current ones.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include <QGraphicsItem>

KAV_EDITOR_BEGIN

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
    SplitType = QGraphicsItem::UserType + 18,
    StoplineType = QGraphicsItem::UserType + 19,
    PriorityDetectorType = QGraphicsItem::UserType + 20,
    EmergencyDetectorType = QGraphicsItem::UserType + 21,
    WalkingAreaType = QGraphicsItem::UserType + 22,
    EdgeGroupType = QGraphicsItem::UserType + 23,
    TazType = QGraphicsItem::UserType + 24,
    LayerGroupType = QGraphicsItem::UserType + 25
};

KAV_EDITOR_END
