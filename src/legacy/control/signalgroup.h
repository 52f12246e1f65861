// Legacy signal group: the connections and crosswalks one signal releases.
#pragma once

#include "legacy/model/netobject.h"

#include <QVariantList>

class Connection;
class CrossWalk;
class SignalGroupPrivate;

// Child of its granule. Each connection lists the groups that hold it; a
// crosswalk refers to its one group.
class KAVREL_EXPORT SignalGroup : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(int tlId READ tlId WRITE setTlId NOTIFY tlIdChanged)
    Q_PROPERTY(double midVehicleLength READ midVehicleLength WRITE setMidVehicleLength)
    Q_PROPERTY(double maxDeceleration READ maxDeceleration WRITE setMaxDeceleration)
    Q_PROPERTY(QVariantList items READ items)

public:
    explicit SignalGroup(QObject *parent = nullptr);
    ~SignalGroup() override;

    static QString tag();

    int tlId() const;
    void setTlId(int id);
    double midVehicleLength() const;
    void setMidVehicleLength(double length);
    double maxDeceleration() const;
    void setMaxDeceleration(double deceleration);

    void addConnection(Connection *connection);
    void removeConnection(Connection *connection);
    int connectionCount() const;
    Connection *connection(int index) const;
    QList<Connection *> connections() const;
    // Makes the crosswalk a member of this group and of no other.
    void addCrossWalk(CrossWalk *crosswalk);
    void removeCrossWalk(CrossWalk *crosswalk);
    int crossWalkCount() const;
    CrossWalk *crossWalk(int index) const;
    QList<CrossWalk *> crossWalks() const;
    // The connections, then the crosswalks, as objects.
    QVariantList items() const;
    // Removes every member; one geometry update follows on the event loop.
    void clearContent();

    QSet<NetObject *> neededToplevelObjects() override;
    // The staleness mark (see NetObject).
    bool isStale() const;

    void save(QXmlStreamWriter &writer, bool full) override;
    void load(QXmlStreamReader &reader, Kavrel *network) override;

signals:
    void tlIdChanged(int id);

protected:
    bool updateGeometry() override;

private:
    void setDirty();
    void takeCrossWalk(CrossWalk *crosswalk, bool notify);
    SignalGroupPrivate *d;
};
