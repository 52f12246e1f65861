// The project files both model generations write alike: the network file
// written from the SUMO model, the GUI view settings and the simulation
// configuration that names every file of the set. Included by the project
// source of each library, after its SUMONet and SUMONetPrivate declarations.
#pragma once

#include "sumo/common/sumodocument_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QXmlStreamWriter>

KAV_GENERATION_BEGIN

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

// A file name of the export when a file of the export stands in the
// directory under it: a regular file, not a link, a directory or a device.
void appendIfPresent(QStringList &list, const QDir &dir, const QString &fileName)
{
    const QFileInfo file(dir.absoluteFilePath(fileName));
    if (file.isFile() && !file.isSymLink())
        list.append(fileName);
}

// The network file at path, root "net" of version "0.13": the internal
// edges, the edges, per junction its signal program and the junction, the
// internal junctions, then the links. The edge ids are made unique first;
// bound becomes the union of the rectangles of the edges and junctions
// written. False, with the model's errorString set, when the file cannot
// be written.
template <class Model>
bool writeNetworkFile(Model &d, const QString &path, const QList<SUMOConnection *> &connections,
                      QRectF &bound)
{
    SUMODocument file(path, "SUMONet", QT_TRANSLATE_NOOP("SUMONet", "Error save network file %1: %2"),
                      d.errorString);
    if (!file.isOpen())
        return false;
    d.makeUniqueEdgeIds();

    QXmlStreamWriter &writer = file.writer();
    writer.writeStartElement(QStringLiteral("net"));
    writer.writeAttribute(QStringLiteral("version"), QStringLiteral("0.13"));
    bound = QRectF();
    const QList<SUMOEdge *> *edgeLists[] = {&d.internalEdges, &d.edges};
    for (const QList<SUMOEdge *> *edges : edgeLists) {
        for (SUMOEdge *edge : *edges) {
            edge->save(writer);
            bound |= edge->boundingRect();
            file.spill();
        }
    }
    for (SUMOJunction *junction : qAsConst(d.junctions)) {
        junction->saveTlLogic(writer);
        junction->save(writer);
        bound |= junction->boundingRect();
        file.spill();
    }
    for (SUMOJunction *junction : qAsConst(d.internalJunctions)) {
        junction->save(writer);
        bound |= junction->boundingRect();
        file.spill();
    }
    const QList<SUMOConnection *> *linkLists[] = {&connections, &d.internalConnections};
    for (const QList<SUMOConnection *> *links : linkLists) {
        for (SUMOConnection *link : *links) {
            link->save(writer);
            file.spill();
        }
    }
    writer.writeEndElement();
    return file.finish();
}

// What the project files say beyond the file names.
struct ProjectSettings
{
    // The GUI's step delay in milliseconds and its colour scheme.
    int guiDelay = 20;
    QString guiScheme;
    // The view the GUI opens, in the network file's metres, and the
    // network's bound; no viewport is written unless both are valid.
    QRectF viewport;
    QRectF bound;
    QString userRouteFiles;
    QStringList userAdditionalFiles;
    int end = 3600;
    // Negative: no TRACI server.
    int traciPort = -1;
};

