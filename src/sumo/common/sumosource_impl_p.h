// What both model generations' input for SUMO's network converter
// (netconvert) writes and reads alike: the node file, the start of the edge
// and lane elements, the connection file with its crossings and custom
// shapes, the lookup of a link by its lanes and the reading of the network
// the converter made. Included by one source of each library, after its
// SUMONet, SUMONetPrivate and item declarations.
#pragma once

#include "sumo/common/sumoclasses.h"
#include "sumo/common/sumodocument_p.h"
#include "sumo/common/sumonumber.h"

#include "geometry/kernel/documentfile.h"
#include "geometry/kernel/documenttype.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

KAV_GENERATION_BEGIN

namespace SUMOSource {

using LanePtr = QSharedPointer<SUMOLane>;

// The "allow" list of a lane in the edge file, from the key names of its
// classes (VehicleClasses2String): without "vc", lower-cased; trolleybuses
// beside other classes are left out. A lane of trolleybuses alone gets the
// class name the network file uses, since the converter knows no class
// "trolleybus".
inline QString allowText(QString classKeys)
{
    classKeys.remove(QLatin1String("vc"));
    classKeys = classKeys.toLower();
    classKeys.remove(QLatin1String(" trolleybus"));
    if (classKeys == QLatin1String("trolleybus"))
        classKeys = sumoClassName(sumoVcTrolleybus);
    return classKeys;
}

// Positions and shapes in the network file's form, written through an item
// of their own: the model's items keep the bounds of the network file.
template <class Shape> void writeShape(QXmlStreamWriter &writer, const Shape &shape)
{
    SUMOItem().saveShape(writer, shape);
}

// The paths of the source files in dir: nodes, edges, connections, routes,
// detectors, bus stops.
struct Paths
{
    Paths(const SUMONet &net, const QDir &dir)
        : node(SUMONetPrivate::outputFilePath(dir, net.nodeFileName())),
          edge(SUMONetPrivate::outputFilePath(dir, net.edgeFileName())),
          connection(SUMONetPrivate::outputFilePath(dir, net.connectionFileName())),
          route(SUMONetPrivate::outputFilePath(dir, net.routeFileName())),
          detector(SUMONetPrivate::outputFilePath(dir, net.detectorFileName())),
          busStop(SUMONetPrivate::outputFilePath(dir, net.busStopsFileName()))
    {
    }

