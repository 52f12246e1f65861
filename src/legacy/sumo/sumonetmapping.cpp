// Demand and detection of a legacy network on its SUMO model: the SUMO edge
// lists of routes, the detectors and the traffic assignment zones.
#include "sumonet_p.h"

#include "legacy/control/compositedetector.h"
#include "legacy/road/connection.h"
#include "legacy/model/customobject.h"
#include "legacy/control/detector.h"
#include "legacy/control/detectorgroup.h"
#include "legacy/road/edge.h"
#include "legacy/model/kavrel.h"
#include "legacy/road/lane.h"
#include "legacy/road/node.h"
#include "legacy/control/route.h"
#include "legacy/road/split.h"
#include "legacy/road/stopline.h"

#include <QVariant>

#include <cmath>
#include <limits>

namespace {

// Reads an object id from a property typed in as text. A property that is not set gives an empty
// string, which fails to parse, so a missing id and a malformed one both come back as *ok ==
// false.
int readId(const QVariant &value, bool *ok)
{
    return value.toString().trimmed().toInt(ok);
}

// NaN stands for "no weight given", whether the property is missing or is not a number.
// pickZoneEdge relies on this mark to tell an unset weight from an explicit 0.
double readWeight(const QVariant &value)
{
    bool ok = false;
    const double weight = value.toString().toDouble(&ok);
    return ok ? weight : std::numeric_limits<double>::quiet_NaN();
}

// The edge and weight a zone keeps of its weighted edges: the last one
// visited, NaN weights sharing what the others leave of 1.
void pickZoneEdge(const QList<QPair<SUMOEdge *, double>> &weights, SUMOEdge **edge, int *weight)
{
    // The remainder has to be known before any share is worked out, hence two passes over the
    // list. With an empty list neither pass runs, and *edge and *weight keep what the caller had
    // in them.
    double rest = 1.0;
    int unset = 0;
    for (const auto &entry : weights) {
        if (std::isnan(entry.second))
            ++unset;
        else
            rest -= entry.second;
    }
    for (const auto &entry : weights) {
        // The division happens for a NaN entry only, so unset is at least 1 here.
        double w = std::isnan(entry.second) ? rest / unset : entry.second;
        // Explicit weights may add up to more than 1: 0.8, 0.7 and one unset leave a rest of -0.5,
        // and the unset entry then gets 0 instead of a negative share.
        if (w < 0 || w > 1 || std::isnan(w))
            w = 0;
        *edge = entry.first;
        *weight = int(w);
    }
}

} // namespace

void SUMONetPrivate::makeRoutes()
{
    for (Route *route : net->findChildren<Route *>()) {
        QList<SUMOEdge *> *list = routeEdgeList(route, false);
        const QString key = QString::number(route->id());
        // The map owns its lists. Deleting the old one first lets this run again, or meet a second
        // route with the same id, without a leak; for a new key it deletes a null pointer, which
        // does nothing.
        delete routeEdges.value(key);
        routeEdges.insert(key, list);
    }
}

