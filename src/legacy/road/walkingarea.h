// Legacy walking area: the pedestrian area joining crosswalk ends and stop
// lines.
#pragma once

#include "legacy/geometry/geoshape.h"
#include "legacy/model/netobject.h"

#include <QPointF>

class CrossWalk;
class Lane;
class Stopline;
class WalkingAreaPrivate;

// Top-level object. With autoShape the outline is the convex hull of the
// items' end lines; otherwise it is stored.
class KAVREL_EXPORT WalkingArea : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(QPointF pos READ pos NOTIFY posChanged)
    Q_PROPERTY(bool autoShape READ autoShape WRITE setAutoShape NOTIFY autoShapeChanged)

public:
    // One item: a crosswalk end (crosswalk, lane, cwStart true at the
    // crosswalk's first end) or a stop line.
    struct KAVREL_EXPORT Item
    {
        Item(CrossWalk *cw, Lane *lane, bool cwStart);
        explicit Item(Stopline *line);
        // Where the item meets the area; NaN when unknown.
        QPointF connectorPoint() const;

        CrossWalk *crosswalk = nullptr;
        Lane *lane = nullptr;
        Stopline *stopline = nullptr;
        bool cwStart = true;
    };

    explicit WalkingArea(QObject *parent = nullptr);
    ~WalkingArea() override;

    static QString tag();
    static WalkingArea *fromStream(QXmlStreamReader &reader, Kavrel *network);

    QList<Item *> items() const;
    QList<Stopline *> stoplines() const;
    void addCrossWalk(CrossWalk *crosswalk, Lane *lane, bool cwStart);
    void addStopline(Stopline *line);
    void addItem(Item *item);
    // Removes the items of the crosswalk (on that lane; any lane when null).
    void removeCrosswalk(CrossWalk *crosswalk, Lane *lane = nullptr);
    void removeStopline(Stopline *line);
    void removeItem(Item *item);

    bool autoShape() const;
    void setAutoShape(bool on);
    // Stores a custom outline (turns the automatic one off).
    void setShape(const GeoShape &shape);
    const QPointF &pos();
    const GeoShape &shape();

    // The staleness mark (see NetObject).
    bool isStale() const;
    void setDirty();

    void save(QXmlStreamWriter &writer, bool full) override;
    void load(QXmlStreamReader &reader, Kavrel *network) override;

signals:
    void posChanged(QVariant p);
    void autoShapeChanged(QVariant a);

protected:
    bool updateGeometry() override;

private:
    friend class Kavrel;
    void unlink(Item *item);
    // The items on lane (crosswalk items) or on line (stop-line items) now
    // refer to the lane or line that takes its place, keeping their order;
    // with a crosswalk given, only the items of that crosswalk.
    void replaceLane(Lane *lane, Lane *by, CrossWalk *crosswalk = nullptr);
    void replaceStopline(Stopline *line, Stopline *by);
    WalkingAreaPrivate *d;
};