    const QString node;
    const QString edge;
    const QString connection;
    const QString route;
    const QString detector;
    const QString busStop;
};

// The node file: one "node" per junction, in list order, after the edge ids
// were made unique. False, with errorString set, when it cannot be written.
inline bool saveNodes(SUMONetPrivate &d, const QString &path)
{
    SUMODocument file(path, "SUMONet", QT_TRANSLATE_NOOP("SUMONet", "Error save node file %1: %2"),
                      d.errorString);
    if (!file.isOpen())
        return false;
    d.makeUniqueEdgeIds();
    QXmlStreamWriter &writer = file.writer();
    writer.writeStartElement(QStringLiteral("nodes"));
    for (SUMOJunction *junction : qAsConst(d.junctions)) {
        writer.writeStartElement(QStringLiteral("node"));
        writer.writeAttribute(QStringLiteral("id"), junction->id());
        writer.writeAttribute(QStringLiteral("type"), junction->type());
        SUMOItem().saveXY(writer, junction->pos());
        const GeoShape shape = junction->shape();
        if (!shape.isEmpty())
            writeShape(writer, shape);
        writer.writeEndElement();
        file.spill();
    }
    writer.writeEndElement();
    return file.finish();
}

// The edge file: one "edge" per normal edge with its id, junctions, shape
// and number of lanes, and a "lane" per lane with its classes (allow, from
// the lane's allowed classes), its index and its width (three decimals) when
// it has one. edgeMore(writer, edge, lanes) and laneMore(writer, edge, lane)
// add what a generation writes besides. False, with errorString set, when
// the file cannot be written.
template <class Allow, class EdgeMore, class LaneMore>
bool saveEdges(SUMONetPrivate &d, const QString &path, Allow allow, EdgeMore edgeMore,
               LaneMore laneMore)
{
    SUMODocument file(path, "SUMONet", QT_TRANSLATE_NOOP("SUMONet", "Error save edge file %1: %2"),
                      d.errorString);
    if (!file.isOpen())
        return false;
    QXmlStreamWriter &writer = file.writer();
    writer.writeStartElement(QStringLiteral("edges"));
    for (SUMOEdge *edge : qAsConst(d.edges)) {
        const QList<LanePtr> lanes = edge->lanes();
        writer.writeStartElement(QStringLiteral("edge"));
        writer.writeAttribute(QStringLiteral("id"), edge->id());
        writer.writeAttribute(QStringLiteral("from"), edge->from());
        writer.writeAttribute(QStringLiteral("to"), edge->to());
        const GeoPolyline shape = edge->shape();
        if (!shape.isEmpty())
            writeShape(writer, shape);
        writer.writeAttribute(QStringLiteral("numLanes"), QString::number(lanes.size()));
        edgeMore(writer, edge, lanes);
        for (int k = 0; k < lanes.size(); ++k) {
            const LanePtr &lane = lanes.at(k);
            writer.writeStartElement(QStringLiteral("lane"));
            writer.writeAttribute(QStringLiteral("allow"), allowText(allow(lane->allowed())));
            writer.writeAttribute(QStringLiteral("index"), QString::number(k));
            if (lane->width() > 0)
                writer.writeAttribute(QStringLiteral("width"),
                                      QString::number(lane->width(), 'f', 3));
            laneMore(writer, edge, lane);
            writer.writeEndElement();
        }
        writer.writeEndElement();
        file.spill();
    }
    writer.writeEndElement();
    return file.finish();
}

// The connection file: the links of the list, then the crossings among
// d's internal edges with the link index of their signal, then d's custom
// shapes. False, with errorString set to message (context "SUMONet") when
// the file cannot be written.
inline bool saveConnections(SUMONetPrivate &d, const QString &path, const char *message,
                            const QList<SUMOConnection *> &links)
{
    SUMODocument file(path, "SUMONet", message, d.errorString);
    if (!file.isOpen())
        return false;
    QXmlStreamWriter &writer = file.writer();
    writer.writeStartElement(QStringLiteral("connections"));
    for (SUMOConnection *link : links) {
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
            writer.writeAttribute(QStringLiteral("linkIndex"), QString::number(link->tlIndex()));
        writer.writeEndElement();
        file.spill();
    }
    // The junctions by id as findJunction() finds them (a junction made from
    // a node before an internal one, the last of an id first), in one pass
    // instead of one search per crossing.
    QHash<QString, SUMOJunction *> junctionById;
    for (SUMOEdge *edge : d.internalEdges) {
        if (!edge->isCrossing())
            continue;
        if (junctionById.isEmpty()) {
            for (const QList<SUMOJunction *> *list : {&d.internalJunctions, &d.junctions}) {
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
    for (SUMOCustomShape *shape : d.customShapes) {
        shape->save(writer);
        file.spill();
    }
    writer.writeEndElement();
    return file.finish();
}

// The last link of links from lane fromLane of the edge named fromEdgeId (a
// normal edge before an internal one) to lane toLane of the edge named
// toEdgeId; null when none.
inline SUMOConnection *findConnection(const QList<SUMOEdge *> &edges,
                                      const QList<SUMOEdge *> &internalEdges,
                                      const QList<SUMOConnection *> &links,
                                      const QString &fromEdgeId, const QString &toEdgeId,
                                      int fromLane, int toLane)
{
    SUMOEdge *fromEdge = nullptr;
    for (const QList<SUMOEdge *> *list : {&edges, &internalEdges}) {
        for (SUMOEdge *edge : *list) {
            if (edge->id() == fromEdgeId) {
                fromEdge = edge;
                break;
            }
        }
        if (fromEdge)
            break;
    }
    if (!fromEdge)
        return nullptr;
    for (int i = links.size() - 1; i >= 0; --i) {
        SUMOConnection *link = links.at(i);
        const LanePtr from = link->from();
        const LanePtr to = link->to();
        if (link->fromEdge() != fromEdge || link->toEdge() != toEdgeId || !from || !to)
            continue;
        if (fromEdge->laneIndex(from) == fromLane && to->edge() &&
            to->edge()->laneIndex(to) == toLane)
            return link;
    }
    return nullptr;
}

// The key of a link by its edge ids and lane positions.
inline QString connectionKey(const QString &fromEdgeId, const QString &toEdgeId, int fromLane,
                             int toLane)
{
    return QStringLiteral("%1\n%2\n%3\n%4").arg(fromEdgeId, toEdgeId).arg(fromLane).arg(toLane);
}

// Every link findConnection() can find, under connectionKey() of its
// from-edge id, to-edge id and lane positions: one lookup table instead of
// a search per link of the converted network.
inline QHash<QString, SUMOConnection *> connectionsByLanes(const QList<SUMOEdge *> &edges,
                                                           const QList<SUMOEdge *> &internalEdges,
                                                           const QList<SUMOConnection *> &links)
{
    // findConnection() looks at the first edge of an id only.
    QHash<QString, SUMOEdge *> firstOfId;
    for (const QList<SUMOEdge *> *list : {&edges, &internalEdges}) {
        for (SUMOEdge *edge : *list) {
            if (!firstOfId.contains(edge->id()))
                firstOfId.insert(edge->id(), edge);
        }
    }
    QHash<QString, SUMOConnection *> found;
    // The last link of a key wins, as in findConnection().
    for (SUMOConnection *link : links) {
        SUMOEdge *fromEdge = link->fromEdge();
        const LanePtr from = link->from();
        const LanePtr to = link->to();
        if (!fromEdge || !from || !to || !to->edge() || firstOfId.value(fromEdge->id()) != fromEdge)
            continue;
        found.insert(connectionKey(fromEdge->id(), link->toEdge(), fromEdge->laneIndex(from),
                                   to->edge()->laneIndex(to)),
                     link);
    }
    return found;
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

struct ConvertedNetwork
{
    QList<ConvertedItem> items;
    // The converter's internal lanes: the first one of each link from a
    // normal lane by connectionKey() of the link's lanes, the next one by
    // the lane before it ("<internal edge>_<lane>"), and the length of
    // every lane.
    QHash<QString, QString> via;
    QHash<QString, QString> onward;
    QHash<QString, double> length;
    // Where the converter moved our coordinates to, and the shape text of
    // each of its normal lanes by lane id, in its coordinates.
    QPointF netOffset;
    QHash<QString, QString> normalShape;
};

// Reads the whole network the converter wrote to path into converted, so
// that a file the converter left broken changes nothing. False when there is
// no such file (errorString stays empty), and with errorString set when it
// cannot be opened, is no SUMO network or cannot be read to its end.
inline bool readConvertedNetwork(const QString &path, ConvertedNetwork &converted,
                                 QString &errorString)
{
    if (!QFileInfo::exists(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        errorString =
            SUMONet::tr("Error open net file %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    // The converter declares no document type; one that came from elsewhere
    // could expand into more than any memory holds, and the reader expands
    // it before it reports it: it is looked for in the bytes first.
    const QString documentTypeRefusal =
        SUMONet::tr("a SUMO network has no document type declaration (DTD)");
    KavKernel::DocumentTypePlace place;
    if (KavKernel::findDocumentType(&file, &place)) {
        errorString = SUMONet::tr("Error read net file %1 (row %2, column %3): %4")
                          .arg(file.fileName())
                          .arg(place.line)
                          .arg(place.column)
                          .arg(KavKernel::refusalText(place, documentTypeRefusal));
        return false;
    }
    QXmlStreamReader reader(&file);
    bool rootSeen = false;
    // The crossing whose edge element is open, waiting for its first lane.
    int openCrossing = -1;
    // Whether the open edge element is a normal edge.
    bool openNormal = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (KavKernel::refuseDocumentType(reader, documentTypeRefusal))
            break;
        if (reader.isEndElement() && reader.name() == QLatin1String("edge")) {
            openCrossing = -1;
            openNormal = false;
        }
        if (!reader.isStartElement())
            continue;
        if (!rootSeen) {
            rootSeen = true;
            if (reader.name() != QLatin1String("net")) {
                reader.raiseError(SUMONet::tr("the file holds no SUMO network"));
                break;
            }
            continue;
        }
        const QXmlStreamAttributes attributes = reader.attributes();
        if (reader.name() == QLatin1String("location")) {
            const QStringList offset = attributes.value(QLatin1String("netOffset"))
                                           .toString()
                                           .split(QLatin1Char(','));
            if (offset.size() == 2)
                converted.netOffset = QPointF(offset.at(0).toDouble(), offset.at(1).toDouble());
        } else if (reader.name() == QLatin1String("edge")) {
            openNormal = !attributes.hasAttribute(QLatin1String("function"))
                         || attributes.value(QLatin1String("function")) == QLatin1String("normal");
            const QString crossingEdges =
                attributes.value(QLatin1String("crossingEdges")).toString();
            if (attributes.value(QLatin1String("function")) == QLatin1String("crossing") &&
                !crossingEdges.isEmpty()) {
                ConvertedItem item;
                item.crossing = true;
                item.crossingEdges = crossingEdges;
                openCrossing = converted.items.size();
                converted.items.append(item);
            }
        } else if (reader.name() == QLatin1String("lane")) {
            converted.length.insert(attributes.value(QLatin1String("id")).toString(),
                                    attributes.value(QLatin1String("length")).toDouble());
            if (openNormal)
                converted.normalShape.insert(attributes.value(QLatin1String("id")).toString(),
                                             attributes.value(QLatin1String("shape")).toString());
            if (openCrossing >= 0 && converted.items.at(openCrossing).laneId.isEmpty())
                converted.items[openCrossing].laneId =
                    attributes.value(QLatin1String("id")).toString();
        } else if (reader.name() == QLatin1String("connection") &&
                   attributes.hasAttribute(QLatin1String("via"))) {
            const QString from = attributes.value(QLatin1String("from")).toString();
            const QString via = attributes.value(QLatin1String("via")).toString();
            if (from.startsWith(QLatin1Char(':')))
                converted.onward.insert(from + QLatin1Char('_') +
                                            attributes.value(QLatin1String("fromLane")).toString(),
                                        via);
            else
                converted.via.insert(
                    connectionKey(from, attributes.value(QLatin1String("to")).toString(),
                                  attributes.value(QLatin1String("fromLane")).toInt(),
                                  attributes.value(QLatin1String("toLane")).toInt()),
                    via);
        }
        if (reader.name() == QLatin1String("connection") &&
            attributes.hasAttribute(QLatin1String("linkIndex"))) {
            ConvertedItem item;
            item.from = attributes.value(QLatin1String("from")).toString();
            item.to = attributes.value(QLatin1String("to")).toString();
            item.fromLane = attributes.value(QLatin1String("fromLane")).toInt();
            item.toLane = attributes.value(QLatin1String("toLane")).toInt();
            item.linkIndex = attributes.value(QLatin1String("linkIndex")).toInt();
            item.laneId = attributes.value(QLatin1String("via")).toString();
            converted.items.append(item);
        }
    }
    if (!reader.hasError() && !rootSeen)
        reader.raiseError(SUMONet::tr("the file holds no SUMO network"));
    if (reader.hasError()) {
        errorString = SUMONet::tr("Error read net file %1 (row %2, column %3): %4")
                          .arg(file.fileName())
                          .arg(reader.lineNumber())
                          .arg(reader.columnNumber())
                          .arg(reader.errorString());
        return false;
    }
    return true;
}

// The crossings of the internal edges that have a lane, by the text of the
// edges they cross, the last of a text first.
inline QHash<QString, QList<SUMOEdge *>> crossingsByEdges(const QList<SUMOEdge *> &internalEdges)
{
    QHash<QString, QList<SUMOEdge *>> crossings;
    for (int i = internalEdges.size() - 1; i >= 0; --i) {
        SUMOEdge *edge = internalEdges.at(i);
        if (edge->isCrossing() && edge->firstLane())
            crossings[edge->crossingEdges()].append(edge);
    }
    return crossings;
}

// Takes what the converted network says into the model, in file order: each
// link found among links (by connectionKey()) gets the converter's link
// index, and a custom shape of its internal lane when it has one; each
// crossing of the model that crosses the same edges gets a custom shape of
// its lane. The shapes go by the converter's lane ids: its internal lanes and
// crossings are numbered in its own order, which need not be the model's.
// The converted lengths follow the shapes the next conversion will give.
inline void applyConverted(SUMONetPrivate &d, ConvertedNetwork &converted,
                           const QHash<QString, SUMOConnection *> &links)
{
    // The crossings by the edges they cross, last first.
    const QHash<QString, QList<SUMOEdge *>> crossings = crossingsByEdges(d.internalEdges);
    for (const ConvertedItem &item : qAsConst(converted.items)) {
        if (item.crossing) {
            const QList<SUMOEdge *> edges = crossings.value(item.crossingEdges);
            for (SUMOEdge *edge : edges) {
                const LanePtr lane = edge->firstLane();
                d.customShapes.append(new SUMOCustomShape(
                    item.laneId.isEmpty() ? lane->id() : item.laneId, lane->shape()));
            }
            continue;
        }
        SUMOConnection *link =
            links.value(connectionKey(item.from, item.to, item.fromLane, item.toLane));
        if (!link)
            continue;
        link->setTlIndex(item.linkIndex);
        if (const LanePtr via = link->via()) {
            const QString id = item.laneId.isEmpty() ? via->id() : item.laneId;
            // A movement of one lane here that the converter split keeps
            // the converter's own parts: the whole path given for its first
            // part would be cut where the converter splits it.
            if (!via->linkedLane() && converted.onward.contains(id))
                continue;
            d.customShapes.append(new SUMOCustomShape(id, via->shape()));
            converted.length.insert(id, via->shape().length());
        }
    }
}

// A lane of the converted network and the distance along it at which a lane
// of the model begins (negative where the converter cut the model lane's
// start off).
using Placement = QPair<QString, double>;

// Where the internal lanes of the links that the converted network knows
// begin on the converter's internal lanes of the same movements: the first
// part of a split movement on its first lane, the second on the next one
// when the converter split the movement too, else further along the first.
inline QHash<QString, Placement> internalLanePlacements(const ConvertedNetwork &converted,
                                                       const QHash<QString, SUMOConnection *> &links)
{
    QHash<QString, Placement> placed;
    for (auto it = links.cbegin(); it != links.cend(); ++it) {
        const LanePtr via = it.value()->via();
        const QString first = converted.via.value(it.key());
        if (!via || first.isEmpty())
            continue;
        placed.insert(via->id(), qMakePair(first, 0.0));
        if (const LanePtr second = via->linkedLane()) {
            const QString onward = converted.onward.value(first);
            placed.insert(second->id(), onward.isEmpty() ? qMakePair(first, via->length())
                                                         : qMakePair(onward, 0.0));
        }
    }
    return placed;
}

// The shape of a normal lane of the converted network in our coordinates;
// empty when the network has no such lane.
inline QVector<QPointF> convertedShape(const ConvertedNetwork &converted, const QString &laneId)
{
    QVector<QPointF> points;
    const QStringList pairs =
        converted.normalShape.value(laneId).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &pair : pairs) {
        const int comma = pair.indexOf(QLatin1Char(','));
        if (comma < 0)
            continue;
        points << QPointF(pair.leftRef(comma).toDouble(), pair.midRef(comma + 1).toDouble())
                      - converted.netOffset;
    }
    return points;
}

// Moves every induction loop whose lane has a placement onto the lane the
// placement names, at the same distance from where the model lane begins
// (where the converter split a movement that is one lane here, a position
// beyond its first lane lies on the next one), kept on that lane: positions
// are written to a tenth of a metre, so one rounded up could lie beyond the
// lane's end.
inline void placeDetectors(const QList<SUMODetector *> &detectors,
                           const QHash<QString, Placement> &placements,
                           const ConvertedNetwork &converted)
{
    for (SUMODetector *detector : detectors) {
        const LanePtr lane = detector->lane();
        const auto placed = lane ? placements.value(lane->id()) : Placement(QString(), 0.0);
        if (placed.first.isEmpty())
            continue;
        QString laneId = placed.first;
        double pos = qMax(0.0, placed.second + detector->pos());
        for (int step = 0; step < 2; ++step) {
            const double first = converted.length.value(laneId, -1);
            const QString onward = converted.onward.value(laneId);
            if (first < 0 || pos <= first || onward.isEmpty())
                break;
            pos -= first;
            laneId = onward;
        }
        const double length = converted.length.value(laneId, -1);
        if (length >= 0)
            pos = qMin(pos, std::floor(length * 10) / 10);
        detector->placeOnLane(laneId, pos);
    }
}

} // namespace SUMOSource

KAV_GENERATION_END
