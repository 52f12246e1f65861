// State of a legacy network. Private to the library.
#pragma once

#include "geometry/kernel/documentfile.h"

#include <QList>
#include <QMap>
#include <QByteArray>
#include <QSet>
#include <QString>

class Kavrel;
class NetObject;
class QStringRef;
class QXmlStreamReader;
class Route;
class RouteMatrix;

class KavrelPrivate
{
public:
    explicit KavrelPrivate(Kavrel *network) : q(network) {}

    Kavrel *q;
    QString errorString;
    bool breakRequested = false;
    int version = 0;
    int nextNewId = -1;
    bool removeEmptyEdges = true;
    bool trackRemovedObjects = true;
    bool loading = false;
    bool changed = false;
    bool updating = false;
    QMap<int, NetObject *> registry;
    QList<int> removedIds;

    // Routing, joining and the graph
    ~KavrelPrivate();
    // The cached next-hop matrix of the edge graph (created on first use).
    RouteMatrix *routeMatrix = nullptr;
    // Marks the matrix stale, when it exists.
    void routesStale();
    // Marks the matrix stale when it was built for another edge count.
    void routesCountCheck(int edgeCount);

    // Documents
    // Reads a document into the network (join: adds to what is there).
    bool readDocument(QXmlStreamReader &reader, bool join);
    // A joining load tried on a copy of the network first.
    bool joinDocument(QXmlStreamReader &reader);
    // The whole network written into a stream (without removed ids); empty
    // when it cannot be written.
    QByteArray documentText();
    // Makes the other network, which must be empty, a copy of this one read
    // from its document. False when the copy does not hold the same objects.
    bool copyInto(Kavrel *copy);
    // Whether the network's document reads into an empty network; the
    // reason in *problem when not.
    bool readsBack(QString *problem);
    // The root's attributes of a plain load; throws the version errors.
    void readRootAttributes(QXmlStreamReader &reader);
    void readRemovedIds(const QStringRef &text);
    // One top-level element; false when its class reader made no object.
    bool readObjectElement(QXmlStreamReader &reader);
    bool writeFile(const QString &fileName, const KavKernel::WriteDocument &write);
    Route *clippedRoute(Route *source, const QSet<NetObject *> &collected);
};
