/*
 * Holds the reading and ordering helpers shared by the control classes, and access functions for
 * crosswalks and composite detectors. readReferenceText consumes a whole reference element, while
 * keepDocumentOrder works afterwards on the objects that were read. The access functions answer a
 * null pointer with null, -1, NaN or an empty line, so callers need no check of their own.
 */
#include "control_p.h"

#include "geometry/geopolyline.h"
#include "model/xmlreaders.h"

#include <QXmlStreamReader>

namespace Kavrela {

namespace Control {

QString readReferenceText(QXmlStreamReader &reader)
{
    QString text;
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
        } else if (reader.isEndElement()) {
            if (depth == 0)
                break;
            --depth;
        } else if (reader.isCharacters() && depth == 0) {
            // Later text replaces earlier text: 12, a nested element holding 7, then 34 gives 34,
            // as the 7 stands at depth 1.
            text = reader.text().toString();
        }
    }
    if (reader.hasError())
        throw QString(xmlPositionPrefix(reader) + reader.errorString());
    return text;
}

void keepDocumentOrder(QObject *owner, const QList<QPointer<QObject>> &read)
{
    QList<QObject *> wanted;
    for (const QPointer<QObject> &obj : read) {
        if (obj && obj->parent() == owner && !wanted.contains(obj.data()))
            wanted.append(obj.data());
    }
    QList<QObject *> current;
    for (QObject *child : owner->children()) {
        if (wanted.contains(child))
            current.append(child);
    }
    if (current == wanted)
        return;
    // Qt ignores setParent with an unchanged parent, so each child is detached and then appended
    // last: X, B, A with A, B wanted becomes X, A, B.
    for (QObject *obj : qAsConst(wanted)) {
        obj->setParent(nullptr);
        obj->setParent(owner);
    }
}

} // namespace Control

namespace CrossWalkAccess {

NetObject *object(CrossWalk *walk)
{
    return walk;
}

CrossWalk *cast(QObject *obj)
{
    return qobject_cast<CrossWalk *>(obj);
}

Node *junction(CrossWalk *walk)
{
    return walk ? walk->junction() : nullptr;
}

int signalGroupTlId(CrossWalk *walk)
{
    return walk ? walk->signalGroupTlId() : -1;
}

const GeoPolyline &skeleton(CrossWalk *walk)
{
    // Static, because the returned reference must outlive the call.
    static const GeoPolyline none;
    return walk ? walk->skeleton() : none;
}

double length(CrossWalk *walk)
{
    return walk ? walk->length() : qQNaN();
}

double maxSpeed(CrossWalk *walk)
{
    return walk ? walk->maxSpeed() : qQNaN();
}

} // namespace CrossWalkAccess

namespace CompositeAccess {

CompositeDetector *cast(QObject *obj)
{
    return qobject_cast<CompositeDetector *>(obj);
}

void markRecalculate(CompositeDetector *detector, NetObject *root)
{
    if (detector)
        detector->setChanged(root, CompositeDetector::dfRecalculate);
}

} // namespace CompositeAccess

} // namespace Kavrela
