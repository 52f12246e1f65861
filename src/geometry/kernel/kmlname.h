// The name element of a KML placemark (kernel-internal).
#pragma once

#include <QString>

namespace KavKernel {

// "<name>" + the name escaped for XML text + "</name>"; empty for an empty name.
QString kmlName(const QString &name);

} // namespace KavKernel
