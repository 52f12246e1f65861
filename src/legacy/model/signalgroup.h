// One signal of a legacy granule with the connections and crosswalks it
// releases.
#pragma once

#include "netobject.h"

class Connection;
class CrossWalk;
class SignalGroupPrivate;

class KAVREL_EXPORT SignalGroup : public NetObject
{
    Q_OBJECT

public:
    explicit SignalGroup(QObject *parent = nullptr);
    ~SignalGroup() override;

    QList<Connection *> connections() const;
    void addConnection(Connection *connection);
    void removeConnection(Connection *connection);
    QList<CrossWalk *> crossWalks() const;
    int tlId() const;

protected:
    bool updateGeometry() override;

private:
    SignalGroupPrivate *d;
};
