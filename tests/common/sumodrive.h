// Driving an exported network in SUMO and comparing the run with SUMO's run
// of the network netconvert built from our converter input of the same
// network. Independent of the model generation: it only knows file names.
//
// A row of a drive table:
//   1. export the project into dir and simulate it (simulate());
//   2. write the converter input into another directory, let netconvert
//      build a network there (convert()), write the zones and the project
//      file there and simulate that project the same way;
//   3. judge() the two outcomes.
#pragma once

#include "programrun.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

namespace SumoDrive {

// What one SUMO run did; counts are -1 when SUMO did not say.
struct Outcome
{
    bool ran = false;
    QString output;
    int loaded = -1;
    int inserted = -1;
    // Loaded but never inserted by the end.
    int waiting = -1;
    int running = -1;
    int arrived = -1;
    int teleports = -1;
    int collisions = -1;
    int emergencyStops = -1;
    // The collision and teleport lines of the output, for the failure note.
    QStringList incidents;

    // One line for logs and notes.
    QString summary() const
    {
        return QStringLiteral("inserted %1 of %2, arrived %3, waiting %4, collisions %5, "
                              "teleports %6, emergency stops %7")
            .arg(inserted)
            .arg(loaded)
            .arg(arrived)
            .arg(waiting)
            .arg(collisions)
            .arg(teleports)
            .arg(emergencyStops);
    }
};

// The counts of SUMO's statistic output file.
inline bool readStatistics(const QString &path, Outcome *outcome)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader r(&file);
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = r.attributes();
        auto number = [&a](const char *name) {
            bool ok = false;
            const int value = a.value(QLatin1String(name)).toInt(&ok);
            return ok ? value : -1;
        };
        if (r.name() == QLatin1String("vehicles")) {
            outcome->loaded = number("loaded");
            outcome->inserted = number("inserted");
            outcome->running = number("running");
            outcome->waiting = number("waiting");
        } else if (r.name() == QLatin1String("teleports")) {
            outcome->teleports = number("total");
        } else if (r.name() == QLatin1String("safety")) {
            outcome->collisions = number("collisions");
            outcome->emergencyStops = number("emergencyStops");
        } else if (r.name() == QLatin1String("vehicleTripStatistics")) {
            outcome->arrived = number("count");
        }
    }
    return !r.hasError();
}

// SUMO (an absolute path) on the configuration file of dir for the given
// simulated time, checking junctions for collisions.
inline Outcome simulate(const QString &sumo, const QString &dir, const QString &config,
                        int seconds = 600, const QStringList &extra = QStringList())
{
    Outcome outcome;
    const QString statistics = QDir(dir).filePath(QStringLiteral("drive-statistics.xml"));
    QFile::remove(statistics);
    const ProgramRun::Run run = ProgramRun::run(
        sumo, dir,
        QStringList{QStringLiteral("-c"), config, QStringLiteral("--end"), QString::number(seconds),
                    QStringLiteral("--no-step-log"), QStringLiteral("true"),
                    QStringLiteral("--collision.check-junctions"), QStringLiteral("true"),
                    QStringLiteral("--statistic-output"), statistics,
                    QStringLiteral("--duration-log.statistics"), QStringLiteral("true")}
            + extra,
        300000);
    outcome.output = run.output;
    outcome.ran = run.exitCode == 0 && readStatistics(statistics, &outcome);
    const QStringList lines = run.output.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.contains(QLatin1String("collision with"))
            || line.contains(QLatin1String("Teleporting vehicle")))
            outcome.incidents << line.trimmed();
    }
    return outcome;
}

// netconvert (an absolute path) on the converter input files of dir,
// writing the network file output there; its output in *log.
inline bool convert(const QString &netconvert, const QString &dir, const QString &nodes,
                    const QString &edges, const QString &connections, const QString &output,
                    QString *log = nullptr)
{
    const ProgramRun::Run run =
        ProgramRun::run(netconvert, dir,
                        {QStringLiteral("-n"), nodes, QStringLiteral("-e"), edges,
                         QStringLiteral("-x"), connections, QStringLiteral("-o"), output,
                         QStringLiteral("--no-turnarounds"), QStringLiteral("true")});
    if (log)
        *log = run.output;
    return run.exitCode == 0 && !run.output.contains(QLatin1String("Error:"));
}

// What is wrong with our run measured against netconvert's build of the
// same network: any collision, teleport or vehicle never inserted, or fewer
// arrivals than share of the converter build's; empty when nothing is.
// Collisions are left to the caller when withCollisions is false; vehicles
// never inserted are not counted when withWaiting is false (a demand beyond
// what the sources can insert, in both builds).
inline QString judge(const Outcome &ours, const Outcome &theirs, double share = 0.95,
                     bool withCollisions = true, bool withWaiting = true)
{
    QStringList faults;
    if (!ours.ran)
        return QStringLiteral("our project did not run:\n") + ours.output;
    if (!theirs.ran)
        return QStringLiteral("netconvert's build did not run:\n") + theirs.output;
    if (withCollisions && ours.collisions != 0)
        faults << QStringLiteral("%1 collisions").arg(ours.collisions);
    // A vehicle in a collision is teleported out of it.
    const int teleports = ours.teleports - (withCollisions ? 0 : qMax(0, ours.collisions));
    if (teleports != 0)
        faults << QStringLiteral("%1 teleports").arg(teleports);
    if (withWaiting && ours.waiting != 0)
        faults << QStringLiteral("%1 never inserted").arg(ours.waiting);
    if (ours.arrived < share * theirs.arrived)
        faults << QStringLiteral("%1 arrivals, netconvert's build %2")
                      .arg(ours.arrived)
                      .arg(theirs.arrived);
    if (faults.isEmpty())
        return QString();
    QStringList note;
    note << faults.join(QStringLiteral(", "));
    note << QStringLiteral("ours:       ") + ours.summary();
    note << QStringLiteral("netconvert: ") + theirs.summary();
    note << ours.incidents.mid(0, 20);
    return note.join(QLatin1Char('\n'));
}

} // namespace SumoDrive
