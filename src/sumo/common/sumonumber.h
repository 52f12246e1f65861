// The number format of every SUMO file, in both model generations; included
// after the generation header.
#pragma once

#include <QString>

KAV_GENERATION_BEGIN

// A coordinate, length, position, speed or width as written to SUMO files:
// fixed notation with one decimal.
KAV_GENERATION_EXPORT QString sumoNumber(double value);
// Appends sumoNumber(value) to text.
KAV_GENERATION_EXPORT void appendSumoNumber(QString &text, double value);

KAV_GENERATION_END
