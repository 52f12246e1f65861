// A vehicle route through the road network.
#pragma once

#include "kavrela_export.h"
#include "model/netobject.h"
#include "road/lane.h"

#include <QFlags>
#include <QList>
#include <QVariant>

namespace Kavrela {

class Edge;
class RoutePrivate;

// The user gives a route as its control edges (the edges it must pass, in
// order); the route edges (every edge it runs over) and its drawn path are
// derived from them lazily by the network's route search for the allowed
// vehicle classes. Every control and route edge holds the route in its link
// list. A partial route (read from a partial document) keeps the route edges
// and path it was stored with and is never searched again.
class KAVRELA_EXPORT Route : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(Kavrela::Lane::VehicleClasses allowedVehicles READ allowedVehicles WRITE
                   setAllowedVehicles NOTIFY allowedChanged)
    Q_PROPERTY(bool valid READ isValid NOTIFY validChanged)
    Q_PROPERTY(QString className READ className CONSTANT USER true)

public:
    enum ChangesFlag {
        dfNone = 0,
        dfOwnGeometry = 1, // the path must be rebuilt
        dfRecalculate = 2, // the route edges must be searched again
        dfAll = 3
    };
    Q_ENUM(ChangesFlag)
    Q_DECLARE_FLAGS(ChangesFlags, ChangesFlag)

    // Allowed classes of a new route: every class but trams and pedestrians.
    static constexpr int defaultAllowed = 9046307;

    explicit Route(QObject *parent = nullptr);
    ~Route() override;

    static const QString &tag();
    static NetObject *fromStream(QXmlStreamReader &reader, Network *network, bool fullData);

    void save(QXmlStreamWriter &writer, bool fullData) override;
    void load(QXmlStreamReader &reader, Network *network, bool fullData) override;
    void linkedObjectDestroyed(NetObject *obj) override;
    QSet<NetObject *> neededToplevelObjects() override;
    const GeoPolyline &skeleton() override;
    int changesFlags() const override;
    QMap<QString, QVariant> toVariantMap(bool onlyChanged, bool updateSnapshot) override;
    QString jsonTag() const override;

    QString className() const;

    const QList<Edge *> &controlEdges() const;
    int controlEdgeCount() const;
    Edge *controlEdge(int i) const;
    // Inserts at index (0 when negative; appends from the count on) unless
    // the edge at that place (the last edge when appending) is this edge.
    void insertControlEdge(Edge *edge, int index);
    void addControlEdge(Edge *edge);
    void removeControlEdge(int index);
    // Removes every occurrence from the control and route edges; the route
    // deletes itself later when no control edge is left.
    void removeControlEdge(Edge *edge);

    // These bring the route up to date first.
    const QList<Edge *> &routeEdges();
    int routeEdgeCount();
    bool isValid();
    // These do not.
    Edge *routeEdge(int i) const;
    bool routeContain(Edge *edge) const;

    Lane::VehicleClasses allowedVehicles() const;
    void setAllowedVehicles(Lane::VehicleClasses classes);
    bool allowPartialSave() const;
    void setAllowPartialSave(bool allow);
    bool isPartial() const;

    void setChanged(NetObject *root, ChangesFlags flags);

signals:
    void allowedChanged(QVariant fl);
    void validChanged(QVariant v);

private:
    void updateGeometry();
    void unlinkAllEdges();

    RoutePrivate *d;
};

} // namespace Kavrela

Q_DECLARE_OPERATORS_FOR_FLAGS(Kavrela::Route::ChangesFlags)
