// The input of SUMO's network converter (netconvert): nodes, edges and
// connections with crossings and custom shapes, and the rereading of the
// network the converter made from them.
#include "sumonet.h"
#include "sumonet_p.h"
#include "sumodocument_p.h"

#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "road/lane.h"
#include "sumoconnection.h"
#include "sumocustomshape.h"
#include "sumodetector.h"
#include "sumoedge.h"
#include "sumoitems_p.h"
#include "sumojunction.h"
#include "sumolane.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace Kavrela {

namespace {

using LanePtr = QSharedPointer<SUMOLane>;

// The "allow" list of a lane in the edge file: the key names of its classes
// without "vc", lower-cased; trolleybuses beside other classes are left out.
// A lane of trolleybuses alone gets the class name the network file uses,
// since the converter knows no class "trolleybus".
QString sourceAllowText(int allowed)
{
    QString text = Lane::VehicleClasses2String(Lane::VehicleClasses(QFlag(allowed)));
    text.remove(QLatin1String("vc"));
    text = text.toLower();
    text.remove(QLatin1String(" trolleybus"));
    if (text == QLatin1String("trolleybus"))
        text = sumoClassName(sumoVcTrolleybus);
    return text;
}

// The "shape" attribute in the network file's form. Written through an item
// of its own: the model's items keep the bounds of the network file.
void writeShape(QXmlStreamWriter &writer, const GeoPolyline &shape)
{
    SUMOItem().saveShape(writer, shape);
}

void writeShape(QXmlStreamWriter &writer, const GeoShape &shape)
{
    SUMOItem().saveShape(writer, shape);
}

// What the converted network says, in file order: the crossings (by their
// crossing-edges text) and the links with a link index.
struct ConvertedItem
{
    bool crossing = false;
    QString crossingEdges;
    QString from;
    QString to;
    int fromLane = 0;
    int toLane = 0;
    int linkIndex = 0;
    // The converter's id of the crossing's lane or of the link's internal
    // lane; empty when the file names none.
    QString laneId;
};

} // namespace

