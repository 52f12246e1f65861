// A legacy vehicle route: the edges it drives, each with its direction.
#pragma once

#include "legacy/geometry/geopolyline.h"
#include "legacy/model/netobject.h"

#include <QVariant>
#include "legacy/road/split.h"

class Edge;
class Node;
class RoutePrivate;

// One driven edge of a route: forward drives it from its start node to its
// end node; the step is left at the end node when forward, else at the start
// node.
struct RouteStep
{
    Edge *edge = nullptr;
    bool forward = true;
};

// Top-level object. Its skeleton is computed from the steps (offset onto
// suitable lanes and joined through the lane connections) unless the route
// is partial, when the stored skeleton is kept. Children: detectors and
// priority detectors placed along the skeleton, custom objects.
class KAVREL_EXPORT Route : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(Split::VehicleClasses allowedVehicles READ allowedVehicles WRITE setAllowedVehicles
                   NOTIFY allowedChanged)

public:
    explicit Route(QObject *parent = nullptr);
    ~Route() override;

    static QString tag();
    static Route *fromStream(QXmlStreamReader &reader, Kavrel *network);

    // Appends without any check.
    void addEdge(Edge *edge, bool forward);
    // Appends the edge when it continues the route; node is where the edge
    // is to be left (null: its end node, the first step's direction left
    // open until the second edge fixes it).
    bool addEdge(Edge *edge, Node *node);
    // Appends an edge of the node that continues the route.
    bool addNode(Node *node);
    void removeEdge(int index);
    // Puts an entry at index, or makes the entry at index refer to another
    // edge keeping its direction (network edits that split or merge edges).
    void insertEdge(int index, Edge *edge, bool forward);
    void replaceEdge(int index, Edge *edge);
    bool contain(Edge *edge) const;
    int edgeCount() const;
    Edge *edge(int index) const;
    bool isForward(int index) const;
    // The node at which step index is left.
    Node *endNode(int index) const;
    QList<RouteStep> steps() const;

    Split::VehicleClasses allowedVehicles() const;
    void setAllowedVehicles(Split::VehicleClasses classes);
    void allowPartialSave(bool on);
    bool isPartial() const;
    void setIgnoreTurnaroundConnection(bool on);
    bool ignoreTurnaroundConnection() const;
    // Replaces the stored skeleton (points and flag); marks nothing.
    void setSkelton(const GeoPolyline &skeleton);
    const GeoPolyline &skeleton();

    // The staleness mark (see NetObject).
    bool isStale() const;
    // Marks the object stale (and, for a detector, its group and priority
    // detectors).
    void setDirty();

    void save(QXmlStreamWriter &writer, bool full) override;
    void load(QXmlStreamReader &reader, Kavrel *network) override;

signals:
    void allowedChanged(QVariant fl);

protected:
    bool updateGeometry() override;

private:
    Node *exitNode(Edge *edge, int index);
    // Whether the document reader takes the steps back as a complete route:
    // each edge registered under its id and continuing the one before.
    bool readsBack() const;
    RoutePrivate *d;
};

Q_DECLARE_METATYPE(RouteStep)
