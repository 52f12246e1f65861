// The signal-definition file of a legacy SUMO export.
#include "sumonet_p.h"

void SUMONetPrivate::saveTlDefs(const QString &path)
{
    Q_UNUSED(path)
    errorString.clear();
}
