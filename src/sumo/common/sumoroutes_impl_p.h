// The route file of a SUMO export, written alike by both model generations:
// vehicle types, routes with the bus stops they serve, flows over the spans
// of the flow table and flows of measured traffic counts. Each generation's
// saveRoutes gathers its own demand records into a SUMORouteFile and has it
// written. Included by one source of each library, after its SUMONet private
// declarations and the headers of its custom objects, edges, nodes and
// routes.
#pragma once

#include "sumo/common/sumodocument_p.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QPair>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <QXmlStreamWriter>

#include <cmath>
#include <functional>
#include <iterator>
#include <limits>

KAV_GENERATION_BEGIN

namespace {

// The GUI shape of a vehicle of one class flag of Classes, the generation's
// vehicle-class enumeration; "unknown" for trolleybuses, for combinations and
// for other values.
template <class Classes>
QString sumoGuiShape(int flag)
{
    static const QHash<int, QString> names = {
        {Classes::vcPrivate, QStringLiteral("passenger")},
        {Classes::vcEmergency, QStringLiteral("passenger")},
        {Classes::vcPassenger, QStringLiteral("passenger")},
        {Classes::vcBus, QStringLiteral("bus")},
        {Classes::vcTruck, QStringLiteral("truck")},
        {Classes::vcTram, QStringLiteral("rail")},
        {Classes::vcMotorcycle, QStringLiteral("motorcycle")},
        {Classes::vcBicycle, QStringLiteral("bicycle")},
        {Classes::vcPedestrian, QStringLiteral("pedestrian")},
    };
    return names.value(flag, QStringLiteral("unknown"));
}

// The SUMO edges of a network edge: the one SUMO edge of an edge map that
// holds one per edge, every SUMO edge (the one made last first) of one that
// holds several.
template <class Key>
QList<SUMOEdge *> sumoEdgesOf(const QHash<Key, SUMOEdge *> &edgeMap, Key edge)
{
    SUMOEdge *sumoEdge = edgeMap.value(edge);
    return sumoEdge ? QList<SUMOEdge *>{sumoEdge} : QList<SUMOEdge *>();
}

template <class Key>
QList<SUMOEdge *> sumoEdgesOf(const QMultiMap<Key, SUMOEdge *> &edgeMap, Key edge)
{
    return edgeMap.values(edge);
}

// The custom objects named name below parent, at any depth, in child order.
QList<CustomObject *> customObjectsNamed(QObject *parent, const QString &name)
{
    QList<CustomObject *> list;
    const QList<CustomObject *> all = parent->findChildren<CustomObject *>();
    for (CustomObject *object : all) {
        if (object->objectName() == name)
            list.append(object);
    }
    return list;
}

// The content of a route file in the generation-neutral form that write()
// puts into the file.
class SUMORouteFile
{
public:
    struct VehicleType
    {
        QString id;
        QString vClass;
        // Not written when empty.
        QString guiShape;
    };
    struct RouteEdges
    {
        // The key of the route's edge list; a key that is a number names the
        // model route whose bus stops the route serves.
        QString id;
        QList<SUMOEdge *> edges;
    };
    struct Flow
    {
        int vehsPerHour = 0;
        QString type;
        // The attributes after the type: the zones or the route.
        QList<QPair<QString, QString>> place;
    };

    // In the order written.
    QList<VehicleType> vehicleTypes;
    QList<RouteEdges> routes;
    // By begin time in seconds; of one begin, in the order written.
    QMap<int, QList<Flow>> flows;
    // Whether the model has route edge lists at all, written or not: measured
    // counts are written only for a model without them.
    bool modelHasRoutes = false;
    // Whether vehicles can drive from the one SUMO edge to the other. SUMO
    // finds no route for a counted flow between edges that no chain of links
    // joins, and quits: such a count is left out. Unset: every pair joins.
    std::function<bool(SUMOEdge *, SUMOEdge *)> joins;

    // What a write left out of the measured counts it was asked for.
    struct CountsLeftOut
    {
        // The network holds counts, but the model has routes.
        bool forRoutes = false;
        // The counted pairs that no chain of links joins, "from -> to" with
        // the printable names of the network edges, each once, in the order
        // met.
        QStringList unrouted;
        // The counted pairs whose from-edge does not start, or whose to-edge
        // does not end, at a node of one edge, named and ordered the same way.
        QStringList offBorder;
    };

