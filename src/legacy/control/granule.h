// Legacy granule: the controlled junctions that one signal controller runs.
#pragma once

#include "legacy/model/netobject.h"

#include <QPointF>
#include <QVariant>

class Connection;
class CrossWalk;
class Edge;
class GranulePrivate;
class Node;

// Top-level object; its signal groups are children. Each member node refers
// to the granule, and each edge of a member node lists it.
class KAVREL_EXPORT Granule : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(int tlId READ tlId WRITE setTlId NOTIFY tlIdChanged)
    Q_PROPERTY(QPointF pos READ pos NOTIFY posChanged)

public:
    explicit Granule(QObject *parent = nullptr);
    Granule(const QList<Node *> &nodes, QObject *parent = nullptr);
    ~Granule() override;

    static QString tag();
    static Granule *fromStream(QXmlStreamReader &reader, Kavrel *network);

    void addNode(Node *node);
    void removeNode(Node *node);
    void removeEdge(Edge *edge);
    // Keep the edge list to the edges of the member nodes as an edge comes
    // to a member node (it is listed) or leaves one (it goes when no other
    // member has it); the member node calls these.
    void takeEdge(Edge *edge);
    void releaseEdge(Edge *edge);
    QList<Node *> nodes() const;
    QList<Edge *> edges() const;
    int tlId() const;
    void setTlId(int id);
    const QPointF &pos();
    // Crosswalks at member nodes on lanes of the granule's edges whose signal
    // group has a positive number, each once.
    QList<CrossWalk *> crosswalks() const;
    // Connections at member nodes, each once.
    QList<Connection *> connections() const;

    QSet<NetObject *> neededToplevelObjects() override;
    // The staleness mark (see NetObject).
    bool isStale() const;

    void save(QXmlStreamWriter &writer, bool full) override;
    void load(QXmlStreamReader &reader, Kavrel *network) override;

signals:
    void tlIdChanged(QVariant id);
    void posChanged(QVariant p);

protected:
    bool updateGeometry() override;

private:
    void setDirty();
    GranulePrivate *d;
};
