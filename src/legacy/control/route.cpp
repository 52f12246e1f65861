// Legacy route: steps, connectivity checks, skeleton, element reader and writer.
#include "route.h"

#include "legacy/model/geometrypass_p.h"
#include "legacy/road/connection.h"
#include "legacy/model/customobject.h"
#include "detector.h"
#include "legacy/road/edge.h"
#include "legacy/model/kavrel.h"
#include "legacy/model/removalwatch_p.h"
#include "legacy/road/lane.h"
#include "legacy/road/node.h"
#include "prioritydetector.h"
#include "legacy/road/stopline.h"
#include "legacy/model/xmlreaders.h"
#include "geometry/kernel/attributewriter.h"
#include "geometry/kernel/numbertext.h"

#include <QDebug>
#include <QPointer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Classes of a route whose element has no "allowed": every class but trams
// and pedestrians.
const int readDefaultClasses = Split::defaultClasses;

QStringList splitAtBlanks(const QString &text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Whether a document can hold every point of the polyline (the reader
// refuses a number that is not finite or beyond the bound).
bool isDocumentGeometry(const GeoPolyline &line)
{
    for (const QPointF &p : line.points()) {
        if (!KavKernel::isDocumentNumber(p.x()) || !KavKernel::isDocumentNumber(p.y()))
            return false;
    }
    return true;
}

} // namespace

class RoutePrivate
{
public:
    explicit RoutePrivate(Route *route)
        : q(route), edges(route, [this](NetObject *edge) { dropEdge(edge); })
    {
    }

    // An edge of the route is going: every step on it goes.
    void dropEdge(NetObject *edge);

    Route *q;
    // Follows the removal of the step edges.
    RemovalWatch edges;
    QList<RouteStep> steps;
    bool stale = true;
    bool recheck = false;
    bool firstDirectionOpen = true;
    bool ignoreTurnaroundConnection = false;
    bool allowPartialSave = false;
    bool partial = false;
    GeoPolyline skeleton;
    Split::VehicleClasses allowedVehicles = Split::vcAll;
};

void RoutePrivate::dropEdge(NetObject *edge)
{
    // The other steps keep their directions, also where they no longer join
    // up (the writer then keeps them as a partial route).
    const int count = steps.size();
    for (int i = count - 1; i >= 0; --i) {
        if (steps.at(i).edge == edge)
            steps.removeAt(i);
    }
    if (steps.size() != count) {
        stale = true;
        markPending(q);
    }
}

Route::Route(QObject *parent) : NetObject(parent), d(new RoutePrivate(this))
{
}

Route::~Route()
{
    callBeforeDestroyed();
    // Children go before the private block: detectors and priority
    // detectors unlink themselves from each other while the route is whole.
    while (!children().isEmpty())
        delete children().constFirst();
    delete d;
}

QString Route::tag()
{
    return QStringLiteral("Route");
}

Route *Route::fromStream(QXmlStreamReader &reader, Kavrel *network)
{
    if (reader.name() != tag())
        return nullptr;
    auto *route = new Route(network);
    route->load(reader, network);
    return route;
}

void Route::setDirty()
{
    d->stale = true;
    markPending(this);
}

void Route::addEdge(Edge *edge, bool forward)
{
    d->edges.watch(edge);
    d->steps.append(RouteStep{edge, forward});
    setDirty();
}

Node *Route::exitNode(Edge *e, int index)
{
    if (!e || index < 0 || index >= d->steps.size())
        return nullptr;
    RouteStep &step = d->steps[index];
    Edge *f = step.edge;
    if (!f)
        return nullptr;
    Node *n = e->end();
    if (index == 0 && d->firstDirectionOpen) {
        if (f->start() == e->start()) {
            step.forward = false;
        } else if (f->end() == e->start()) {
            step.forward = true;
        } else if (f->start() == e->end()) {
            step.forward = false;
            n = e->start();
        } else if (f->end() == e->end()) {
            step.forward = true;
            n = e->start();
        } else {
            return nullptr;
        }
    } else {
        Node *left = step.forward ? f->end() : f->start();
        if (left == e->end())
            n = e->start();
        else if (left != e->start())
            return nullptr;
    }
    if (d->ignoreTurnaroundConnection && e == f) {
        if (step.forward && e->start() == n)
            return e->start();
        if (!step.forward && e->end() == n)
            return e->end();
    }
    const QList<Lane *> fLanes = f->lanes();
    const QList<Lane *> eLanes = e->lanes();
    for (Lane *lane : fLanes) {
        if (!lane->hasStopline(nullptr))
            continue;
        const QList<Connection *> connections = lane->stopline()->connections();
        for (Connection *connection : connections) {
            if (eLanes.contains(connection->endLane()))
                return n;
        }
    }
    return nullptr;
}

bool Route::addEdge(Edge *edge, Node *node)
{
    if (!edge)
        return true;
    if (node) {
        d->firstDirectionOpen = false;
    } else {
        node = edge->end();
        if (d->steps.isEmpty())
            d->firstDirectionOpen = true;
    }
    if (edge->start() && edge->end()) {
        if (!d->steps.isEmpty()) {
            node = exitNode(edge, d->steps.size() - 1);
            if (!node)
                return false;
        }
    } else {
        d->recheck = true;
    }
    d->edges.watch(edge);
    d->steps.append(RouteStep{edge, edge->end() == node});
    setDirty();
    return true;
}

bool Route::addNode(Node *node)
{
    if (!node || d->steps.isEmpty())
        return false;
    Edge *last = d->steps.constLast().edge;
    if (last && (last->start() == node || last->end() == node))
        return false;
    for (int i = node->edgesCount() - 1; i >= 0; --i) {
        if (addEdge(node->edge(i), static_cast<Node *>(nullptr)))
            return true;
    }
    return false;
}

void Route::insertEdge(int index, Edge *edge, bool forward)
{
    d->edges.watch(edge);
    d->steps.insert(qBound(0, index, d->steps.size()), RouteStep{edge, forward});
    setDirty();
}

void Route::replaceEdge(int index, Edge *edge)
{
    if (index < 0 || index >= d->steps.size())
        return;
    d->edges.watch(edge);
    d->steps[index].edge = edge;
    setDirty();
}

void Route::removeEdge(int index)
{
    if (index < 0 || index >= d->steps.size())
        return;
    d->steps.removeAt(index);
    setDirty();
}

bool Route::contain(Edge *edge) const
{
    for (const RouteStep &step : qAsConst(d->steps)) {
        if (step.edge == edge)
            return true;
    }
    return false;
}

int Route::edgeCount() const
{
    return d->steps.size();
}

Edge *Route::edge(int index) const
{
    return index >= 0 && index < d->steps.size() ? d->steps.at(index).edge : nullptr;
}

bool Route::isForward(int index) const
{
    return index >= 0 && index < d->steps.size() && d->steps.at(index).forward;
}

Node *Route::endNode(int index) const
{
    if (index < 0 || index >= d->steps.size())
        return nullptr;
    const RouteStep &step = d->steps.at(index);
    if (!step.edge)
        return nullptr;
    return step.forward ? step.edge->end() : step.edge->start();
}

QList<RouteStep> Route::steps() const
{
    return d->steps;
}

Split::VehicleClasses Route::allowedVehicles() const
{
    return d->allowedVehicles;
}

void Route::setAllowedVehicles(Split::VehicleClasses classes)
{
    if (classes == d->allowedVehicles)
        return;
    d->allowedVehicles = classes;
    emit allowedChanged(QVariant(int(classes)));
    setDirty();
}

void Route::allowPartialSave(bool on)
{
    d->allowPartialSave = on;
}

bool Route::isPartial() const
{
    return d->partial;
}

void Route::setIgnoreTurnaroundConnection(bool on)
{
    d->ignoreTurnaroundConnection = on;
}

bool Route::ignoreTurnaroundConnection() const
{
    return d->ignoreTurnaroundConnection;
}

void Route::setSkelton(const GeoPolyline &skeleton)
{
    d->skeleton = skeleton;
}

const GeoPolyline &Route::skeleton()
{
    if (d->stale && !d->partial)
        emit dirty();
    return d->skeleton;
}

bool Route::readsBack() const
{
    auto *network = qobject_cast<Kavrel *>(parent());
    Route probe;
    probe.d->ignoreTurnaroundConnection = d->ignoreTurnaroundConnection;
    for (const RouteStep &step : qAsConst(d->steps)) {
        if (!step.edge || (network && network->findObject(step.edge->id()) != step.edge))
            return false;
        if (!probe.addEdge(step.edge, static_cast<Node *>(nullptr)))
            return false;
    }
    return true;
}

void Route::save(QXmlStreamWriter &writer, bool full)
{
    if (d->steps.size() < 2)
        return;
    // A route whose steps no longer join up (an edge, a lane or a connection
    // it ran over went) is written as a partial route, with its directions
    // and its skeleton, so that the document reads back and keeps it.
    const bool partialForm = d->allowPartialSave || !readsBack();
    if (partialForm && !d->allowPartialSave) {
        // Computed afresh: what the steps lost (a connection that went)
        // leaves no stale mark on the route.
        setDirty();
        skeleton();
    }
    KavKernel::startElement(writer, tag(), this);
    saveDynamicProperties(writer);
    QStringList ids;
    QStringList directions;
    for (const RouteStep &step : qAsConst(d->steps)) {
        ids.append(QString::number(step.edge ? step.edge->id() : 0));
        directions.append(step.forward ? QStringLiteral("true") : QStringLiteral("false"));
    }
    KavKernel::writeAttribute(writer, QStringLiteral("edges"), ids.join(QLatin1Char(' ')));
    if (partialForm)
        KavKernel::writeAttribute(writer, QStringLiteral("edges_dir"), directions.join(QLatin1Char(' ')));
    // "allowed" is left out only for the value a reader gives a missing one.
    if (int(d->allowedVehicles) != readDefaultClasses || full)
        KavKernel::writeAttribute(writer, QStringLiteral("allowed"), QString::number(int(d->allowedVehicles)));
    if (d->ignoreTurnaroundConnection || full)
        KavKernel::writeAttribute(writer, QStringLiteral("ignore_conn_in_turnaround"),
                              d->ignoreTurnaroundConnection ? QStringLiteral("true")
                                                            : QStringLiteral("false"));
    if (partialForm) {
        KavKernel::writeAttribute(writer, QStringLiteral("partial"), QStringLiteral("true"));
        // A worked-out skeleton that the reader would refuse (a point beyond
        // the projection's reach, after a huge connection offset) is left
        // out: the route reads back without one.
        if (isDocumentGeometry(d->skeleton))
            KavKernel::writeNumberAttribute(writer, QStringLiteral("skeleton"),
                                            d->skeleton.toString(false));
    }
    const QList<Detector *> detectors = findChildren<Detector *>();
    for (Detector *detector : detectors)
        detector->save(writer, full);
    const QList<PriorityDetector *> priority = findChildren<PriorityDetector *>();
    for (PriorityDetector *detector : priority)
        detector->save(writer, full);
    NetObject::save(writer, full);
    writer.writeEndElement();
}

void Route::load(QXmlStreamReader &reader, Kavrel *network)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;
    // A route that works its skeleton out although its steps no longer join
    // up (a connection or lane it ran over went while it was edited) writes
    // the partial form; read again (an undo or redo), it goes on working its
    // skeleton out from its steps, as it did when the document was written.
    const bool worksItOut = !d->partial && !d->allowPartialSave && !d->steps.isEmpty();
    d->steps.clear();
    d->edges.clear();
    d->skeleton.clear();
    d->recheck = false;
    d->firstDirectionOpen = true;
    const bool partialForm = readBoolAttribute(attributes, known, QStringLiteral("partial"), false);
    d->partial = partialForm && !worksItOut;
    // A complete route read again (an undo) is written complete again, as a
    // route read afresh is.
    d->allowPartialSave = d->partial;
    if (d->partial) {
        d->skeleton =
            readGeometryAttribute<GeoPolyline>(reader, attributes, known, QStringLiteral("skeleton"));
    }
    d->ignoreTurnaroundConnection =
        readBoolAttribute(attributes, known, QStringLiteral("ignore_conn_in_turnaround"), false);
    if (partialForm && !d->partial) {
        // Known, not kept: worked out again.
        readGeometryAttribute<GeoPolyline>(reader, attributes, known, QStringLiteral("skeleton"));
    }
    if (!partialForm) {
        // A complete route works its directions and its skeleton out: the
        // attributes of the partial form are known, not kept (as extra
        // properties they would be written twice in a partial form).
        known << QStringLiteral("edges_dir") << QStringLiteral("skeleton");
    }
    const QStringList ids = splitAtBlanks(readStringAttribute(attributes, known, QStringLiteral("edges")));
    if (ids.size() < 2 && !partialForm)
        throw xmlPositionPrefix(reader) + tr("Route contain less two edges");
    QStringList directions;
    if (partialForm) {
        directions =
            splitAtBlanks(readStringAttribute(attributes, known, QStringLiteral("edges_dir")));
        if (directions.size() != ids.size())
            throw xmlPositionPrefix(reader) + tr("Invalid edge directions count");
    }
    for (int i = 0; i < ids.size(); ++i) {
        bool ok = false;
        const int id = ids.at(i).toInt(&ok);
        Edge *edge = ok && network ? qobject_cast<Edge *>(network->findObject(id)) : nullptr;
        if (!edge) {
            if (partialForm)
                continue;
            throw xmlPositionPrefix(reader) + tr("Invalid edge %1 in route").arg(ids.at(i));
        }
        if (partialForm) {
            d->edges.watch(edge);
            d->steps.append(RouteStep{edge, directions.at(i) == QLatin1String("true")});
            setDirty();
        } else if (!addEdge(edge, static_cast<Node *>(nullptr))) {
            Edge *last = d->steps.isEmpty() ? nullptr : d->steps.constLast().edge;
            throw xmlPositionPrefix(reader) + tr("Edges %1 and %2 not connected in route")
                                                  .arg(last ? last->printableName() : QString(),
                                                       ids.at(i));
        }
    }
    int allowed = readDefaultClasses;
    const QString allowedText = readStringAttribute(attributes, known, QStringLiteral("allowed"));
    if (!allowedText.isEmpty()) {
        bool ok = false;
        const int value = allowedText.toInt(&ok);
        if (ok)
            allowed = value;
        else
            qWarning().noquote() << xmlPositionPrefix(reader) + msgAttributeInvalid.arg(QStringLiteral("allowed"));
    }
    setAllowedVehicles(Split::VehicleClasses(allowed));

    // Guarded: a child that goes may take others with it (a detector its
    // priority detectors).
    QList<QPointer<QObject>> remembered;
    const QObjectList kids = children();
    for (QObject *kid : kids)
        remembered.append(kid);
    // The children in the document's order, one made again (an undo) among
    // them.
    QList<QPointer<NetObject>> read;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement)
            break;
        if (token == QXmlStreamReader::Characters) {
            if (!reader.isWhitespace())
                setExtended(reader.text().toString());
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const int id = readIdAttribute(reader);
        NetObject *found = network && id ? network->findObject(id) : nullptr;
        NetObject *child = nullptr;
        if (reader.name() == Detector::tag()) {
            child = qobject_cast<Detector *>(found);
            if (!child)
                child = new Detector(this);
        } else if (reader.name() == PriorityDetector::tag()) {
            child = qobject_cast<PriorityDetector *>(found);
            if (!child)
                child = new PriorityDetector(this);
        } else {
            child = qobject_cast<CustomObject *>(found);
            if (!child)
                child = new CustomObject(this);
        }
        remembered.removeAll(child);
        read.append(child);
        child->load(reader, network);
    }
    if (reader.hasError())
        throw xmlPositionPrefix(reader) + reader.errorString();
    loadUnknownAttributes(reader, attributes, known);
    for (const QPointer<QObject> &old : qAsConst(remembered)) {
        if (old)
            delete old.data();
    }
    placeChildren(read);
    setDirty();
}

