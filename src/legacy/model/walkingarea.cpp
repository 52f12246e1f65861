/*
 * Keeps the tie between an area and its stop lines on both sides, plus a stale flag that
 * updateGeometry() clears, answering true only if it was set.
 */
#include "walkingarea.h"

#include "stopline.h"

class WalkingAreaPrivate
{
public:
    bool stale = true;
    bool autoShape = true;
    QList<Stopline *> stoplines;
};

WalkingArea::WalkingArea(QObject *parent) : NetObject(parent), d(new WalkingAreaPrivate) {}

WalkingArea::~WalkingArea()
{
    callBeforeDestroyed();
    // Loops over a copy, so that a call back into removeStopline() cannot change the list being
    // walked.
    const QList<Stopline *> lines = d->stoplines;
    for (Stopline *line : lines)
        line->removeWalkingArea(this);
    delete d;
}

bool WalkingArea::autoShape() const
{
    return d->autoShape;
}

QList<Stopline *> WalkingArea::stoplines() const
{
    return d->stoplines;
}

void WalkingArea::addStopline(Stopline *line)
{
    if (!line || d->stoplines.contains(line))
        return;
    // Listed before the line is told, so a call back into addStopline() ends at the check above.
    d->stoplines.append(line);
    line->addWalkingArea(this);
    d->stale = true;
}

void WalkingArea::removeStopline(Stopline *line)
{
    if (line && d->stoplines.removeAll(line))
        line->removeWalkingArea(this);
    d->stale = true;
}

bool WalkingArea::isStale() const
{
    return d->stale;
}

void WalkingArea::setDirty()
{
    d->stale = true;
}

bool WalkingArea::updateGeometry()
{
    if (!d->stale)
        return false;
    d->stale = false;
    return true;
}
