// The junctions of one legacy signal controller.
#pragma once

#include "netobject.h"

class Edge;
class GranulePrivate;
class Node;

class KAVREL_EXPORT Granule : public NetObject
{
    Q_OBJECT

public:
    explicit Granule(QObject *parent = nullptr);
    ~Granule() override;

    static QString tag();

    QList<Node *> nodes() const;
    QList<Edge *> edges() const;
    // Makes a junction a member with its edges (dead ends are ignored).
    void addNode(Node *node);
    void removeNode(Node *node);
    void removeEdge(Edge *edge);

    bool isStale() const;

protected:
    bool updateGeometry() override;

private:
    GranulePrivate *d;
};
