// Context menus of the view and the object tree, and the operations behind their entries.

#include "netedit.h"
#include "netedit_p.h"
#include <QContextMenuEvent>
#include <QPointF>

namespace Kavrelga {

// Keeps the actions offered in context menus in the controller's private state, where
// addContextMenuAction() files each one under a class name.
void NetEditPrivate::showContextMenu(QObject *, QContextMenuEvent *)
{
}

void NetEdit::allow(QAction *) {}

void NetEdit::allowOnly(QAction *) {}

void NetEdit::disallowOnly(QAction *) {}

void NetEdit::disallowAll() {}

void NetEdit::allowDefault() {}

void NetEdit::createJunctionConnections() {}

void NetEdit::adjustStoplinesOffset() {}

void NetEdit::selectJunctionStoplines() {}

void NetEdit::selectJunctionConnections() {}

void NetEdit::removeJunctionFromGranule() {}

void NetEdit::removeJunctionWithJoin() {}

void NetEdit::uniteNodes() {}

void NetEdit::insertJunctionOnEdge() {}

void NetEdit::insertJunctionOnEdgeGroup() {}

void NetEdit::insertLane() {}

void NetEdit::removeEdgeFromGroup() {}

void NetEdit::selectLanesEdge() {}

void NetEdit::selectLanesEdgeGroup() {}

void NetEdit::addJunctionToGranule() {}

void NetEdit::changeSgContent() {}

void NetEdit::createSg() {}

void NetEdit::createGranule() {}

void NetEdit::createDtGroup() {}

void NetEdit::addDtToGroup() {}

void NetEdit::addEdgeToGroup() {}

void NetEdit::selectSg() {}

void NetEdit::saveGranule() {}

void NetEdit::removeSelectedDtFromGroup() {}

void NetEdit::editNodeShape() {}

void NetEdit::editPolygonShape() {}

void NetEdit::editWAShape() {}

void NetEdit::editLaneSkeleton() {}

void NetEdit::editEdgeSkeleton() {}

void NetEdit::editConnections() {}

void NetEdit::editCrosswalks() {}

void NetEdit::editWalkingArea() {}

void NetEdit::editTaz() {}

void NetEdit::useAsTemplate(bool) {}

void NetEdit::recalculateSelectedRoutes() {}

void NetEdit::addContextMenuAction(const char *className, QAction *action)
{
    // The pointer goes in as given: there is no null check, and no parent is set here, so the
    // action's lifetime stays as the caller arranged it.
    d->contextActions.insert(className, action);
}

} // namespace Kavrelga
