#include "sumonet.h"
#include "sumonet_p.h"

namespace Kavrela {

SUMONetPrivate::SUMONetPrivate(Network *) {}

SUMONet::SUMONet(Network *network) : d(new SUMONetPrivate(network)) {}

SUMONet::~SUMONet()
{
    delete d;
}

QString SUMONet::errorString() const
{
    return d->errorString;
}

} // namespace Kavrela
