/*
 * Holds a list of edges and a stale mark that starts set; updateGeometry clears it and answers
 * true once until setDirty sets it again.
 */
#include "route.h"

#include "edge.h"

class RoutePrivate
{
public:
    bool stale = true;
    QList<Edge *> edges;
};

Route::Route(QObject *parent) : NetObject(parent), d(new RoutePrivate) {}

Route::~Route()
{
    // Must precede the delete, while d can still be read.
    callBeforeDestroyed();
    delete d;
}

QString Route::tag()
{
    return QStringLiteral("Route");
}

bool Route::contain(Edge *edge) const
{
    return d->edges.contains(edge);
}

bool Route::isStale() const
{
    return d->stale;
}

void Route::setDirty()
{
    d->stale = true;
}

bool Route::updateGeometry()
{
    if (!d->stale)
        return false;
    d->stale = false;
    return true;
}
