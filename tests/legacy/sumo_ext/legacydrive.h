// Driving a legacy network in SUMO two ways: through the project the legacy
// export writes itself, and through netconvert's build of its converter
// input, read back and converted again as the export dialog does. Each run
// simulates cars between every two boundary edges the links join and counts
// what went wrong.
#pragma once

#include "legacysumorun.h"
#include "sumodrive.h"

#include "legacy/road/split.h"
#include "legacy/sumo/sumoitems.h"
#include "legacy/sumo/sumonet.h"
#include "legacy/sumo/sumonet_p.h"

#include <QDir>
#include <QHash>
#include <QMultiHash>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <functional>

namespace LegacyDrive {

using LegacySumoRun::sumoProgram;

// The normal SUMO edges reachable from each normal SUMO edge through the
// junctions' links.
inline QHash<QString, QSet<QString>> reachableEdges(const SUMONetPrivate &m)
{
    QMultiHash<QString, QString> next;
    auto addLink = [&next](const SUMOConnection *link) {
        const QString from = link && link->fromEdge() ? link->fromEdge()->id() : QString();
        const QString to = link ? link->toEdge() : QString();
        if (!from.isEmpty() && !to.isEmpty() && !from.startsWith(QLatin1Char(':'))
            && !to.startsWith(QLatin1Char(':')))
            next.insert(from, to);
    };
    for (const QList<SUMOJunction *> *list : {&m.junctions, &m.internalJunctions}) {
        for (SUMOJunction *junction : *list) {
            for (int i = 0; i < junction->connectionsCount(); ++i)
                addLink(junction->connection(i));
        }
    }
    for (SUMOConnection *link : m.laneConnections)
        addLink(link);
    for (SUMOConnection *link : m.internalConnections)
        addLink(link);
    // Split junctions link their pieces through internal lanes only.
    for (SUMOConnection *link : m.internalConnections) {
        const QSharedPointer<SUMOLane> via = link->via();
        if (link->fromEdge() && via)
            for (SUMOConnection *onward : m.internalConnections)
                if (onward->from() == via && onward->to() && onward->to()->edge())
                    next.insert(link->fromEdge()->id(), onward->to()->edge()->id());
    }
    QHash<QString, QSet<QString>> reach;
    for (const SUMOEdge *edge : m.edges) {
        QSet<QString> seen{edge->id()};
        QStringList queue{edge->id()};
        while (!queue.isEmpty()) {
            const QString id = queue.takeFirst();
            for (const QString &to : next.values(id)) {
                if (!seen.contains(to)) {
                    seen.insert(to);
                    queue << to;
                }
            }
        }
        reach.insert(edge->id(), seen);
    }
    return reach;
}

// Whether a private car may drive on the edge.
inline bool admitsCars(const SUMOEdge *edge)
{
    for (const QSharedPointer<SUMOLane> &lane : edge->lanes()) {
        if (lane->allowed() & Split::vcPrivate)
            return true;
    }
    return false;
}

// Flows of private cars, vehiclesPerHour each, between every two zones of
// the network's boundary nodes whose SUMO edges the links join over edges
// that admit cars (the zones of one edge's two ends included, which the
// edge form of SUMONet::addFlow cannot tell apart). The number of flows.
inline int addCarFlows(SUMONet &exporter, int vehiclesPerHour)
{
    SUMONetPrivate &m = *SUMONetPrivate::of(&exporter);
    const QHash<QString, QSet<QString>> reach = reachableEdges(m);
    QSet<QString> carEdges;
    for (const SUMOEdge *edge : m.edges) {
        if (admitsCars(edge))
            carEdges.insert(edge->id());
    }
    auto carsReach = [&](const QString &from, const QString &to) {
        QSet<QString> seen{from};
        QStringList queue{from};
        while (!queue.isEmpty()) {
            const QString id = queue.takeFirst();
            if (id == to)
                return true;
            for (const QString &next : reach.value(id)) {
                if (!seen.contains(next) && carEdges.contains(next)) {
                    seen.insert(next);
                    queue << next;
                }
            }
        }
        return false;
    };
    int flows = 0;
    for (const SUMONetPrivate::TazRecord *from : qAsConst(m.tazRecords)) {
        for (const SUMONetPrivate::TazRecord *to : qAsConst(m.tazRecords)) {
            // The zones of dead ends only: a pedestrian lane's zone is one
            // lane of one edge.
            if (from == to || !from->id.startsWith(QLatin1Char('T'))
                || !to->id.startsWith(QLatin1Char('T')) || !from->source || !to->sink
                || !carEdges.contains(from->source->id()) || !carEdges.contains(to->sink->id())
                || !carsReach(from->source->id(), to->sink->id()))
                continue;
            m.ensureVehicleType(Split::vcPrivate);
            auto *flow = new SUMONetPrivate::Flow;
            flow->vehicleClass = Split::vcPrivate;
            flow->vehsPerHour = vehiclesPerHour;
            flow->fromTaz = from->id;
            flow->toTaz = to->id;
            m.flows.insert(0, flow);
            ++flows;
        }
    }
    return flows;
}

// The emergency brakings SUMO reported in its output.
inline int emergencyBrakings(const QString &output)
{
    return output.count(QLatin1String("performs emergency braking"));
}

// One line of figures of a run, for logs and notes.
inline QString figures(const SumoDrive::Outcome &outcome)
{
    return outcome.summary()
           + QStringLiteral(", emergency brakings %1").arg(emergencyBrakings(outcome.output));
}

// What a run adds to SUMO's arguments once the files are in dir (empty:
// nothing); a run that cannot be prepared fails with the note in *error.
using Prepare = std::function<QStringList(const QString &dir, QString *error)>;

inline SumoDrive::Outcome simulatePrepared(SUMONet &exporter, const QString &dir, int seconds,
                                           const Prepare &prepare)
{
    QStringList extra;
    if (prepare) {
        QString error;
        extra = prepare(dir, &error);
        if (!error.isEmpty()) {
            SumoDrive::Outcome failed;
            failed.output = error;
            return failed;
        }
    }
    return SumoDrive::simulate(SUMONet::sumo_exe(false), dir, exporter.projectFileName(), seconds,
                               extra);
}

// The project the export writes into dir, run for the given time.
inline SumoDrive::Outcome driveProject(SUMONet &exporter, const QString &dir, int seconds,
                                       const Prepare &prepare = Prepare())
{
    if (!exporter.saveAsProject(dir)) {
        SumoDrive::Outcome failed;
        failed.output = exporter.errorString();
        return failed;
    }
    return simulatePrepared(exporter, dir, seconds, prepare);
}

// netconvert's build of the export's converter input in dir, made as the
// export dialog makes it (converted, read back, converted again), run for
// the given time with the export's route, detector, bus-stop and zone
// files.
inline SumoDrive::Outcome driveConverted(SUMONet &exporter, const QString &dir, int seconds,
                                         const Prepare &prepare = Prepare())
{
    SumoDrive::Outcome failed;
    if (!exporter.saveAsSource(dir)) {
        failed.output = exporter.errorString();
        return failed;
    }
    const QString netconvert = sumoProgram(QStringLiteral("netconvert"));
    for (int pass = 0; pass < 2; ++pass) {
        if (!SumoDrive::convert(netconvert, dir, exporter.nodeFileName(), exporter.edgeFileName(),
                                exporter.connectionFileName(), exporter.netFileName(),
                                &failed.output))
            return failed;
        if (pass == 0 && !exporter.reprocessSource(dir)) {
            failed.output = exporter.errorString();
            return failed;
        }
    }
    // The converter input carries no zones: the flows need them.
    SUMONetPrivate &m = *SUMONetPrivate::of(&exporter);
    m.saveTazs(QDir(dir).filePath(exporter.tazFileName()));
    if (!m.errorString.isEmpty() || !exporter.saveProjectFile(dir)) {
        failed.output = exporter.errorString();
        return failed;
    }
    return simulatePrepared(exporter, dir, seconds, prepare);
}

} // namespace LegacyDrive
