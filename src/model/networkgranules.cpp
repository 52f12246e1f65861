// The objects that a set of granules needs in a partial document, and the
// granule files written from them.
#include "network.h"
#include "network_p.h"

#include "control/control_p.h"
#include "control/detectorgroup.h"
#include "control/granule.h"
#include "control/signalgroup.h"
#include "road/connection.h"
#include "road/crosswalk.h"
#include "road/edge.h"
#include "road/edgegroup.h"
#include "road/lane.h"
#include "road/node.h"

#include "geometry/kernel/documentorder.h"

#include <QSet>

namespace Kavrela {

namespace {

// What the collection needs of a composite detector: its controller number,
// its two detector groups and the edges of its section.
int compositeTl(CompositeDetector *composite)
{
    return composite->tl();
}

DetectorGroup *compositeStart(CompositeDetector *composite)
{
    return composite->start();
}

DetectorGroup *compositeEnd(CompositeDetector *composite)
{
    return composite->end();
}

QList<Edge *> compositeEdges(CompositeDetector *composite)
{
    return composite->edges();
}

NetObject *compositeObject(CompositeDetector *composite)
{
    return composite;
}

// The result list with a set beside it for the presence checks.
class Collection : public KavKernel::OrderedCollection<NetObject>
{
public:
    void addNodes(Edge *edge)
    {
        Node *start = edge->start();
        if (!start)
            return;
        add(start);
        add(edge->end());
    }

    // Detector groups below the object, in depth-first child order.
    void addDetectorGroups(QObject *obj) { addFound<DetectorGroup>(obj); }

    // The edge group of an edge with every edge of it (their nodes and
    // detector groups), then the group itself.
    void addEdgeGroup(Edge *edge)
    {
        EdgeGroup *group = edge->group();
        if (!group || contains(group))
            return;
        const QList<Edge *> edges = group->edges();
        for (Edge *other : edges) {
            if (contains(other))
                continue;
            append(other);
            addNodes(other);
            addDetectorGroups(other);
        }
        append(group);
    }
};

} // namespace

QList<NetObject *> Network::objectsForGranules(QList<Granule *> granules)
{
    Collection r;
    for (Granule *granule : qAsConst(granules)) {
        if (!granule)
            continue;
        const QList<Node *> nodes = granule->nodes();
        for (Node *node : nodes)
            r.append(node);

        const QList<CrossWalk *> crosswalks = granule->crosswalks();
        for (CrossWalk *crosswalk : crosswalks)
            r.add(crosswalk);
        const QList<SignalGroup *> signalGroups = granule->findChildren<SignalGroup *>();
        for (SignalGroup *signalGroup : signalGroups) {
            for (CrossWalk *crosswalk : signalGroup->crossWalks())
                r.add(crosswalk);
        }

        const QList<Edge *> edges = granule->edges();
        for (Edge *edge : edges) {
            if (r.contains(edge))
                continue;
            r.addNodes(edge);
            r.append(edge);
            r.addEdgeGroup(edge);
            r.addDetectorGroups(edge);
        }

        // The composite detectors of this controller that start or end at a
        // collected detector group, with their sections.
        r.eachBackwards<DetectorGroup>([&](DetectorGroup *group) {
            const QList<CompositeDetector *> composites = group->compositeDetectors();
            for (CompositeDetector *composite : composites) {
                NetObject *obj = compositeObject(composite);
                if (!obj || r.contains(obj) || compositeTl(composite) != granule->tlId())
                    continue;
                for (DetectorGroup *end : {compositeStart(composite), compositeEnd(composite)}) {
                    if (!end)
                        continue;
                    r.add(end);
                    Edge *edge = end->edge();
                    if (!edge || r.contains(edge))
                        continue;
                    r.addNodes(edge);
                    r.append(edge);
                    r.addEdgeGroup(edge);
                    r.addDetectorGroups(edge);
                }
                const QList<Edge *> sectionEdges = compositeEdges(composite);
                for (Edge *edge : sectionEdges) {
                    if (!edge || r.contains(edge))
                        continue;
                    r.append(edge);
                    r.addEdgeGroup(edge);
                    r.addDetectorGroups(edge);
                }
                r.append(obj);
            }
        });
        r.append(granule);
    }
    if (r.list().isEmpty())
        return {};

    // The lane connections between collected edges at collected junctions.
    QList<NetObject *> result = r.list();
    const QList<Connection *> connections = findChildren<Connection *>();
    for (int i = connections.size() - 1; i >= 0; --i) {
        Connection *connection = connections.at(i);
        Node *junction = connection->junction();
        if (!junction || junction->edgesCount() < 2 || !r.contains(junction))
            continue;
        Lane *startLane = connection->startLane();
        Lane *endLane = connection->endLane();
        if (!startLane || !r.contains(startLane->edge()) || !endLane ||
            !r.contains(endLane->edge()))
            continue;
        result.append(connection);
    }
    return result;
}

namespace {

// The translated name of the object's class ("Connection", "Signal group").
QString displayName(const NetObject *obj)
{
    const QString name = obj->property("className").toString();
    return name.isEmpty() ? QString::fromLatin1(obj->metaObject()->className()) : name;
}

// Empty when every top-level object that the listed objects (or objects
// written inside them) need is listed too, so that their document reads on
// its own; else what is missing. A granule whose node list lacks the
// junction of its signal groups, say, leaves out the connections the groups
// name.
QString missingFromGranuleFile(Network *network, const QList<NetObject *> &objects)
{
    const QSet<NetObject *> listed(objects.cbegin(), objects.cend());
    for (NetObject *obj : objects) {
        QList<NetObject *> written = obj->findChildren<NetObject *>();
        written.prepend(obj);
        for (NetObject *part : qAsConst(written)) {
            const QSet<NetObject *> needed = part->neededToplevelObjects();
            // The first missing one in id order, so that the message is the
            // same on every run.
            NetObject *missing = nullptr;
            for (NetObject *other : needed) {
                if (other && other->parent() == network && !listed.contains(other) &&
                    (!missing || other->id() < missing->id()))
                    missing = other;
            }
            if (missing) {
                return Network::tr("%1 %2 needs %3 %4, which the granule file does not hold")
                    .arg(displayName(part), part->printableName(), displayName(missing),
                         missing->printableName());
            }
        }
    }
    return QString();
}

} // namespace

bool Network::saveGranules(QXmlStreamWriter &writer, QList<Granule *> granules, bool fullData)
{
    Q_D(Network);
    d->errorString.clear();
    const QList<NetObject *> objects = objectsForGranules(granules);
    const QString missing = missingFromGranuleFile(this, objects);
    if (!missing.isEmpty()) {
        d->errorString = missing;
        return false;
    }
    return save(writer, objects, fullData);
}

bool Network::saveGranules(const QString &fileName, QList<Granule *> granules, bool fullData)
{
    Q_D(Network);
    d->errorString.clear();
    const QList<NetObject *> objects = objectsForGranules(granules);
    const QString missing = missingFromGranuleFile(this, objects);
    if (!missing.isEmpty()) {
        d->errorString = missing;
        return false;
    }
    // The partial file writer replaces the file only when the whole document
    // was written.
    return save(fileName, objects, fullData);
}

} // namespace Kavrela
