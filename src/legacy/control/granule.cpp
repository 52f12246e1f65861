// Legacy granule.
#include "granule.h"

#include "legacy/model/geometrypass_p.h"
#include "legacy/road/connection.h"
#include "legacy/road/crosswalk.h"
#include "legacy/model/customobject.h"
#include "legacy/road/edge.h"
#include "legacy/model/elementwriters_p.h"
#include "legacy/model/kavrel.h"
#include "legacy/road/lane.h"
#include "legacy/road/node.h"
#include "signalgroup.h"
#include "legacy/road/stopline.h"
#include "legacy/model/xmlreaders.h"

#include <QSet>
#include <QPointer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <limits>

// Keeps a set of nodes under one controller number, together with edges that meet those nodes.
// Membership is stored on both sides: the node points to its granule, the edge lists it, and the
// methods here change both ends together. Adding a node takes it from its former granule first.
// Crosswalks and connections are not stored but collected from the edges on request, while the
// position is cached and recomputed in updateGeometry() once the stale flag is set. load() merges
// an element into the existing state, then drops the children and nodes that the element did not
// list.
class GranulePrivate
{
public:
    // Takes the node in, whatever its type.
    void insert(Granule *granule, Node *node);

    // In order of insertion, which is also the order save() writes; a node appears once.
    QList<Node *> nodes;
    // Changes together with the edge's own list: addGranule() goes with an append, removeGranule()
    // with a removal.
    QList<Edge *> edges;
    // -1 stands for no number.
    int tlId = -1;
    // Not a number until updateGeometry() has run with at least one node.
    QPointF pos = QPointF(qQNaN(), qQNaN());
    bool stale = true;
};

Granule::Granule(QObject *parent) : NetObject(parent), d(new GranulePrivate)
{
}

Granule::Granule(const QList<Node *> &nodes, QObject *parent) : Granule(parent)
{
    // Goes from last to first, so the stored order is reversed: nodes A, B, C end up as C, B, A.
    for (int i = nodes.size() - 1; i >= 0; --i)
        addNode(nodes.at(i));
}

Granule::~Granule()
{
    callBeforeDestroyed();
    // Signal groups detach from their members while the granule is whole.
    const QList<SignalGroup *> groups = findChildren<SignalGroup *>(QString(), Qt::FindDirectChildrenOnly);
    qDeleteAll(groups);
    // A copy, because removeEdge() takes entries out of d->edges during the loop.
    const QList<Edge *> edges = d->edges;
    for (Edge *edge : edges)
        removeEdge(edge);
    for (Node *node : qAsConst(d->nodes)) {
        if (node->granule() == this)
            node->setGranule(nullptr);
    }
    delete d;
}

QString Granule::tag()
{
    return QStringLiteral("Granule");
}

Granule *Granule::fromStream(QXmlStreamReader &reader, Kavrel *network)
{
    if (reader.name() != tag())
        return nullptr;
    auto *granule = new Granule(network);
    granule->load(reader, network);
    return granule;
}

void Granule::setDirty()
{
    d->stale = true;
    markPending(this);
}

void Granule::addNode(Node *node)
{
    // Marked stale even when the node is refused.
    setDirty();
    if (!node || node->type() == Node::DeadEnd)
        return;
    d->insert(this, node);
}

void GranulePrivate::insert(Granule *granule, Node *node)
{
    if (!node || nodes.contains(node))
        return;
    // A node belongs to one granule at a time.
    if (Granule *previous = node->granule())
        previous->removeNode(node);
    // Written after removeNode() above, which resets the node's granule to null.
    node->setGranule(granule);
    nodes.append(node);
    // The node's edges, last first, each listed once.
    const QList<Edge *> nodeEdges = node->edges();
    std::for_each(nodeEdges.crbegin(), nodeEdges.crend(), [this, granule](Edge *edge) {
        if (edge && !edges.contains(edge)) {
            edge->addGranule(granule);
            edges.append(edge);
        }
    });
}

