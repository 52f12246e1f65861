/*
 * Shared helpers for reading and writing road objects: they classify turn angles, format points
 * and lines as text, choose a coordinate converter and read nested XML. For a re-read,
 * guardedChildren() can list the children an owner had, readNestedElements() strikes from such a
 * list the custom objects it meets again, and deleteObjects() can then destroy the remainder. That
 * order matters, because objects still in the list count as not read again.
 */
#include "road_p.h"

#include "model/customobject.h"
#include "model/netobject.h"
#include "model/network.h"
#include "model/xmlreaders.h"

#include "geometry/geopolyline.h"
#include "geometry/kernel/numbertext.h"

#include <QXmlStreamReader>

namespace Kavrela {
namespace Road {

namespace {

bool isBlank(const QStringRef &text)
{
    for (const QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

bool isAncestorOrSelf(const QObject *candidate, const QObject *obj)
{
    for (const QObject *o = obj; o; o = o->parent()) {
        if (o == candidate)
            return true;
    }
    return false;
}

} // namespace

// Angles are in degrees. Lower bounds of the turnaround and left ranges are inclusive, so 179 is a
// turnaround and 186 a left turn, while 60, 300 and anything outside the ranges, NaN included,
// fall through to straight.
Connection::Direction turnClass(double angle)
{
    if (angle > 60 && angle < 179)
        return Connection::right;
    if (angle >= 179 && angle < 186)
        return Connection::turnaround;
    if (angle >= 186 && angle < 300)
        return Connection::left;
    return Connection::straight;
}

// One unusable coordinate empties the whole text, so a half-valid point is never written.
QString pointText(const QPointF &p)
{
    if (!KavKernel::isDocumentNumber(p.x()) || !KavKernel::isDocumentNumber(p.y()))
        return QString();
    return fixed(p.x(), 2) + QLatin1Char(',') + fixed(p.y(), 2);
}

GeoUtil *coordinateConverter(Network *network)
{
    // Null tells the caller to use coordinates as they are.
    return network && network->needCoordTransform() ? network->geoUtil() : nullptr;
}

QString lineWkt(const QLineF &line)
{
    if (line.isNull())
        return QString();
    return GeoPolyline(line).toWKT2(2);
}

QList<QPointer<QObject>> guardedChildren(const QObject *owner)
{
    // Guarded pointers turn null when a child dies in the meantime, so the list may outlive its
    // objects.
    QList<QPointer<QObject>> list;
    const QObjectList kids = owner->children();
    list.reserve(kids.size());
    for (QObject *child : kids)
        list.append(child);
    return list;
}

void deleteObjects(const QList<QPointer<QObject>> &objects)
{
    for (const QPointer<QObject> &obj : objects) {
        // Deleting an earlier entry may already have destroyed this one, for instance as its
        // child.
        if (obj)
            delete obj.data();
    }
}

void readNestedElements(QXmlStreamReader &reader, Network *network, NetObject *owner,
                        QList<QPointer<QObject>> *former,
                        const std::function<bool(QXmlStreamReader &)> &ownElement)
{
    // Custom children read from this element, in document order.
    QList<QPointer<QObject>> customs;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            // A handler that returns true must have consumed its element through the end tag;
            // otherwise that tag would end this loop early.
            if (ownElement && ownElement(reader))
                continue;
            CustomObject *custom = nullptr;
            if (network) {
                custom = qobject_cast<CustomObject *>(network->findObject(readIdAttribute(reader)));
                // An object that holds the owner cannot be read again in its
                // middle.
                if (custom && isAncestorOrSelf(custom, owner))
                    custom = nullptr;
            }
            if (custom)
                former->removeAll(custom);
            else
                custom = new CustomObject(owner);
            // An object found under another parent is loaded where it is and stays out of the
            // reordering.
            if (custom->parent() == owner)
                customs.append(custom);
            custom->load(reader, network, false);
        } else if (reader.isCharacters()) {
            // Indentation between elements also arrives as characters and must not become extended
            // text.
            if (!isBlank(reader.text()))
                owner->setExtended(reader.text().toString());
        } else if (reader.isEndElement()) {
            break;
        }
    }
    if (reader.hasError())
        throw QString(xmlPositionPrefix(reader) + reader.errorString());

    // Custom children read again in place go to the end of the children in
    // document order, as a fresh read creates them.
    QList<QObject *> current;
    for (QObject *child : owner->children()) {
        if (qobject_cast<CustomObject *>(child))
            current.append(child);
    }
    QList<QObject *> wanted;
    for (const QPointer<QObject> &custom : qAsConst(customs)) {
        if (custom && custom->parent() == owner)
            wanted.append(custom.data());
    }
    if (current != wanted) {
        for (QObject *custom : qAsConst(wanted)) {
            // Detaching first makes setParent() append the object at the end: children A, B with
            // document order B, A become A, B and then B, A.
            custom->setParent(nullptr);
            custom->setParent(owner);
        }
    }
}

} // namespace Road
} // namespace Kavrela
