// A lane-to-lane movement through a legacy junction.
#pragma once

#include "legacy/geometry/geopolyline.h"
#include "legacy/model/netobject.h"

#include <QStringList>
#include <QVariant>

class ConnectionPrivate;
class Granule;
class Lane;
class Node;
class SignalGroup;
class Stopline;

// Top-level object of the network, from the stop line of an incoming lane to
// the start line of an outgoing lane. The path (skeleton, geographic) is
// computed by the network's update unless it is custom.
class KAVREL_EXPORT Connection : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(bool autoSkeleton READ autoSkeleton WRITE setAutoSkeleton NOTIFY autoSkeletonChanged)
    // The names and controller numbers of the signal groups holding it.
    Q_PROPERTY(QStringList signalGroupsNames READ signalGroupsNames)
    Q_PROPERTY(QStringList signalGroupsTlId READ signalGroupsTlId)
    // Length of the path in metres.
    Q_PROPERTY(double length READ length NOTIFY lengthChanged)
    Q_PROPERTY(double startOffset READ startOffset WRITE setStartOffset NOTIFY startOffsetChanged)
    Q_PROPERTY(double endOffset READ endOffset WRITE setEndOffset NOTIFY endOffsetChanged)
    Q_PROPERTY(double maxSpeed READ maxSpeed WRITE setMaxSpeed NOTIFY maxSpeedChanged)
    Q_PROPERTY(QObject *granule READ granuleObject)

public:
    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    static QString tag();
    static Connection *fromStream(QXmlStreamReader &reader, Kavrel *network);

    Stopline *from() const;
    Stopline *to() const;
    void setFrom(Stopline *line);
    void setTo(Stopline *line);
    // The end node of the from line's lane.
    Node *junction() const;
    Lane *startLane() const;
    Lane *endLane() const;
    Granule *granule() const;

    const GeoPolyline &skeleton();
    double lanesAngle();
    double length();
    bool setSkeleton(const GeoPolyline &skeleton);
    void changeSkeletonPoint(int index, const QPointF &p);
    bool autoSkeleton() const;
    void setAutoSkeleton(bool on);
    // Offsets of the path into the incoming lane's end and the outgoing
    // lane's start, in metres; speed limit of the movement.
    double startOffset() const;
    double endOffset() const;
    double maxSpeed() const;
    void setStartOffset(double offset);
    void setEndOffset(double offset);
    void setMaxSpeed(double speed);

    QList<SignalGroup *> signalGroups() const;
    QStringList signalGroupsNames() const;
    QStringList signalGroupsTlId() const;
    // Kept by the signal groups that hold the connection.
    void addSignalGroup(SignalGroup *group);
    void removeSignalGroup(SignalGroup *group);

    void setDirty();

    void save(QXmlStreamWriter &writer, bool full) override;
    void load(QXmlStreamReader &reader, Kavrel *network) override;

signals:
    void autoSkeletonChanged(QVariant a);
    void lengthChanged(double len);
    void startOffsetChanged(double offs);
    void endOffsetChanged(double offs);
    void cp1Changed(QVariant p);
    void cp2Changed(QVariant p);
    void maxSpeedChanged(double speed);

protected:
    bool updateGeometry() override;

private:
    friend class KavrelPrivate;
    QObject *granuleObject() const;
    ConnectionPrivate *d;
};
