/*
 * Keeps a list of control edges and derives from it the edges of the whole route, their joined
 * path and a validity flag. Edits only mark the route dirty through setChanged; the next call of
 * routeEdges(), routeEdgeCount(), skeleton() or isValid() makes updateGeometry search the network
 * first and build the path second. Both edge lists are backed by links on the edges, so a
 * destroyed edge is taken out again. A route read as partial keeps the edges and path from its
 * element and is not searched.
 */
#include "route.h"

#include "control_p.h"
#include "detector.h"

#include "geometry/geopolyline.h"
#include "model/network.h"
#include "model/network_p.h"
#include "model/snapshottext_p.h"
#include "model/xmlnames.h"
#include "model/xmlreaders.h"
#include "road/connection.h"
#include "road/edge.h"
#include "road/lane.h"
#include "road/road_p.h"
#include "road/stopline.h"
#include "geometry/kernel/attributewriter.h"

#include <QPointer>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace Kavrela {

class RoutePrivate
{
public:
    // Neither list owns its edges; an edge in either one is linked to the route.
    QList<Edge *> controlEdges;
    // Result of the last search, or what load read; out of date while dfRecalculate is set.
    QList<Edge *> routeEdges;
    int dirty = 0;
    GeoPolyline skeleton;
    Lane::VehicleClasses allowed = Lane::VehicleClasses(Route::defaultAllowed);
    bool allowPartialSave = false;
    // Read from the element; while set, updateGeometry leaves edges and path alone.
    bool partial = false;
    // Last validity announced or loaded, which updateGeometry compares with the new one.
    bool valid = true;
};

namespace {

// Every vehicle class, for the path of an edge without lanes for the route's
// classes.
const Lane::VehicleClasses everyClass = Lane::VehicleClasses(Lane::vcAll);

QString idsText(const QList<Edge *> &edges)
{
    QStringList ids;
    ids.reserve(edges.size());
    for (Edge *edge : edges)
        ids.append(QString::number(edge->id()));
    return ids.join(QLatin1Char(' '));
}

QVariantList idsList(const QList<Edge *> &edges)
{
    QVariantList ids;
    ids.reserve(edges.size());
    for (Edge *edge : edges)
        ids.append(edge->id());
    return ids;
}

} // namespace

Route::Route(QObject *parent) : NetObject(parent), d(new RoutePrivate) {}

Route::~Route()
{
    callBeforeDestroyed();
    unlinkAllEdges();
    delete d;
    d = nullptr;
}

const QString &Route::tag()
{
    static const QString name = QStringLiteral("Route");
    return name;
}

NetObject *Route::fromStream(QXmlStreamReader &reader, Network *network, bool fullData)
{
    if (reader.name() != tag())
        return nullptr;
    auto *route = new Route(network);
    try {
        // load throws on an unknown edge or a bad attribute; the destructor then unlinks the edges
        // taken so far.
        route->load(reader, network, fullData);
    } catch (...) {
        delete route;
        throw;
    }
    return route;
}

QString Route::jsonTag() const
{
    static const QString name = QStringLiteral("route");
    return name;
}

QString Route::className() const
{
    return tr("Route");
}

void Route::unlinkAllEdges()
{
    for (Edge *edge : qAsConst(d->controlEdges))
        edge->unlinkObject(this);
    for (Edge *edge : qAsConst(d->routeEdges))
        edge->unlinkObject(this);
    d->controlEdges.clear();
    d->routeEdges.clear();
}

const QList<Edge *> &Route::controlEdges() const
{
    return d->controlEdges;
}

int Route::controlEdgeCount() const
{
    return d->controlEdges.size();
}

Edge *Route::controlEdge(int i) const
{
    // value() gives null for an index out of range, negative ones included.
    return d->controlEdges.value(i, nullptr);
}

