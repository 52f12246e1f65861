// The legacy editor's side of the event filter (the filter itself:
// editor/common/netedit_filter.cpp): the hover feedback of the editing modes
// on every pointer move over the scene, the preview line's end, and the
// modes whose presses the scene does not see.

#include "legacy/editor/netedit.h"
#include "legacy/editor/netedit_p.h"

#include "editor/common/neteditcommon_p.h"

#include "legacy/control/detectorgroup.h"
#include "legacy/road/lane.h"
#include "legacy/road/split.h"
#include "legacy/road/stopline.h"
#include "legacy/scene/connectionline.h"
#include "legacy/scene/genericgraphicsitem.h"
#include "legacy/scene/itemtypes.h"
#include "legacy/scene/kavrelg.h"

#include <QColor>
#include <QGraphicsEllipseItem>
#include <QGraphicsSceneMouseEvent>

namespace {

GenericGraphicsItem *generic(QGraphicsItem *item)
{
    return item ? dynamic_cast<GenericGraphicsItem *>(item) : nullptr;
}

} // namespace

bool NetEditPrivate::closedToPedestrians(NetObject *obj)
{
    auto *line = qobject_cast<Stopline *>(obj);
    if (!line)
        return false;
    Lane *lane = line->lane();
    Split *first = lane ? lane->split(0) : nullptr;
    return first && !(first->allowed() & Split::vcPedestrian);
}

void NetEditPrivate::hoverMoved(const QPointF &pos)
{
    auto markAt = [this](QGraphicsItem *gi) {
        if (!markerCircle)
            return;
        markerCircle->setPos(gi->scenePos());
        markerCircle->show();
    };
    auto highlight = [this](GenericGraphicsItem *gi) {
        if (highlightedItem && highlightedItem != gi)
            highlightedItem->resetColor();
        highlightedItem = gi;
        gi->setColor(Qt::darkGreen);
    };

    switch (mode) {
    case AddEdgeMode:
    case AddEmergencyDetectorMode:
    case JoinNodesMode:
        hoverItem = generic(itemAt(pos, NodeType, 10.0));
        if (hoverItem)
            markAt(hoverItem);
        else
            clearHoverMarks();
        break;
    case AddCompositeDetectorMode:
        hoverItem = generic(itemAt(pos, DetectorGroupType, 10.0));
        if (!hoverItem) {
            clearHoverMarks();
            for (QGraphicsItem *gi : itemsUnderPointer(this, pos)) {
                if (gi->type() == LaneType) {
                    highlight(generic(gi));
                    break;
                }
            }
        } else if (compositeStartGroup && net
                   && net->item2object(hoverItem) == compositeStartGroup.data()) {
            hoverItem = nullptr;
        } else {
            clearHoverMarks();
            markAt(hoverItem);
        }
        break;
    case AddWalkingAreaMode: {
        // Only the item shown as marked or highlighted is the click's
        // target: nothing near, or only stop lines closed to pedestrians,
        // leave none.
        hoverItem = nullptr;
        for (QGraphicsItem *gi : itemsAt(pos, {StoplineType, CrossWalkType}, 2.0)) {
            GenericGraphicsItem *item = generic(gi);
            if (!item || (gi->type() == StoplineType && net
                          && closedToPedestrians(net->item2object(gi))))
                continue;
            if (gi->type() == CrossWalkType) {
                if (markerCircle)
                    markerCircle->hide();
                highlight(item);
            } else {
                clearHoverMarks();
                markAt(item);
            }
            hoverItem = item;
            break;
        }
        if (!hoverItem)
            clearHoverMarks();
        break;
    }
    case AddRouteMode: {
        const QList<QGraphicsItem *> under = itemsUnderPointer(this, pos);
        GenericGraphicsItem *candidate = nullptr;
        for (int i = under.size() - 1; i >= 0 && !candidate; --i) {
            if (under.at(i)->type() == LaneType) {
                GenericGraphicsItem *gi = generic(under.at(i));
                if (gi && gi->networkObject())
                    candidate = gi;
            }
        }
        if (!candidate) {
            clearHoverMarks();
            connectionStartLane = nullptr;
            break;
        }
        auto *lane = qobject_cast<Lane *>(candidate->networkObject());
        if (lane && lane == connectionStartLane.data())
            break;
        if (connectionStartLane)
            clearHoverMarks();
        highlight(candidate);
        connectionStartLane = lane;
        break;
    }
    default: break;
    }

    // The rubber band snaps to the node or group under the pointer.
    if (previewLine)
        previewLine->setEnd(hoverItem ? hoverItem->scenePos() : pos);
}

bool NetEditPrivate::pressKeptFromScene(QGraphicsSceneMouseEvent *)
{
    // The detector and stop tools place at the press: the scene neither
    // selects nor drags what lies there.
    switch (mode) {
    case AddDetectorMode:
    case AddEmergencyDetectorMode:
    case AddCompositeDetectorMode:
    case AddPtStopMode: return true;
    default: return false;
    }
}
