// KML text of a rectangle for both model generations.
#include KAV_GENERATION_HEADER
#include "kmltext.h"

#include "geometry/kernel/kmlname.h"

#include <QPointF>

// Builds a Placemark with one polygon by walking the rectangle's corners and joining them as x,y
// pairs, with the name part made by the kernel.
KAV_GENERATION_BEGIN

QString rectToKml(const QRectF &r, const QString &name)
{
    // The first corner is repeated because a KML LinearRing must close on its starting point.
    const QPointF corners[5] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft(),
                                r.topLeft()};
    QString coords;
    for (int i = 0; i < 5; ++i) {
        if (i > 0)
            coords += QLatin1Char(' ');
        // Fixed notation avoids exponents; 37.5 is written as 37.50000000.
        coords += QStringLiteral("%1,%2").arg(corners[i].x(), 0, 'f', 8).arg(corners[i].y(), 0, 'f', 8);
    }
    return QLatin1String("<Placemark>") + KavKernel::kmlName(name)
           + QLatin1String("<Polygon><outerBoundaryIs><LinearRing><coordinates>") + coords
           + QLatin1String("</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>");
}

KAV_GENERATION_END
