// The name element of KML placemarks.
#include "kmlname.h"

namespace KavKernel {

// The name is escaped as XML character data.
QString kmlName(const QString &name)
{
    if (name.isEmpty())
        return QString();
    QString text = name;
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1String("]]>"), QLatin1String("]]&gt;"));
    return QLatin1String("<name>") + text + QLatin1String("</name>");
}

} // namespace KavKernel
