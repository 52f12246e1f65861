// The automatic lane connections of a junction.
#include "node.h"

#include "connection.h"
#include "edge.h"
#include "lane.h"
#include "road_p.h"
#include "stopline.h"

#include "geometry/geopolyline.h"
#include "model/network.h"

#include <QPointer>

namespace Kavrela {

namespace {

bool canStop(const Lane *lane)
{
    return lane->hasStopline(nullptr) && lane->allowed() != 0;
}

bool canStart(const Lane *lane)
{
    return lane->hasStartline(nullptr) && lane->allowed() != 0;
}

// One shared bit is enough: masks 6 and 3 share bit 2 and match, while 4 and 3 do not. A lane with
// an empty mask matches nothing.
bool compatible(const Lane *a, const Lane *b)
{
    return (a->allowed() & b->allowed()) != 0;
}

} // namespace

// Takes each edge that ends here with each other edge that starts here, classes the turn by angle
// and pairs lanes by the rule of that class. The order of the stages matters: pairing empties old
// of what stays, the rest of old is deleted, and only then are new pedestrian paths tested against
// what is left.
void Node::makeConnections()
{
    if (type() == DeadEnd)
        return;
    auto *network = qobject_cast<Network *>(parent());
    if (!network) {
        qWarning("Node::makeConnections: can't find parent net");
        return;
    }

    // The connections found at the start; those the rules give again stay.
    QList<Connection *> old = connections();
    QList<Connection *> pedestrians;
    // Reuses a connection between the same two lanes, so its settings survive a rerun. One match
    // leaves old per call, so a duplicate stays there and is deleted later.
    auto pair = [&](Lane *from, Lane *to) {
        for (int i = old.size() - 1; i >= 0; --i) {
            if (old.at(i)->startLane() == from && old.at(i)->endLane() == to) {
                old.removeAt(i);
                return;
            }
        }
        auto *connection = new Connection(network);
        connection->setFrom(from->stopline());
        connection->setTo(to->startline());
        // Only new connections of purely pedestrian lanes are listed; a reused one is never
        // dropped for crossing something.
        if (from->allowed() == Lane::vcPedestrian)
            pedestrians.append(connection);
        network->addItem(connection, 0);
    };

    const QList<Edge *> list = edges();
    for (Edge *in : list) {
        if (in->end() != this)
            continue;
        for (Edge *out : list) {
            if (out == in || out->start() != this)
                continue;
            // Each QLineF angle lies from 0 up to 360, so one added turn is enough: 350 in and 10
            // out give -340, then 20.
            double angle = out->skeleton().firstLine().angle() - in->skeleton().lastLine().angle();
            if (angle < 0)
                angle += 360;
            const QList<Lane *> &incoming = in->lanes();
            const QList<Lane *> &outgoing = out->lanes();
            const Connection::Direction direction = Road::turnClass(angle);
            if (direction == Connection::right) {
                // The first lane from the right that can turn, onto the
                // rightmost lane that takes it.
                bool done = false;
                for (int i = 0; i < incoming.size() && !done; ++i) {
                    Lane *from = incoming.at(i);
                    if (!canStop(from))
                        continue;
                    for (Lane *to : outgoing) {
                        if (canStart(to) && compatible(from, to)) {
                            pair(from, to);
                            done = true;
                            break;
                        }
                    }
                }
            } else if (direction == Connection::straight) {
                // Lanes paired from the left; a lane that cannot stop keeps
                // the outgoing lane beside it free.
                int cursor = outgoing.size() - 1;
                for (int i = incoming.size() - 1; i >= 0; --i) {
                    Lane *from = incoming.at(i);
                    if (!canStop(from)) {
                        --cursor;
                        continue;
                    }
                    while (cursor >= 0) {
                        Lane *to = outgoing.at(cursor--);
                        if (canStart(to) && compatible(from, to)) {
                            pair(from, to);
                            break;
                        }
                    }
                }
            } else {
                // Left and U-turns from the leftmost lane that can turn; a
                // U-turn onto the leftmost lane that takes it, a left turn
                // onto the rightmost.
                const bool uTurn = direction == Connection::turnaround;
                bool done = false;
                for (int i = incoming.size() - 1; i >= 0 && !done; --i) {
                    Lane *from = incoming.at(i);
                    if (!canStop(from))
                        continue;
                    for (int k = 0; k < outgoing.size(); ++k) {
                        // With three outgoing lanes a U-turn tries 2, 1, 0 and a left turn 0, 1,
                        // 2.
                        Lane *to = outgoing.at(uTurn ? outgoing.size() - 1 - k : k);
                        if (!canStart(to) || !compatible(from, to))
                            continue;
                        // A refused target only moves the search to the next outgoing lane; a
                        // tram-only lane is refused by all of them and so gets no U-turn.
                        if (uTurn && (from->allowed() == Lane::vcTram || to->length() < 10))
                            continue;
                        pair(from, to);
                        done = true;
                        break;
                    }
                }
            }
        }
    }

    // Connections the rules no longer give go.
    QList<QPointer<Connection>> doomed;
    // The guarded pointer turns null if deleting one connection takes another with it, and
    // deleting null does nothing.
    for (Connection *connection : qAsConst(old))
        doomed.append(connection);
    for (const QPointer<Connection> &connection : qAsConst(doomed))
        delete connection.data();

    // New pedestrian paths must not cross the other movements.
    const QList<Connection *> all = connections();
    for (int i = pedestrians.size() - 1; i >= 0; --i) {
        Connection *pedestrian = pedestrians.at(i);
        for (Connection *other : all) {
            // A deleted path stays in both lists as a bare address. The contains test compares
            // addresses only, so it must stay ahead of the skeleton call, which would dereference
            // it.
            if (other == pedestrian || pedestrians.contains(other))
                continue;
            if (pedestrian->skeleton().intersecs(other->skeleton())) {
                delete pedestrian;
                break;
            }
        }
    }
}

} // namespace Kavrela
