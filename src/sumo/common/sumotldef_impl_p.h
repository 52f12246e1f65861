// The signal definition file of a SUMO export, written alike by both model
// generations: per granule (one controller) its signalised junctions with
// their link states and the link indices each signal group releases, the
// push buttons of the groups' crosswalks, the detector inputs of the
// junctions and the controller's section detectors.
//
// Included by one source of each library, after the declarations of
// SUMONetPrivate, SUMODocument and the network classes it names. The writer
// takes a class of static members for what the two models keep apart:
//   using Network = ...;                                the network class
//   Network *network(const SUMONetPrivate &);           the exported network
//   SUMOEdge *crossing(const SUMONetPrivate &, CrossWalk *);
//   SUMOEdge *walkingArea(const SUMONetPrivate &, WalkingArea *);
//   CrossWalk *crosswalk(const WalkingArea::Item *);
//   bool cwStart(const WalkingArea::Item *);
//   QVariant property(const QObject *, const char *);   a user's property
//   double distance(Detector *, Node *);                from detector to node
//   void writeProjection(QXmlStreamWriter &, const char *projection);
#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QXmlStreamWriter>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

KAV_GENERATION_BEGIN

namespace {

// The link indices one signal group releases at one junction.
struct TlDefGroupLinks
{
    SignalGroup *group = nullptr;
    QStringList indices;
};

// Lookups shared by all granules of one file.
struct TlDefIndex
{
    // The first priority or traffic-light junction of each id.
    QHash<QString, SUMOJunction *> junctionById;
    // The first SUMO detector of each id.
    QHash<QString, SUMODetector *> detectorById;
    // The named composite detectors with a SUMO detector, in the order of
    // the model's detectors, with the SUMO detector's id.
    QList<QPair<CompositeDetector *, QString>> composites;
    // The network's detectors under each edge and under each lane
    // connection, in child order: one walk through the network instead of
    // one through each edge's objects for each of its junctions.
    // Sorted by carrier; the detectors of one carrier keep their order.
    std::vector<std::pair<QObject *, Detector *>> detectorsUnder;