void Granule::removeNode(Node *node)
{
    // removeOne() is also the membership test: for a node that is not listed nothing happens.
    if (!node || !d->nodes.removeOne(node))
        return;
    if (node->granule() == this)
        node->setGranule(nullptr);
    const QList<Edge *> nodeEdges = node->edges();
    std::for_each(nodeEdges.crbegin(), nodeEdges.crend(), [this](Edge *edge) { removeEdge(edge); });
    setDirty();
}

void Granule::removeEdge(Edge *edge)
{
    if (!edge || !d->edges.removeOne(edge))
        return;
    edge->removeGranule(this);
}

void Granule::takeEdge(Edge *edge)
{
    if (!edge || d->edges.contains(edge))
        return;
    edge->addGranule(this);
    d->edges.append(edge);
}

void Granule::releaseEdge(Edge *edge)
{
    if (!edge || !d->edges.contains(edge))
        return;
    // The leaving node must have dropped the edge from its own list before this call; otherwise
    // the loop still finds it there and the edge stays. With members A and B joined by the edge, A
    // letting go keeps it listed, and B letting go as well removes it.
    for (Node *node : qAsConst(d->nodes)) {
        if (node->edges().contains(edge))
            return;
    }
    removeEdge(edge);
}

QList<Node *> Granule::nodes() const
{
    return d->nodes;
}

QList<Edge *> Granule::edges() const
{
    return d->edges;
}

int Granule::tlId() const
{
    return d->tlId;
}

void Granule::setTlId(int id)
{
    if (id == d->tlId)
        return;
    d->tlId = id;
    emit tlIdChanged(QVariant(id));
}

const QPointF &Granule::pos()
{
    // Directly connected slots run before emit returns, so they can refresh the position; the
    // reference then shows what updateGeometry() stored.
    if (d->stale)
        emit dirty();
    return d->pos;
}

QList<CrossWalk *> Granule::crosswalks() const
{
    QList<CrossWalk *> list;
    for (Edge *edge : qAsConst(d->edges)) {
        const QList<Lane *> lanes = edge->lanes();
        for (Lane *lane : lanes) {
            const QList<CrossWalk *> crosswalks = lane->crosswalks();
            for (CrossWalk *crosswalk : crosswalks) {
                // A crosswalk may be reached through several lanes, hence the test against the
                // list. One whose signal group number is 0 or less is left out.
                if (d->nodes.contains(crosswalk->junction()) && crosswalk->signalGroupTlId() > 0
                    && !list.contains(crosswalk))
                    list.append(crosswalk);
            }
        }
    }
    return list;
}

QList<Connection *> Granule::connections() const
{
    QList<Connection *> list;
    for (Edge *edge : qAsConst(d->edges)) {
        const QList<Lane *> lanes = edge->lanes();
        for (Lane *lane : lanes) {
            // Connections are reached through the stop line, so a lane without one has none to
            // offer.
            if (!lane->stopline())
                continue;
            const QList<Connection *> connections = lane->stopline()->connections();
            for (Connection *connection : connections) {
                if (d->nodes.contains(connection->junction()) && !list.contains(connection))
                    list.append(connection);
            }
        }
    }
    return list;
}

QSet<NetObject *> Granule::neededToplevelObjects()
{
    return granuleNeeds<NetObject>(d->nodes, findChildren<SignalGroup *>());
}

void Granule::save(QXmlStreamWriter &writer, bool full)
{
    GranuleElement element;
    element.tlId = d->tlId;
    if (full)
        element.pos = legacyPointText(pos());
    // Handed over as a callback, so the element writer decides when the groups are written. It
    // holds a reference to writer, so it must be called before save() returns.
    element.signalGroups = [this, &writer, full] {
        const QList<SignalGroup *> groups = findChildren<SignalGroup *>();
        for (SignalGroup *group : groups)
            group->save(writer, full);
    };
    for (Node *node : qAsConst(d->nodes))
        element.nodeIds.append(node->id());
    writeGranuleElement(writer, legacyElementParts(this, writer, full), element, full);
}