void Route::insertControlEdge(Edge *edge, int index)
{
    if (!edge)
        return;
    // A negative index means the front and one past the end means append. The edge is compared
    // only with the one at that place: in [A, B], A at 0 or B at 9 changes nothing, while B at 0
    // gives [B, A, B].
    if (index < 0)
        index = 0;
    if (index < d->controlEdges.size()) {
        if (d->controlEdges.at(index) == edge)
            return;
        d->controlEdges.insert(index, edge);
    } else {
        if (!d->controlEdges.isEmpty() && d->controlEdges.constLast() == edge)
            return;
        d->controlEdges.append(edge);
    }
    edge->linkObject(this);
    setChanged(nullptr, dfRecalculate);
}

void Route::addControlEdge(Edge *edge)
{
    insertControlEdge(edge, d->controlEdges.size());
}

void Route::removeControlEdge(int index)
{
    if (index < 0 || index >= d->controlEdges.size())
        return;
    Edge *edge = d->controlEdges.takeAt(index);
    // An edge still among the route edges goes with the next search when the
    // new route no longer uses it.
    if (!d->controlEdges.contains(edge) && !d->routeEdges.contains(edge))
        edge->unlinkObject(this);
    setChanged(nullptr, dfRecalculate);
}

void Route::removeControlEdge(Edge *edge)
{
    // Every occurrence goes from both lists, because this also serves an edge that is being
    // destroyed and no pointer to it may stay.
    const int removed = d->controlEdges.removeAll(edge) + d->routeEdges.removeAll(edge);
    if (removed > 0) {
        edge->unlinkObject(this);
        setChanged(nullptr, dfRecalculate);
    }
    // Losing the last control edge this way discards the route, unless that is already under way;
    // removal by index leaves an empty route in place.
    if (d->controlEdges.isEmpty() && !isDiscarded())
        NetworkPrivate::discardLater(this);
}

void Route::linkedObjectDestroyed(NetObject *obj)
{
    // The cast works only while obj is still an Edge, so the notice has to arrive before the Edge
    // part is destroyed.
    if (auto *edge = qobject_cast<Edge *>(obj))
        removeControlEdge(edge);
}

const QList<Edge *> &Route::routeEdges()
{
    updateGeometry();
    return d->routeEdges;
}

int Route::routeEdgeCount()
{
    updateGeometry();
    return d->routeEdges.size();
}

const GeoPolyline &Route::skeleton()
{
    updateGeometry();
    return d->skeleton;
}

bool Route::isValid()
{
    updateGeometry();
    return d->valid;
}

Edge *Route::routeEdge(int i) const
{
    // Reads the list as it stands, without a search; call routeEdges() first when the route may be
    // dirty.
    return d->routeEdges.value(i, nullptr);
}

bool Route::routeContain(Edge *edge) const
{
    return d->routeEdges.contains(edge);
}

Lane::VehicleClasses Route::allowedVehicles() const
{
    return d->allowed;
}

void Route::setAllowedVehicles(Lane::VehicleClasses classes)
{
    if (classes == d->allowed)
        return;
    d->allowed = classes;
    emit allowedChanged(QVariant(int(classes)));
    setChanged(nullptr, dfRecalculate);
}

bool Route::allowPartialSave() const
{
    return d->allowPartialSave;
}

void Route::setAllowPartialSave(bool allow)
{
    d->allowPartialSave = allow;
}

bool Route::isPartial() const
{
    return d->partial;
}

int Route::changesFlags() const
{
    return d->dirty;
}

void Route::setChanged(NetObject *root, ChangesFlags flags)
{
    const int bits = int(flags);
    if ((d->dirty & bits) == bits)
        return;
    int newBits = bits & ~d->dirty;
    d->dirty |= bits;
    // A new search always needs a new path.
    if ((d->dirty & dfRecalculate) && !(d->dirty & dfOwnGeometry)) {
        // From a clean state, dfRecalculate alone therefore announces both bits and reaches the
        // detectors below.
        d->dirty |= dfOwnGeometry;
        newBits |= dfOwnGeometry;
    }
    NetObject *target = startSetChanged(root, newBits);
    // The detectors on the route are placed along its path.
    if (newBits & dfOwnGeometry) {
        const QList<Detector *> detectors = findChildren<Detector *>(QString(), Qt::FindDirectChildrenOnly);
        // Marked between start and end with the same target, so they belong to one change.
        for (Detector *detector : detectors)
            detector->setChanged(target, Detector::dfOwnGeometry);
    }
    endSetChanged(target);
}

