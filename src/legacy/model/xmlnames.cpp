/*
 * Expands the shared name list into the definitions of the constants.
 */
#include "xmlnames_p.h"

#define KAVREL_DEFINE_XML_NAME(name) const QString x_##name = QStringLiteral(#name);
KAVREL_XML_NAMES(KAVREL_DEFINE_XML_NAME)
#undef KAVREL_DEFINE_XML_NAME
