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

// Whether a lane admits vehicles of the class; with reserved, whether it
// admits them only.
inline bool admits(const SUMOLane &lane, int vehicleClass, bool reserved)
{
    return reserved ? lane.allowed() == vehicleClass : (lane.allowed() & vehicleClass) != 0;
}

// Whether a vehicle of the class may drive on the edge (on a lane reserved
// for it).
inline bool admits(const SUMOEdge *edge, int vehicleClass, bool reserved = false)
{
    for (const QSharedPointer<SUMOLane> &lane : edge->lanes()) {
        if (admits(*lane, vehicleClass, reserved))
            return true;
    }
    return false;
}

// The normal SUMO edges each normal SUMO edge leads to for a vehicle of the
// class: through links whose lanes (and internal lanes) admit the class (are
// reserved for it).
inline QMultiHash<QString, QString> classLinks(const SUMONetPrivate &m, int vehicleClass,
                                               bool reserved)
{
    QMultiHash<QString, QString> next;
    auto admitted = [vehicleClass, reserved](const QSharedPointer<SUMOLane> &lane) {
        return !lane || admits(*lane, vehicleClass, reserved);
    };
    auto addLink = [&](const SUMOConnection *link) {
        if (!link || !link->from() || !link->to() || !admitted(link->from())
            || !admitted(link->to()) || !admitted(link->via()))
            return;
        const QString from = link->fromEdge() ? link->fromEdge()->id() : QString();
        const QString to = link->toEdge();
        if (!from.isEmpty() && !to.isEmpty() && !from.startsWith(QLatin1Char(':'))
            && !to.startsWith(QLatin1Char(':')) && !next.contains(from, to))
            next.insert(from, to);
    };
    for (const QList<SUMOJunction *> *list : {&m.junctions, &m.internalJunctions}) {
        for (SUMOJunction *junction : *list) {
            for (int i = 0; i < junction->connectionsCount(); ++i)
                addLink(junction->connection(i));
        }
    }
    // Split junctions link their pieces outside the junctions' lists.
    for (const QList<SUMOConnection *> *list : {&m.laneConnections, &m.internalConnections}) {
        for (SUMOConnection *link : *list)
            addLink(link);
    }
    return next;
}

// Flows of vehicles of the class, vehiclesPerHour each, between every two
// zones of the network's boundary nodes whose SUMO edges admit the class
// and are joined by links that admit it (the zones of one edge's two ends
// included, which the edge form of SUMONet::addFlow cannot tell apart); with
// reserved, only between zones that lanes and links reserved for the class
// join. The number of flows.
inline int addClassFlows(SUMONet &exporter, int vehicleClass, int vehiclesPerHour,
                         bool reserved = false)
{
    SUMONetPrivate &m = *SUMONetPrivate::of(&exporter);
    const QMultiHash<QString, QString> next = classLinks(m, vehicleClass, reserved);
    QSet<QString> classEdges;
    for (const SUMOEdge *edge : m.edges) {
        if (admits(edge, vehicleClass, reserved))
            classEdges.insert(edge->id());
    }
    auto reaches = [&](const QString &from, const QString &to) {
        QSet<QString> seen{from};
        QStringList queue{from};
        while (!queue.isEmpty()) {
            const QString id = queue.takeFirst();
            if (id == to)
                return true;
            for (const QString &onward : next.values(id)) {
                if (!seen.contains(onward) && classEdges.contains(onward)) {
                    seen.insert(onward);
                    queue << onward;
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
                || !classEdges.contains(from->source->id()) || !classEdges.contains(to->sink->id())
                || !reaches(from->source->id(), to->sink->id()))
                continue;
            m.ensureVehicleType(vehicleClass);
            auto *flow = new SUMONetPrivate::Flow;
            flow->vehicleClass = vehicleClass;
            flow->vehsPerHour = vehiclesPerHour;
            flow->fromTaz = from->id;
            flow->toTaz = to->id;
            m.flows.insert(0, flow);
            ++flows;
        }
    }
    return flows;
}

// Flows of private cars between every two zones they can drive between.
inline int addCarFlows(SUMONet &exporter, int vehiclesPerHour)
{
    return addClassFlows(exporter, Split::vcPrivate, vehiclesPerHour);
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