void Route::updateGeometry()
{
    // Starts from the last validity, since a call with nothing dirty has no new answer; a search
    // overwrites it.
    bool found = d->valid;
    if (d->dirty & dfRecalculate) {
        d->dirty &= ~dfRecalculate;
        if (!d->partial) {
            QList<Edge *> edges;
            if (auto *network = qobject_cast<Network *>(parent())) {
                edges = network->findRoute2(d->controlEdges, d->allowed, &found);
            } else {
                // Without a network as parent the edge list stays empty, so the old route is
                // dropped and the route becomes invalid.
                found = false;
                qWarning("null net in route %d", id());
            }
            // Edges in neither the new route nor the control list lose their link. With controls A
            // and D, a change from A B D to A C D unlinks B and links C.
            QSet<Edge *> kept(edges.cbegin(), edges.cend());
            kept.unite(QSet<Edge *>(d->controlEdges.cbegin(), d->controlEdges.cend()));
            for (Edge *old : qAsConst(d->routeEdges)) {
                if (!kept.contains(old))
                    old->unlinkObject(this);
            }
            for (Edge *edge : qAsConst(edges))
                edge->linkObject(this);
            d->routeEdges = edges;
            if (propertyIsWaitingForSnapshot(x_all_edges))
                updateWaitingPropertySnapshot(x_all_edges, idsList(d->routeEdges));
            // New edges need a new path, so the block below has to run as well.
            d->dirty |= dfOwnGeometry;
        }
    }
    if (d->dirty & dfOwnGeometry) {
        d->dirty &= ~dfOwnGeometry;
        if (!d->partial) {
            d->skeleton.clear();
            bool first = true;
            for (Edge *edge : qAsConst(d->routeEdges)) {
                GeoPolyline path = edge->routeSkeleton(d->allowed);
                // An edge with no path for the route's classes still contributes one, taken over
                // every class, so the line goes on; the route counts as invalid.
                if (path.isEmpty()) {
                    path = edge->routeSkeleton(everyClass);
                    found = false;
                }
                if (first)
                    d->skeleton = path;
                else
                    d->skeleton.aestheticJoin(path);
                first = false;
            }
            if (propertyIsWaitingForSnapshot(x_skeleton))
                updateWaitingPropertySnapshot(x_skeleton, SnapshotText::polyline(d->skeleton));
        }
    }
    if (found)
        found = !d->skeleton.isEmpty();
    if (found != d->valid) {
        d->valid = found;
        emit validChanged(QVariant(found));
    }
}

QSet<NetObject *> Route::neededToplevelObjects()
{
    QSet<NetObject *> needed;
    for (Edge *edge : qAsConst(d->routeEdges)) {
        needed.insert(edge);
        needed.unite(edge->neededToplevelObjects());
    }
    // For each step to a different edge, every connection from a stop line of the first edge to a
    // lane of the next is needed, not just one of them. An edge that follows itself has no step.
    for (int i = 0; i + 1 < d->routeEdges.size(); ++i) {
        Edge *from = d->routeEdges.at(i);
        Edge *to = d->routeEdges.at(i + 1);
        if (from == to)
            continue;
        for (Lane *lane : from->lanes()) {
            if (!lane->hasStopline(nullptr))
                continue;
            const QList<Connection *> connections = lane->stopline()->connections();
            for (Connection *connection : connections) {
                if (to->laneIndex(connection->endLane()) >= 0)
                    needed.insert(connection);
            }
        }
    }
    return needed;
}