bool SUMONet::saveAsSource(const QString &directory, const char *projection)
{
    d->errorString.clear();
    const QDir dir(directory);
    const QString nodePath = SUMONetPrivate::outputFilePath(dir, nodeFileName());
    const QString edgePath = SUMONetPrivate::outputFilePath(dir, edgeFileName());
    const QString connectionPath = SUMONetPrivate::outputFilePath(dir, connectionFileName());
    const QString routePath = SUMONetPrivate::outputFilePath(dir, routeFileName());
    const QString detectorPath = SUMONetPrivate::outputFilePath(dir, detectorFileName());
    const QString busStopPath = SUMONetPrivate::outputFilePath(dir, busStopsFileName());
    const QString turnPath = SUMONetPrivate::outputFilePath(dir, turnsFileName());
    const QString tlDefPath = SUMONetPrivate::outputFilePath(dir, tlDefFileName());

    {
        SUMODocument file(nodePath, "SUMONet",
                          QT_TRANSLATE_NOOP("SUMONet", "Error save node file %1: %2"),
                          d->errorString);
        if (!file.isOpen())
            return false;
        QXmlStreamWriter &writer = file.writer();
        d->makeUniqueEdgeIds();
        writer.writeStartElement(QStringLiteral("nodes"));
        for (SUMOJunction *junction : qAsConst(d->junctions)) {
            writer.writeStartElement(QStringLiteral("node"));
            writer.writeAttribute(QStringLiteral("id"), junction->id());
            writer.writeAttribute(QStringLiteral("type"), junction->type());
            const QPointF pos = junction->pos();
            writer.writeAttribute(QStringLiteral("x"), sumoNumber(pos.x()));
            writer.writeAttribute(QStringLiteral("y"), sumoNumber(pos.y()));
            const GeoShape shape = junction->shape();
            if (!shape.isEmpty())
                writeShape(writer, shape);
            writer.writeEndElement();
            file.spill();
        }
        writer.writeEndElement();
        if (!file.finish())
            return false;
    }

    {
        SUMODocument file(edgePath, "SUMONet",
                          QT_TRANSLATE_NOOP("SUMONet", "Error save edge file %1: %2"),
                          d->errorString);
        if (!file.isOpen())
            return false;
        QXmlStreamWriter &writer = file.writer();
        writer.writeStartElement(QStringLiteral("edges"));
        for (SUMOEdge *edge : qAsConst(d->edges)) {
            writer.writeStartElement(QStringLiteral("edge"));
            writer.writeAttribute(QStringLiteral("id"), edge->id());
            writer.writeAttribute(QStringLiteral("from"), edge->from());
            writer.writeAttribute(QStringLiteral("to"), edge->to());
            const GeoPolyline shape = edge->shape();
            if (!shape.isEmpty())
                writeShape(writer, shape);
            const QList<LanePtr> lanes = edge->lanes();
            writer.writeAttribute(QStringLiteral("numLanes"), QString::number(lanes.size()));
            // The converter takes the edge's speed for every lane; a lane of
            // another speed names its own. Speeds are kept in km/h.
            double speed = 0;
            for (const LanePtr &lane : lanes)
                speed = qMax(speed, lane->maxSpeed());
            if (speed > 0)
                writer.writeAttribute(QStringLiteral("speed"), sumoNumber(speed / 3.6));
            for (int k = 0; k < lanes.size(); ++k) {
                const LanePtr &lane = lanes.at(k);
                writer.writeStartElement(QStringLiteral("lane"));
                writer.writeAttribute(QStringLiteral("allow"), sourceAllowText(lane->allowed()));
                writer.writeAttribute(QStringLiteral("index"), QString::number(k));
                if (lane->width() > 0)
                    writer.writeAttribute(QStringLiteral("width"),
                                          QString::number(lane->width(), 'f', 3));
                if (lane->maxSpeed() > 0 && lane->maxSpeed() != speed)
                    writer.writeAttribute(QStringLiteral("speed"),
                                          sumoNumber(lane->maxSpeed() / 3.6));
                const GeoPolyline laneShape = lane->shape();
                if (!laneShape.isEmpty())
                    writeShape(writer, laneShape);
                writer.writeEndElement();
            }
            writer.writeEndElement();
            file.spill();
        }
        writer.writeEndElement();
        if (!file.finish())
            return false;
    }

    {
        SUMODocument file(connectionPath, "SUMONet",
                          QT_TRANSLATE_NOOP("SUMONet", "Error save connection file %1: %2"),
                          d->errorString);
        if (!file.isOpen())
            return false;
        QXmlStreamWriter &writer = file.writer();
        writer.writeStartElement(QStringLiteral("connections"));
        for (SUMOConnection *link : qAsConst(d->connections)) {
            const LanePtr from = link->from();
            const LanePtr to = link->to();
            SUMOEdge *fromEdge = link->fromEdge();
            SUMOEdge *toEdge = to ? to->edge() : nullptr;
            writer.writeStartElement(QStringLiteral("connection"));
            writer.writeAttribute(QStringLiteral("from"), fromEdge ? fromEdge->id() : QString());
            writer.writeAttribute(QStringLiteral("to"), link->toEdge());
            writer.writeAttribute(QStringLiteral("fromLane"),
                                  QString::number(fromEdge ? fromEdge->laneIndex(from) : -1));
            writer.writeAttribute(QStringLiteral("toLane"),
                                  QString::number(toEdge ? toEdge->laneIndex(to) : -1));
            if (!link->tl().isEmpty())
                writer.writeAttribute(QStringLiteral("tl"), link->tl());
            if (link->tlIndex() >= 0)
                writer.writeAttribute(QStringLiteral("linkIndex"),
                                      QString::number(link->tlIndex()));
            writer.writeEndElement();
            file.spill();
        }
        // The junctions by id as findJunction() finds them (a junction made
        // from a node before an internal one, the last of an id first), in
        // one pass instead of one search per crossing.
        QHash<QString, SUMOJunction *> junctionById;
        for (SUMOEdge *edge : qAsConst(d->internalEdges)) {
            if (!edge->isCrossing())
                continue;
            if (junctionById.isEmpty()) {
                for (const QList<SUMOJunction *> *list : {&d->internalJunctions, &d->junctions}) {
                    for (SUMOJunction *junction : *list)
                        junctionById.insert(junction->id(), junction);
                }
            }
            const LanePtr lane = edge->firstLane();
            writer.writeStartElement(QStringLiteral("crossing"));
            writer.writeAttribute(QStringLiteral("node"), edge->from());
            writer.writeAttribute(QStringLiteral("edges"), edge->crossingEdges());
            writer.writeAttribute(QStringLiteral("width"), sumoNumber(lane ? lane->width() : 0.0));
            writer.writeAttribute(QStringLiteral("priority"), QStringLiteral("true"));
            // The signal of the crossing: that of the junction's last link
            // from or into its lane that has one.
            SUMOJunction *junction = lane ? junctionById.value(edge->from()) : nullptr;
            for (int i = junction ? junction->connectionsCount() - 1 : -1; i >= 0; --i) {
                SUMOConnection *link = junction->connection(i);
                if (link && (link->from() == lane || link->to() == lane) && link->tlIndex() >= 0) {
                    writer.writeAttribute(QStringLiteral("linkIndex"),
                                          QString::number(link->tlIndex()));
                    break;
                }
            }
            writer.writeEndElement();
            file.spill();
        }
        for (SUMOCustomShape *shape : qAsConst(d->customShapes)) {
            shape->save(writer);
            file.spill();
        }
        writer.writeEndElement();
        if (!file.finish())
            return false;
    }

    return d->writeInOrder({
        [&] { d->saveRoutes(routePath); },
        [&] { d->saveDetectors(detectorPath); },
        [&] { d->saveBusStops(busStopPath); },
        [&] { d->saveTurns(turnPath); },
        [&] { d->saveTlDef(tlDefPath, projection); },
    });
}

