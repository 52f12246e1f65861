// The route file of an export: vehicle types, routes with the bus stops they
// serve, the flows the export added between zones and the flows of measured
// traffic counts.
#include "sumonet_p.h"
#include "sumodocument_p.h"

#include "control/route.h"
#include "model/customobject.h"
#include "model/network.h"
#include "road/edge.h"
#include "road/lane.h"
#include "road/node.h"
#include "sumobusstop.h"
#include "sumoedge.h"
#include "sumolane.h"

#include <QHash>
#include <QMap>
#include <QTime>
#include <QXmlStreamWriter>

#include <cmath>

namespace Kavrela {

namespace {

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

// A flow from one measured count.
struct CountedFlow
{
    SUMOEdge *from = nullptr;
    SUMOEdge *to = nullptr;
    int vehiclesPerHour = 0;
    int minutes = 0;
};

} // namespace

QString SUMONetPrivate::vClassName(int flag)
{
    static const QHash<int, QString> names = {
        {Lane::vcPrivate, QStringLiteral("passenger")},
        {Lane::vcEmergency, QStringLiteral("passenger")},
        {Lane::vcPassenger, QStringLiteral("passenger")},
        {Lane::vcBus, QStringLiteral("bus")},
        {Lane::vcTruck, QStringLiteral("truck")},
        {Lane::vcTram, QStringLiteral("rail")},
        {Lane::vcMotorcycle, QStringLiteral("motorcycle")},
        {Lane::vcBicycle, QStringLiteral("bicycle")},
        {Lane::vcPedestrian, QStringLiteral("pedestrian")},
    };
    return names.value(flag, QStringLiteral("unknown"));
}

void SUMONetPrivate::saveRoutes(const QString &path)
{
    errorString.clear();

    QList<CustomObject *> dayGroups;
    if (routeEdges.isEmpty() && saveMesDataToRoute && network)
        dayGroups = customObjectsNamed(network, QStringLiteral("DayGroup"));
    if (routeEdges.isEmpty() && dayGroups.isEmpty() && flows.isEmpty())
        return;

    SUMODocument file(path, "SUMONetPrivate",
                      QT_TRANSLATE_NOOP("SUMONetPrivate", "Error save routes file %1: %2"),
                      errorString);
    if (!file.isOpen())
        return;
    QXmlStreamWriter &writer = file.writer();
    writer.writeStartElement(QStringLiteral("routes"));

    for (auto it = vehicleTypes.cbegin(); it != vehicleTypes.cend(); ++it) {
        writer.writeStartElement(QStringLiteral("vType"));
        writer.writeAttribute(QStringLiteral("id"), it.value().id);
        writer.writeAttribute(QStringLiteral("vClass"), it.value().className);
        // SUMO knows no shape called "unknown": such a type keeps SUMO's own.
        const QString shape = vClassName(it.key());
        if (shape != QLatin1String("unknown"))
            writer.writeAttribute(QStringLiteral("guiShape"), shape);
        writer.writeEndElement();
    }

    for (auto it = routeEdges.cbegin(); it != routeEdges.cend(); ++it) {
        const QList<SUMOEdge *> &list = it.value();
        // SUMO refuses a route without edges or with a gap, and with it the
        // whole simulation: such a route is left out.
        if (list.isEmpty() || list.contains(nullptr)) {
            qWarning("SUMONetPrivate::saveRoutes: route %s has %s and is not written",
                     qPrintable(it.key()),
                     list.isEmpty() ? "no edges" : "edges without SUMO edge");
            continue;
        }
        bool isNumber = false;
        const int routeId = it.key().toInt(&isNumber);
        Route *route = isNumber && network ? qobject_cast<Route *>(network->findObject(routeId))
                                           : nullptr;
        QStringList edgeIds;
        QStringList stops;
        for (SUMOEdge *edge : list) {
            edgeIds << edge->id();
            if (!route)
                continue;
            const int allowed = int(route->allowedVehicles());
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
        writer.writeStartElement(QStringLiteral("route"));
        writer.writeAttribute(QStringLiteral("id"), it.key());
        writer.writeAttribute(QStringLiteral("edges"), edgeIds.join(QLatin1Char(' ')));
        for (const QString &stop : qAsConst(stops)) {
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
    const QList<int> begins = flows.uniqueKeys();
    for (int i = 0; i < begins.size(); ++i) {
        const int begin = begins.at(i);
        const int end = i + 1 < begins.size() ? begins.at(i + 1) : experimentTime;
        const QList<FlowRecord> records = flows.values(begin);
        for (const FlowRecord &flow : records) {
            if (flow.vehiclesPerHour < 1)
                continue;
            writer.writeStartElement(QStringLiteral("flow"));
            writer.writeAttribute(QStringLiteral("id"), QStringLiteral("f%1").arg(n++));
            writer.writeAttribute(QStringLiteral("begin"), QString::number(begin));
            writer.writeAttribute(QStringLiteral("end"), QString::number(end));
            writer.writeAttribute(QStringLiteral("vehsPerHour"), QString::number(flow.vehiclesPerHour));
            writer.writeAttribute(QStringLiteral("departLane"), QStringLiteral("random"));
            writer.writeAttribute(QStringLiteral("type"), vehicleTypes.value(flow.vehicleClass).id);
            writer.writeAttribute(QStringLiteral("fromTaz"), flow.fromTaz);
            if (!flow.toTaz.isEmpty())
                writer.writeAttribute(QStringLiteral("toTaz"), flow.toTaz);
            writer.writeEndElement();
        }
    }

    if (saveMesDataToRoute && network) {
        // The SUMO edge of a counted network edge whose node at that end
        // (from: its start, to: its end) has no other edge: counts are
        // taken at the borders of the network.
        auto borderEdge = [this](const QVariant &edgeId, bool atStart) -> SUMOEdge * {
            bool ok = false;
            const int id = edgeId.toInt(&ok);
            Edge *edge = ok ? qobject_cast<Edge *>(network->findObject(id)) : nullptr;
            SUMOEdge *sumoEdge = edgeMap.value(edge);
            if (!sumoEdge)
                return nullptr;
            Node *node = findNodeById(network, (atStart ? sumoEdge->from() : sumoEdge->to()).toInt());
            return node && node->edgesCount() == 1 ? sumoEdge : nullptr;
        };
        QMultiMap<QTime, CountedFlow> counted;
        for (CustomObject *group : qAsConst(dayGroups)) {
            const QList<CustomObject *> intervals =
                customObjectsNamed(group, QStringLiteral("Intensity"));
            for (CustomObject *interval : intervals) {
                const QString timeText = interval->property("time").toString();
                const QTime time = QTime::fromString(timeText, QStringLiteral("h:m"));
                bool ok = false;
                const double minutes = interval->property("duration").toString().toDouble(&ok);
                // A rate needs an interval that has a start and a length.
                if (!time.isValid() || !ok || !std::isfinite(minutes) || minutes <= 0) {
                    qWarning("SUMONetPrivate::saveRoutes: counts at '%s' for '%s' minutes skipped",
                             qPrintable(timeText),
                             qPrintable(interval->property("duration").toString()));
                    continue;
                }
                const QList<CustomObject *> fromEdges =
                    customObjectsNamed(interval, QStringLiteral("FromEdge"));
                for (CustomObject *fromEdge : fromEdges) {
                    SUMOEdge *from = borderEdge(fromEdge->property("edge_id"), true);
                    const QList<CustomObject *> toEdges =
                        customObjectsNamed(fromEdge, QStringLiteral("ToEdge"));
                    for (CustomObject *toEdge : toEdges) {
                        SUMOEdge *to = borderEdge(toEdge->property("edge_id"), false);
                        if (!from || !to)
                            continue;
                        const int count = toEdge->property("#text").toString().trimmed().toInt();
                        CountedFlow flow;
                        flow.from = from;
                        flow.to = to;
                        flow.vehiclesPerHour = int(count / (minutes / 60.0));
                        flow.minutes = int(minutes);
                        counted.insert(time, flow);
                    }
                }
            }
        }
        if (!counted.isEmpty()) {
            const QTime first = counted.firstKey();
            int lastEnd = 0;
            const QList<QTime> times = counted.uniqueKeys();
            for (const QTime &time : times) {
                const QList<CountedFlow> records = counted.values(time);
                for (const CountedFlow &flow : records) {
                    const int begin = first.secsTo(time);
                    const int end = begin + flow.minutes * 60;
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
    }

    writer.writeEndElement(); // vehicles
    writer.writeEndElement(); // routes
    file.finish();
}

} // namespace Kavrela