void Route::save(QXmlStreamWriter &writer, bool fullData)
{
    // An empty route leaves no element at all unless partial saving is on.
    if (d->controlEdges.isEmpty() && !d->allowPartialSave)
        return;
    KavKernel::startElement(writer, tag(), this);
    saveDynamicProperties(writer);
    if (!d->controlEdges.isEmpty())
        KavKernel::writeAttribute(writer, x_edges, idsText(d->controlEdges));
    if (fullData) {
        updateGeometry();
        if (!d->routeEdges.isEmpty())
            KavKernel::writeAttribute(writer, x_all_edges, idsText(d->routeEdges));
        KavKernel::writeAttribute(writer, x_skeleton, d->skeleton.toString(false));
    }
    // The default classes are left out of a short save, and load takes the default when the
    // attribute is missing.
    if (fullData || int(d->allowed) != defaultAllowed)
        KavKernel::writeAttribute(writer, x_allowed, QString::number(int(d->allowed)));
    if (d->allowPartialSave) {
        KavKernel::writeAttribute(writer, x_partial, QStringLiteral("true"));
        // A full save has written these already, and an attribute may appear only once in an
        // element. Here they go out as stored, without a search.
        if (!fullData) {
            KavKernel::writeAttribute(writer, x_skeleton, d->skeleton.toString(false));
            if (!d->routeEdges.isEmpty())
                KavKernel::writeAttribute(writer, x_all_edges, idsText(d->routeEdges));
        }
    }
    // Child elements come after the attributes, because QXmlStreamWriter takes attributes only
    // before any content of the element.
    const QList<Detector *> detectors = findChildren<Detector *>(QString(), Qt::FindDirectChildrenOnly);
    for (Detector *detector : detectors)
        detector->save(writer, fullData);
    NetObject::save(writer, fullData);
    writer.writeEndElement();
}

