// A legacy route: the edges driven one after another.
#pragma once

#include "netobject.h"

class Edge;
class RoutePrivate;

class KAVREL_EXPORT Route : public NetObject
{
    Q_OBJECT

public:
    explicit Route(QObject *parent = nullptr);
    ~Route() override;

    static QString tag();

    // True when some step drives the edge.
    bool contain(Edge *edge) const;
    bool isStale() const;
    void setDirty();

protected:
    bool updateGeometry() override;

private:
    RoutePrivate *d;
};
