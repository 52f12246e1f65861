// Items of the legacy detectors. The detector, group, composite and
// emergency items are declared in the header both editor generations share
// (scene/common/detectorsg.h), in the legacy generation; the priority
// detector's item (defined with its colours, never made by the scene
// network) is the legacy editor's own.
#pragma once

#include "legacy/scene/editorgeneration.h"

#include "scene/common/detectorsg.h"

#include <QPolygonF>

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
    QRectF m_bounds;
    QPainterPath m_path;
    QPolygonF m_arrow;
};
