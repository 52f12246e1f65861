// Launchers of the traffic-state, demand-matrix, measurement-data and export dialogs.

#include "netedit.h"
#include "netedit_p.h"
#include "networkg.h"
#include "undocommands.h"
#include "model/netobject.h"
#include <QContextMenuEvent>
#include <QPointF>

namespace Kavrelga {

// Serves the actions that create a demand matrix or a traffic state. Each handler calls its create
// method, which first finishes the current editing mode, and takes the result into the network
// only if it is a NetObject and a network is set. A null result ends the handler with the network
// untouched.
void NetEdit::runExportDialog(QString, QString, int) {}

void NetEdit::editMeasurementData() {}

void NetEdit::changeODMatrix() {}

void NetEdit::changeTrafficState() {}

QObject *NetEdit::createOdMatix()
{
    d->finishMode();
    return nullptr;
}

QObject *NetEdit::createTrafficState()
{
    d->finishMode();
    return nullptr;
}

void NetEdit::editOdMatrix(Kavrela::OdMatrix *)
{
}

void NetEdit::editTrafficState(Kavrela::TrafficState *)
{
}

void NetEdit::on_createOdMatrix_triggered()
{
    QObject *o = createOdMatix();
    auto *no = qobject_cast<Kavrela::NetObject *>(o);
    // qobject_cast gives null for a null pointer as well as for a foreign type, so one test covers
    // both.
    if (!no || !d->net)
        return;
    no->setParent(d->net);
    d->net->addItem(no, 0);
    d->pushAddItem(no);
    d->net->setChanged(true);
}

void NetEdit::on_createTrafficState_triggered()
{
    QObject *o = createTrafficState();
    auto *no = qobject_cast<Kavrela::NetObject *>(o);
    if (!no || !d->net)
        return;
    no->setParent(d->net);
    d->net->addItem(no, 0);
    d->pushAddItem(no);
    d->net->setChanged(true);
}

} // namespace Kavrelga
