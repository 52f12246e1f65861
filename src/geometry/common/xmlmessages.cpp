// The texts of attribute-reading errors for both model generations.
#include KAV_GENERATION_HEADER
#include "xmlmessages.h"

KAV_GENERATION_BEGIN

const QString msgAttributeInvalid = QStringLiteral("'%1' attribute is invalid");
const QString msgAttributeNotDefined = QStringLiteral("'%1' attribute not defined");
const QString msgAttributeNotDefinedOrInvalid =
    QStringLiteral("'%1' attribute not defined or has invalid format");

KAV_GENERATION_END
