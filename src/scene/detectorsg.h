// Items of the detectors: a loop on a lane, connection or route; a group of
// loops across one edge; a section between two groups; an emergency-call
// sector at a node.
#pragma once

#include "genericgraphicsitem.h"

#include <QPainterPath>

namespace Kavrela {
class CompositeDetector;
class Connection;
class Detector;
class DetectorGroup;
class EmergencyDetector;
class Lane;
class Route;
} // namespace Kavrela

namespace Kavrelga {

class DragDropMarker;

// A single detector that slides along whichever carrier its model object has as parent.
class KAVRELGA_EXPORT Detectorg : public GenericGraphicsItem
{
public:
    // Must match what type() returns, because qgraphicsitem_cast relies on it.
    enum { Type = DetectorType };

    static QColor color;
    static QColor selectedColor;

    Detectorg(Kavrela::Detector *detector, Kavrela::GeoUtil *geo, QGraphicsItem *parent);
    ~Detectorg() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override;
    void objectChanged(int flags) override;
    Kavrela::NetObject *networkObject() override;
    void setColor(QColor c) override;
    void resetColor() override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    Kavrela::Detector *m_detector;
    // Relative to the item's position, like m_path. Both are rewritten together in objectChanged
    // and have to keep the same origin.
    QRectF m_bounds;
    QPainterPath m_path;
    // True just while a refresh sets the position. itemChange then lets the move through without
    // writing to the model.
    bool m_repositioning = false;
    // The carrier pointers are filled by objectChanged from the detector's parent, and a pointer
    // whose type does not match becomes null. itemChange takes the first that is set, in the order
    // lane, connection, route.
    Kavrela::Lane *m_lane = nullptr;
    Kavrela::Connection *m_connection = nullptr;
    Kavrela::Route *m_route = nullptr;
    QColor m_colour;
};

// Drawn as one outline: a circle at each detector, joined by a band. A drag shifts all its
// detectors by the same distance.
class KAVRELGA_EXPORT DetectorGroupg : public GenericGraphicsItem
{
public:
    enum { Type = DetectorGroupType };

    static QColor color;
    static QColor selectedColor;

    DetectorGroupg(Kavrela::DetectorGroup *group, Kavrela::GeoUtil *geo, QGraphicsItem *parent);
    ~DetectorGroupg() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override;
    void objectChanged(int flags) override;
    Kavrela::NetObject *networkObject() override;
    void setEdit(bool on) override;

    // value(0) gives null while the list is empty, so callers have to check the result.
    DragDropMarker *marker() const { return m_markers.value(0); }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    Kavrela::DetectorGroup *m_group;
    QRectF m_bounds;
    QPainterPath m_path;
    bool m_repositioning = false;
    // While the list is not empty, objectChanged keeps its first marker on the item's scene
    // position.
    QList<DragDropMarker *> m_markers;
};

// Its shape is derived entirely from the skeleton of the model object, and dragging is not handled
// in itemChange.
class KAVRELGA_EXPORT CompositeDetectorg : public GenericGraphicsItem
{
public:
    enum { Type = CompositeDetectorType };

    static QColor color;
    static QColor selectedColor;

    CompositeDetectorg(Kavrela::CompositeDetector *detector, Kavrela::GeoUtil *geo,
                       QGraphicsItem *parent);
    ~CompositeDetectorg() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override;
    void objectChanged(int flags) override;
    Kavrela::NetObject *networkObject() override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    Kavrela::CompositeDetector *m_detector;
    // The union of the bounds of the three paths below. It is null when the skeleton is empty.
    QRectF m_bounds;
    // The band along the skeleton, ending 2 m before its end.
    QPainterPath m_body;
    // The arrowhead that fills those last 2 m. It stays empty when the body is too short to give a
    // direction.
    QPainterPath m_head;
    // The circle around the first point of the skeleton.
    QPainterPath m_start;
};

// A dot with a sector around the detector's direction. It can be dragged freely, and its position
// is written to the model as it moves.
class KAVRELGA_EXPORT EmergencyDetectorg : public GenericGraphicsItem
{
public:
    enum { Type = EmergencyDetectorType };

    static QColor color;
    static QColor selectedColor;

    EmergencyDetectorg(Kavrela::EmergencyDetector *detector, Kavrela::GeoUtil *geo,
                       QGraphicsItem *parent);
    ~EmergencyDetectorg() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override;
    void objectChanged(int flags) override;
    Kavrela::NetObject *networkObject() override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    Kavrela::EmergencyDetector *m_detector;
    QRectF m_bounds;
    // Dot and sector already merged, relative to the item's position.
    QPainterPath m_path;
    bool m_repositioning = false;
};

} // namespace Kavrelga
