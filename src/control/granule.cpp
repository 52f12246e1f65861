/*
 * Keeps a set of nodes together with the edges at them, and links itself to each of these objects
 * so that it is told of their destruction. Changes to the node set mark dfContent; pos()
 * recomputes the centre only when it is asked for while that mark stands. Reading an element
 * collects the node references first and applies them in one step through setNodes, which touches
 * only the links that differ. The links must be given back before the private data goes, which the
 * destructor sees to.
 */
#include "granule.h"
#include "model/elementwriters_p.h"

#include "control_p.h"
#include "signalgroup.h"

#include "geometry/geotext.h"
#include "geometry/geoutil.h"
#include "model/network.h"
#include "model/network_p.h"
#include "model/snapshottext_p.h"
#include "model/xmlnames.h"
#include "model/xmlreaders.h"
#include "road/connection.h"
#include "road/edge.h"
#include "road/lane.h"
#include "road/node.h"
#include "road/road_p.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <limits>

namespace Kavrela {

class GranulePrivate
{
public:
    // Neither list holds a null pointer or a duplicate, and its objects have this granule in their
    // link lists. A change to a list therefore belongs together with the matching linkObject or
    // unlinkObject.
    QList<Node *> nodes;
    QList<Edge *> edges;
    // A value of 0 or below is left out of the snapshot and the variant map.
    int tlId = -1;
    QPointF pos = QPointF(qQNaN(), qQNaN());
    // Set from the start, so that the first pos() computes the centre.
    int dirty = Granule::dfContent;
};

Granule::Granule(QObject *parent) : NetObject(parent), d(new GranulePrivate) {}

Granule::Granule(const QList<Node *> &nodes, QObject *parent)
    : NetObject(parent), d(new GranulePrivate)
{
    // addNode skips duplicates, so the last mention of a node decides its place: nodes A, B, A are
    // stored as A, B, and A, B, C as C, B, A.
    for (int i = nodes.size() - 1; i >= 0; --i)
        addNode(nodes.at(i));
}

Granule::~Granule()
{
    callBeforeDestroyed();
    // Both loops end only because the lists hold no null pointer, which removeEdge and removeNode
    // would refuse without taking it out. removeNode still marks the content through d, so d is
    // deleted after them.
    while (!d->edges.isEmpty())
        removeEdge(d->edges.constFirst());
    while (!d->nodes.isEmpty())
        removeNode(d->nodes.constFirst());
    delete d;
    d = nullptr;
}

const QString &Granule::tag()
{
    static const QString name = QStringLiteral("Granule");
    return name;
}

// Returns null for another element without having moved the reader, so the caller can offer the
// element to another type.
NetObject *Granule::fromStream(QXmlStreamReader &reader, Network *network, bool fullData)
{
    if (reader.name() != tag())
        return nullptr;
    auto *granule = new Granule(network);
    try {
        granule->load(reader, network, fullData);
    } catch (...) {
        // The granule is already a child of the network, so without this a half-read one would
        // stay there after the exception.
        delete granule;
        throw;
    }
    return granule;
}

QString Granule::jsonTag() const
{
    static const QString name = QStringLiteral("granule");
    return name;
}

QString Granule::className() const
{
    return tr("Granule");
}

void Granule::markContent()
{
    setChanged(nullptr, dfContent);
}

// Notifies only for bits that were not yet set. After pos() has cleared the mark, a first
// dfContent gives 1 & ~0 = 1 and is passed on; a second gives 1 & ~1 = 0 and ends here, until
// pos() is asked again.
void Granule::setChanged(NetObject *root, ChangesFlags flags)
{
    const int newBits = int(flags) & ~d->dirty;
    if (!newBits)
        return;
    // Set before the notification, so that a call coming back from it with the same flags finds no
    // new bit and returns.
    d->dirty |= int(flags);
    NetObject *target = startSetChanged(root, newBits);
    endSetChanged(target);
}

int Granule::changesFlags() const
{
    return d->dirty;
}

void Granule::addNode(Node *node)
{
    if (!node || node->type() == Node::DeadEnd || d->nodes.contains(node))
        return;
    node->linkObject(this);
    d->nodes.append(node);
    // An edge between two covered nodes is met once from each end; the contains test lets the
    // second meeting pass, so it is linked and listed once.
    for (int i = node->edgesCount() - 1; i >= 0; --i) {
        Edge *edge = node->edge(i);
        if (!edge || d->edges.contains(edge))
            continue;
        edge->linkObject(this);
        d->edges.append(edge);
    }
    markContent();
}

void Granule::removeNode(Node *node)
{
    // removeOne is also the membership test: a node that is not covered, or was already removed,
    // causes no unlinking and no change mark.
    if (!node || !d->nodes.removeOne(node))
        return;
    node->unlinkObject(this);
    for (int i = node->edgesCount() - 1; i >= 0; --i)
        removeEdge(node->edge(i));
    markContent();
}

// Sets no change mark, and neither does takeEdge: the position is computed from the nodes alone.
void Granule::removeEdge(Edge *edge)
{
    if (!edge || !d->edges.removeOne(edge))
        return;
    edge->unlinkObject(this);
}

void Granule::takeEdge(Edge *edge)
{
    if (!edge || d->edges.contains(edge))
        return;
    edge->linkObject(this);
    d->edges.append(edge);
}

// Looks at the present edges of the covered nodes, so a node must have dropped the edge before it
// calls this, or the edge is found there and stays. With A and B covered, an edge between them
// survives its release by A while B still has it.
void Granule::releaseEdge(Edge *edge)
{
    if (!edge || !d->edges.contains(edge))
        return;
    for (Node *node : qAsConst(d->nodes)) {
        if (node->edges().contains(edge))
            return;
    }
    removeEdge(edge);
}

// The members as a fresh read of the listed nodes gives them: nodes and
// edges that stay keep their links, the others are linked or unlinked.
void Granule::setNodes(const QList<Node *> &listed)
{
    // The new lists are complete before a link is touched, since the loops below work on the
    // difference between old and new.
    QList<Node *> nodes;
    for (Node *node : listed) {
        if (node && node->type() != Node::DeadEnd && !nodes.contains(node))
            nodes.append(node);
    }
    QList<Edge *> edges;
    for (Node *node : qAsConst(nodes)) {
        for (int i = node->edgesCount() - 1; i >= 0; --i) {
            Edge *edge = node->edge(i);
            if (edge && !edges.contains(edge))
                edges.append(edge);
        }
    }
    // The comparison includes the order: going from A, B to B, A changes no link but still marks
    // the content. A difference in the edges alone does not.
    const bool changed = nodes != d->nodes;
    // With A, B covered before and B, C listed now, A is unlinked here, C is linked further down
    // and B keeps its link throughout.
    for (Node *node : qAsConst(d->nodes)) {
        if (!nodes.contains(node))
            node->unlinkObject(this);
    }
    for (Edge *edge : qAsConst(d->edges)) {
        if (!edges.contains(edge))
            edge->unlinkObject(this);
    }
    for (Node *node : qAsConst(nodes)) {
        if (!d->nodes.contains(node))
            node->linkObject(this);
    }
    for (Edge *edge : qAsConst(edges)) {
        if (!d->edges.contains(edge))
            edge->linkObject(this);
    }
    // Stored only now, because the loops above still needed the old lists to tell which links
    // exist.
    d->nodes = nodes;
    d->edges = edges;
    if (changed)
        markContent();
}

QList<Node *> Granule::nodes() const
{
    return d->nodes;
}

QList<Edge *> Granule::edges() const
{
    return d->edges;
}

QList<Connection *> Granule::connections() const
{
    QList<Connection *> list;
    for (Node *node : qAsConst(d->nodes)) {
        const QList<Connection *> atNode = node->connections();
        for (Connection *connection : atNode) {
            // Keeps a connection that two covered nodes both report from being listed twice.
            if (!list.contains(connection))
                list.append(connection);
        }
    }
    return list;
}

// The granule holds no crosswalks itself and finds them through the link lists of the lanes. A
// crosswalk linked to several lanes turns up once for each, hence the contains test.
QList<CrossWalk *> Granule::crosswalks() const
{
    QList<CrossWalk *> list;
    for (Edge *edge : qAsConst(d->edges)) {
        for (Lane *lane : edge->lanes()) {
            const QList<NetObject *> linked = lane->linkedObjects();
            for (NetObject *obj : linked) {
                CrossWalk *crosswalk = CrossWalkAccess::cast(obj);
                if (!crosswalk || list.contains(crosswalk))
                    continue;
                Node *junction = CrossWalkAccess::junction(crosswalk);
                // An edge of a covered node may have a crosswalk at its far end, at a junction
                // outside the granule; this test leaves it out.
                if (junction && d->nodes.contains(junction) &&
                    CrossWalkAccess::signalGroupTlId(crosswalk) > 0)
                    list.append(crosswalk);
            }
        }
    }
    return list;
}

int Granule::tlId() const
{
    return d->tlId;
}

void Granule::setTlId(int tlId)
{
    if (tlId == d->tlId)
        return;
    d->tlId = tlId;
    emit tlIdChanged(QVariant(tlId));
}

const QPointF &Granule::pos()
{
    if (!(d->dirty & dfContent))
        return d->pos;
    // Cleared before the signal below, so a slot that calls pos() gets the stored centre and does
    // not start the computation again.
    d->dirty &= ~dfContent;
    // Without nodes the last known position is kept.
    if (d->nodes.isEmpty())
        return d->pos;
    // The limits start reversed, so the first usable coordinate replaces both. If no node has one,
    // the sum below is infinity plus minus infinity, which is not-a-number and again means no
    // position.
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    for (Node *node : qAsConst(d->nodes)) {
        const QPointF p = node->pos();
        // x and y are tested apart, so a node with one usable coordinate still counts for that
        // axis.
        if (!qIsNaN(p.x())) {
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
        }
        if (!qIsNaN(p.y())) {
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
    }
    // The middle of the extent, not the mean: nodes at x = 10, 20 and 60 give 10 + 50 * 0.5 = 35,
    // where the mean would be 30.
    const QPointF centre(minX + (maxX - minX) * 0.5, minY + (maxY - minY) * 0.5);
    if (!Control::fuzzyEqualPoint(centre, d->pos)) {
        d->pos = centre;
        emit posChanged(QVariant(d->pos));
    }
    // load leaves this entry open when the element has no valid position; the first centre
    // computed from nodes fills it.
    if (propertyIsWaitingForSnapshot(x_pos))
        updateWaitingPropertySnapshot(x_pos, SnapshotText::point(d->pos));
    return d->pos;
}

void Granule::linkedObjectDestroyed(NetObject *obj)
{
    if (auto *edge = qobject_cast<Edge *>(obj))
        removeEdge(edge);
    else if (auto *node = qobject_cast<Node *>(obj))
        removeNode(node);
    // Also reached after the loss of an edge. isDiscarded keeps a granule that is already given up
    // from being handed over again.
    if (d->nodes.isEmpty() && !isDiscarded())
        NetworkPrivate::discardLater(this);
}

QSet<NetObject *> Granule::neededToplevelObjects()
{
    return granuleNeeds<NetObject>(d->nodes, findChildren<SignalGroup *>());
}

void Granule::save(QXmlStreamWriter &writer, bool fullData)
{
    ElementParts parts;
    parts.dynamicProperties = [&] { saveDynamicProperties(writer); };
    parts.base = [&] { NetObject::save(writer, fullData); };
    parts.object = this;
    GranuleElement element;
    element.tlId = d->tlId;
    // Without full data the position is not asked for, so such a save leaves the dirty mark alone.
    if (fullData)
        element.pos = Road::pointText(pos());
    element.signalGroups = [&] {
        const QList<SignalGroup *> groups = findChildren<SignalGroup *>();
        for (SignalGroup *group : groups)
            group->save(writer, fullData);
    };
    // Nodes are written as ids in list order, and load collects them in document order, so the
    // order survives saving and reading.
    for (Node *node : qAsConst(d->nodes))
        element.nodeIds.append(node->id());
    writeGranuleElement(writer, parts, element, fullData);
}

void Granule::load(QXmlStreamReader &reader, Network *network, bool fullData)
{
    // While this mark stands, setChanged finds no new bit, so setNodes below sends no notice from
    // the middle of the reading.
    d->dirty = dfContent;
    NetObject::load(reader, network, fullData);
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;

    setTlId(readIntAttribute(reader, attributes, known, x_tl_id, false, -1));
    if (d->tlId > 0)
        keepProperty(x_tl_id, d->tlId);

    // The element names the covered nodes exactly; they are applied once
    // the element is read.
    QList<Node *> listed;
    // Guarded pointers turn null if an object is deleted while the nested elements are read.
    // former starts with the children present before the read; what is left in it at the end is
    // deleted.
    QList<QPointer<QObject>> groups;
    QList<QPointer<QObject>> former = Road::guardedChildren(this);
    Road::readNestedElements(reader, network, this, &former, [&](QXmlStreamReader &r) {
        if (r.name() == x_Node) {
            const QString text = Control::readReferenceText(r);
            if (text.isEmpty())
                throw QString(xmlPositionPrefix(r) + tr("no node name"));
            bool ok = false;
            const int id = text.toInt(&ok);
            // The reference is resolved at once, so the network must already hold the node. Text
            // that is no number, a missing network and an id of another kind of object give null
            // too and end in the exception below.
            Node *node = ok && network ? qobject_cast<Node *>(network->findObject(id)) : nullptr;
            if (!node)
                throw QString(xmlPositionPrefix(r) + tr("node %1 not exist").arg(text));
            listed.append(node);
            return true;
        }
        if (r.name() == SignalGroup::tag()) {
            Control::readOwnChild<SignalGroup>(r, network, this, fullData, &former, &groups);
            return true;
        }
        return false;
    });
    Control::keepDocumentOrder(this, groups);
    // An exception in the reading above does not get here, so the former nodes and edges then stay
    // as they were.
    setNodes(listed);

    const QPointF pos =
        convertedPoint(reader, Road::coordinateConverter(network),
                       readPointAttribute(reader, attributes, known, x_pos, false), x_pos);
    if (pointIsValid(pos)) {
        d->pos = pos;
        keepProperty(x_pos, SnapshotText::point(d->pos));
    } else {
        // Drops the position of an earlier read, and the snapshot entry waits for pos() to compute
        // one.
        d->pos = QPointF(qQNaN(), qQNaN());
        waitSnapshotForProperty(x_pos);
    }

    loadUnknownAttributes(attributes, known);
    Road::deleteObjects(former);

    // With full data the position from the element stands until the node set changes. Otherwise
    // the mark must be cleared first, or setChanged would see no new bit and send no notice.
    d->dirty = 0;
    if (fullData)
        emit changed(this, dfContent);
    else
        setChanged(nullptr, dfContent);
    keepProperty(x_props, dynamicPropertiesToVariantMap());
    endPropertiesSnapshot();
}

QMap<QString, QVariant> Granule::toVariantMap(bool onlyChanged, bool updateSnapshot)
{
    QMap<QString, QVariant> map = NetObject::toVariantMap(onlyChanged, updateSnapshot);
    if (d->tlId > 0)
        updateMapIfPropertyChanged(x_tl_id, d->tlId, onlyChanged, &map, updateSnapshot);
    // pos() runs before the comparison, so a stale centre is renewed, with its signal, and a
    // waiting snapshot entry is filled first.
    updateMapIfPropertyChanged(x_pos, pointToWkt(pos(), 2), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_props, dynamicPropertiesToVariantMap(), onlyChanged, &map,
                               updateSnapshot);
    if (!onlyChanged || !map.isEmpty())
        map.insert(x_id, id());
    // Closed only after the comparisons above have used the snapshot.
    if (updateSnapshot)
        endPropertiesSnapshot();
    return map;
}

} // namespace Kavrela