bool Route::updateGeometry()
{
    if (!d->stale)
        return false;
    if (d->partial)
        return true;
    d->skeleton.clear();
    if (d->recheck) {
        d->recheck = false;
        for (int i = 1; i < d->steps.size() && !d->recheck; ++i) {
            Node *n = exitNode(d->steps.at(i).edge, i - 1);
            d->steps[i].forward = d->steps.at(i).edge && d->steps.at(i).edge->end() == n;
            d->recheck = !n;
        }
    }
    if (!d->recheck) {
        Lane *previous = nullptr;
        for (const RouteStep &step : qAsConst(d->steps)) {
            Edge *edge = step.edge;
            if (!edge)
                continue;
            const GeoPolyline edgeLine =
                step.forward ? edge->fwRouteSkeleton() : edge->bwRouteSkeleton();
            if (int(d->allowedVehicles) == Split::vcAll) {
                d->skeleton.aestheticJoin(edgeLine);
                continue;
            }
            QList<Lane *> candidates;
            const QList<Lane *> lanes = edge->lanes();
            for (Lane *lane : lanes) {
                if (lane->forward() != step.forward || lane->splitCount() >= 2)
                    continue;
                Split *first = lane->split(0);
                if (first && (first->allowed() & d->allowedVehicles))
                    candidates.append(lane);
            }
            const int k = candidates.size();
            if (k == 0) {
                previous = nullptr;
                d->skeleton.aestheticJoin(edgeLine);
            } else if (k % 2 == 0) {
                Lane *lane = candidates.at(k / 2);
                const double offset = step.forward ? -lane->width() / 2 : lane->width() / 2;
                d->skeleton.aestheticJoin(lane->skeleton().parallel(offset, true));
                previous = lane;
            } else {
                Lane *lane = candidates.at((k - 1) / 2);
                Connection *via = nullptr;
                if (previous && lane->hasStartline(nullptr)) {
                    const QList<Connection *> connections = lane->startline()->connections();
                    for (Connection *connection : connections) {
                        if (connection->startLane() == previous) {
                            via = connection;
                            break;
                        }
                    }
                }
                if (via) {
                    d->skeleton.join(via->skeleton());
                    d->skeleton.join(lane->skeleton());
                } else {
                    d->skeleton.aestheticJoin(lane->skeleton());
                }
                previous = lane;
            }
        }
    }
    const QList<Detector *> detectors = findChildren<Detector *>();
    for (Detector *detector : detectors)
        detector->setDirty();
    d->stale = false;
    return true;
}

bool Route::isStale() const
{
    return d->stale;
}
