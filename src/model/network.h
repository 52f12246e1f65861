// Container of one road network: owns the network objects, keeps the id
// registry, learns of every change and removal of its objects and tells a
// subclass about them through the hooks below.
#pragma once

#include "kavrela_export.h"
#include "netobject.h"
#include "road/lane.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVariant>

class QXmlStreamReader;
class QXmlStreamWriter;

namespace Kavrela {

class ConflictMatrix;
class EdgeGroup;
class GeoIndex;
class Granule;
class Node;
class GeoUtil;
class NetworkPrivate;
class SignalGroup;
class SUMONet;
class Edge;
class TrafficState;

// Order of the hooks and signals:
// - addItem, per object, parent before children: afterObjectAdded, then
//   objectAdded (not while a plain document load runs);
// - a change of a registered object: objectChanged, then changed(true) when
//   the network was unchanged;
// - a removal: objectRemoved, changed(true) when the network was unchanged,
//   then onRemoveObject, all while the object is still whole.
class KAVRELA_EXPORT Network : public QObject
{
    Q_OBJECT

public:
    explicit Network(QObject *parent = nullptr);
    ~Network() override;

    // Deletes every object (signal groups, then nodes, then granules, then
    // the rest), then resets the changed flag, the registry, the removed ids,
    // the id counter, the name and the projection service.
    virtual void clear();
    // Asks a running document load to stop.
    virtual void breakLoad();

    // Registers an object and its network-object children. A non-zero id is
    // written into the object; an object without id (or with a taken one)
    // gets the next new id (-1, -2, ...).
    void addItem(NetObject *obj, int id);
    NetObject *findObject(int id) const;

    // The network's name. A name with a control character (which no
    // document can hold) is refused with a warning; the network keeps its
    // name.
    void setObjectName(const QString &name);

    QString errorString() const;
    bool isChanged() const;
    int version() const;
    bool needCoordTransform() const;

    GeoUtil *geoUtil() const;
    void setProjectionBasePoint(double lon, double lat);

    void setTrackRemovedObjects(bool track);
    void setRemoveEmptyEdges(bool remove);
    void allowSaveIncompleteData(bool allow);

    // Network documents. A plain load replaces the content of the network; a
    // joining load (join true) adds the document's objects to it and reads
    // objects that already exist (same id) again in place. Both return false
    // with the reason in errorString(): a failed plain load leaves the
    // network empty, a failed joining load removes only the objects it
    // created.
    Q_INVOKABLE bool load(const QString &file_name, bool join = false);
    bool load(QXmlStreamReader &reader, bool join);
    // The whole network, or a partial document of the listed objects with
    // the bounding box of their geometry. The file variants replace the file
    // only when the whole document was written.
    bool save(QXmlStreamWriter &writer, bool resetChanged, bool fullData);
    bool save(QXmlStreamWriter &writer, QList<NetObject *> objects, bool fullData);
    bool save(const QString &fileName, bool resetChanged, bool fullData);
    bool save(const QString &fileName, QList<NetObject *> objects, bool fullData);

    // A partial document of every object the granules need to be read on
    // their own (objectsForGranules).
    bool saveGranules(QXmlStreamWriter &writer, QList<Granule *> granules, bool fullData);
    bool saveGranules(const QString &fileName, QList<Granule *> granules, bool fullData);
    // The granules' nodes and edges with the nodes at the far ends, the edge
    // groups with all their edges, detector groups, the composite detectors
    // of the granules' controllers with their sections, crosswalks, the
    // granules, and then the lane connections between collected edges at
    // collected junctions; in the order of collection.
    QList<NetObject *> objectsForGranules(QList<Granule *> granules);

    // Places a new junction on the edge at distance d from its start; the
    // part behind it becomes a new edge that takes along what lies on it.
    // Null with the reason in errorString() when d is not in [0, length).
    Node *insertNode(Edge *edge, double d);
    // The same for an edge group at distance d along its skeleton: the edges
    // over the point are split, those beyond it go to a new group.
    Node *insertNode(EdgeGroup *group, double d);
    // Replaces two dead-end stubs (one edge each, ending at junctions) and
    // their dead ends by one edge between the far junctions. Null with the
    // reason in errorString() when the nodes do not qualify; nothing changes
    // then.
    Edge *joinNodes(Node *n1, Node *n2);

