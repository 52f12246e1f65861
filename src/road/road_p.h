// Helpers shared by the road classes. Private to the library.
#pragma once

#include "connection.h"

#include "geometry/kernel/numbertext.h"

#include <QLineF>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtGlobal>

#include <functional>

class QXmlStreamReader;

namespace Kavrela {

class GeoUtil;
class Lane;
class NetObject;
class Network;

namespace Road {

// Qt's relative comparison of doubles (|a - b| * 1e12 <= min(|a|, |b|)); a
// NaN on either side is never equal.
inline bool fuzzyEqual(double a, double b)
{
    return qFuzzyCompare(a, b);
}

// Exact comparison under which a NaN on either side counts as different.
inline bool sameValue(double a, double b)
{
    return a == b;
}

// A value that rounds to zero is written "0", without the sign of a small
// negative value, as it is written again after being read.
inline QString fixed(double value, int decimals)
{
    return KavKernel::fixedText(value, decimals);
}

// As fixed, except for a value that is not zero and that the decimals round
// to zero: it is written with the digits it needs ("0.0004", "3e-05"), for a
// value whose zero means something else (a width the reader takes for none,
// a speed that is no limit, an intensity that is no cell).
inline QString keptFixed(double value, int decimals)
{
    return KavKernel::keptFixedText(value, decimals);
}

// Turn class of the angle between the last segment of an incoming and the
// first segment of an outgoing line, in degrees in [0, 360): right above 60
// and below 179, turnaround from 179 below 186, left from 186 below 300,
// straight otherwise (NaN included).
Connection::Direction turnClass(double angle);

// "x,y" with two decimals each; empty for a point that no document may hold
// (not worked out, NaN), which reads back as no point.
QString pointText(const QPointF &p);

// The projection service that converts the coordinates of the element being
// read, or null when they are local metres already.
GeoUtil *coordinateConverter(Network *network);

// WKT of a line as a two-point polyline with two decimals; empty for a null
// line.
QString lineWkt(const QLineF &line);

// The QObject children of owner as guarded pointers.
QList<QPointer<QObject>> guardedChildren(const QObject *owner);

// Deletes the objects that are still alive.
void deleteObjects(const QList<QPointer<QObject>> &objects);

// Reads the nested elements and the text of the element at which the reader
// stands, up to its end element. ownElement reads an element of the owner's
// own child classes and returns true; any other element becomes a custom
// object: the custom object of the network with the element's id, read again
// in place and taken out of former, or a new custom child of the owner.
// Non-blank text becomes the owner's element text. Throws the reader's error
// behind the position prefix.
void readNestedElements(QXmlStreamReader &reader, Network *network, NetObject *owner,
                        QList<QPointer<QObject>> *former,
                        const std::function<bool(QXmlStreamReader &)> &ownElement);

// The reader's message for a connection whose start lane does not end
// where its end lane starts.
QString lanesDoNotMeet(Lane *from, Lane *to);

} // namespace Road
} // namespace Kavrela
