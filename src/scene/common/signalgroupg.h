// Item of a signal group: selectable, but it has no extent and draws nothing.
// The scene networks create none; it is there for hosts that put signal
// groups into a scene of their own.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include "genericgraphicsitem.h"

KAV_EDITOR_BEGIN

class KAV_EDITOR_EXPORT SignalGroupg : public GenericGraphicsItem
{
public:
    enum { Type = SignalGroupType };

#if KAV_EDITOR_LEGACY
    SignalGroupg(SignalGroup *group, QGraphicsItem *parent);
#else
    SignalGroupg(SignalGroup *group, Kavrela::GeoUtil *geo, QGraphicsItem *parent);
#endif
    ~SignalGroupg() override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override;
#if KAV_EDITOR_LEGACY
    void objectChanged() override {}
#else
    void objectChanged(int) override {}
#endif

    void setSelected(bool selected) { QGraphicsItem::setSelected(selected); }

private:
    SignalGroup *m_group;
};

KAV_EDITOR_END
