// State of the legacy road classes; private to the library. The network's
// geometry update reads and writes it directly.
#pragma once

#include "edge.h"
#include "legacy/geometry/geopolyline.h"
#include "legacy/model/kavrel.h"
#include "legacy/geometry/geoshape.h"
#include "lane.h"
#include "node.h"
#include "split.h"
#include "stopline.h"

#include <QLineF>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QXmlStreamWriter>
#include <QtNumeric>

class Connection;
class CrossWalk;
class Granule;
class SignalGroup;
class WalkingArea;

class NodePrivate
{
public:
    QPointF pos{0, 0};
    QList<Edge *> edges;
    int type = Node::DeadEnd;
    // The "type" text of a document that names no type, written back as read.
    QString unknownType;
    GeoShape shape;
    bool autoShape = true;
    int dirty = Node::dfAll;
    Granule *granule = nullptr;
};

class EdgePrivate
{
public:
    explicit EdgePrivate(Edge *edge) : q(edge) {}

    // Adds or deletes lanes of one direction until it has count lanes.
    bool setLanesCount(int count, bool forward);

    int dirty = Edge::dfAll;
    double lanesOffset = 0;
    Edge *q;
    Node *start = nullptr;
    Node *end = nullptr;
    QList<Lane *> lanes;
    GeoPolyline skeleton;
    double length = 0;
    GeoPolyline fwRouteSkeleton;
    GeoPolyline bwRouteSkeleton;
    // The route skeletons are built from the lanes when first asked for
    // (a pass with no route in the network leaves them to then); deferring:
    // the next route skeleton step of updateGeometry() does so.
    bool routeSkeletonsLater = false;
    bool deferRouteSkeletons = false;
    QPointF startOffset{0, 0};
    QPointF endOffset{0, 0};
    QList<Granule *> granules;
    bool autoSkeleton = true;
};

class LanePrivate
{
public:
    GeoPolyline fullSkeleton;
    GeoPolyline skeleton;
    bool autoSkeleton = true;
    int dirty = Lane::dfAll;
    double width = 3.75;
    double fullLength = 0;
    double length = 0;
    double offset = 0;
    bool forward = true;
    double startDistance = 0;
    double stopDistance = 0;
    Stopline *stopline = nullptr;
    Stopline *startline = nullptr;
    QList<Split *> splits;
    Edge *edge = nullptr;
    QList<CrossWalk *> crosswalks;
    bool giveWay = false;
};

class SplitPrivate
{
public:
    Lane *lane = nullptr;
    double distance = 0;
    QPointF pos{qQNaN(), qQNaN()};
    double maxSpeed = 60.0;
    int allowed = Split::defaultClasses;
    bool stale = true;
    GeoPolyline skeleton;
    GeoShape shape;
};

class StoplinePrivate
{
public:
    int dirty = Stopline::dfAll;
    Lane *lane = nullptr;
    bool isStopline = true;
    double distance = 0;
    QLineF line;
    bool autoDistance = true;
    bool excludeFromNodeShape = false;
    QList<Connection *> connections;
    QList<WalkingArea *> walkingAreas;
};

class ConnectionPrivate
{
public:
    bool dirty = true;
    Stopline *from = nullptr;
    Stopline *to = nullptr;
    QList<SignalGroup *> signalGroups;
    GeoPolyline skeleton;
    double lanesAngle = qQNaN();
    double startOffset = 0;
    double endOffset = 0;
    double maxSpeed = 60;
    bool autoSkeleton = true;
};

// Whether a vehicle-class set allows some class.
inline bool allowsSome(int classes)
{
    return (classes & Split::vcAll) != 0;
}

// Deletes the connections of the lane's stop line (start line) when the
// lane, its splits taken in distance order as the next geometry pass puts
// them, no longer has one: a document that kept them would not read back.
void dropStrandedConnections(Lane *lane);
void dropStrandedConnections(const QList<Lane *> &lanes);

// The reader's message for a connection whose start lane does not end
// where its end lane starts.
QString lanesDoNotMeet(Lane *from, Lane *to);

// Deletes the objects one after another over a copy of the list; an object
// that an earlier deletion took with it is passed over.
template <class T>
void deleteEach(const QList<T *> &objects)
{
    QList<QPointer<T>> guarded;
    guarded.reserve(objects.size());
    for (T *obj : objects)
        guarded.append(obj);
    for (const QPointer<T> &obj : qAsConst(guarded)) {
        if (obj)
            delete obj.data();
    }
}

// The object of class T registered under id, taken off the reuse list; null
// when there is none.
template <class T>
T *takeReusable(Kavrel *network, int id, QList<QPointer<QObject>> &reuse)
{
    if (!network || id == 0)
        return nullptr;
    T *obj = qobject_cast<T *>(network->findObject(id));
    if (obj)
        reuse.removeAll(obj);
    return obj;
}

// Writes the elements of the objects.
template <class T>
void saveEach(QXmlStreamWriter &writer, const QList<T *> &objects, bool full)
{
    for (T *obj : objects)
        obj->save(writer, full);
}

// Deletes what is left on a reuse list.
inline void deleteUnused(const QList<QPointer<QObject>> &reuse)
{
    for (const QPointer<QObject> &obj : reuse) {
        if (obj)
            delete obj.data();
    }
}
