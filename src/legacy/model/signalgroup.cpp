/*
 * Keeps a signal's list of connections in step with the signal groups those connections hold:
 * adding, removing and destruction on this side are passed on to the connection.
 */
#include "signalgroup.h"

#include "connection.h"

class SignalGroupPrivate
{
public:
    bool stale = true;
    QList<Connection *> connections;
    QList<CrossWalk *> crossWalks;
    int tlId = 0;
};

SignalGroup::SignalGroup(QObject *parent) : NetObject(parent), d(new SignalGroupPrivate) {}

SignalGroup::~SignalGroup()
{
    callBeforeDestroyed();
    // The copy keeps the loop valid should removeSignalGroup call back into removeConnection,
    // which edits d->connections.
    const QList<Connection *> connections = d->connections;
    for (Connection *connection : connections)
        connection->removeSignalGroup(this);
    delete d;
}

QList<Connection *> SignalGroup::connections() const
{
    return d->connections;
}

void SignalGroup::addConnection(Connection *connection)
{
    if (!connection || d->connections.contains(connection))
        return;
    // The list changes before the connection is told, so a call back into this method finds the
    // work done and returns.
    d->connections.append(connection);
    connection->addSignalGroup(this);
}

void SignalGroup::removeConnection(Connection *connection)
{
    if (!connection || !d->connections.contains(connection))
        return;
    d->connections.removeAll(connection);
    connection->removeSignalGroup(this);
}

QList<CrossWalk *> SignalGroup::crossWalks() const
{
    return d->crossWalks;
}

int SignalGroup::tlId() const
{
    return d->tlId;
}

bool SignalGroup::updateGeometry()
{
    if (!d->stale)
        return false;
    d->stale = false;
    return true;
}