    // Writes the file to path; with nothing to write (no routes, no flows,
    // no measured counts wanted) creates none. errorString is cleared first
    // and names the file when it cannot be written. Measured counts, when
    // wanted, come from the day groups below network and may raise
    // experimentTime to the latest end of the counted flows; edgeMap gives the
    // SUMO edges of a network edge (sumoEdgesOf).
    //
    // leftOut tells what of the counts was not written: all of them when the
    // model has routes, the pairs that no route joins and those that do not
    // start and end at the network's border.
    template <class Network, class EdgeMap>
    void write(const QString &path, Network *network, const EdgeMap &edgeMap, bool withCounts,
               int &experimentTime, QString &errorString, CountsLeftOut &leftOut) const
    {
        errorString.clear();
        leftOut = CountsLeftOut();

        QList<CustomObject *> dayGroups;
        if (withCounts && network) {
            dayGroups = customObjectsNamed(network, QStringLiteral("DayGroup"));
            if (modelHasRoutes) {
                for (CustomObject *group : qAsConst(dayGroups))
                    leftOut.forRoutes = leftOut.forRoutes
                                        || !customObjectsNamed(group, QStringLiteral("ToEdge")).isEmpty();
                dayGroups.clear();
            }
        }
        if (!modelHasRoutes && dayGroups.isEmpty() && flows.isEmpty())
            return;

        SUMODocument file(path, "SUMONetPrivate",
                          QT_TRANSLATE_NOOP("SUMONetPrivate", "Error save routes file %1: %2"),
                          errorString);
        if (!file.isOpen())
            return;
        QXmlStreamWriter &writer = file.writer();
        writer.writeStartElement(QStringLiteral("routes"));

        for (const VehicleType &type : vehicleTypes) {
            writer.writeStartElement(QStringLiteral("vType"));
            writer.writeAttribute(QStringLiteral("id"), type.id);
            writer.writeAttribute(QStringLiteral("vClass"), type.vClass);
            if (!type.guiShape.isEmpty())
                writer.writeAttribute(QStringLiteral("guiShape"), type.guiShape);
            writer.writeEndElement();
        }

        for (const RouteEdges &entry : routes) {
            bool isNumber = false;
            const int routeId = entry.id.toInt(&isNumber);
            Route *route = isNumber && network ? qobject_cast<Route *>(network->findObject(routeId))
                                               : nullptr;
            QStringList edgeIds;
            for (SUMOEdge *edge : entry.edges)
                edgeIds << edge->id();
            writer.writeStartElement(QStringLiteral("route"));
            writer.writeAttribute(QStringLiteral("id"), entry.id);
            writer.writeAttribute(QStringLiteral("edges"), edgeIds.join(QLatin1Char(' ')));
            const QStringList stops =
                route ? stopIds(entry.edges, int(route->allowedVehicles())) : QStringList();
            for (const QString &stop : stops) {
                writer.writeStartElement(QStringLiteral("stop"));
                writer.writeAttribute(QStringLiteral("busStop"), stop);
                writer.writeAttribute(QStringLiteral("duration"), QStringLiteral("20"));
                writer.writeEndElement();
            }
            writer.writeEndElement();
            file.spill();
        }

        writer.writeStartElement(QStringLiteral("vehicles"));
        int n = 1;
        for (auto it = flows.cbegin(); it != flows.cend(); ++it) {
            const int begin = it.key();
            const int end = std::next(it) != flows.cend() ? std::next(it).key() : experimentTime;
            for (const Flow &flow : it.value()) {
                if (flow.vehsPerHour < 1)
                    continue;
                writer.writeStartElement(QStringLiteral("flow"));
                writer.writeAttribute(QStringLiteral("id"), QStringLiteral("f%1").arg(n++));
                writer.writeAttribute(QStringLiteral("begin"), QString::number(begin));
                writer.writeAttribute(QStringLiteral("end"), QString::number(end));
                writer.writeAttribute(QStringLiteral("vehsPerHour"), QString::number(flow.vehsPerHour));
                writer.writeAttribute(QStringLiteral("departLane"), QStringLiteral("random"));
                writer.writeAttribute(QStringLiteral("type"), flow.type);
                for (const QPair<QString, QString> &attribute : flow.place)
                    writer.writeAttribute(attribute.first, attribute.second);
                writer.writeEndElement();
            }
        }

        if (withCounts && network)
            writeCountedFlows(writer, n,
                              countedFlows(dayGroups, network, edgeMap, joins, leftOut.unrouted,
                                           leftOut.offBorder),
                              experimentTime);

        writer.writeEndElement(); // vehicles
        writer.writeEndElement(); // routes
        file.finish();
    }

private:
    // A flow from one measured count.
    struct CountedFlow
    {
        SUMOEdge *from = nullptr;
        SUMOEdge *to = nullptr;
        int vehiclesPerHour = 0;
        int minutes = 0;
    };

