// The name element of KML placemarks.
#include "kmlname.h"

namespace KavKernel {

namespace {

// The name without the characters that XML 1.0 does not allow in a
// document (control characters, unpaired surrogates, U+FFFE and U+FFFF).
QString xmlCharacters(const QString &name)
{
    QString text;
    text.reserve(name.size());
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const ushort u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            text += c;
            text += name.at(++i);
            continue;
        }
        if (c.isSurrogate() || u == 0xfffe || u == 0xffff)
            continue;
        if (u < 0x20 && u != 0x9 && u != 0xa && u != 0xd)
            continue;
        text += c;
    }
    return text;
}

} // namespace

// The name is escaped as XML character data.
QString kmlName(const QString &name)
{
    QString text = xmlCharacters(name);
    if (text.isEmpty())
        return QString();
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1String("]]>"), QLatin1String("]]&gt;"));
    return QLatin1String("<name>") + text + QLatin1String("</name>");
}

} // namespace KavKernel
