// The route file of a legacy SUMO export.
#include "sumonet_p.h"

void SUMONetPrivate::saveRoutes(const QString &path)
{
    Q_UNUSED(path)
    errorString.clear();
}
