// The click of the editing modes, queued by the event filter on every press
// in the scene.

#include "legacy/editor/netedit.h"
#include "legacy/editor/netedit_p.h"

#include <QPointF>

void NetEdit::sceneMousePressed(int, QPointF) // filled by the click handler
{
}
