// The object-type table: the classes whose elements stand at the top level of
// a network document, in the order in which documents list them.
#pragma once

#include "kavrela_export.h"
#include "netobject.h"

#include <QString>
#include <QXmlStreamReader>

namespace Kavrela {

class Network;

// Builds an object from the element at which the reader stands; null when the
// element is not of the class.
using NetObjectFactory = NetObject *(*)(QXmlStreamReader &reader, Network *network, bool fullData);

struct NetObjectType
{
    QString tag;           // element name, the class's tag()
    const char *className; // meta-object class name, for QObject::inherits
    NetObjectFactory fromStream;
};

constexpr int netObjectTypeCount = 14;

// Rows in dispatch and writing order: Node, Edge, EdgeGroup, Connection,
// CrossWalk, Granule, Route, CompositeDetector, PolygonObject, PointObject,
// WalkingArea, Taz, OdMatrix, TrafficState. A row without factory would
// have its elements read as custom objects.
KAVRELA_EXPORT extern const NetObjectType netObjectTypes[netObjectTypeCount];

// The factory of a class T with a static tag() and a constructor T(QObject *):
// null when the element name differs from T::tag() (nothing is read);
// otherwise a new parentless T that has read the whole element. The object is
// deleted when its reader throws, and the error passes on.
template <class T>
NetObject *netObjectFromStream(QXmlStreamReader &reader, Network *network, bool fullData)
{
    if (reader.name() != T::tag())
        return nullptr;
    T *obj = new T(nullptr);
    try {
        obj->load(reader, network, fullData);
    } catch (...) {
        delete obj;
        throw;
    }
    return obj;
}

} // namespace Kavrela
