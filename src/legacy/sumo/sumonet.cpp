/*
 * Hands out the SUMO model that the constructor builds in one go, through lookups that read the
 * private data's lists and maps.
 */
#include "sumonet.h"
#include "sumonet_p.h"

#include "legacy/model/kavrel.h"
#include "legacy/model/kavrel_p.h"
#include "sumo/common/platform.h"
#include "sumoitems.h"

SUMONet::SUMONet(Kavrel *net) : d(new SUMONetPrivate(net)) {}

SUMONet::~SUMONet()
{
    delete d;
}

QString SUMONet::errorString() const
{
    return d->errorString;
}

QList<SUMOEdge *> SUMONet::edge2sumoedge(Edge *edge) const
{
    return d->edgeMap.values(edge);
}

QList<SUMODetector *> &SUMONet::detectors()
{
    // The list itself, not a copy: pointers still in it are deleted with the model.
    return d->detectors;
}

SUMOJunction *SUMONet::junction(int index) const
{
    return d->junctions.value(index);
}

int SUMONet::junctionCount() const
{
    return d->junctions.size();
}

QString SUMONet::lane2tazName(Lane *lane) const
{
    return d->laneTaz.value(lane);
}

QSharedPointer<SUMONet> Kavrel::toSUMO()
{
    QSharedPointer<SUMONet> exporter(new SUMONet(this));
    // Copied on success too, which clears the text of an earlier failure; after a failed build the
    // partial model is freed on return.
    d->errorString = exporter->errorString();
    if (!d->errorString.isEmpty())
        return QSharedPointer<SUMONet>();
    return exporter;
}

#include "sumo/common/sumonet_impl_p.h"
