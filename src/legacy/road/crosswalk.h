// Legacy pedestrian crossing between two lanes (or across one) at a junction.
#pragma once

#include "legacy/geometry/geopolyline.h"
#include "legacy/geometry/geoshape.h"
#include "legacy/model/netobject.h"

#include <QLineF>

class CrossWalkPrivate;
class Lane;
class Node;
class SignalGroup;
class WalkingArea;

// Top-level object. Offsets are measured along each lane from its junction
// end; the geometry (geographic) is recomputed by the network's update.
class KAVREL_EXPORT CrossWalk : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(QString lane1name READ lane1name)
    Q_PROPERTY(double offset1 READ offset1 WRITE setOffset1 NOTIFY offset1Changed)
    Q_PROPERTY(QString lane2name READ lane2name)
    Q_PROPERTY(double offset2 READ offset2 WRITE setOffset2 NOTIFY offset2Changed)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(QString signalGroupName READ signalGroupName NOTIFY signalGroupNameChanged)
    Q_PROPERTY(int signalGroupTlId READ signalGroupTlId NOTIFY signalGroupTlIdChanged)
    Q_PROPERTY(double maxSpeed READ maxSpeed WRITE setMaxSpeed)
    Q_PROPERTY(int button1 READ button1 WRITE setButton1)
    Q_PROPERTY(int button2 READ button2 WRITE setButton2)

public:
    explicit CrossWalk(QObject *parent = nullptr);
    ~CrossWalk() override;

    static QString tag();
    static CrossWalk *fromStream(QXmlStreamReader &reader, Kavrel *network);

    Node *junction() const;
    void setJunction(Node *node);
    Lane *lane1() const;
    Lane *lane2() const;
    void setLane1(Lane *lane);
    void setLane2(Lane *lane);
    QString lane1name() const;
    QString lane2name() const;
    double offset1();
    double offset2();
    void setOffset1(double offset);
    void setOffset2(double offset);
    double width() const;
    void setWidth(double width);
    double maxSpeed() const;
    void setMaxSpeed(double speed);
    int button1() const;
    int button2() const;
    void setButton1(int button);
    void setButton2(int button);

    const GeoShape &shape();
    const GeoPolyline &skeleton();
    QLineF line1();
    QLineF line2();
    double length();

    SignalGroup *signalGroup() const;
    QString signalGroupName() const;
    // The group's number; -1 without group.
    int signalGroupTlId() const;
    QList<WalkingArea *> walkingAreas() const;
    // Gives the walking-area items at the crosswalk the ends that a read of
    // the document gives them with its lanes: an item on lane 1 the start,
    // one on any other lane the far end, when the two lanes differ.
    void fitItemEnds();

    // The staleness mark (see NetObject).
    bool isStale() const;
    // Marks the crosswalk and its automatic walking areas stale.
    void markStale();

    void save(QXmlStreamWriter &writer, bool full) override;
    void load(QXmlStreamReader &reader, Kavrel *network) override;

signals:
    void offset1Changed(QVariant offs);
    void offset2Changed(QVariant offs);
    void widthChanged(QVariant w);
    void signalGroupNameChanged(QVariant n);
    void signalGroupTlIdChanged(QVariant id);

protected:
    bool updateGeometry() override;

private:
    friend class SignalGroup;
    friend class WalkingArea;
    void setDirty();
    void setSignalGroup(SignalGroup *group);
    void replaceLane(Lane *&slot, Lane *lane);
    void addWalkingArea(WalkingArea *area);
    void removeWalkingArea(WalkingArea *area);
    CrossWalkPrivate *d;
};
