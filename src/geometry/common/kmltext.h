// KML text of a rectangle, the same in both model generations; included
// through the generation's own headers.
#pragma once

#include <QRectF>
#include <QString>

KAV_GENERATION_BEGIN

KAV_GENERATION_EXPORT QString rectToKml(const QRectF &r, const QString &name);

KAV_GENERATION_END
