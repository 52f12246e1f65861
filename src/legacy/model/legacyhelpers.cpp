// Small helpers of the legacy control, detection and stop classes.
#include "elementwriters_p.h"

#include "netobject.h"

#include <QXmlStreamWriter>

QString legacyPointText(const QPointF &p)
{
    return QString::number(p.x(), 'f', 8) + QLatin1Char(',') + QString::number(p.y(), 'f', 8);
}

ElementParts legacyElementParts(NetObject *object, QXmlStreamWriter &writer, bool full)
{
    ElementParts parts;
    parts.dynamicProperties = [object, &writer] { object->saveDynamicProperties(writer); };
    parts.base = [object, &writer, full] { object->NetObject::save(writer, full); };
    parts.object = object;
    // The legacy readers work "shape" and "pos" out again.
    parts.readsWorkedOutGeometry = false;
    parts.refusesPointLists = true;
    return parts;
}

NetObject *findDescendant(QObject *root, int id)
{
    if (!root)
        return nullptr;
    const QObjectList kids = root->children();
    for (QObject *child : kids) {
        auto *object = qobject_cast<NetObject *>(child);
        if (object && object->id() == id)
            return object;
        if (NetObject *found = findDescendant(child, id))
            return found;
    }
    return nullptr;
}

bool fuzzyEqual(double a, double b)
{
    return qAbs(a - b) * 1e12 <= qMin(qAbs(a), qAbs(b));
}

// Coordinates that are both NaN count as equal (an unset position).
bool fuzzyEqual(const QPointF &a, const QPointF &b)
{
    const auto same = [](double u, double v) {
        return (qIsNaN(u) && qIsNaN(v)) || fuzzyEqual(u, v);
    };
    return same(a.x(), b.x()) && same(a.y(), b.y());
}
