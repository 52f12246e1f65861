// A pedestrian area at a junction joining crosswalk ends and stop lines.
#pragma once

#include "kavrela_export.h"
#include "model/netobject.h"

#include <QFlags>
#include <QList>
#include <QPointF>
#include <QVariant>

namespace Kavrela {

class CrossWalk;
class Lane;
class Stopline;
class WalkingAreaPrivate;

// The area holds an ordered list of items, each one crosswalk end or one
// stop line. By default its outline is the convex hull of the items' lines;
// its position is the outline's centroid. Every crosswalk and stop line an
// item names holds the area in its link list while some item names it.
class KAVRELA_EXPORT WalkingArea : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(QPointF pos READ pos NOTIFY posChanged)
    Q_PROPERTY(bool autoShape READ autoShape WRITE setAutoShape NOTIFY autoShapeChanged)
    Q_PROPERTY(QString className READ className CONSTANT USER true)

public:
    enum ChangesFlag { dfNone = 0, dfOwnGeometry = 1, dfAll = 1 };
    Q_ENUM(ChangesFlag)
    Q_DECLARE_FLAGS(ChangesFlags, ChangesFlag)

    // One crosswalk end (crosswalk and the lane at whose side the end lies)
    // or one stop line.
    class KAVRELA_EXPORT Item
    {
    public:
        // For a crosswalk over two lanes the end follows the lane (cwStart
        // exactly for lane 1) and the flag is not used.
        Item(CrossWalk *crosswalk, Lane *lane, bool cwStart);
        explicit Item(Stopline *stopline);

        CrossWalk *crosswalk() const { return m_crosswalk; }
        Lane *lane() const { return m_lane; }
        Stopline *stopline() const { return m_stopline; }
        // The end on lane 1's side (the first point of the crosswalk's
        // skeleton); true for stop-line items.
        bool cwStart() const { return m_cwStart; }
        // Where the scene draws the item's connector.
        QPointF connectorPoint() const;

    private:
        friend class WalkingArea;

        CrossWalk *m_crosswalk = nullptr;
        Lane *m_lane = nullptr;
        Stopline *m_stopline = nullptr;
        bool m_cwStart = true;
    };

    explicit WalkingArea(QObject *parent = nullptr);
    ~WalkingArea() override;

    static const QString &tag();
    static NetObject *fromStream(QXmlStreamReader &reader, Network *network, bool fullData);

    void save(QXmlStreamWriter &writer, bool fullData) override;
    void load(QXmlStreamReader &reader, Network *network, bool fullData) override;
    void linkedObjectDestroyed(NetObject *obj) override;
    QSet<NetObject *> neededToplevelObjects() override;
    const GeoShape &shape() override;
    const QPointF &pos() override;
    int changesFlags() const override;
    QMap<QString, QVariant> toVariantMap(bool onlyChanged, bool updateSnapshot) override;
    QString jsonTag() const override;

    QString className() const;

    // The items; the area keeps them.
    const QList<Item *> &items() const;
    void addCrossWalk(CrossWalk *crosswalk, Lane *lane, bool cwStart);
    void addStopline(Stopline *line);
    // Takes the item over.
    void addItem(Item *item);
    // Removes the stored item, or the last one equal to it in content; both
    // are deleted. Without such an item the caller keeps it.
    void removeItem(Item *item);
    // The items of the crosswalk, only those at lane when lane is given.
    void removeCrosswalk(CrossWalk *crosswalk, Lane *lane);
    void removeStopline(Stopline *line);
    // The items of line name by instead, each in its place (an item of by
    // that is there already stays the only one); for a line whose lane was
    // cut, the line's role passing to the lane that now ends there.
    void replaceStopline(Stopline *line, Stopline *by);

    bool autoShape() const;
    void setAutoShape(bool on);
    // A custom outline; switches the automatic outline off.
    void setShape(const GeoShape &shape);

    void setChanged(NetObject *sender, ChangesFlags flags);

signals:
    void posChanged(QVariant pos);
    void autoShapeChanged(QVariant a);

private:
    // The crosswalk or stop line an item names, unlinked when no item names
    // it any more.
    void releaseTarget(NetObject *target);
    void clearItems();
    void updateGeometry();

    WalkingAreaPrivate *d;
};

} // namespace Kavrela

Q_DECLARE_OPERATORS_FOR_FLAGS(Kavrela::WalkingArea::ChangesFlags)
