// Text forms of single points and rectangles (point lists, WKT, GeoJSON, KML).
#pragma once

#include "generation.h"

#include "common/kmltext.h"

#include <QPointF>
#include <QRectF>
#include <QString>

namespace Kavrela {

KAVRELA_EXPORT bool pointIsValid(const QPointF &p);
KAVRELA_EXPORT QString pointToWkt(const QPointF &p, int precision);
KAVRELA_EXPORT QString pointToGeoJson(const QPointF &p);
KAVRELA_EXPORT QString pointToKml2(int precision, const QPointF &p, const QString &name);
KAVRELA_EXPORT QString rectToString(const QRectF &r);
KAVRELA_EXPORT QRectF rectFromString(const QString &text);
KAVRELA_EXPORT QPointF pointFromString(const QString &text);

} // namespace Kavrela
