// The SUMO project: the network file written from the model, the GUI
// settings and the configuration, and the demand that the export adds
// before the route file is written.
#include "sumonet.h"
#include "sumonet_p.h"
#include "sumodocument_p.h"

#include "control/route.h"
#include "control/taz.h"
#include "model/network.h"
#include "road/lane.h"
#include "sumoconnection.h"
#include "sumoedge.h"
#include "sumoitems_p.h"
#include "sumojunction.h"

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamWriter>

namespace Kavrela {

namespace {

// Address of SUMO's published configuration schema.
const char configurationSchema[] = "http://sumo.dlr.de/xsd/sumoConfiguration.xsd";
const char xsiNamespace[] = "http://www.w3.org/2001/XMLSchema-instance";

void writeValueElement(QXmlStreamWriter &writer, const QString &name, const QString &value)
{
    writer.writeStartElement(name);
    writer.writeAttribute(QStringLiteral("value"), value);
    writer.writeEndElement();
}

// A file name of the export when that file is in the directory.
void appendIfPresent(QStringList &list, const QDir &dir, const QString &fileName)
{
    if (QFileInfo::exists(dir.absoluteFilePath(fileName)))
        list.append(fileName);
}

} // namespace

bool SUMONet::saveAsProject(const QString &directory, const char *projection)
{
    d->errorString.clear();
    const QDir dir(directory);
    const QString netPath = SUMONetPrivate::outputFilePath(dir, netFileName());
    const QString routePath = SUMONetPrivate::outputFilePath(dir, routeFileName());
    const QString detectorPath = SUMONetPrivate::outputFilePath(dir, detectorFileName());
    const QString tazPath = SUMONetPrivate::outputFilePath(dir, tazFileName());
    const QString tlDefPath = SUMONetPrivate::outputFilePath(dir, tlDefFileName());
    const QString busStopsPath = SUMONetPrivate::outputFilePath(dir, busStopsFileName());
    const QString turnsPath = SUMONetPrivate::outputFilePath(dir, turnsFileName());

    SUMODocument file(netPath, "SUMONet",
                      QT_TRANSLATE_NOOP("SUMONet", "Error save network file %1: %2"),
                      d->errorString);
    if (!file.isOpen())
        return false;
    d->makeUniqueEdgeIds();

    QXmlStreamWriter &writer = file.writer();
    writer.writeStartElement(QStringLiteral("net"));
    writer.writeAttribute(QStringLiteral("version"), QStringLiteral("0.13"));
    d->netBounds = QRectF();
    for (SUMOEdge *edge : qAsConst(d->internalEdges)) {
        edge->save(writer);
        d->netBounds |= edge->boundingRect();
        file.spill();
    }
    for (SUMOEdge *edge : qAsConst(d->edges)) {
        edge->save(writer);
        d->netBounds |= edge->boundingRect();
        file.spill();
    }
    for (SUMOJunction *junction : qAsConst(d->junctions)) {
        junction->saveTlLogic(writer);
        junction->save(writer);
        d->netBounds |= junction->boundingRect();
        file.spill();
    }
    for (SUMOJunction *junction : qAsConst(d->internalJunctions)) {
        junction->save(writer);
        d->netBounds |= junction->boundingRect();
        file.spill();
    }
    for (const QList<SUMOConnection *> *links : {&d->connections, &d->internalConnections}) {
        for (SUMOConnection *link : *links) {
            link->save(writer);
            file.spill();
        }
    }
    writer.writeEndElement();
    if (!file.finish())
        return false;

    const bool written = d->writeInOrder({
        [&] { d->saveRoutes(routePath); },
        [&] { d->saveDetectors(detectorPath); },
        [&] { d->saveTaz(tazPath); },
        [&] { d->saveTlDef(tlDefPath, projection); },
        [&] { d->saveBusStops(busStopsPath); },
        [&] { d->saveTurns(turnsPath); },
    });
    return written && saveProjectFile(directory);
}

bool SUMONetPrivate::writeInOrder(std::initializer_list<std::function<void()>> writers)
{
    for (const std::function<void()> &write : writers) {
        write();
        if (!errorString.isEmpty())
            return false;
    }
    return true;
}

bool SUMONet::saveProjectFile(const QString &directory)
{
    d->errorString.clear();
    const QDir dir(directory);
    const QString projectPath = SUMONetPrivate::outputFilePath(dir, projectFileName());
    const QString settingsPath = SUMONetPrivate::outputFilePath(dir, settingsFileName());

    SUMODocument settings(settingsPath, "SUMONet",
                          QT_TRANSLATE_NOOP("SUMONet", "Error save gui settings file %1: %2"),
                          d->errorString);
    if (!settings.isOpen())
        return false;
    QXmlStreamWriter &writer = settings.writer();
    writer.writeStartElement(QStringLiteral("viewsettings"));
    writeValueElement(writer, QStringLiteral("delay"), QString::number(d->guiDelay));
    writer.writeStartElement(QStringLiteral("scheme"));
    writer.writeAttribute(QStringLiteral("name"), d->guiScheme.isEmpty()
                                                      ? QStringLiteral("real world")
                                                      : d->guiScheme);
    writer.writeEndElement();
    const QRectF &view = d->viewport;
    const QRectF &bounds = d->netBounds;
    if (view.width() > 0 && view.height() > 0 && bounds.width() > 0 && bounds.height() > 0) {
        const double zoom =
            100.0 * qMax(bounds.height() / view.height(), bounds.width() / view.width());
        writer.writeStartElement(QStringLiteral("viewport"));
        writer.writeAttribute(QStringLiteral("zoom"), QString::number(zoom, 'f', 2));
        writer.writeAttribute(QStringLiteral("x"), QString::number(view.center().x(), 'f', 2));
        writer.writeAttribute(QStringLiteral("y"), QString::number(view.center().y(), 'f', 2));
        writer.writeAttribute(QStringLiteral("angle"), QStringLiteral("0.00"));
        writer.writeEndElement();
    }
    writer.writeEndElement();
    if (!settings.finish())
        return false;

    SUMODocument project(projectPath, "SUMONet",
                         QT_TRANSLATE_NOOP("SUMONet", "Error save project file %1: %2"),
                         d->errorString);
    if (!project.isOpen())
        return false;
    const QString delimiter = QString(fileNameDelim());

    QStringList routes;
    appendIfPresent(routes, dir, routeFileName());
    if (!d->userRouteFiles.isEmpty())
        routes.append(d->userRouteFiles);
    QStringList additionals;
    appendIfPresent(additionals, dir, detectorFileName());
    appendIfPresent(additionals, dir, busStopsFileName());
    appendIfPresent(additionals, dir, tazFileName());
    additionals += d->userAdditionalFiles;

    QXmlStreamWriter &config = project.writer();
    config.writeNamespace(QLatin1String(xsiNamespace), QStringLiteral("xsi"));
    config.writeStartElement(QStringLiteral("configuration"));
    config.writeAttribute(QLatin1String(xsiNamespace), QStringLiteral("noNamespaceSchemaLocation"),
                          QLatin1String(configurationSchema));
    config.writeStartElement(QStringLiteral("input"));
    writeValueElement(config, QStringLiteral("net-file"), netFileName());
    if (!routes.isEmpty())
        writeValueElement(config, QStringLiteral("route-files"), routes.join(delimiter));
    if (!additionals.isEmpty())
        writeValueElement(config, QStringLiteral("additional-files"), additionals.join(delimiter));
    config.writeEndElement();
    config.writeStartElement(QStringLiteral("time"));
    writeValueElement(config, QStringLiteral("begin"), QStringLiteral("0"));
    writeValueElement(config, QStringLiteral("end"), QString::number(d->experimentTime));
    writeValueElement(config, QStringLiteral("step-length"), QStringLiteral("0.1"));
    config.writeEndElement();
    config.writeStartElement(QStringLiteral("gui_only"));
    writeValueElement(config, QStringLiteral("gui-settings-file"), settingsFileName());
    config.writeEndElement();
    if (d->traciPort >= 0) {
        config.writeStartElement(QStringLiteral("traci_server"));
        writeValueElement(config, QStringLiteral("remote-port"), QString::number(d->traciPort));
        config.writeEndElement();
    }
    config.writeEndElement();
    return project.finish();
}

bool SUMONet::saveRouteFile(const QString &directory)
{
    d->errorString.clear();
    d->saveRoutes(SUMONetPrivate::outputFilePath(QDir(directory), routeFileName()));
    return d->errorString.isEmpty();
}

bool SUMONet::saveTazFile(const QString &directory)
{
    d->errorString.clear();
    d->saveTaz(SUMONetPrivate::outputFilePath(QDir(directory), tazFileName()));
    return d->errorString.isEmpty();
}

bool SUMONet::saveTurnFile(const QString &directory)
{
    d->errorString.clear();
    d->saveTurns(SUMONetPrivate::outputFilePath(QDir(directory), turnsFileName()));
    return d->errorString.isEmpty();
}

void SUMONet::addFlow(Taz *from, Taz *to, int begin, int vehiclesPerHour, int vehicleClass)
{
    if (!from)
        return;
    if (!d->vehicleTypes.contains(vehicleClass)) {
        const QString name = Lane::VehicleClasses2String(Lane::VehicleClasses(vehicleClass))
                                 .remove(QStringLiteral("vc"))
                                 .toLower();
        // SUMO takes one class per vehicle type and no blanks in ids: the
        // type of several classes is of the first of them, as lanes name it.
        QString className = QStringLiteral("ignoring");
        for (int bit = 0; bit < 31; ++bit) {
            const QString sumoName = sumoClassName(vehicleClass & (1 << bit));
            if (!sumoName.isEmpty()) {
                className = sumoName;
                break;
            }
        }
        d->vehicleTypes.insert(vehicleClass,
                               {QStringLiteral("t_") + name.split(QLatin1Char(' ')).join(QLatin1Char('_')),
                                className});
    }
    SUMONetPrivate::FlowRecord flow;
    flow.vehicleClass = vehicleClass;
    flow.vehiclesPerHour = vehiclesPerHour;
    flow.fromTaz = QString::number(from->id());
    if (to)
        flow.toTaz = QString::number(to->id());
    d->flows.insert(begin, flow);
}

void SUMONet::addRoutes(const QList<Route *> &routes)
{
    for (int i = 0; i < routes.size(); ++i) {
        Route *route = routes.at(i);
        if (!route || route->routeEdgeCount() == 0)
            continue;
        QList<SUMOEdge *> list;
        const int count = route->routeEdgeCount();
        for (int j = 0; j < count; ++j)
            list.append(d->edgeMap.value(route->routeEdge(j)));
        const QString name = QStringLiteral("r%1").arg(i + 1);
        route->setObjectName(name);
        d->routeEdges.insert(name, list);
    }
}

} // namespace Kavrela