    QList<Detector *> detectorsOf(QObject *carrier) const
    {
        const auto range = std::equal_range(
            detectorsUnder.begin(), detectorsUnder.end(), std::make_pair(carrier, nullptr),
            [](const std::pair<QObject *, Detector *> &a, const std::pair<QObject *, Detector *> &b) {
                return std::less<QObject *>()(a.first, b.first);
            });
        QList<Detector *> list;
        for (auto it = range.first; it != range.second; ++it)
            list.append(it->second);
        return list;
    }
};

template <class Access> class TlDefWriter
{
public:
    using Network = typename Access::Network;

    TlDefWriter(const SUMONetPrivate &model, Network *network) : m_model(model), m_network(network)
    {
    }

    // The whole file; errorString is cleared first and set when the file
    // cannot be written.
    static void save(SUMONetPrivate &model, const QString &path, const char *projection)
    {
        model.errorString.clear();
        SUMODocument file(path, "SUMONetPrivate",
                          QT_TRANSLATE_NOOP("SUMONetPrivate", "Error save tlDef file %1: %2"),
                          model.errorString);
        if (!file.isOpen())
            return;
        QXmlStreamWriter &writer = file.writer();
        writer.writeStartElement(QStringLiteral("tldefs"));
        Access::writeProjection(writer, projection);

        if (Network *network = Access::network(model)) {
            TlDefWriter tlDef(model, network);
            tlDef.makeIndex();
            const QList<Granule *> granules = network->template findChildren<Granule *>();
            for (Granule *granule : granules) {
                tlDef.writeGranule(writer, granule);
                file.spill();
            }
        }

        writer.writeEndElement();
        file.finish();
    }

private:
    void makeIndex()
    {
        TlDefIndex &index = m_index;
        index.detectorById.reserve(m_model.detectors.size());
        // A detector counts for the nearest edge and the nearest lane
        // connection it lies below, as a search below those would find it.
        const QList<Detector *> all = m_network->template findChildren<Detector *>();
        for (Detector *detector : all) {
            bool edgeSeen = false;
            bool connectionSeen = false;
            for (QObject *up = detector->parent(); up && !(edgeSeen && connectionSeen);
                 up = up->parent()) {
                if (!edgeSeen && qobject_cast<Edge *>(up)) {
                    index.detectorsUnder.emplace_back(up, detector);
                    edgeSeen = true;
                } else if (!connectionSeen && qobject_cast<Connection *>(up)) {
                    index.detectorsUnder.emplace_back(up, detector);
                    connectionSeen = true;
                }
            }
        }
        std::stable_sort(
            index.detectorsUnder.begin(), index.detectorsUnder.end(),
            [](const std::pair<QObject *, Detector *> &a, const std::pair<QObject *, Detector *> &b) {
                return std::less<QObject *>()(a.first, b.first);
            });
        for (SUMOJunction *junction : m_model.junctions) {
            if (!junction)
                continue;
            const QString type = junction->type();
            if ((type == trafficLight() || type == priority()) &&
                !index.junctionById.contains(junction->id()))
                index.junctionById.insert(junction->id(), junction);
        }
        for (SUMODetector *detector : m_model.detectors) {
            if (!detector)
                continue;
            const QString id = detector->id();
            if (!index.detectorById.contains(id))
                index.detectorById.insert(id, detector);
            bool isNumber = false;
            const int objectId = id.toInt(&isNumber);
            auto *composite =
                isNumber ? qobject_cast<CompositeDetector *>(m_network->findObject(objectId))
                         : nullptr;
            if (composite && !composite->objectName().isEmpty())
                index.composites.append({composite, id});
        }
    }

    static QString trafficLight() { return QStringLiteral("traffic_light"); }
    static QString priority() { return QStringLiteral("priority"); }

    // A section without a controller number belongs to the granule that
    // holds the edges of both of its detector groups.
    static bool belongsTo(CompositeDetector *composite, Granule *granule)
    {
        if (composite->tl() >= 1)
            return composite->tl() == granule->tlId();
        DetectorGroup *start = composite->start();
        DetectorGroup *end = composite->end();
        if (!start || !end || !start->edge() || !end->edge())
            return false;
        const QList<Edge *> edges = granule->edges();
        return edges.contains(start->edge()) && edges.contains(end->edge());
    }

    // The signal groups of the network object a link was made from: the
    // groups of a lane connection or the group of a crosswalk. The object's
    // "sumo_signal" text, when there is one, gives the link's initial state.
    QList<SignalGroup *> linkGroups(SUMOConnection *link, QChar *state) const
    {
        QList<SignalGroup *> groups;
        NetObject *object = m_network->findObject(link->netConnectionId());
        if (auto *connection = qobject_cast<Connection *>(object)) {
            groups = connection->signalGroups();
        } else if (auto *crosswalk = qobject_cast<CrossWalk *>(object)) {
            groups.append(crosswalk->signalGroup());
        } else {
            return groups;
        }
        const QString signal = Access::property(object, "sumo_signal").toString();
        if (!signal.isEmpty())
            *state = signal.at(0);
        return groups;
    }

    void writeButtons(QXmlStreamWriter &writer, SignalGroup *group) const
    {
        for (CrossWalk *crosswalk : group->crossWalks()) {
            SUMOEdge *crossing = crosswalk ? Access::crossing(m_model, crosswalk) : nullptr;
            if (!crossing || (crosswalk->button1() < 0 && crosswalk->button2() < 0))
                continue;
            const QList<WalkingArea *> areas = crosswalk->walkingAreas();
            for (WalkingArea *area : areas) {
                SUMOEdge *areaEdge = area ? Access::walkingArea(m_model, area) : nullptr;
                if (!areaEdge)
                    continue;
                for (const WalkingArea::Item *item : area->items()) {
                    if (!item || Access::crosswalk(item) != crosswalk)
                        continue;
                    const int button =
                        Access::cwStart(item) ? crosswalk->button1() : crosswalk->button2();
                    if (button < 0)
                        continue;
                    writer.writeStartElement(QStringLiteral("button"));
                    writer.writeAttribute(QStringLiteral("id"), QString::number(button));
                    writer.writeAttribute(QStringLiteral("edge"), crossing->id());
                    writer.writeAttribute(QStringLiteral("wa"), areaEdge->id());
                    writer.writeEndElement();
                }
            }
        }
    }

    // The element "junction" of a traffic-light junction.
    void writeJunction(QXmlStreamWriter &writer, SUMOJunction *junction) const
    {
        const int n = qMax(junction->connectionsCount(), 0);
        QString state(n, QLatin1Char('O'));
        // In the order in which the links first name each group, so that
        // the file does not depend on where the groups lie in memory.
        QList<TlDefGroupLinks> groups;
        QHash<SignalGroup *, int> groupPosition;
        for (int i = 0; i < n; ++i) {
            SUMOConnection *link = junction->connection(i);
            if (!link)
                continue;
            const QString index = QString::number(link->tlIndex());
            QChar signal = state.at(i);
            const QList<SignalGroup *> linkSignalGroups = linkGroups(link, &signal);
            state[i] = signal;
            for (SignalGroup *group : linkSignalGroups) {
                if (!group)
                    continue;
                auto it = groupPosition.constFind(group);
                if (it == groupPosition.constEnd()) {
                    it = groupPosition.insert(group, groups.size());
                    groups.append({group, QStringList()});
                }
                groups[it.value()].indices.append(index);
            }
        }

        writer.writeStartElement(QStringLiteral("junction"));
        writer.writeAttribute(QStringLiteral("id"), junction->id());
        writer.writeAttribute(QStringLiteral("connections_count"), QString::number(n));
        writer.writeAttribute(QStringLiteral("init_state"), state);
        for (const TlDefGroupLinks &entry : qAsConst(groups)) {
            writer.writeStartElement(QStringLiteral("sg"));
            writer.writeAttribute(QStringLiteral("id"), QString::number(entry.group->tlId()));
            const QString green = Access::property(entry.group, "sumo_green").toString();
            if (!green.isEmpty())
                writer.writeAttribute(QStringLiteral("sumo_green"), green);
            writer.writeCharacters(entry.indices.join(QLatin1Char(',')));
            writeButtons(writer, entry.group);
            writer.writeEndElement();
        }
        writer.writeEndElement();
    }

    // The detectors that may serve node as controller inputs: those of its
    // edges, the last edge first, each edge's followed by those on the lane
    // connections leaving the edge's stop lines at the node. Each detector
    // is taken once.
    QList<Detector *> nodeDetectors(Node *node) const
    {
        QList<Detector *> list;
        QSet<Detector *> taken;
        auto take = [&](Detector *detector) {
            if (detector && !taken.contains(detector)) {
                taken.insert(detector);
                list.append(detector);
            }
        };
        const QList<Edge *> edges = node->edges();
        for (int i = edges.size() - 1; i >= 0; --i) {
            Edge *edge = edges.at(i);
            if (!edge)
                continue;
            const QList<Detector *> onEdge = m_index.detectorsOf(edge);
            for (Detector *detector : onEdge)
                take(detector);
            for (Lane *lane : edge->lanes()) {
                if (!lane || !lane->hasStopline(node) || !lane->stopline())
                    continue;
                for (Connection *connection : lane->stopline()->connections()) {
                    if (!connection)
                        continue;
                    const QList<Detector *> onConnection = m_index.detectorsOf(connection);
                    for (Detector *detector : onConnection)
                        take(detector);
                }
            }
        }
        return list;
    }

    // Of detectors sharing a controller input number one is kept: a
    // detector on a lane before one on a lane connection, of two on lanes
    // the one nearer the node (the later one at equal distances), of two on
    // connections the earlier one.
    static QList<Detector *> withoutDuplicateInputs(Node *node, const QList<Detector *> &detectors)
    {
        const int count = detectors.size();
        std::vector<char> excluded(size_t(count), 0);
        std::vector<char> onLane(size_t(count), 0);
        std::vector<double> distance(size_t(count), 0.0);
        for (int i = 0; i < count; ++i) {
            Detector *detector = detectors.at(i);
            onLane[size_t(i)] = qobject_cast<Lane *>(detector->parent()) != nullptr;
            if (onLane[size_t(i)] && detector->tlId() >= 0)
                distance[size_t(i)] = Access::distance(detector, node);
        }
        for (int a = 0; a < count; ++a) {
            const int input = detectors.at(a)->tlId();
            if (input < 0)
                continue;
            for (int b = a + 1; b < count; ++b) {
                if (detectors.at(b)->tlId() != input)
                    continue;
                if (!onLane[size_t(b)])
                    excluded[size_t(b)] = 1;
                else if (!onLane[size_t(a)])
                    excluded[size_t(a)] = 1;
                else if (distance[size_t(b)] > distance[size_t(a)])
                    excluded[size_t(b)] = 1;
                else
                    excluded[size_t(a)] = 1;
            }
        }
        QList<Detector *> kept;
        for (int i = 0; i < count; ++i) {
            if (!excluded[size_t(i)] && detectors.at(i)->tlId() >= 0)
                kept.append(detectors.at(i));
        }
        return kept;
    }

    void writeDetectorInputs(QXmlStreamWriter &writer, Node *node) const
    {
        const QList<Detector *> inputs = withoutDuplicateInputs(node, nodeDetectors(node));
        for (Detector *detector : inputs) {
            SUMODetector *sumoDetector =
                m_index.detectorById.value(QString::number(detector->id()));
            if (!sumoDetector)
                continue;
            writer.writeStartElement(QStringLiteral("dt"));
            writer.writeAttribute(QStringLiteral("id"), QString::number(detector->tlId()));
            writer.writeCharacters(sumoDetector->id());
            writer.writeEndElement();
        }
    }

    void writeGranule(QXmlStreamWriter &writer, Granule *granule) const
    {
        writer.writeStartElement(QStringLiteral("tl"));
        writer.writeAttribute(QStringLiteral("id"), QString::number(granule->tlId()));
        const QList<Node *> nodes = granule->nodes();
        for (Node *node : nodes) {
            if (!node || node->type() == Node::DeadEnd)
                continue;
            SUMOJunction *junction = m_index.junctionById.value(QString::number(node->id()));
            if (!junction)
                continue;
            if (junction->type() == trafficLight())
                writeJunction(writer, junction);
            writeDetectorInputs(writer, node);
        }
        for (const auto &entry : m_index.composites) {
            CompositeDetector *composite = entry.first;
            if (!belongsTo(composite, granule))
                continue;
            writer.writeStartElement(QStringLiteral("sens"));
            writer.writeAttribute(QStringLiteral("id"), QString::number(composite->id()));
            writer.writeAttribute(QStringLiteral("name"), composite->objectName());
            writer.writeCharacters(entry.second);
            writer.writeEndElement();
        }
        writer.writeEndElement();
    }

    const SUMONetPrivate &m_model;
    Network *m_network;
    TlDefIndex m_index;
};

} // namespace

KAV_GENERATION_END
