// A junction or dead end of the legacy network.
#pragma once

#include "legacy/geometry/geoshape.h"
#include "legacy/model/netobject.h"

#include <QPointF>
#include <QVariant>

class Connection;
class Edge;
class Granule;
class NodePrivate;

// Top-level object of the network. Position and outline are geographic
// (x = longitude, y = latitude). The outline is computed from the stop and
// start lines of the lanes around the node unless it is custom.
class KAVREL_EXPORT Node : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(Type type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(QPointF pos READ pos WRITE setPos NOTIFY posChanged)
    Q_PROPERTY(bool autoShape READ autoShape WRITE setAutoShape NOTIFY autoShapeChanged)
    Q_PROPERTY(QObject *granule READ granuleObject)

public:
    // A document may name a type that is no key of the enumeration; it reads
    // as -1 (behaving as a junction), hence the fixed underlying type.
    enum Type : int { DeadEnd = 0, Junction = 1, Controlled = 2 };
    Q_ENUM(Type)
    enum DirtyFlag { dfOwnGeometry = 1, dfEdges = 2, dfAll = 255 };
    Q_DECLARE_FLAGS(DirtyFlags, DirtyFlag)

    explicit Node(QObject *parent = nullptr);
    ~Node() override;

    static QString tag();
    static Node *fromStream(QXmlStreamReader &reader, Kavrel *network);

    QPointF pos() const;
    void setPos(const QPointF &p);
    Type type() const;
    void setType(Type type);
    bool autoShape() const;
    void setAutoShape(bool on);
    const GeoShape &shape();
    bool setCustomShape(const GeoShape &shape);
    void changeShapePoint(int index, const QPointF &p);
    void offsetShape(const QPointF &v);

    QList<Edge *> edges() const;
    int edgesCount() const;
    Edge *edge(int index) const;
    Granule *granule() const;
    // Kept by the granule the node belongs to.
    void setGranule(Granule *granule);
    QList<Connection *> connections() const;
    // Length of an edge joining this node to other; +infinity when none.
    double weight(Node *other) const;
    // Replaces the connections across the node with automatic ones.
    void makeConnections();

    QList<NetObject *> linkedObjects() const override;
    void save(QXmlStreamWriter &writer, bool full) override;
    void load(QXmlStreamReader &reader, Kavrel *network) override;

signals:
    void posChanged(QVariant p);
    void typeChanged(QVariant t);
    void objectNameChanged(QString n);
    void autoShapeChanged(QVariant a);

protected:
    bool updateGeometry() override;

private:
    friend class Edge;
    friend class Kavrel;
    friend class KavrelPrivate;
    friend class Lane;
    friend class Stopline;
    QObject *granuleObject() const;
    void setDirty(DirtyFlags flags);
    void addEdge(Edge *edge);
    void removeEdge(Edge *edge);
    NodePrivate *d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Node::DirtyFlags)
