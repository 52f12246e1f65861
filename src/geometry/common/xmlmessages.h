// The texts of attribute-reading errors, the same in both model generations;
// included through the generation's own headers. %1 is the attribute name.
#pragma once

#include <QString>

KAV_GENERATION_BEGIN

// "'%1' attribute is invalid"
KAV_GENERATION_EXPORT extern const QString msgAttributeInvalid;
// "'%1' attribute not defined"
KAV_GENERATION_EXPORT extern const QString msgAttributeNotDefined;
// "'%1' attribute not defined or has invalid format"
KAV_GENERATION_EXPORT extern const QString msgAttributeNotDefinedOrInvalid;

KAV_GENERATION_END
