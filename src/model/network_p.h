// State of a Network. Private to the library.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVector>

#include "kavrela_export.h"
#include "geometry/generation.h"
#include "geometry/kernel/documentcopy.h"
#include "geometry/kernel/idtable.h"
#include "model/common/childorder_p.h"

class QXmlStreamReader;

namespace Kavrela {

// The lowest id an object may carry. The network hands out ids below every
// registered one, so an id further down would leave it none to hand out.
constexpr int lowestObjectId = -(1 << 30);

class Edge;
class GeoUtil;
class NetObject;

// Whether the text can be written as the name of an element or attribute
// and read back: an XML name without a namespace prefix, not one of the
// names reserved for namespace declarations.
bool isXmlName(const QString &name);

// Throws the message that the property of the object cannot be written.
[[noreturn]] void throwNotXmlName(const NetObject *obj, const QString &name);
// Throws the message that the value of the object's property cannot be
// written: it holds a character no document can hold.
[[noreturn]] void throwValueNotWritable(const NetObject *obj, const QString &name);
class Network;

class NetworkPrivate
{
public:
    explicit NetworkPrivate(Network *network);
    ~NetworkPrivate();

    // Marks an object that the network has taken off to delete it at once.
    static void discard(NetObject *obj);

    // The projection service (networkgeo.cpp).
    static GeoUtil *createGeoUtil();
    static void destroyGeoUtil(GeoUtil *util);
    void clearGeoUtil();

    // Makes the projection text of a document the network's projection. A
    // text that the projection service rejects is kept, so that the next
    // save writes it back.
    void setDocumentProjection(const QByteArray &text);
    // The projection text that documents carry: the service's, or else the
    // rejected text of the last document.
    QByteArray projectionText() const;

    // A joining load of a document that the network wrote itself, such as an
    // editor's undo snapshot of some of its objects, read straight into the
    // network: the trial on a copy of the whole network that a joining load
    // makes first is left out, so that the work follows the document, not the
    // network. A document that fails still takes back the objects it placed,
    // but objects it read again in place keep what was read, and what it
    // placed was announced.
    KAVRELA_EXPORT static bool joinOwnDocument(Network *network, QXmlStreamReader &reader);
    // A whole load of a document that the network wrote of its own state,
    // such as an editor's undo going back to the state before a step: the
    // network holds again what it held, also a walking area of fewer than
    // two items, which an opened document goes without.
    KAVRELA_EXPORT static bool loadOwnDocument(Network *network, const QString &fileName);

    // Link lists in document order. Between beginLinkOrder and
    // endLinkOrder every link list that takes a new object is noted; at the
    // end each of them is put into the order in which a read of the whole
    // document makes it, the order of the linking objects in the network's
    // tree (top-level objects in child order, each before what it holds).
    // An undo that reads objects back links them anew at the end of the
    // lists of what they refer to, and what is worked out from those lists
    // (a junction's order of roads, a crosswalk's walking areas) would then
    // differ from a fresh open's. Calls do not nest: a begin while one is
    // open returns false, and only a begin that returned true is to be
    // ended.
    KAVRELA_EXPORT static bool beginLinkOrder();
    KAVRELA_EXPORT static void endLinkOrder(Network *network);
    // Called by NetObject::linkObject for a list that took an object.
    static void noteLinkAdded(NetObject *target);

    // Whether the network is reading a document in place of what it held (a
    // load that is not a join): every object it holds comes from that
    // document.
    static bool readingAnew(const Network *network);

    // Takes every occurrence of id out of the removed-id list of tag.
    void forgetRemovedId(const QString &tag, int id);

    // The roster of the edges among the network's children, kept in child
    // order as edges come and go (an edge that becomes a child again goes to
    // the end, as in the child list).
    void enrolEdge(Edge *edge);
    // An edge made with the network as its parent, whole by now.
    static void enrolNewEdge(Network *network, Edge *edge);
    void withdrawChild(const QObject *child);
    // Called by an object on its way out: when its parent is a network, its
    // entry goes first on the network's child list, so that QObject's
    // removal does not search the whole network for it.
    static void prepareLeaving(NetObject *obj);
    // A removal of many objects (networkremoval.h).
    static bool beginRemoval(Network *network, const QList<NetObject *> &going);
    static void endRemoval(Network *network);
    // For an object that has lost what it stands for (a granule without
    // junctions, a route without edges): deleteLater(), except that while a
    // removal of many objects is under way in its network it goes at the
    // removal's end, with the others, rather than on its own afterwards.
    static void discardLater(NetObject *obj);
    // The enrolled edges in child order.
    const QVector<Edge *> &edges();

    Network *q_ptr;
    QString errorString;
    // Document version of the last load, (major << 16) | minor.
    int version = 0;
    // A joining load reads a document of another projection.
    bool sourceProjectionDiffers = false;
    // Next id for an object without one; below every registered id.
    int newItemId = -1;
    // Where new ids come from once newItemId has passed the lowest id.
    KavKernel::FreeIdSearch freeIds;
    // While a document is read: its objects that take a fresh id, which
    // they get once every id the document names is registered.
    QList<QPointer<NetObject>> *freshIdObjects = nullptr;
    // While a joining load reads a document: the ids it names that no object
    // holds yet, which no object takes as a fresh id.
    const QSet<int> *reservedIds = nullptr;
    bool removeEmptyEdges = true;
    bool trackRemovedObjects = true;
    // A whole load keeps the walking areas of fewer than two items (see
    // loadOwnDocument).
    bool keepAreasOfFewItems = false;
    bool loading = false;
    bool changed = false;
    bool warnDuplicateIds = true;
    bool allowSaveIncompleteData = false;
    bool breakRequested = false;
    // The network is being destroyed: its objects go without hook or signal.
    bool destroying = false;
    GeoUtil *geoUtil;
    // Projection text of a document that the projection service rejected.
    QByteArray keptProjection;
    KavKernel::IdTable<NetObject> registry;
    // The edge roster: null where an edge left, the place of each enrolled
    // edge, and the number of gaps. The places are in an open table: every
    // child that leaves the network is looked up there, and a node-based
    // table would be a walk through memory for each in a large removal.
    QVector<Edge *> edgeRoster;
    ChildNumbers edgePlaces;
    // Order numbers of the network's children, ascending along its child
    // list.
    ChildOrder childOrder;
    // A removal of many objects is under way, and what asked to be
    // discarded meanwhile.
    bool removing = false;
    QList<QPointer<NetObject>> discarded;
    int edgeGaps = 0;
    // jsonTag() -> ids of destroyed objects in order of destruction; a list
    // exists only while it is not empty.
    QMap<QString, QList<int>> removedIds;
};

// Collects the network objects constructed while it exists (the innermost
// log of the thread records; an inner log hands its objects on to the outer
// one when it ends).
class CreationLog
{
public:
    CreationLog();
    ~CreationLog();
    CreationLog(const CreationLog &) = delete;
    CreationLog &operator=(const CreationLog &) = delete;

    static void record(NetObject *obj);

    QList<QPointer<NetObject>> created;

private:
    CreationLog *m_outer;
};

// A document read once from a reader and held for reading it again (the
// kernel's copy), with the network's messages for a syntax error and a
// document type declaration.
class DocumentCopy : public KavKernel::DocumentCopy
{
public:
    explicit DocumentCopy(QXmlStreamReader &original);
};

} // namespace Kavrela
