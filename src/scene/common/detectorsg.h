// Items of the detectors: a loop on a lane, connection or route; a group of
// loops across one edge; a section between two groups; an emergency-call
// sector at a node.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include "genericgraphicsitem.h"

#include <QList>
#include <QPainterPath>

KAV_EDITOR_BEGIN

class DragDropMarker;

// Item of a single detector loop. It is the one item here that accepts an explicit colour, which
// overrides both the selected and the default fill until it is reset.
class KAV_EDITOR_EXPORT Detectorg : public GenericGraphicsItem
{
public:
    // qgraphicsitem_cast compares this constant with the result of type(), so the two have to
    // agree.
    enum { Type = DetectorType };

    // Shared by all items of the class and read at each paint, so a new value shows once an item
    // is repainted.
    static QColor color;
    static QColor selectedColor;

#if KAV_EDITOR_LEGACY
    Detectorg(Detector *detector, QGraphicsItem *parent);
#else
    Detectorg(Detector *detector, Kavrela::GeoUtil *geo, QGraphicsItem *parent);
#endif
    ~Detectorg() override;

    // Returns the cached rectangle. Qt requires prepareGeometryChange before it changes, or the
    // scene index goes stale.
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override;
#if KAV_EDITOR_LEGACY
    // The two build generations differ in this signature, and override makes the compiler reject a
    // variant that does not match the base class.
    void objectChanged() override;
#else
    void objectChanged(int flags) override;
#endif
    NetObject *networkObject() override;
    void setColor(QColor c) override;
    void resetColor() override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    // Not owned: the defaulted destructor leaves the detector alone.
    Detector *m_detector;
    QRectF m_bounds;
    QPainterPath m_path;
    bool m_repositioning = false;
    // The detector's carrier.
    Lane *m_lane = nullptr;
    // The legacy constructor fills these pointers from the detector's parent; the other
    // constructor leaves them null.
    Connection *m_connection = nullptr;
    Route *m_route = nullptr;
    // Invalid means that no explicit colour is set, and paint then goes by the selection.
    QColor m_colour;
};

// Item of a detector group. Its fill follows the selection alone, and while editing is on it holds
// a drag marker that carries the group.
class KAV_EDITOR_EXPORT DetectorGroupg : public GenericGraphicsItem
{
public:
    enum { Type = DetectorGroupType };

    static QColor color;
    static QColor selectedColor;

#if KAV_EDITOR_LEGACY
    DetectorGroupg(DetectorGroup *group, QGraphicsItem *parent);
#else
    DetectorGroupg(DetectorGroup *group, Kavrela::GeoUtil *geo, QGraphicsItem *parent);
#endif
    // Deletes the marker but not the group.
    ~DetectorGroupg() override;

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
    // Shows or removes the drag marker of the group (map key
    // "DetectorGroup").
    void setEdit(bool on) override;

#if KAV_EDITOR_LEGACY
    QList<DragDropMarker *> markers() const { return m_markers; }
#else
    // Null while editing is off, since value(0) on an empty list returns a default-constructed
    // pointer.
    DragDropMarker *marker() const { return m_markers.value(0); }
#endif

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    DetectorGroup *m_group;
    QRectF m_bounds;
    QPainterPath m_path;
    bool m_repositioning = false;
#if KAV_EDITOR_LEGACY
    // The carrier of the group's first detector when the item was made.
    Lane *m_lane = nullptr;
    Connection *m_connection = nullptr;
#endif
    // Empty or holding one marker; setEdit reads the editing state from this, so there is no
    // separate flag to keep in step.
    QList<DragDropMarker *> m_markers;
};

// Item of a composite detector, painted from three paths. It is selectable but not movable, and it
// turns red when its detector is invalid, whatever the selection.
class KAV_EDITOR_EXPORT CompositeDetectorg : public GenericGraphicsItem
{
public:
    enum { Type = CompositeDetectorType };

    static QColor color;
    static QColor selectedColor;

#if KAV_EDITOR_LEGACY
    CompositeDetectorg(CompositeDetector *detector, QGraphicsItem *parent);
#else
    CompositeDetectorg(CompositeDetector *detector, Kavrela::GeoUtil *geo,
                       QGraphicsItem *parent);
#endif
    ~CompositeDetectorg() override;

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

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    CompositeDetector *m_detector;
    QRectF m_bounds;
    // The only one of the three paths that shape() returns, so it alone decides where the item can
    // be clicked.
    QPainterPath m_body;
    QPainterPath m_head;
    QPainterPath m_start;
};

// Item of an emergency detector, drawn as one translucent path that also serves as its hit area.
// It can be moved unless it is read-only.
class KAV_EDITOR_EXPORT EmergencyDetectorg : public GenericGraphicsItem
{
public:
    enum { Type = EmergencyDetectorType };

    // Carries its own alpha; an opaque replacement would hide what lies under the sector.
    static QColor color;
    static QColor selectedColor;

#if KAV_EDITOR_LEGACY
    EmergencyDetectorg(EmergencyDetector *detector, QGraphicsItem *parent);
#else
    EmergencyDetectorg(EmergencyDetector *detector, Kavrela::GeoUtil *geo,
                       QGraphicsItem *parent);
#endif
    ~EmergencyDetectorg() override;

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

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    EmergencyDetector *m_detector;
    // Has to enclose m_path as painted, because Qt uses this rectangle to decide which areas to
    // redraw.
    QRectF m_bounds;
    QPainterPath m_path;
    bool m_repositioning = false;
};

KAV_EDITOR_END
