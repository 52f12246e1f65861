// A legacy pedestrian area joining crosswalk ends and stop lines.
#pragma once

#include "netobject.h"

class Stopline;
class WalkingAreaPrivate;

class KAVREL_EXPORT WalkingArea : public NetObject
{
    Q_OBJECT

public:
    explicit WalkingArea(QObject *parent = nullptr);
    ~WalkingArea() override;

    bool autoShape() const;
    QList<Stopline *> stoplines() const;
    void addStopline(Stopline *line);
    void removeStopline(Stopline *line);

    bool isStale() const;
    // Marks the area stale; nothing else.
    void setDirty();

protected:
    bool updateGeometry() override;

private:
    WalkingAreaPrivate *d;
};