bool SUMONet::reprocessSource(const QString &directory, const char *projection)
{
    d->errorString.clear();
    const QString path = QDir(directory).absoluteFilePath(netFileName());
    if (!QFileInfo::exists(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        d->errorString = tr("Error open net file %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }

    // The whole file is read before the model changes, so that a file the
    // converter left broken changes nothing.
    QList<ConvertedItem> items;
    // The converter's internal lanes: the first one of each link from a
    // normal lane by the link's lanes, the next one by the lane before it,
    // and the length of every lane.
    QHash<QString, QString> convertedVia;
    QHash<QString, QString> convertedOnward;
    QHash<QString, double> convertedLength;
    QXmlStreamReader reader(&file);
    bool rootSeen = false;
    // The crossing whose edge element is open, waiting for its first lane.
    int openCrossing = -1;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement() && reader.name() == QLatin1String("edge"))
            openCrossing = -1;
        if (!reader.isStartElement())
            continue;
        if (!rootSeen) {
            rootSeen = true;
            if (reader.name() != QLatin1String("net")) {
                reader.raiseError(tr("the file holds no SUMO network"));
                break;
            }
            continue;
        }
        const QXmlStreamAttributes attributes = reader.attributes();
        if (reader.name() == QLatin1String("edge")) {
            const QString crossingEdges =
                attributes.value(QLatin1String("crossingEdges")).toString();
            if (attributes.value(QLatin1String("function")) == QLatin1String("crossing")
                && !crossingEdges.isEmpty()) {
                ConvertedItem item;
                item.crossing = true;
                item.crossingEdges = crossingEdges;
                openCrossing = items.size();
                items.append(item);
            }
        } else if (reader.name() == QLatin1String("lane")) {
            convertedLength.insert(attributes.value(QLatin1String("id")).toString(),
                                   attributes.value(QLatin1String("length")).toDouble());
            if (openCrossing >= 0 && items.at(openCrossing).laneId.isEmpty())
                items[openCrossing].laneId = attributes.value(QLatin1String("id")).toString();
        } else if (reader.name() == QLatin1String("connection")
                   && attributes.hasAttribute(QLatin1String("via"))) {
            const QString from = attributes.value(QLatin1String("from")).toString();
            const QString via = attributes.value(QLatin1String("via")).toString();
            if (from.startsWith(QLatin1Char(':')))
                convertedOnward.insert(
                    from + QLatin1Char('_')
                        + attributes.value(QLatin1String("fromLane")).toString(),
                    via);
            else
                convertedVia.insert(
                    SUMONetPrivate::connectionKey(
                        from, attributes.value(QLatin1String("to")).toString(),
                        attributes.value(QLatin1String("fromLane")).toInt(),
                        attributes.value(QLatin1String("toLane")).toInt()),
                    via);
        }
        if (reader.name() == QLatin1String("connection")
            && attributes.hasAttribute(QLatin1String("linkIndex"))) {
            ConvertedItem item;
            item.from = attributes.value(QLatin1String("from")).toString();
            item.to = attributes.value(QLatin1String("to")).toString();
            item.fromLane = attributes.value(QLatin1String("fromLane")).toInt();
            item.toLane = attributes.value(QLatin1String("toLane")).toInt();
            item.linkIndex = attributes.value(QLatin1String("linkIndex")).toInt();
            item.laneId = attributes.value(QLatin1String("via")).toString();
            items.append(item);
        }
    }
    if (!reader.hasError() && !rootSeen)
        reader.raiseError(tr("the file holds no SUMO network"));
    if (reader.hasError()) {
        d->errorString = tr("Error read net file %1 (row %2, column %3): %4")
                             .arg(file.fileName())
                             .arg(reader.lineNumber())
                             .arg(reader.columnNumber())
                             .arg(reader.errorString());
        return false;
    }
    file.close();

    // Looked up once, so that a city's network is read back in linear time:
    // the crossings by the edges they cross, last first, and the links as
    // findConnection() finds them.
    QHash<QString, QList<SUMOEdge *>> crossings;
    for (int i = d->internalEdges.size() - 1; i >= 0; --i) {
        SUMOEdge *edge = d->internalEdges.at(i);
        if (edge->isCrossing() && edge->firstLane())
            crossings[edge->crossingEdges()].append(edge);
    }
    const QHash<QString, SUMOConnection *> links = d->connectionsByLanes();

    // The shapes go by the converter's lane ids: its internal lanes and
    // crossings are numbered in its own order, which need not be the model's.
    for (const ConvertedItem &item : qAsConst(items)) {
        if (item.crossing) {
            const QList<SUMOEdge *> edges = crossings.value(item.crossingEdges);
            for (SUMOEdge *edge : edges) {
                const LanePtr lane = edge->firstLane();
                d->customShapes.append(new SUMOCustomShape(
                    item.laneId.isEmpty() ? lane->id() : item.laneId, lane->shape()));
            }
            continue;
        }
        SUMOConnection *link = links.value(
            SUMONetPrivate::connectionKey(item.from, item.to, item.fromLane, item.toLane));
        if (!link)
            continue;
        link->setTlIndex(item.linkIndex);
        if (const LanePtr via = link->via()) {
            const QString id = item.laneId.isEmpty() ? via->id() : item.laneId;
            d->customShapes.append(new SUMOCustomShape(id, via->shape()));
            // The next conversion gives that lane this shape.
            convertedLength.insert(id, via->shape().length());
        }
    }

    // Detectors on the internal lanes of movements go onto the converter's
    // internal lanes of the same movements: the first part of a split
    // movement onto its first lane, the second onto the next one when the
    // converter split the movement too, else further along the first one.
    QHash<QString, QPair<QString, double>> placedLanes;
    for (auto it = links.cbegin(); it != links.cend(); ++it) {
        const LanePtr via = it.value()->via();
        const QString converted = convertedVia.value(it.key());
        if (!via || converted.isEmpty())
            continue;
        placedLanes.insert(via->id(), qMakePair(converted, 0.0));
        if (const LanePtr second = via->linkedLane()) {
            const QString onward = convertedOnward.value(converted);
            placedLanes.insert(second->id(), onward.isEmpty()
                                                 ? qMakePair(converted, via->length())
                                                 : qMakePair(onward, 0.0));
        }
    }
    for (SUMODetector *detector : qAsConst(d->detectors)) {
        const LanePtr lane = detector->lane();
        const auto placed =
            lane ? placedLanes.value(lane->id()) : QPair<QString, double>(QString(), 0.0);
        if (placed.first.isEmpty())
            continue;
        double pos = placed.second + detector->pos();
        // Positions are written to a tenth of a metre: one rounded up could
        // lie beyond the lane's end.
        const double length = convertedLength.value(placed.first, -1);
        if (length >= 0)
            pos = qMin(pos, std::floor(length * 10) / 10);
        detector->placeOnLane(placed.first, pos);
    }
    return saveAsSource(directory, projection);
}

} // namespace Kavrela