// The view-settings file and then the configuration file of the exporter
// net into directory; each replaces the file of its name only when it was
// written whole. The
// configuration lists the route, detector, bus-stop and zone files that are
// in the directory, then the user's files, separated by "," for a SUMO of
// version 1, else by a blank. False, with errorString set, at the first
// file that cannot be written; a failed view-settings file leaves no
// configuration.
template <class Net>
bool writeProjectFiles(const Net &net, const QString &directory, const ProjectSettings &settings,
                       QString &errorString)
{
    errorString.clear();
    const QDir dir(directory);
    const QString projectPath = SUMONetPrivate::outputFilePath(dir, net.projectFileName());
    const QString settingsPath = SUMONetPrivate::outputFilePath(dir, net.settingsFileName());

    SUMODocument view(settingsPath, "SUMONet",
                      QT_TRANSLATE_NOOP("SUMONet", "Error save gui settings file %1: %2"),
                      errorString);
    if (!view.isOpen())
        return false;
    QXmlStreamWriter &writer = view.writer();
    writer.writeStartElement(QStringLiteral("viewsettings"));
    writeValueElement(writer, QStringLiteral("delay"), QString::number(settings.guiDelay));
    writer.writeStartElement(QStringLiteral("scheme"));
    writer.writeAttribute(QStringLiteral("name"), settings.guiScheme);
    writer.writeEndElement();
    const QRectF &viewport = settings.viewport;
    const QRectF &bound = settings.bound;
    if (viewport.width() > 0 && viewport.height() > 0 && bound.width() > 0 && bound.height() > 0) {
        const double zoom =
            100.0 * qMax(bound.height() / viewport.height(), bound.width() / viewport.width());
        writer.writeStartElement(QStringLiteral("viewport"));
        writer.writeAttribute(QStringLiteral("zoom"), QString::number(zoom, 'f', 2));
        writer.writeAttribute(QStringLiteral("x"), QString::number(viewport.center().x(), 'f', 2));
        writer.writeAttribute(QStringLiteral("y"), QString::number(viewport.center().y(), 'f', 2));
        writer.writeAttribute(QStringLiteral("angle"), QStringLiteral("0.00"));
        writer.writeEndElement();
    }
    writer.writeEndElement();
    if (!view.finish())
        return false;

    SUMODocument project(projectPath, "SUMONet",
                         QT_TRANSLATE_NOOP("SUMONet", "Error save project file %1: %2"),
                         errorString);
    if (!project.isOpen())
        return false;
    const QChar delimiter = Net::isSumoVersionV1() ? QLatin1Char(',') : QLatin1Char(' ');

    QStringList routes;
    appendIfPresent(routes, dir, net.routeFileName());
    if (!settings.userRouteFiles.isEmpty())
        routes.append(settings.userRouteFiles);
    QStringList additionals;
    appendIfPresent(additionals, dir, net.detectorFileName());
    appendIfPresent(additionals, dir, net.busStopsFileName());
    appendIfPresent(additionals, dir, net.tazFileName());
    additionals += settings.userAdditionalFiles;

    QXmlStreamWriter &config = project.writer();
    config.writeNamespace(QLatin1String(xsiNamespace), QStringLiteral("xsi"));
    config.writeStartElement(QStringLiteral("configuration"));
    config.writeAttribute(QLatin1String(xsiNamespace), QStringLiteral("noNamespaceSchemaLocation"),
                          QLatin1String(configurationSchema));
    config.writeStartElement(QStringLiteral("input"));
    writeValueElement(config, QStringLiteral("net-file"), net.netFileName());
    if (!routes.isEmpty())
        writeValueElement(config, QStringLiteral("route-files"), routes.join(delimiter));
    if (!additionals.isEmpty())
        writeValueElement(config, QStringLiteral("additional-files"), additionals.join(delimiter));
    config.writeEndElement();
    config.writeStartElement(QStringLiteral("time"));
    writeValueElement(config, QStringLiteral("begin"), QStringLiteral("0"));
    writeValueElement(config, QStringLiteral("end"), QString::number(settings.end));
    writeValueElement(config, QStringLiteral("step-length"), QStringLiteral("0.1"));
    config.writeEndElement();
    config.writeStartElement(QStringLiteral("gui_only"));
    writeValueElement(config, QStringLiteral("gui-settings-file"), net.settingsFileName());
    config.writeEndElement();
    if (settings.traciPort >= 0) {
        config.writeStartElement(QStringLiteral("traci_server"));
        writeValueElement(config, QStringLiteral("remote-port"), QString::number(settings.traciPort));
        config.writeEndElement();
    }
    config.writeEndElement();
    return project.finish();
}

} // namespace

KAV_GENERATION_END