// Gives each detector the SUMO lane it lies on and its distance along it, then turns each
// composite detector into one detector spanning a start and an end lane. The second half looks
// lanes up in lineLanes, so that map must be filled before.
void SUMONetPrivate::placeDetectors()
{
    for (Detector *detector : net->findChildren<Detector *>()) {
        const QPointF pos = detector->pos();
        QSharedPointer<SUMOLane> best;
        double bestDistance = std::numeric_limits<double>::infinity();
        // Keeps the lane on which the detector projects onto a segment at the smallest distance
        // from the lane's start; on a tie the lane tried first stays. With lateralLimit the point
        // must also lie within 0.1 of the lane's line, which rules out the neighbouring lanes of
        // the same edge.
        auto tryLane = [&](const QSharedPointer<SUMOLane> &lane, bool lateralLimit) {
            double distance = 0;
            double offset = 0;
            bool onSegment = false;
            lane->shape().pointOn(pos, &distance, true, &offset, &onSegment);
            if (onSegment && (!lateralLimit || std::fabs(offset) < 0.1) && distance < bestDistance) {
                best = lane;
                bestDistance = distance;
            }
        };
        if (auto *lane = qobject_cast<Lane *>(detector->parent())) {
            for (SUMOEdge *edge : edgeMap.values(lane->edge())) {
                for (const QSharedPointer<SUMOLane> &sumoLane : edge->lanes())
                    tryLane(sumoLane, true);
            }
        } else if (auto *connection = qobject_cast<Connection *>(detector->parent())) {
            // A connection cut at a waiting place has two internal lanes here, an uncut one has a
            // single lane. They belong to this movement alone, so no lateral limit is needed to
            // tell them apart.
            for (const QSharedPointer<SUMOLane> &sumoLane : connectionLanes.values(connection))
                tryLane(sumoLane, false);
        }
        // Reached without a lane when the parent is neither a lane nor a connection, or when the
        // point projects onto none of the candidates; such a detector gets no SUMO counterpart.
        if (!best)
            continue;
        double distance = bestDistance;
        // Positions are measured along the edge's first lane, so that detectors side by side on
        // different lanes are placed by the same line.
        if (best->edge() && best->edge()->firstLane() != best)
            best->edge()->firstLane()->shape().pointOn(pos, &distance, true, nullptr, nullptr);
        // The first lane may be longer than the detector's own: 52.4 measured there on a lane of
        // length 50 becomes 50, which keeps the position on the lane.
        if (distance > best->length())
            distance = best->length();
        detectors.append(new SUMODetector(QString::number(detector->id()), best, distance));
    }

    for (CompositeDetector *composite : net->findChildren<CompositeDetector *>()) {
        DetectorGroup *start = composite->start();
        DetectorGroup *end = composite->end();
        if (!start || !end)
            continue;
        if (!composite->edges().isEmpty()) {
            qWarning("composite detectors with edges count > 1 not supported");
            continue;
        }
        // Holds the start lane first and the end lane last. Each group adds at most one lane, from
        // its first detector whose lane is mapped, so fewer than two entries means that one end
        // was not found.
        QList<QSharedPointer<SUMOLane>> lanes;
        for (Detector *detector : start->detectors()) {
            auto *lane = qobject_cast<Lane *>(detector->parent());
            // The start group is looked up by the stop line of its lane, the end group by the
            // start line: the same keys that give a connection its lanes into and out of a
            // junction.
            if (lane && lineLanes.contains(lane->stopline())) {
                lanes << lineLanes.value(lane->stopline());
                break;
            }
        }
        for (Detector *detector : end->detectors()) {
            auto *lane = qobject_cast<Lane *>(detector->parent());
            if (lane && lineLanes.contains(lane->startline())) {
                lanes << lineLanes.value(lane->startline());
                break;
            }
        }
        if (lanes.size() < 2)
            continue;
        double pos = 0;
        double endPos = 0;
        lanes.constFirst()->shape().pointOn(start->pos(), &pos, true, nullptr, nullptr);
        lanes.constLast()->shape().pointOn(end->pos(), &endPos, true, nullptr, nullptr);
        detectors.append(new SUMODetector(QString::number(composite->id()), lanes, pos, endPos));
    }
}

