// The companion files of a SUMO export that sit beside the network: the
// traffic assignment zones, the turn ratios of the traffic states, the bus
// stops and the detectors.
#include "sumonet_p.h"
#include "sumodocument_p.h"

#include "sumobusstop.h"
#include "sumodetector.h"
#include "sumoedge.h"
#include "sumolane.h"

#include "control/granule.h"
#include "control/taz.h"
#include "control/trafficstate.h"
#include "control/turnpercentage.h"
#include "model/network.h"
#include "road/edge.h"
#include "road/lane.h"
#include "road/stopline.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QPair>
#include <QTime>
#include <QXmlStreamWriter>

namespace Kavrela {

namespace {

template <class T> QList<T *> descendants(Network *network)
{
    return network ? network->findChildren<T *>() : QList<T *>();
}

// Weight of one of count equal parts of a zone, as one significant digit;
// SUMO only compares the weights of one zone with each other.
QString tazWeight(int count)
{
    const double w = count > 0 ? 1.0 / count : 1.0;
    return QString::number(w, 'g', 1);
}

// A turn ratio with up to three decimals, at least one kept: "0.7", "1.0",
// "0.05". One decimal alone would turn 4 % into "0.0" and the ratios of an
// edge would no longer add up to one.
QString turnRatio(double ratio)
{
    QString text = QString::number(ratio, 'f', 3);
    while (text.endsWith(QLatin1Char('0')) && text.at(text.size() - 2) != QLatin1Char('.'))
        text.chop(1);
    return text;
}

bool hasPedestrianLane(Edge *edge)
{
    for (Lane *lane : edge->lanes()) {
        if (lane && (lane->allowed() & Lane::vcPedestrian))
            return true;
    }
    return false;
}

void writeTazEdge(QXmlStreamWriter &writer, const QString &element, const QString &id,
                  const QString &weight)
{
    writer.writeStartElement(element);
    writer.writeAttribute(QStringLiteral("id"), id);
    writer.writeAttribute(QStringLiteral("weight"), weight);
    writer.writeEndElement();
}

void writeEntryExit(QXmlStreamWriter &writer, const QString &element, const QString &lane,
                    double pos)
{
    writer.writeStartElement(element);
    writer.writeAttribute(QStringLiteral("lane"), lane);
    writer.writeAttribute(QStringLiteral("pos"), QString::number(pos, 'g', 6));
    writer.writeEndElement();
}

} // namespace

void SUMONetPrivate::saveTaz(const QString &path)
{
    errorString.clear();
    const QList<Taz *> zones = descendants<Taz>(network);
    if (zones.isEmpty())
        return;

    // The SUMO edges of the network edges, in the order given; an edge the
    // model has no SUMO edge for (one without lanes) would make SUMO refuse
    // the whole file, so it is left out.
    auto sumoEdges = [this](const QList<Edge *> &list) {
        QList<QPair<Edge *, SUMOEdge *>> result;
        for (Edge *edge : list) {
            if (SUMOEdge *sumoEdge = edge ? edgeMap.value(edge) : nullptr)
                result.append({edge, sumoEdge});
        }
        return result;
    };

    SUMODocument file(path, "SUMONetPrivate", QT_TRANSLATE_NOOP("SUMONetPrivate", "Error save taz file %1: %2"),
                      errorString);
    if (!file.isOpen())
        return;
    QXmlStreamWriter &writer = file.writer();
    writer.writeStartElement(QStringLiteral("tazs"));
    for (Taz *taz : zones) {
        const QString name = taz->objectName();
        const QString id = QString::number(taz->id());
        const auto sources = sumoEdges(taz->sourceEdges());
        const auto sinks = sumoEdges(taz->sinkEdges());
        // One entry per source or sink entry of an edge with a pedestrian
        // lane, however many such lanes it has.
        QList<SUMOEdge *> pedestrianEdges;

        writer.writeStartElement(QStringLiteral("taz"));
        if (!name.isEmpty())
            writer.writeAttribute(QStringLiteral("name"), name);
        writer.writeAttribute(QStringLiteral("id"), id);
        QString weight = tazWeight(sources.size());
        for (const auto &source : sources) {
            writeTazEdge(writer, QStringLiteral("tazSource"), source.second->id(), weight);
            if (hasPedestrianLane(source.first))
                pedestrianEdges.append(source.second);
        }
        if (!sinks.isEmpty())
            weight = tazWeight(sinks.size());
        for (const auto &sink : sinks) {
            writeTazEdge(writer, QStringLiteral("tazSink"), sink.second->id(), weight);
            if (hasPedestrianLane(sink.first))
                pedestrianEdges.append(sink.second);
        }
        writer.writeEndElement();

        if (pedestrianEdges.isEmpty())
            continue;
        writer.writeStartElement(QStringLiteral("taz"));
        if (!name.isEmpty())
            writer.writeAttribute(QStringLiteral("name"), name);
        writer.writeAttribute(QStringLiteral("id"), QStringLiteral("ped%1").arg(id));
        weight = tazWeight(pedestrianEdges.size());
        for (SUMOEdge *edge : qAsConst(pedestrianEdges)) {
            writeTazEdge(writer, QStringLiteral("tazSource"), edge->id(), weight);
            writeTazEdge(writer, QStringLiteral("tazSink"), edge->id(), weight);
        }
        writer.writeEndElement();
    }
    writer.writeEndElement();
    file.finish();
}

void SUMONetPrivate::saveTurns(const QString &path)
{
    errorString.clear();
    const QList<TrafficState *> states = descendants<TrafficState>(network);
    if (states.isEmpty())
        return;
    const QList<Edge *> networkEdges = descendants<Edge>(network);

    SUMODocument file(path, "SUMONetPrivate", QT_TRANSLATE_NOOP("SUMONetPrivate", "Error save turn file %1: %2"),
                      errorString);
    if (!file.isOpen())
        return;
    QXmlStreamWriter &writer = file.writer();
    writer.writeStartElement(QStringLiteral("edgeRelations"));
    // The links of each vehicle class, asked for once.
    QHash<int, QHash<SUMOEdge *, QList<SUMOEdge *>>> linksOfClass;
    for (TrafficState *state : states) {
        const QTime start = state->startTime();
        const int begin = start.isValid() ? QTime(0, 0).secsTo(start) : 0;
        writer.writeStartElement(QStringLiteral("interval"));
        writer.writeAttribute(QStringLiteral("begin"), QString::number(begin));
        writer.writeAttribute(QStringLiteral("end"), QString::number(qint64(begin) + state->duration()));
        const int vehicleClass = state->vehicleType() != Lane::vcIgnoring
                                     ? int(state->vehicleType())
                                     : int(Lane::vcAll & ~Lane::vcPedestrian);
        auto found = linksOfClass.find(vehicleClass);
        if (found == linksOfClass.end())
            found = linksOfClass.insert(
                vehicleClass, successors(connections + internalConnections, vehicleClass));
        const QHash<SUMOEdge *, QList<SUMOEdge *>> &next = found.value();
        for (Edge *edge : networkEdges) {
            SUMOEdge *from = edgeMap.value(edge);
            if (!from)
                continue;
            QList<Edge::Connection *> turns = edge->connections();
            // A turn that only lanes closed to the state's vehicles make (a
            // sidewalk round the corner) takes none of its traffic: the
            // router would send vehicles along it and SUMO refuse them.
            for (int i = turns.size() - 1; i >= 0; --i) {
                SUMOEdge *to = edgeMap.value(turns.at(i)->to());
                if (!to || !next.value(from).contains(to))
                    delete turns.takeAt(i);
            }
            Edge::Connection::makeFlow(turns, state->defaultTurnPercentage());
            QList<QPair<SUMOEdge *, int>> relations;
            int total = 0;
            for (Edge::Connection *turn : qAsConst(turns)) {
                SUMOEdge *to = edgeMap.value(turn->to());
                if (!to)
                    continue;
                const int percent = state->turnPercentage(turn);
                if (percent <= 0)
                    continue;
                relations.append({to, percent});
                total += percent;
            }
            // The turns of one approach that the state gives more than 100
            // percent in all share the traffic in their proportions.
            const double whole = qMax(100, total);
            for (const QPair<SUMOEdge *, int> &relation : qAsConst(relations)) {
                writer.writeStartElement(QStringLiteral("edgeRelation"));
                writer.writeAttribute(QStringLiteral("from"), from->id());
                writer.writeAttribute(QStringLiteral("to"), relation.first->id());
                writer.writeAttribute(QStringLiteral("probability"),
                                      turnRatio(relation.second / whole));
                writer.writeEndElement();
            }
            qDeleteAll(turns);
            file.spill();
        }
        writer.writeEndElement();
    }
    writer.writeEndElement();
    file.finish();
}

void SUMONetPrivate::saveDetectors(const QString &path)
{
    errorString.clear();
    const bool hasDetectors = !detectors.isEmpty();
    const QList<Taz *> zones = descendants<Taz>(network);
    bool write = hasDetectors;
    if (createMultiDetector && multidetectorsForGranules)
        write = hasDetectors || !descendants<Granule>(network).isEmpty();
    else if (createMultiDetector)
        write = hasDetectors || !zones.isEmpty();
    if (!write)
        return;

    // With the granule switch on the granules only decide whether the file
    // is written; the detector over the zones is left out then.
    const bool multiDetector =
        createMultiDetector && !multidetectorsForGranules && !zones.isEmpty();

    SUMODocument file(path, "SUMONetPrivate", QT_TRANSLATE_NOOP("SUMONetPrivate", "Error save detector file %1: %2"),
                      errorString);
    if (!file.isOpen())
        return;
    QXmlStreamWriter &writer = file.writer();
    writer.writeStartElement(QStringLiteral("additional"));
    for (SUMODetector *detector : qAsConst(detectors)) {
        detector->save(writer);
        file.spill();
    }
    if (multiDetector) {
        // One detector over all traffic that enters the network on the
        // zones' source edges and leaves it on their sink edges.
        writer.writeStartElement(QStringLiteral("e3Detector"));
        writer.writeAttribute(QStringLiteral("id"), QStringLiteral("MultiDetector1"));
        writer.writeAttribute(QStringLiteral("freq"), QStringLiteral("3600"));
        writer.writeAttribute(QStringLiteral("file"), QStringLiteral("MultiDetector1_output.xml"));
        for (Taz *taz : zones) {
            for (Edge *edge : taz->sourceEdges()) {
                for (Lane *lane : edge ? edge->lanes() : QList<Lane *>()) {
                    if (!lane || !lane->hasStopline(nullptr))
                        continue;
                    const QSharedPointer<SUMOLane> sumoLane = stoplineLanes.value(lane->stopline());
                    if (!sumoLane)
                        continue;
                    const double length = lane->length();
                    writeEntryExit(writer, QStringLiteral("detEntry"), sumoLane->id(),
                                   length < 10 ? length / 10 : 10);
                }
            }
        }
        for (Taz *taz : zones) {
            for (Edge *edge : taz->sinkEdges()) {
                for (Lane *lane : edge ? edge->lanes() : QList<Lane *>()) {
                    if (!lane || !lane->hasStartline(nullptr))
                        continue;
                    const QSharedPointer<SUMOLane> sumoLane =
                        stoplineLanes.value(lane->startline());
                    if (!sumoLane)
                        continue;
                    const double length = lane->length();
                    writeEntryExit(writer, QStringLiteral("detExit"), sumoLane->id(),
                                   length < 10 ? length / 10 : length - 10);
                }
            }
        }
        writer.writeEndElement();
    }
    writer.writeEndElement();
    file.finish();
}

} // namespace Kavrela
