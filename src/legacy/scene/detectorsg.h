// Items of the legacy detectors: induction loops on lanes, connections and
// routes, their groups and composite detectors, emergency detectors (a
// sector around a junction) and priority detectors (defined with their
// colours, never made by the scene network).
#pragma once

#include "legacy/scene/genericgraphicsitem.h"

#include <QList>
#include <QPainterPath>
#include <QPolygonF>

class CompositeDetector;
class Connection;
class Detector;
class DetectorGroup;
class DragDropMarker;
class EmergencyDetector;
class Lane;
class PriorityDetector;
class Route;

class KAVRELG_EXPORT Detectorg : public GenericGraphicsItem
{
public:
    enum { Type = DetectorType };

    static QColor color;
    static QColor selectedColor;

    Detectorg(Detector *detector, QGraphicsItem *parent);
    ~Detectorg() override;

    int type() const override;
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void objectChanged() override;
    NetObject *networkObject() override;
    void setColor(QColor color) override;
    void resetColor() override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    Detector *m_detector;
    QRectF m_rect;
    QPainterPath m_shape;
    bool m_guard = false;
    Lane *m_lane = nullptr;
    Connection *m_connection = nullptr;
    Route *m_route = nullptr;
    QColor m_color;
};

class KAVRELG_EXPORT DetectorGroupg : public GenericGraphicsItem
{
public:
    enum { Type = DetectorGroupType };

    static QColor color;
    static QColor selectedColor;

    DetectorGroupg(DetectorGroup *group, QGraphicsItem *parent);
    ~DetectorGroupg() override;

    int type() const override;
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void objectChanged() override;
    NetObject *networkObject() override;
    // Shows or removes the drag marker of the group (map key
    // "DetectorGroup").
    void setEdit(bool on) override;
    QList<DragDropMarker *> markers() const { return m_markers; }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    DetectorGroup *m_group;
    QRectF m_rect;
    QPainterPath m_shape;
    bool m_guard = false;
    Lane *m_lane = nullptr;
    Connection *m_connection = nullptr;
    QList<DragDropMarker *> m_markers;
};

class KAVRELG_EXPORT CompositeDetectorg : public GenericGraphicsItem
{
public:
    enum { Type = CompositeDetectorType };

    static QColor color;
    static QColor selectedColor;

    CompositeDetectorg(CompositeDetector *detector, QGraphicsItem *parent);
    ~CompositeDetectorg() override;

    int type() const override;
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void objectChanged() override;
    NetObject *networkObject() override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    CompositeDetector *m_detector;
    QRectF m_rect;
    QPainterPath m_body;
    QPainterPath m_head;
    QPainterPath m_start;
};

class KAVRELG_EXPORT EmergencyDetectorg : public GenericGraphicsItem
{
public:
    enum { Type = EmergencyDetectorType };

    static QColor color;
    static QColor selectedColor;

    EmergencyDetectorg(EmergencyDetector *detector, QGraphicsItem *parent);
    ~EmergencyDetectorg() override;

    int type() const override;
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void objectChanged() override;
    NetObject *networkObject() override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    EmergencyDetector *m_detector;
    QRectF m_rect;
    QPainterPath m_path;
    bool m_guard = false;
};

class KAVRELG_EXPORT PriorityDetectorg : public GenericGraphicsItem
{
public:
    enum { Type = PriorityDetectorType };

    static QColor color;
    static QColor selectedColor;

    PriorityDetectorg(PriorityDetector *detector, QGraphicsItem *parent);
    ~PriorityDetectorg() override;

    int type() const override;
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void objectChanged() override;
    NetObject *networkObject() override;

private:
    PriorityDetector *m_detector;
    QRectF m_rect;
    QPainterPath m_path;
    QPolygonF m_arrow;
};
