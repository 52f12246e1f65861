// Data of the SUMO model items (sumo/common/sumoitemdata_p.h) and the vehicle
// class names of the SUMO files. Private to the library.
#pragma once

#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "sumobusstop.h"
#include "sumoedge.h"
#include "sumojunction.h"
#include "sumolane.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QSharedPointer>
#include <QString>

#include <type_traits>

#include "sumo/common/sumoclasses.h"

namespace Kavrela {

class Lane;
class SUMOConnection;

} // namespace Kavrela

#include "sumo/common/sumoitemdata_p.h"
