/*
 * Gives a signal group an item that can be selected but never seen; both generations share the
 * constructor body and differ only in handing a GeoUtil to the base class.
 */
#include KAV_EDITOR_GENERATION_HEADER

#include "signalgroupg.h"

KAV_EDITOR_BEGIN

#if KAV_EDITOR_LEGACY
SignalGroupg::SignalGroupg(SignalGroup *group, QGraphicsItem *parent)
    : GenericGraphicsItem(parent), m_group(group)
#else
SignalGroupg::SignalGroupg(SignalGroup *group, Kavrela::GeoUtil *geo, QGraphicsItem *parent)
    : GenericGraphicsItem(parent, geo), m_group(group)
#endif
{
    // ItemHasNoContents spares the scene the calls of paint(), in keeping with the empty
    // rectangle.
    setFlags(ItemIsSelectable | ItemHasNoContents);
}

SignalGroupg::~SignalGroupg() = default;

QRectF SignalGroupg::boundingRect() const
{
    return QRectF();
}

void SignalGroupg::paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) {}

int SignalGroupg::type() const
{
    return Type;
}

KAV_EDITOR_END