void Granule::load(QXmlStreamReader &reader, Kavrel *network)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;
    // Written only when there is one: absent means none, also when a
    // granule with a number reads its element again (an undo).
    d->tlId = attributes.hasAttribute(QStringLiteral("tl_id"))
                  ? readIntAttribute(attributes, known, QStringLiteral("tl_id"))
                  : -1;
    // Guarded: a child that goes may take others with it (a detector its
    // priority detectors).
    QList<QPointer<QObject>> remembered;
    const QObjectList kids = children();
    for (QObject *kid : kids)
        remembered.append(kid);
    QList<Node *> listed;
    QList<QPointer<NetObject>> read;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // Child elements are read to their end tag inside the loop body, so an end tag seen here
        // belongs to the granule. A child load() that stopped early would end this loop too soon.
        if (token == QXmlStreamReader::EndElement)
            break;
        if (token == QXmlStreamReader::Characters) {
            if (!reader.isWhitespace())
                setExtended(reader.text().toString());
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("Node")) {
            // Taken before reading on, so an error names the place of the Node element and not
            // that of its text.
            const QString prefix = xmlPositionPrefix(reader);
            QString text;
            while (!reader.atEnd()) {
                const QXmlStreamReader::TokenType inner = reader.readNext();
                if (inner == QXmlStreamReader::Characters)
                    text = reader.text().toString();
                else if (inner == QXmlStreamReader::EndElement)
                    break;
            }
            text = text.trimmed();
            if (text.isEmpty())
                throw prefix + tr("no node name");
            bool ok = false;
            const int id = text.toInt(&ok);
            // The node has to be in the network already: the id is resolved at once, and an
            // unknown one throws.
            auto *node = ok && network ? qobject_cast<Node *>(network->findObject(id)) : nullptr;
            if (!node)
                throw prefix + tr("node %1 not exist").arg(text);
            listed.append(node);
            // A member that became a dead end (a junction whose type was
            // changed) stays one: the document keeps what the network held.
            setDirty();
            d->insert(this, node);
            continue;
        }
        const int id = readIdAttribute(reader);
        // An object of the right type that the network has under this id is read again in place;
        // with id 0 or no match a new child is made below.
        NetObject *found = network && id ? network->findObject(id) : nullptr;
        NetObject *child = nullptr;
        if (reader.name() == SignalGroup::tag()) {
            child = qobject_cast<SignalGroup *>(found);
            if (!child)
                child = new SignalGroup(this);
        } else {
            child = qobject_cast<CustomObject *>(found);
            if (!child)
                child = new CustomObject(this);
        }
        // What remains in the list after the loop was not in the element and gets deleted.
        remembered.removeAll(child);
        read.append(child);
        child->load(reader, network);
    }
    // Checked before the deletions below, so malformed XML throws before the unlisted children are
    // removed.
    if (reader.hasError())
        throw xmlPositionPrefix(reader) + reader.errorString();
    loadUnknownAttributes(reader, attributes, known);
    for (const QPointer<QObject> &old : qAsConst(remembered)) {
        if (old)
            delete old.data();
    }
    // The signal groups in the document's order, a group made again (an
    // undo) among them.
    placeChildren(read);
    // A reload keeps exactly the listed members.
    const QList<Node *> members = d->nodes;
    // Members that stay keep their place: with A, B, C held and an element that lists D and B, the
    // result is B, D.
    for (Node *member : members) {
        if (!listed.contains(member))
            removeNode(member);
    }
    setDirty();
}

bool Granule::updateGeometry()
{
    if (!d->stale)
        return false;
    // Starting at plus and minus infinity lets the first node set all four bounds.
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    for (Node *node : qAsConst(d->nodes)) {
        const QPointF p = node->pos();
        minX = qMin(minX, p.x());
        minY = qMin(minY, p.y());
        maxX = qMax(maxX, p.x());
        maxY = qMax(maxY, p.y());
    }
    // Middle of the bounding box, not the average: x values 0, 0 and 10 give 5. Without nodes the
    // centre is not a number.
    const QPointF centre = d->nodes.isEmpty() ? QPointF(qQNaN(), qQNaN())
                                              : QPointF((minX + maxX) / 2, (minY + maxY) / 2);
    if (!fuzzyEqual(centre, d->pos)) {
        d->pos = centre;
        emit posChanged(QVariant(centre));
    }
    d->stale = false;
    return true;
}

bool Granule::isStale() const
{
    return d->stale;
}