void SUMONetPrivate::makeZones()
{
    errorString.clear();
    QList<Node *> deadEnds;
    for (Node *node : net->findChildren<Node *>()) {
        if (node->type() == Node::DeadEnd)
            deadEnds << node;
    }
    int pedestrianZones = 0;
    // With fewer than two dead ends neither the T zones nor the pedestrian P zones are made.
    if (deadEnds.size() >= 2) {
        for (int k = 0; k < deadEnds.size(); ++k) {
            Node *node = deadEnds.at(k);
            auto *record = new TazRecord;
            record->id = QStringLiteral("T%1").arg(k + 1);
            for (Edge *edge : node->edges()) {
                const QList<SUMOEdge *> candidates = edgeMap.values(edge);
                if (candidates.isEmpty())
                    continue;
                for (SUMOEdge *candidate : candidates) {
                    for (const QSharedPointer<SUMOLane> &lane : candidate->lanes()) {
                        if (!lane->lane() || !(lane->allowed() & Split::vcPedestrian))
                            continue;
                        // Each pedestrian lane gets a zone of its own, with its edge as both
                        // source and sink; the P numbers run on across all dead ends. laneTaz lets
                        // the zone be found again from the legacy lane.
                        auto *pedestrian = new TazRecord;
                        pedestrian->id = QStringLiteral("P%1").arg(++pedestrianZones);
                        pedestrian->source = pedestrian->sink = candidate;
                        pedestrian->sourceWeight = pedestrian->sinkWeight = 1;
                        laneTaz.insert(lane->lane(), pedestrian->id);
                        tazRecords.append(pedestrian);
                    }
                }
                SUMOEdge *first = candidates.constFirst();
                // Starts false for an edge without lanes. The test is for equality, so a lane that
                // pedestrians share with another class still counts for the T zone.
                bool onlyPedestrians = !first->lanes().isEmpty();
                for (const QSharedPointer<SUMOLane> &lane : first->lanes())
                    onlyPedestrians = onlyPedestrians && lane->allowed() == Split::vcPedestrian;
                if (onlyPedestrians)
                    continue;
                // An edge cut into pieces has several SUMO edges per direction:
                // the zone takes the one leaving the dead end as its source and
                // the one entering it as its sink.
                const QString nodeId = QString::number(node->id());
                SUMOEdge *leaving = nullptr;
                SUMOEdge *entering = nullptr;
                for (SUMOEdge *candidate : candidates) {
                    if (!leaving && candidate->from() == nodeId)
                        leaving = candidate;
                    if (!entering && candidate->to() == nodeId)
                        entering = candidate;
                }
                // A dead end with several edges keeps the source and sink of the last edge that
                // provides them, and an edge with only one direction leaves the other side
                // untouched.
                if (leaving) {
                    record->source = leaving;
                    record->sourceWeight = 1;
                }
                if (entering) {
                    record->sink = entering;
                    record->sinkWeight = 1;
                }
            }
            tazRecords.append(record);
        }
    }

    for (CustomObject *zone : net->findChildren<CustomObject *>()) {
        if (zone->objectName() != QLatin1String("TAZ"))
            continue;
        QList<QPair<SUMOEdge *, double>> sources;
        QList<QPair<SUMOEdge *, double>> sinks;
        // An edge listed twice in a zone keeps the weight of its first entry.
        auto contains = [](const QList<QPair<SUMOEdge *, double>> &list, SUMOEdge *edge) {
            for (const auto &entry : list) {
                if (entry.first == edge)
                    return true;
            }
            return false;
        };
        for (CustomObject *item : zone->findChildren<CustomObject *>()) {
            if (item->objectName() != QLatin1String("Edge"))
                continue;
            bool ok = false;
            const int edgeId = readId(item->property("#text"), &ok);
            auto *edge = ok ? qobject_cast<Edge *>(net->findObject(edgeId)) : nullptr;
            if (!edge) {
                qWarning("invalid edge in taz");
                continue;
            }
            const int nodeId = readId(item->property("end_node"), &ok);
            auto *node = ok ? qobject_cast<Node *>(net->findObject(nodeId)) : nullptr;
            if (!node) {
                qWarning("invalid node in taz");
                continue;
            }
            for (SUMOEdge *sumoEdge : edgeMap.values(edge)) {
                const QSharedPointer<SUMOLane> lane = sumoEdge->firstLane();
                if (!lane || !lane->lane())
                    continue;
                // The legacy lane behind the SUMO edge tells its direction: if it ends at the
                // item's end node the edge is a sink, otherwise a source. One item can therefore
                // supply both, each with its own weight property.
                if (lane->lane()->endNode() != node) {
                    if (!contains(sources, sumoEdge))
                        sources.append({sumoEdge, readWeight(item->property("src_weight"))});
                } else if (!contains(sinks, sumoEdge)) {
                    sinks.append({sumoEdge, readWeight(item->property("dest_weight"))});
                }
            }
        }
        auto *record = new TazRecord;
        record->id = zone->property("taz_name").toString();
        pickZoneEdge(sources, &record->source, &record->sourceWeight);
        pickZoneEdge(sinks, &record->sink, &record->sinkWeight);
        tazRecords.append(record);
    }
}
