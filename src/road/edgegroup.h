// The edges of one carriageway between two nodes, both directions, with the
// shared centre line they take their course from.
#pragma once

#include "kavrela_export.h"
#include "model/netobject.h"

#include <QFlags>
#include <QList>
#include <QPointF>
#include <QVariant>

namespace Kavrela {

class Edge;
class EdgeGroupPrivate;
class Node;

// Forward edges run from the start node towards the end node, reverse edges
// back; each list is kept in chain order. The group skeleton runs from the
// start node to the end node; every edge lies beside it, the forward edges
// on its right, the reverse edges on its left, a median of splitLaneWidth
// between them. Nodes where edges of the group meet between start and end
// (intermediate nodes) are attached to the group and move along a
// trajectory. The group is linked to its nodes and to its edges.
class KAVRELA_EXPORT EdgeGroup : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(double length READ length NOTIFY lengthChanged)
    Q_PROPERTY(bool autoSkeleton READ autoSkeleton WRITE setAutoSkeleton NOTIFY autoSkeletonChanged)
    Q_PROPERTY(int edgeCount READ edgeCount NOTIFY edgeCountChanged)
    Q_PROPERTY(double splitLaneWidth READ splitLaneWidth WRITE setSplitLaneWidth NOTIFY
                   splitLaneWidthChanged)
    Q_PROPERTY(bool allowSkeletonEndpointsOffset READ allowSkeletonEndpointsOffset WRITE
                   setAllowSkeletonEndpointsOffset)
    Q_PROPERTY(QString className READ className CONSTANT USER true)

public:
    enum ChangesFlag {
        dfNone = 0,
        dfOwnGeometry = 1, // skeleton and length
        dfEdges = 2,       // the trajectories follow the edges again
        dfAll = 3
    };
    Q_ENUM(ChangesFlag)
    Q_DECLARE_FLAGS(ChangesFlags, ChangesFlag)

    explicit EdgeGroup(QObject *parent = nullptr);
    ~EdgeGroup() override;

    static const QString &tag();
    static NetObject *fromStream(QXmlStreamReader &reader, Network *network, bool fullData);

    void save(QXmlStreamWriter &writer, bool fullData) override;
    void load(QXmlStreamReader &reader, Network *network, bool fullData) override;
    QList<NetObject *> linkedObjects() const override;
    void linkedObjectDestroyed(NetObject *obj) override;
    QSet<NetObject *> neededToplevelObjects() override;
    const GeoPolyline &skeleton() override;
    int changesFlags() const override;
    QMap<QString, QVariant> toVariantMap(bool onlyChanged, bool updateSnapshot) override;
    QString jsonTag() const override;

    QString className() const;

    Node *start() const;
    Node *end() const;
    void setStart(Node *node);
    void setEnd(Node *node);
    // The intermediate nodes, in the order they joined the group.
    QList<Node *> nodes() const;

    const QList<Edge *> &forwardEdges() const;
    const QList<Edge *> &reverseEdges() const;
    QList<Edge *> edges() const;
    int edgeCount() const;
    void addEdge(Edge *edge);
    void removeEdge(Edge *edge);
    // The edges of the other direction than edge; empty when edge is not in
    // the group.
    QList<Edge *> opposite(Edge *edge) const;

    double length();
    bool autoSkeleton() const;
    void setAutoSkeleton(bool on);
    bool setSkeleton(const GeoPolyline &skeleton);
    bool allowSkeletonEndpointsOffset() const;
    void setAllowSkeletonEndpointsOffset(bool allow);
    double splitLaneWidth() const;
    void setSplitLaneWidth(double width);
    // The width of all edges and the median; 0 without edges.
    double width();
    // The course of an edge of the group beside the group skeleton; with cut,
    // only the stretch between the trajectories of its nodes.
    GeoPolyline edgeSkeleton(Edge *edge, bool cut);
    const GeoPolyline &nodeTrajectory(Node *node);
    // The point of the node's trajectory nearest p, which becomes the node's
    // place on it; p itself for a node without trajectory.
    QPointF moveNode(Node *node, const QPointF &p);
    void translate(const QPointF &vector);

    void setChanged(NetObject *sender, ChangesFlags flags);

signals:
    void lengthChanged(QVariant length);
    void autoSkeletonChanged(QVariant a);
    void edgeCountChanged(int count);
    void splitLaneWidthChanged(double width);

private:
    void setEndNode(Node *node, bool atStart);
    void updateGeometry();
    // Removes every edge and every trajectory.
    void detachAll();
    // Takes an edge out of its list; markEdge tells the edge that its course
    // no longer comes from the group.
    void takeEdge(Edge *edge, bool markEdge);

    EdgeGroupPrivate *d;
};

} // namespace Kavrela

Q_DECLARE_OPERATORS_FOR_FLAGS(Kavrela::EdgeGroup::ChangesFlags)
