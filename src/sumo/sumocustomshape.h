// A custom shape of an internal lane, given to SUMO's network converter.
#pragma once

#include "sumoitem.h"

namespace Kavrela {

class GeoPolyline;
class SUMOCustomShapePrivate;

class KAVRELA_EXPORT SUMOCustomShape : public SUMOItem
{
public:
    SUMOCustomShape(const QString &id, const GeoPolyline &shape);
    ~SUMOCustomShape();

    // The element "customShape".
    void save(QXmlStreamWriter &writer);

private:
    Q_DISABLE_COPY(SUMOCustomShape)

    SUMOCustomShapePrivate *const d;
};

} // namespace Kavrela
