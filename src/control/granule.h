// The junctions run by one traffic-light controller.
#pragma once

#include "kavrela_export.h"
#include "model/netobject.h"

#include <QFlags>
#include <QList>
#include <QPointF>
#include <QVariant>

namespace Kavrela {

class Connection;
class CrossWalk;
class Edge;
class GranulePrivate;
class Node;

// A granule covers junction nodes and lists the edges that touch them; both
// hold the granule in their link lists, so a node can name its granule and
// the granule hears of their destruction. The signal groups of the
// controller are Qt children of the granule. A granule whose last node is
// destroyed deletes itself at the next turn of the event loop.
class KAVRELA_EXPORT Granule : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(int tlId READ tlId WRITE setTlId NOTIFY tlIdChanged)
    Q_PROPERTY(QPointF pos READ pos NOTIFY posChanged)
    Q_PROPERTY(QString className READ className CONSTANT USER true)

public:
    enum ChangesFlag {
        dfNone = 0,
        dfContent = 1, // the node set changed; the position must be recomputed
        dfAll = 1
    };
    Q_ENUM(ChangesFlag)
    Q_DECLARE_FLAGS(ChangesFlags, ChangesFlag)

    explicit Granule(QObject *parent = nullptr);
    // Adds the nodes from the last to the first.
    Granule(const QList<Node *> &nodes, QObject *parent = nullptr);
    ~Granule() override;

    static const QString &tag();
    static NetObject *fromStream(QXmlStreamReader &reader, Network *network, bool fullData);

    void save(QXmlStreamWriter &writer, bool fullData) override;
    void load(QXmlStreamReader &reader, Network *network, bool fullData) override;
    void linkedObjectDestroyed(NetObject *obj) override;
    QSet<NetObject *> neededToplevelObjects() override;
    // Centre of the bounding box of the nodes.
    const QPointF &pos() override;
    int changesFlags() const override;
    QMap<QString, QVariant> toVariantMap(bool onlyChanged, bool updateSnapshot) override;
    QString jsonTag() const override;

    QString className() const;

    // Dead ends are never covered.
    void addNode(Node *node);
    // Drops every edge of the node too.
    void removeNode(Node *node);
    void removeEdge(Edge *edge);
    // Keep the edge list to the edges of the covered nodes as an edge is
    // linked to a covered node (it is listed) or unlinked from one (it goes
    // when no other covered node has it); the covered node calls these.
    void takeEdge(Edge *edge);
    void releaseEdge(Edge *edge);
    QList<Node *> nodes() const;
    QList<Edge *> edges() const;
    QList<Connection *> connections() const;
    // The crosswalks on the lanes of the edges whose junction is covered and
    // whose signal group has a controller number above 0.
    QList<CrossWalk *> crosswalks() const;

    int tlId() const;
    void setTlId(int tlId);

    void setChanged(NetObject *root, ChangesFlags flags);

signals:
    void objectNameChanged(QString n);
    void tlIdChanged(QVariant id);
    void posChanged(QVariant p);

private:
    void markContent();
    void setNodes(const QList<Node *> &nodes);

    GranulePrivate *d;
};

} // namespace Kavrela

Q_DECLARE_OPERATORS_FOR_FLAGS(Kavrela::Granule::ChangesFlags)
