// A lane-to-lane movement through a junction.
#pragma once

#include "kavrela_export.h"
#include "model/netobject.h"

#include <QFlags>
#include <QStringList>
#include <QVariant>

namespace Kavrela {

class ConnectionPrivate;
class Granule;
class Lane;
class Node;
class SignalGroup;
class Stopline;

// Runs from the stop line at the end of its start lane to the start line at
// the beginning of its end lane. The turn path (skeleton), its length, the
// angle between the lanes and the turn class are derived lazily; a path of
// the user's replaces the automatic one.
class KAVRELA_EXPORT Connection : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(bool autoSkeleton READ autoSkeleton WRITE setAutoSkeleton NOTIFY autoSkeletonChanged)
    Q_PROPERTY(QStringList signalGroupsNames READ signalGroupsNames)
    Q_PROPERTY(QStringList signalGroupsTlId READ signalGroupsTlId)
    Q_PROPERTY(double length READ length NOTIFY lengthChanged)
    Q_PROPERTY(double startOffset READ startOffset WRITE setStartOffset NOTIFY startOffsetChanged)
    Q_PROPERTY(double endOffset READ endOffset WRITE setEndOffset NOTIFY endOffsetChanged)
    Q_PROPERTY(double lanesAngle READ lanesAngle)
    Q_PROPERTY(double maxSpeed READ maxSpeed WRITE setMaxSpeed NOTIFY maxSpeedChanged)
    Q_PROPERTY(QObject *granule READ granuleObject)
    Q_PROPERTY(QString className READ className CONSTANT USER true)

public:
    enum ChangesFlag {
        dfNone = 0,
        dfOwnGeometry = 1,
        dfLaneVehClass = 2, // the classes of a lane changed; passed on, never kept
        dfAll = 3
    };
    Q_ENUM(ChangesFlag)
    Q_DECLARE_FLAGS(ChangesFlags, ChangesFlag)

    // Turn class, from the angle between the lanes.
    enum Direction : int { turnaround = 0, left = 1, straight = 2, right = 3 };
    Q_ENUM(Direction)

    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    static const QString &tag();
    static NetObject *fromStream(QXmlStreamReader &reader, Network *network, bool fullData);

    void save(QXmlStreamWriter &writer, bool fullData) override;
    void load(QXmlStreamReader &reader, Network *network, bool fullData) override;
    QSet<NetObject *> neededToplevelObjects() override;
    const GeoPolyline &skeleton() override;
    int changesFlags() const override;
    QMap<QString, QVariant> toVariantMap(bool onlyChanged, bool updateSnapshot) override;
    QString jsonTag() const override;

    QString className() const;

    Stopline *from() const;
    Stopline *start() const { return from(); }
    Stopline *to() const;
    Stopline *end() const { return to(); }
    Node *junction() const;
    Lane *startLane() const;
    Lane *endLane() const;
    void setFrom(Stopline *line);
    void setTo(Stopline *line);

    double length();
    double lanesAngle();
    Direction direction();
    double turnRadius() const;
    bool autoSkeleton() const;
    void setAutoSkeleton(bool on);
    bool setSkeleton(const GeoPolyline &path);
    // Moves the stored path; no change is recorded.
    void offsetSkeleton(const QPointF &vector);

    double startOffset() const;
    void setStartOffset(double offset);
    double endOffset() const;
    void setEndOffset(double offset);
    double maxSpeed() const;
    void setMaxSpeed(double speed);

    QList<SignalGroup *> signalGroups() const;
    QStringList signalGroupsNames() const;
    QStringList signalGroupsTlId() const;
    Granule *granule() const;
    QObject *granuleObject() const;

    void setChanged(NetObject *sender, ChangesFlags flags);

signals:
    void autoSkeletonChanged(QVariant a);
    void lengthChanged(double length);
    void startOffsetChanged(double offset);
    void endOffsetChanged(double offset);
    void cp1Changed(QVariant p);
    void cp2Changed(QVariant p);
    void maxSpeedChanged(double speed);

private:
    void updateGeometry();
    void deriveStoredGeometry();

    ConnectionPrivate *d;
};

} // namespace Kavrela

Q_DECLARE_OPERATORS_FOR_FLAGS(Kavrela::Connection::ChangesFlags)
