// The members of SUMONet that both model generations define alike: the
// settings both share, the file names made from the network's name, and the
// lookup, paths and version probe of the SUMO programs, the output paths,
// unique edge ids and the bus-stop file. Included by one source
// of each library, after its SUMONet and SUMONetPrivate declarations.
#pragma once

#include "sumo/common/sumodocument_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSharedPointer>

KAV_GENERATION_BEGIN

namespace {

// The directories of PATH that the lookup may use.
QList<QDir> pathDirectories()
{
    QList<QDir> dirs;
    const QStringList entries = Platform::searchPath();
    for (const QString &entry : entries)
        dirs << QDir(entry);
    return dirs;
}

// The first directory that holds name (or bin/name when withBin is set);
// the bare name when none does.
QString findProgram(const QList<QDir> &candidates, const QString &name, bool withBin)
{
    const QString inBin = QStringLiteral("bin/") + name;
    for (const QDir &dir : candidates) {
        if (dir.exists(name))
            return QDir::cleanPath(dir.absoluteFilePath(name));
        if (withBin && dir.exists(inBin))
            return QDir::cleanPath(dir.absoluteFilePath(inBin));
    }
    return name;
}

} // namespace

void SUMONet::setTRACIPort(int port)
{
    d->traciPort = port;
}

int SUMONet::TRACIPort() const
{
    return d->traciPort;
}

void SUMONet::setExperimentTime(int seconds)
{
    d->experimentTime = seconds;
}

void SUMONet::setViewport(const QRectF &viewport)
{
    d->viewport = viewport;
}

void SUMONet::setUserRouteFiles(const QString &files)
{
    d->userRouteFiles = files;
}

QString SUMONet::userRouteFiles() const
{
    return d->userRouteFiles;
}

void SUMONet::allowSaveMesDataToRoute(bool allow)
{
    d->saveMesDataToRoute = allow;
}

bool SUMONet::measuredCountsHeldBack() const
{
    return d->countsHeldBack;
}

QStringList SUMONet::unroutedMeasuredCounts() const
{
    return d->unroutedCounts;
}

QStringList SUMONet::offBorderMeasuredCounts() const
{
    return d->offBorderCounts;
}

QString SUMONet::netFileName() const
{
    return d->netName() + QLatin1String(".net.xml");
}

QString SUMONet::nodeFileName() const
{
    return d->netName() + QLatin1String(".nod.xml");
}

QString SUMONet::edgeFileName() const
{
    return d->netName() + QLatin1String(".edg.xml");
}

QString SUMONet::connectionFileName() const
{
    return d->netName() + QLatin1String(".con.xml");
}

QString SUMONet::routeFileName() const
{
    return d->netName() + QLatin1String(".rou.xml");
}

QString SUMONet::detectorFileName() const
{
    return d->netName() + QLatin1String(".dt.xml");
}

QString SUMONet::tazFileName() const
{
    return d->netName() + QLatin1String(".taz.xml");
}

QString SUMONet::tlDefFileName() const
{
    return d->netName() + QLatin1String(".tldef.xml");
}

QString SUMONet::busStopsFileName() const
{
    return d->netName() + QLatin1String(".busstops.xml");
}

QString SUMONet::projectFileName() const
{
    return d->netName() + QLatin1String(".sumocfg");
}

QString SUMONet::settingsFileName() const
{
    return d->netName() + QLatin1String(".settings.xml");
}

QString SUMONet::nodeGraphFileName() const
{
    return d->netName() + QLatin1String(".nod.dot");
}

QString SUMONet::sumo_exe(bool gui)
{
    QList<QDir> candidates;
    const QString home = qEnvironmentVariable("SUMO_HOME");
    if (!home.isEmpty())
        candidates << QDir(home);
    candidates << pathDirectories();
    const QString name = Platform::programName(gui ? QStringLiteral("sumo-gui")
                                                   : QStringLiteral("sumo"));
    return findProgram(candidates, name, true);
}

QString SUMONet::dorudedave_exe()
{
    const QString name = Platform::programName(
        isSumoVersionV1() ? QStringLiteral("dovazododere") : QStringLiteral("dorudedave"));
    QList<QDir> candidates;
    if (QCoreApplication::instance())
        candidates << QDir(QCoreApplication::applicationDirPath());
    candidates << pathDirectories();
    return findProgram(candidates, name, false);
}

bool SUMONet::isSumoVersionV1()
{
    // A busy machine can take well over a second to start SUMO; a probe that
    // gave up after one second would take a current SUMO for 0.x and write
    // lists it cannot read.
    QByteArray output;
    if (!Platform::runForOutput(sumo_exe(false), QStringList(), 10000, &output))
        return false;
    // "Eclipse SUMO sumo Version 1.15.0": the version ends the first line.
    const int end = output.indexOf('\n');
    const QString firstLine =
        QString::fromLocal8Bit(end < 0 ? output : output.left(end + 1)).trimmed();
    const QString version = firstLine.split(QLatin1Char(' ')).constLast();
    return !version.startsWith(QLatin1String("0."));
}

// The id, or when it is taken the first free one of id_1 ... id_9, id_9_1 and
// so on; the id returned is then taken.
static QString freeId(QString id, QSet<QString> *taken)
{
    while (taken->contains(id)) {
        const int size = id.size();
        const QChar last = size > 0 ? id.at(size - 1) : QChar();
        if (size > 2 && id.at(size - 2) == QLatin1Char('_') && last >= QLatin1Char('0')
            && last <= QLatin1Char('8'))
            id[size - 1] = QChar(last.unicode() + 1);
        else
            id += QStringLiteral("_1");
    }
    taken->insert(id);
    return id;
}

void SUMONetPrivate::makeUniqueEdgeIds()
{
    QSet<QString> taken;
    for (SUMOEdge *edge : qAsConst(edges)) {
        const QString original = edge->id();
        const QString id = freeId(original, &taken);
        if (id != original) {
            edge->setId(id);
            const QList<QSharedPointer<SUMOLane>> lanes = edge->lanes();
            for (const QSharedPointer<SUMOLane> &lane : lanes)
                lane->updateIndex();
        }
    }
}

void SUMONetPrivate::makeUniqueBusStopIds()
{
    QSet<QString> taken;
    for (SUMOBusStop *stop : qAsConst(busStops)) {
        const QString id = freeId(stop->id(), &taken);
        if (id != stop->id())
            stop->setId(id);
    }
}

QString SUMONetPrivate::outputFilePath(const QDir &dir, const QString &fileName)
{
    return dir.absoluteFilePath(fileName);
}

void SUMONetPrivate::saveBusStops(const QString &path)
{
    errorString.clear();
    if (busStops.isEmpty())
        return;
    SUMODocument file(path, "SUMONetPrivate", QT_TRANSLATE_NOOP("SUMONetPrivate", "Error save bus stops file %1: %2"),
                      errorString);
    if (!file.isOpen())
        return;
    QXmlStreamWriter &writer = file.writer();
    writer.writeStartElement(QStringLiteral("additional"));
    for (SUMOBusStop *stop : qAsConst(busStops))
        stop->save(writer);
    writer.writeEndElement();
    file.finish();
}

KAV_GENERATION_END