    // The bus stops the route serves along edges: on every lane that allows
    // one of the route's classes, by position along the lane; of two stops
    // at the same position the later one.
    static QStringList stopIds(const QList<SUMOEdge *> &edges, int allowed)
    {
        QStringList stops;
        for (SUMOEdge *edge : edges) {
            const QList<QSharedPointer<SUMOLane>> lanes = edge->lanes();
            for (const QSharedPointer<SUMOLane> &lane : lanes) {
                if (!(lane->allowed() & allowed))
                    continue;
                QMap<double, SUMOBusStop *> byPosition;
                const QList<SUMOBusStop *> laneStops = lane->busStops();
                for (SUMOBusStop *stop : laneStops)
                    byPosition.insert(stop->lanePos(), stop);
                for (SUMOBusStop *stop : qAsConst(byPosition))
                    stops << stop->id();
            }
        }
        return stops;
    }

    // The SUMO edge of a counted network edge whose node at that end (from:
    // its start, to: its end) has no other edge: counts are taken at the
    // borders of the network.
    // The network edge goes to edge.
    template <class Network, class EdgeMap>
    static SUMOEdge *borderEdge(Network *network, const EdgeMap &edgeMap, const QVariant &edgeId,
                                bool atStart, Edge *&edge)
    {
        bool ok = false;
        const int id = edgeId.toInt(&ok);
        edge = ok ? qobject_cast<Edge *>(network->findObject(id)) : nullptr;
        if (!edge)
            return nullptr;
        const QList<SUMOEdge *> candidates = sumoEdgesOf(edgeMap, edge);
        for (SUMOEdge *sumoEdge : candidates) {
            const QString junctionId = atStart ? sumoEdge->from() : sumoEdge->to();
            Node *node = qobject_cast<Node *>(network->findObject(junctionId.toInt()));
            if (node && node->edgesCount() == 1)
                return sumoEdge;
        }
        return nullptr;
    }