    // Adds the objects of a network document under fresh ids of this network.
    bool join(const QString &fileName);
    // Registers the top-level objects of another network here.
    bool join(Network *other);

    // Objects added, values changed and ids removed since the last read or
    // commit, keyed by jsonTag(); with commit the reported state becomes the
    // new reference.
    QMap<QString, QVariant> toDiff(bool commit);
    // Renumbers objects: old id (decimal text) -> new id. Changes nothing and
    // returns false when a new id is taken.
    bool updateIds(const QMap<QString, QVariant> &ids);

    // The SUMO model of the network; null with the reason in errorString()
    // when the model reports an error.
    QSharedPointer<SUMONet> toSUMO();

    // A spatial index of every network object (descendants in depth-first
    // pre-order) with their geometry as it is now; it does not follow later
    // changes.
    QSharedPointer<GeoIndex> buildIndex();

    // Writes the node-edge graph in the DOT language to the file; false with
    // the reason in errorString() when the file cannot be written.
    bool exportToDOT(const QString &fileName);

    // The edges a vehicle of the classes (any class when empty) drives over
    // from the first control edge through every further one in order: for
    // each pair of consecutive control edges the cheapest chain of edges
    // joined by lane connections. A leg without route ends the search: the
    // result stops at the last edge reached, found (when given) becomes
    // false and a warning is logged. Fewer than two control edges are
    // returned as they are.
    QList<Edge *> findRoute2(const QList<Edge *> &controlEdges, Lane::VehicleClasses classes,
                             bool *found);
    QList<Edge *> findRoute(const QList<Edge *> &controlEdges, Lane::VehicleClasses classes);

    // The flow on every edge that the input flows of the state's zones reach
    // through the turns at the edge ends.
    QHash<Edge *, int> makeFlow(TrafficState *state);

    // Clearance times between the signal groups from the geometry of their
    // connections and crosswalks: for each ordered pair (E, S) how long after
    // the end of S's green E's movements may enter. With withoutCrosswalks
    // crosswalks take no part; with straightOnly a connection meets
    // crosswalks only when it runs straight on. A selection matrix limits
    // the computation to the pairs for which it holds a clearance time. Null
    // with the reason in errorString() for an empty list.
    QSharedPointer<ConflictMatrix> findConflictMatrix(const QList<SignalGroup *> &groups,
                                                      bool withoutCrosswalks, bool straightOnly,
                                                      QSharedPointer<ConflictMatrix> selection);

    // Installs the translation of this library: the file qt5qkavrela_<lang>.qm
    // of the system locale from the directory path (the application directory
    // when path is empty), or the translation file that path names.
    static void loadTranslations(const QString &path);

signals:
    void objectAdded(Kavrela::NetObject *obj);
    void objectRemoved(Kavrela::NetObject *obj);
    void loadProgress(qlonglong char_offset, int object_updated, int total_objects);
    void changed(bool changed);
    void warning(QString msg);

protected:
    virtual void afterObjectAdded(NetObject *obj);
    virtual void afterLoad();
    virtual void objectChanged(NetObject *obj, int flags);
    virtual void onRemoveObject(NetObject *obj);

    void setChanged(bool value);
    // Keeps the edge roster of the route search up to date.
    void childEvent(QChildEvent *event) override;

    NetworkPrivate *const d_ptr;

private slots:
    void onObjectChanged(NetObject *obj, int flags);
    void beforeObjectRemovedSlot(Kavrela::NetObject *obj);

private:
    Q_DECLARE_PRIVATE(Network)
    Q_DISABLE_COPY(Network)

    void connectChanges(QObject *obj);
    void connectOwnChanges(QObject *obj);
    bool readDocument(QXmlStreamReader &reader, bool join);
    bool joinDocument(QXmlStreamReader &reader);
    bool copyInto(Network *copy);
    void readRootElement(QXmlStreamReader &reader, bool join, bool *fullData);
    void readObjectElement(QXmlStreamReader &reader, bool join, bool fullData);
    void collectDiff(NetObject *obj, bool commit, QMap<QString, QVariantMap> *entries);
};

} // namespace Kavrela