void Route::load(QXmlStreamReader &reader, Network *network, bool fullData)
{
    // With all flags set, the calls of insertControlEdge below announce nothing while the route is
    // half read.
    d->dirty = dfAll;
    NetObject::load(reader, network, fullData);
    unlinkAllEdges();
    d->skeleton.clear();

    GeoUtil *converter = Road::coordinateConverter(network);
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;

    // Read before the edges, because findEdge tolerates an unknown edge only in a partial route.
    d->partial = readBoolAttribute(reader, attributes, known, x_partial, false);
    // As a fresh route has it unless the element says otherwise.
    d->allowPartialSave = d->partial;
    if (d->partial) {
        d->skeleton = GeoPolyline::fromGeoString(
            readStringAttribute(reader, attributes, known, x_skeleton, false, QString()),
            converter);
    }

    // Gives the edge, or null in a partial route; otherwise an unknown one throws. The id comes
    // back even if no edge has it, and is 0 for a text that is no number.
    auto findEdge = [&](const QString &part, int *id) -> Edge * {
        bool ok = false;
        *id = part.toInt(&ok, 10);
        if (!ok)
            *id = 0;
        auto *edge = ok && network ? qobject_cast<Edge *>(network->findObject(*id)) : nullptr;
        if (!edge && !d->partial)
            throw QString(xmlPositionPrefix(reader) + tr("Invalid edge %1 in route").arg(part));
        return edge;
    };

    QVariantList controlIds;
    const QStringList controlParts =
        readStringAttribute(reader, attributes, known, x_edges, false, QString())
            .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &part : controlParts) {
        int edgeId = 0;
        Edge *edge = findEdge(part, &edgeId);
        // Each listed id is recorded, also that of an edge not found or not inserted because it
        // repeats the last one.
        controlIds.append(edgeId);
        if (edge)
            insertControlEdge(edge, d->controlEdges.size());
    }

    QVariantList routeIds;
    const QStringList routeParts =
        readStringAttribute(reader, attributes, known, x_all_edges, false, QString())
            .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &part : routeParts) {
        int edgeId = 0;
        if (Edge *edge = findEdge(part, &edgeId)) {
            d->routeEdges.append(edge);
            edge->linkObject(this);
            routeIds.append(edgeId);
        }
    }

    if (!d->partial) {
        d->skeleton = GeoPolyline::fromGeoString(
            readStringAttribute(reader, attributes, known, x_skeleton, false, QString()),
            converter);
    }

    const QString allowedText =
        readStringAttribute(reader, attributes, known, x_allowed, false, QString());
    Lane::VehicleClasses allowed(defaultAllowed);
    if (!allowedText.isEmpty()) {
        bool ok = false;
        allowed = Lane::VehicleClasses(allowedText.toInt(&ok, 10));
        if (!ok)
            throw QString(xmlPositionPrefix(reader) + msgAttributeInvalid.arg(x_allowed));
    }
    if (allowed != d->allowed) {
        d->allowed = allowed;
        emit allowedChanged(QVariant(int(allowed)));
        setChanged(nullptr, dfRecalculate);
    }
    d->valid = readBoolAttribute(reader, attributes, known, x_valid, true);

    QList<QPointer<QObject>> former = Road::guardedChildren(this);
    // "Detector" elements become detector children; a detector of this route
    // with the element's id is read again in place.
    QList<QPointer<QObject>> placed;
    Road::readNestedElements(reader, network, this, &former, [&](QXmlStreamReader &r) {
        if (r.name() != Detector::tag())
            return false;
        Control::readOwnChild<Detector>(r, network, this, fullData, &former, &placed);
        return true;
    });
    loadUnknownAttributes(attributes, known);
    Road::deleteObjects(former);
    Control::keepDocumentOrder(this, placed);

    // Cleared first, or setChanged would see no new bits. A full read keeps the edges and path of
    // the element until the next change; otherwise everything is marked and the next query works
    // the route out again.
    d->dirty = 0;
    if (fullData)
        emit changed(this, dfAll);
    else
        setChanged(nullptr, dfAll);

    if (isNew()) {
        keepProperty(x_edges, controlIds);
        // Control edges without a listed route wait for the first search; with no control edges
        // the empty list is itself the baseline.
        if (routeIds.isEmpty() && !d->controlEdges.isEmpty())
            waitSnapshotForProperty(x_all_edges);
        else
            keepProperty(x_all_edges, routeIds);
        if (d->skeleton.isEmpty())
            waitSnapshotForProperty(x_skeleton);
        else
            keepProperty(x_skeleton, SnapshotText::polyline(d->skeleton));
        keepProperty(x_allowed, int(d->allowed));
        keepProperty(x_valid, d->valid);
        keepProperty(x_props, dynamicPropertiesToVariantMap());
    }
    endPropertiesSnapshot();
}

QMap<QString, QVariant> Route::toVariantMap(bool onlyChanged, bool updateSnapshot)
{
    // A partial route reports nothing, not even its id.
    if (d->partial)
        return {};
    QMap<QString, QVariant> map = NetObject::toVariantMap(onlyChanged, updateSnapshot);
    updateMapIfPropertyChanged(x_valid, d->valid, onlyChanged, &map, updateSnapshot);
    // skeleton() brings the route up to date, which the edge list written further down relies on.
    updateMapIfPropertyChanged(x_skeleton, skeleton().toWKT2(2), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_allowed, int(d->allowed), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_props, dynamicPropertiesToVariantMap(), onlyChanged, &map,
                               updateSnapshot);
    updateMapIfPropertyChanged(x_edges, idsList(d->controlEdges), onlyChanged, &map,
                               updateSnapshot);
    updateMapIfPropertyChanged(x_all_edges, idsList(d->routeEdges), onlyChanged, &map,
                               updateSnapshot);
    if (!onlyChanged || !map.isEmpty())
        map.insert(x_id, id());
    if (updateSnapshot)
        endPropertiesSnapshot();
    return map;
}

} // namespace Kavrela