    // The flows of the counts below the day groups, by the time of their
    // interval; of one time, the one filed last first. A count between edges
    // that joins (when set) does not join is left out and its pair named in
    // unrouted; one between edges of the network that are not at its border
    // is left out and named in offBorder.
    template <class Network, class EdgeMap>
    static QMultiMap<QTime, CountedFlow>
    countedFlows(const QList<CustomObject *> &dayGroups, Network *network, const EdgeMap &edgeMap,
                 const std::function<bool(SUMOEdge *, SUMOEdge *)> &joins, QStringList &unrouted,
                 QStringList &offBorder)
    {
        QMultiMap<QTime, CountedFlow> counted;
        for (CustomObject *group : dayGroups) {
            const QList<CustomObject *> intervals =
                customObjectsNamed(group, QStringLiteral("Intensity"));
            for (CustomObject *interval : intervals) {
                const QString timeText = interval->property("time").toString();
                const QTime time = QTime::fromString(timeText, QStringLiteral("h:m"));
                bool ok = false;
                const double minutes = interval->property("duration").toString().toDouble(&ok);
                // A rate needs an interval that has a start and a length; the
                // flow's end, a day's seconds at most after the first time
                // plus the whole minutes in seconds, must fit an int.
                const bool fits = ok && std::isfinite(minutes)
                                  && std::floor(minutes) * 60
                                         <= std::numeric_limits<int>::max() - 86400;
                if (!time.isValid() || !fits || minutes <= 0) {
                    qWarning("SUMONetPrivate::saveRoutes: counts at '%s' for '%s' minutes skipped",
                             qPrintable(timeText),
                             qPrintable(interval->property("duration").toString()));
                    continue;
                }
                const QList<CustomObject *> fromEdges =
                    customObjectsNamed(interval, QStringLiteral("FromEdge"));
                for (CustomObject *fromEdge : fromEdges) {
                    Edge *fromModel = nullptr;
                    SUMOEdge *from = borderEdge(network, edgeMap, fromEdge->property("edge_id"),
                                                true, fromModel);
                    if (!fromModel)
                        continue;
                    const QList<CustomObject *> toEdges =
                        customObjectsNamed(fromEdge, QStringLiteral("ToEdge"));
                    for (CustomObject *toEdge : toEdges) {
                        Edge *toModel = nullptr;
                        SUMOEdge *to = borderEdge(network, edgeMap, toEdge->property("edge_id"),
                                                  false, toModel);
                        if (!toModel)
                            continue;
                        if (!from || !to) {
                            // Edges of the network that are not at its border
                            // (or have no SUMO edge): the count is named.
                            const QString pair = fromModel->printableName()
                                                 + QStringLiteral(" -> ")
                                                 + toModel->printableName();
                            if (!offBorder.contains(pair))
                                offBorder << pair;
                            continue;
                        }
                        const int count = toEdge->property("#text").toString().trimmed().toInt();
                        if (joins && !joins(from, to)) {
                            const QString pair = fromModel->printableName()
                                                 + QStringLiteral(" -> ")
                                                 + toModel->printableName();
                            if (!unrouted.contains(pair))
                                unrouted << pair;
                            continue;
                        }
                        const double rate = count / (minutes / 60.0);
                        if (!(std::fabs(rate) < std::numeric_limits<int>::max())) {
                            qWarning("SUMONetPrivate::saveRoutes: %d counted at '%s' in '%s' "
                                     "minutes skipped",
                                     count, qPrintable(timeText),
                                     qPrintable(interval->property("duration").toString()));
                            continue;
                        }
                        CountedFlow flow;
                        flow.from = from;
                        flow.to = to;
                        flow.vehiclesPerHour = int(rate);
                        flow.minutes = int(minutes);
                        counted.insert(time, flow);
                    }
                }
            }
        }
        return counted;
    }

    // Writes the counted flows, numbered on from n, each beginning at the
    // seconds from the earliest time; raises experimentTime to the latest end.
    static void writeCountedFlows(QXmlStreamWriter &writer, int &n,
                                  const QMultiMap<QTime, CountedFlow> &counted, int &experimentTime)
    {
        if (counted.isEmpty())
            return;
        const QTime first = counted.firstKey();
        int lastEnd = 0;
        const QList<QTime> times = counted.uniqueKeys();
        for (const QTime &time : times) {
            const QList<CountedFlow> records = counted.values(time);
            for (const CountedFlow &flow : records) {
                const int begin = first.secsTo(time);
                const int end = begin + flow.minutes * 60; // bounded by countedFlows
                lastEnd = qMax(lastEnd, end);
                writer.writeStartElement(QStringLiteral("flow"));
                writer.writeAttribute(QStringLiteral("id"), QStringLiteral("f%1").arg(n++));
                writer.writeAttribute(QStringLiteral("from"), flow.from->id());
                writer.writeAttribute(QStringLiteral("to"), flow.to->id());
                writer.writeAttribute(QStringLiteral("begin"), QString::number(begin));
                writer.writeAttribute(QStringLiteral("end"), QString::number(end));
                writer.writeAttribute(QStringLiteral("vehsPerHour"),
                                      QString::number(flow.vehiclesPerHour));
                writer.writeAttribute(QStringLiteral("departLane"), QStringLiteral("random"));
                writer.writeAttribute(QStringLiteral("vClass"), QStringLiteral("private"));
                writer.writeEndElement();
            }
        }
        if (lastEnd > experimentTime)
            experimentTime = lastEnd;
    }
};

} // namespace

KAV_GENERATION_END
