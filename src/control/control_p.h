// Helpers shared by the classes of traffic control and detection. Private to
// the library.
//
// The control classes reach crosswalks and composite detectors through the
// functions of CrossWalkAccess and CompositeAccess: they hold them by pointer
// and ask them for the few values they need.
#pragma once

#include "model/netobject.h"
#include "model/network.h"
#include "model/xmlreaders.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QtNumeric>

#include "control/compositedetector.h"
#include "road/crosswalk.h"

namespace Kavrela {

class CompositeDetector;
class CrossWalk;
class GeoPolyline;
class Node;

namespace Control {

// Qt's fuzzy comparison of points: per coordinate qFuzzyCompare, or
// qFuzzyIsNull of the difference when one of the two values is 0. A NaN
// coordinate is never equal.
inline bool fuzzyEqualCoordinate(double a, double b)
{
    if (qIsNaN(a) || qIsNaN(b))
        return false;
    if (a == 0 || b == 0)
        return qFuzzyIsNull(a - b);
    return qFuzzyCompare(a, b);
}

inline bool fuzzyEqualPoint(const QPointF &a, const QPointF &b)
{
    return fuzzyEqualCoordinate(a.x(), b.x()) && fuzzyEqualCoordinate(a.y(), b.y());
}

// The identity of a carrier object in change sets: its address, so that a
// move to another object shows even when ids are reused.
inline qulonglong identity(const QObject *obj)
{
    return qulonglong(quintptr(obj));
}

// The "Node" or "Detector" reference elements: the last text token before
// the element's end. Throws the reader's error behind the position prefix.
QString readReferenceText(QXmlStreamReader &reader);

// Puts the children of owner that an element read (in document order) into
// that order among the owner's children, as a fresh read creates them:
// children read again in place keep their former place otherwise.
void keepDocumentOrder(QObject *owner, const QList<QPointer<QObject>> &read);

// Reads a nested element into a child of type T of owner: a child of owner
// with the element's id is read again in place (and taken off former, the
// children not read yet), any other element gets a new child. The child is
// appended to placed, the children in document order.
template <class T, class Owner>
T *readOwnChild(QXmlStreamReader &reader, Network *network, Owner *owner, bool fullData,
                QList<QPointer<QObject>> *former, QList<QPointer<QObject>> *placed)
{
    T *child = network ? qobject_cast<T *>(network->findObject(readIdAttribute(reader))) : nullptr;
    if (child && child->parent() != owner)
        child = nullptr;
    if (child)
        former->removeAll(child);
    else
        child = new T(owner);
    placed->append(child);
    child->load(reader, network, fullData);
    return child;
}

} // namespace Control

namespace CrossWalkAccess {

NetObject *object(CrossWalk *walk);
// The crosswalk an object is, or null.
CrossWalk *cast(QObject *obj);
Node *junction(CrossWalk *walk);
int signalGroupTlId(CrossWalk *walk);
const GeoPolyline &skeleton(CrossWalk *walk);
double length(CrossWalk *walk);
double maxSpeed(CrossWalk *walk);

} // namespace CrossWalkAccess

namespace CompositeAccess {

// The composite detector an object is, or null.
CompositeDetector *cast(QObject *obj);
// Marks the section for recalculation inside the batch of root.
void markRecalculate(CompositeDetector *detector, NetObject *root);

} // namespace CompositeAccess

} // namespace Kavrela
