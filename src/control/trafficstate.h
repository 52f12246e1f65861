// One demand scenario of the network: input flows of the zones and the
// split of traffic over the turns.
#pragma once

#include "kavrela_export.h"
#include "model/netobject.h"
#include "orderedhash.h"
#include "road/edge.h"
#include "road/lane.h"
#include "turnpercentage.h"

#include <QList>
#include <QPair>
#include <QTime>

namespace Kavrela {

class Taz;
class TrafficStatePrivate;

// Vehicles per hour entering through each zone (zones without flow have no
// entry) and turn percentages for pairs of edges (from edge, to edge; at most
// one entry per pair), with a default split per turn class for the turns
// without an entry. Every edge of a turn entry and every zone with an input
// flow holds the state in its link list. Both tables keep the order in which
// their entries were made. The setters send no change notification.
class KAVRELA_EXPORT TrafficState : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(QString className READ className CONSTANT USER true)

public:
    using EdgePair = QPair<Edge *, Edge *>;
    // (from edge, to edge) -> percent.
    using Turns = OrderedHash<EdgePair, int>;
    // Zone -> vehicles per hour.
    using InputFlows = OrderedHash<Taz *, int>;

    static constexpr int defaultDuration = 3600;

    explicit TrafficState(QObject *parent = nullptr);
    ~TrafficState() override;

    static const QString &tag();
    static NetObject *fromStream(QXmlStreamReader &reader, Network *network, bool fullData);

    void save(QXmlStreamWriter &writer, bool fullData) override;
    void load(QXmlStreamReader &reader, Network *network, bool fullData) override;
    void linkedObjectDestroyed(NetObject *obj) override;
    QString jsonTag() const override;

    QString className() const;

    // Back to a new state: no name, flows or turns, the default values.
    void clear();

    Lane::VehicleClass vehicleType() const;
    void setVehicleType(Lane::VehicleClass type);
    TurnPercentage defaultTurnPercentage() const;
    void setDefaultTurnPercentage(const TurnPercentage &split);
    QTime startTime() const;
    void setStartTime(const QTime &time);
    int duration() const;
    void setDuration(int seconds);

    // 0 removes the zone's flow.
    void setInputFlow(Taz *taz, int vehiclesPerHour);
    int inputFlow(Taz *taz) const;
    const InputFlows &inputFlowData() const;
    QList<Taz *> tazList() const;
    // The flow of the first zone (in table order) with a flow part on the
    // edge, times that part; 0 when no zone has one.
    int inputFlow(Edge *edge) const;
    void removeTaz(Taz *taz);

    // Ignored unless 0 <= percent <= 100.
    void setTurnPercentage(Edge *from, Edge *to, int percent);
    int turnPercentage(Edge *from, Edge *to, int fallback) const;
    // Turn records: setTurnPercentage(turn) stores the record's share for
    // its two edges as it is; turnPercentage(turn) gives the state's
    // percentage for them, else the record's share (0 for a null record).
    void setTurnPercentage(Edge::Connection *turn);
    int turnPercentage(Edge::Connection *turn) const;
    const Turns &turnsData() const;
    // Removes every turn from or into the edge.
    void removeEdge(Edge *edge);

private:
    bool occursInTurns(Edge *edge) const;
    void clearTables();

    TrafficStatePrivate *d;
};

} // namespace Kavrela
