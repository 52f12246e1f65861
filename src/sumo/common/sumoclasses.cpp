/*
 * Turns vehicle-class flags into SUMO's class names; both functions read one table, whose order
 * sets the order of names in a list.
 */
#include KAV_GENERATION_HEADER
#include "sumo/common/sumoclasses.h"

KAV_GENERATION_BEGIN

namespace {

// The vehicle classes in flag order with their SUMO names.
struct VehicleClassName
{
    int flag;
    const char *name;
};
const VehicleClassName vehicleClassNames[] = {
    {0x1, "private"},      {0x2, "emergency"},   {0x20, "passenger"},
    {0x100, "bus"},        {0x800, "truck"},     {0x2000, "tram"},
    {0x20000, "motorcycle"}, {0x80000, "bicycle"}, {sumoVcPedestrian, "pedestrian"},
    {sumoVcTrolleybus, "custom1"},
};

} // namespace

QString sumoClassName(int flag)
{
    for (const VehicleClassName &c : vehicleClassNames) {
        if (c.flag == flag)
            return QLatin1String(c.name);
    }
    return QString();
}

QString sumoAllowedClasses(int allowed)
{
    // Only the exact value counts: with a further bit set, the names are listed one by one.
    if (allowed == sumoVcAll)
        return QStringLiteral("all");
    if (allowed == 0)
        return QStringLiteral("ignoring");
    QString names;
    for (const VehicleClassName &c : vehicleClassNames) {
        // 0x21 gives "private passenger". Bits without a table entry add nothing, so a value of
        // such bits alone gives an empty text.
        if ((allowed & c.flag) != c.flag)
            continue;
        if (!names.isEmpty())
            names += QLatin1Char(' ');
        names += QLatin1String(c.name);
    }
    return names;
}

KAV_GENERATION_END
