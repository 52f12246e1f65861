// The legacy network: owner and id registry of every legacy model object and
// the whole-network geometry update.
#pragma once

#include "legacy/geometry/generation.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVariant>

#include <functional>

class ConflictMatrix;
class Edge;
class Granule;
class KavrelPrivate;
class NetObject;
class Node;
class QXmlStreamReader;
class QXmlStreamWriter;
class Route;
class SignalGroup;
class SUMONet;

class KAVREL_EXPORT Kavrel : public QObject
{
    Q_OBJECT

public:
    explicit Kavrel(QObject *parent = nullptr);
    ~Kavrel() override;

    // Deletes every object (signal groups, nodes and granules first) and
    // resets the registry, the removed-id list, the name and the projection.
    virtual void clear();

    // Registers the object and its network-object descendants: a parentless
    // object is reparented to the network; id 0 keeps the object's own id,
    // or gives it the next new id (counting down from -1); a duplicate id is
    // replaced with a new one and reported by warning(). Outside a document
    // load it connects dirty() of the whole subtree to updateGeometry(), runs
    // afterObjectAdded() and emits objectAdded(), the parent before its
    // children.
    void addItem(NetObject *obj, int id = 0);
    NetObject *findObject(int id) const;
    // Moves children of the network, in the order listed, to the places
    // right behind the child after (the front for null), the other children
    // keeping their order. None leaves or arrives, so that the next geometry
    // update has nothing to take in for it, and only the moved children are
    // looked at. False, with nothing changed, when one of them is no child or
    // is listed twice, or after is no child or is listed.
    bool moveChildren(const QObjectList &block, const QObject *after);
    // The routes that drive the edge and the composite detectors that list
    // it, in the order they were registered.
    QList<NetObject *> objectsOverEdge(Edge *edge) const;

    // The network's name. A name with a control character (which no
    // document can hold) is refused with a warning; the network keeps its
    // name.
    void setObjectName(const QString &name);

    // Asks a running load or geometry update to stop.
    void breakLoad();
    QString errorString() const;
    bool isChanged() const;
    void setRemoveEmptyEdges(bool on);
    // Deletes at once those of the objects that the next geometry update
    // would remove for having lost what they hold: edges without lanes (when
    // empty edges go) and detector groups without detectors.
    void removeEmptiedObjects(const QList<NetObject *> &objects);
    void setTrackRemovedObjects(bool on);
    // Ids of removed objects, in order of removal.
    QList<int> removedObjects() const;
    // Document version, major << 16 | minor.
    int version() const;

    // Installs the library's translator: from the directory path names, from
    // the application directory when it is empty, otherwise the file path.
    static void loadTranslations(const QString &path = QString());

    // Routing, joining and the graph
    // A shortest route from one edge to another, its first edge travelled
    // towards node; a new route owned (not registered) by the network, or
    // null with errorString() set.
    Route *findRoute(Edge *from, Node *node, Edge *to);
    // A route for every ordered pair of edges at dead ends, owned (not
    // registered) by the network, from the cached all-pairs next-hop matrix.
    QList<Route *> createRoutesByFloydWarshall();
    // Replaces the edges of two dead ends by one edge between their far
    // junctions; the new edge, or null with errorString() set.
    Edge *joinNodes(Node *d1, Node *d2);
    // Writes the node-edge graph as a Graphviz digraph.
    bool exportToDOT(const QString &fileName);
    // Splits the edge at distance d from its start with a new junction; the
    // new node, or null with errorString() set.
    Node *insertNode(Edge *edge, double d);
    // Clearance times between signal groups from the crossings of their
    // movements; a new matrix owned by the network, or null with
    // errorString() set.
    QSharedPointer<ConflictMatrix> findConflictMatrix(const QList<SignalGroup *> &groups,
                                                      bool withoutCrosswalks, bool straightOnly,
                                                      QSharedPointer<ConflictMatrix> selection = {});

    // SUMO export: a new exporter with the SUMO model of the network as it is
    // now; null, with errorString() set, when the model cannot be built.
    QSharedPointer<SUMONet> toSUMO();

    // Documents
    // Reads a version 0.9 document. A plain load replaces the content of the
    // network; a joining load adds the document's objects to it (an element
    // whose id names an object of its class reads into that object). False
    // with the reason in errorString(): a failed plain load leaves the
    // network empty. A joining load is tried on a copy of the network first:
    // one that fails there, or that would leave a network whose document
    // cannot be read again, leaves the network as it was.
    bool load(QXmlStreamReader &reader, bool join);
    Q_INVOKABLE bool load(const QString &file_name, bool join = false);
    // A plain load of a document file into a network that is not shown (a
    // host tries a document there before it replaces the one it shows): the
    // process-wide projection plane is put back as it was afterwards, so
    // that the networks already open keep theirs. progress, when given, gets
    // the reader's offset in the document after each of its tokens (a
    // breakLoad() from it stops the read).
    bool loadAside(const QString &file_name,
                   const std::function<void(qlonglong)> &progress = nullptr);
    // Writes the whole network; markSaved clears the changed flag, full
    // writes what the objects leave out otherwise.
    bool save(QXmlStreamWriter &writer, bool markSaved, bool full);
    // The same into a file, which is replaced only by a complete document.
    bool save(const QString &fileName, bool markSaved, bool full);
    // A partial document holding the listed objects.
    bool save(QXmlStreamWriter &writer, QList<NetObject *> objects, bool full);
    // The same into a file, which is replaced only by a complete document;
    // fileError is the text of a file that cannot be written, with %1 for
    // its name and %2 for the reason (empty: the whole-network writer's).
    bool save(const QString &fileName, QList<NetObject *> objects, bool full,
              const QString &fileError = QString());
    // A partial document with everything the granules need; routes adds the
    // part of each route that runs on the written edges.
    bool saveGranules(QXmlStreamWriter &writer, QList<Granule *> granules, bool full, bool routes);
    bool saveGranules(const QString &fileName, QList<Granule *> granules, bool full, bool routes);
    // Adds the objects of a document file with new ids of this network.
    bool join(const QString &fileName);
    // Renumbers objects: key = old id in decimal, value = new id. All or
    // nothing: false with errorString() when a new id is taken or is no
    // integer.
    bool updateIds(const QMap<QString, QVariant> &ids);

signals:
    void objectAdded(NetObject *obj);
    void objectRemoved(NetObject *obj);
    void changed(bool changed);
    void warning(QString msg);

protected slots:
    // Recomputes every stale object of the network in one pass.
    void updateGeometry();

private slots:
    void beforeObjectRemovedSlot(NetObject *obj);

protected:
    virtual void afterObjectAdded(NetObject *obj);
    virtual void afterLoad();
    virtual void objectChanged(NetObject *obj);
    virtual void onRemoveObject(NetObject *obj);

    void setChanged(bool changed);
    // Connects dirty() of the object and of its descendants that have the
    // signal to updateGeometry().
    void connectDirty(QObject *obj);
    // Keeps the order of the children and takes new ones in for the next
    // geometry update.
    void childEvent(QChildEvent *event) override;

private:
    friend class KavrelPrivate;
    friend class Edge;
    friend class Node;
    friend class Lane;
    KavrelPrivate *d;
};
