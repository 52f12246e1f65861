// Scene and object-tree input: the event filter, presses, releases and keys of the editing modes,
// and removal of the selection.

#include "netedit.h"
#include "netedit_p.h"
#include "layer.h"
#include "networkg.h"
#include <QContextMenuEvent>
#include <QPointF>

namespace Kavrelga {

void NetEdit::sceneMousePressed(int, QPointF) {}

void NetEdit::sceneMouseReleased(int, QPointF) {}

void NetEdit::sceneKeyPressed(int, int) {}

void NetEdit::sceneKeyReleased(int, int) {}

void NetEdit::removeSelectedItems() {}

void NetEdit::selectAnother(QAction *) {}

bool NetEdit::eventFilter(QObject *watched, QEvent *event)
{
    return QObject::eventFilter(watched, event);
}

void NetEdit::setLayerVisible(const QString &name, bool visible)
{
    if (Layer *layer = d->net ? d->net->layer(name) : nullptr)
        layer->setVisible(visible);
}

} // namespace Kavrelga
