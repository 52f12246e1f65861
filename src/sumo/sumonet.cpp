#include "sumonet.h"
#include "sumonet_p.h"

#include "model/network.h"
#include "platform.h"
#include "sumobusstop.h"
#include "sumoconnection.h"
#include "sumocustomshape.h"
#include "sumodetector.h"
#include "sumoedge.h"
#include "sumojunction.h"
#include "sumolane.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace Kavrela {

QString SUMONetPrivate::netName() const
{
    // The name comes from the document: made one file name, so that the
    // export's files (which replace files of the same name) stay inside the
    // directory they are written to.
    // A name that leaves nothing (none, or blanks only) gives "net".
    return Platform::fileNameComponent(network ? network->objectName() : QString());
}

SUMONet::SUMONet(Network *network) : d(new SUMONetPrivate(network)) {}

SUMONet::~SUMONet()
{
    delete d;
}

QString SUMONet::errorString() const
{
    return d->errorString;
}

void SUMONet::setGuiSettings(const QString &scheme, int delay)
{
    d->guiScheme = scheme;
    d->guiDelay = qBound(0, delay, 1000);
}

void SUMONet::addUserAdditionalFile(const QString &file)
{
    if (!d->userAdditionalFiles.contains(file))
        d->userAdditionalFiles.append(file);
}

QStringList SUMONet::userAdditionalFiles() const
{
    return d->userAdditionalFiles;
}

void SUMONet::allowCreateMultiDetector(bool allow)
{
    d->createMultiDetector = allow;
}

void SUMONet::setMultidetectorsForGranules(bool value)
{
    d->multidetectorsForGranules = value;
}

QString SUMONet::turnsFileName() const
{
    return d->netName() + QLatin1String(".turn.xml");
}

QChar SUMONet::fileNameDelim()
{
    return isSumoVersionV1() ? QLatin1Char(',') : QLatin1Char(' ');
}

int SUMONet::junctionCount() const
{
    return d->junctions.size();
}

SUMOJunction *SUMONet::junction(int index) const
{
    return d->junctions.at(index);
}

const QList<SUMODetector *> &SUMONet::detectors() const
{
    return d->detectors;
}

QString SUMONet::lane2tazName(Lane *lane) const
{
    return d->laneTazNames.value(lane);
}

QString SUMONet::sumo_tool_path(const QString &tool)
{
    QString name = tool;
    if (QFileInfo(tool).suffix().isEmpty())
        name += Platform::executableSuffix();
    // Only a simulator that was found counts: the bare name it falls back
    // to would name a file of the current directory.
    const QFileInfo sumo(sumo_exe(false));
    if (sumo.isAbsolute() && sumo.exists()) {
        QDir dir = sumo.absoluteDir();
        if (dir.exists(name))
            return dir.absoluteFilePath(name);
        if (dir.cd(QStringLiteral("../tools")) && dir.exists(name))
            return dir.absoluteFilePath(name);
    }
    return name;
}

} // namespace Kavrela

#include "sumo/common/sumonet_impl_p.h"
