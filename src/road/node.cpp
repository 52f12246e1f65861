#include "node.h"

#include "connection.h"
#include "edge.h"
#include "lane.h"
#include "road_p.h"
#include "stopline.h"

#include "control/control_p.h"
#include "control/emergencydetector.h"
#include "control/granule.h"
#include "geometry/flatgeometry.h"
#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "geometry/geotext.h"
#include "geometry/geoutil.h"
#include "model/network.h"
#include "model/xmlnames.h"
#include "model/xmlreaders.h"

#include <QMetaEnum>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <limits>

namespace Kavrela {

class NodePrivate
{
public:
    QPointF position;
    Node::Type type = Node::DeadEnd;
    GeoShape shape;
    bool autoShape = true;
    double defaultStoplineOffset = qQNaN();
    int dirty = 0;
};

Node::Node(const QPointF &pos, QObject *parent) : NetObject(parent), d(new NodePrivate)
{
    d->position = pos;
}

Node::~Node()
{
    // The linked edges delete themselves here; they still reach this node.
    callBeforeDestroyed();
    delete d;
    d = nullptr;
}

const QString &Node::tag()
{
    static const QString name = QStringLiteral("Node");
    return name;
}

NetObject *Node::fromStream(QXmlStreamReader &reader, Network *network, bool fullData)
{
    if (reader.name() != tag())
        return nullptr;
    auto *node = new Node(QPointF(qQNaN(), qQNaN()), nullptr);
    try {
        node->load(reader, network, fullData);
    } catch (...) {
        delete node;
        throw;
    }
    return node;
}

QString Node::type2json(Type type)
{
    switch (type) {
    case DeadEnd:
        return QStringLiteral("dead_end");
    case Junction:
        return QStringLiteral("junction");
    case Controlled:
        return QStringLiteral("controlled");
    }
    return QString::fromLatin1(QMetaEnum::fromType<Type>().valueToKey(type));
}

QString Node::jsonTag() const
{
    static const QString name = QStringLiteral("node");
    return name;
}

QString Node::className() const
{
    return tr("Node");
}

Node::Type Node::type() const
{
    return d->type;
}

void Node::setType(Type type)
{
    if (type == d->type)
        return;
    const bool wasDeadEnd = d->type == DeadEnd;
    d->type = type;
    emit typeChanged(QVariant(int(type)));
    if (wasDeadEnd != (type == DeadEnd))
        setChanged(nullptr, dfOwnGeometry | dfEdges);
}

const QPointF &Node::pos()
{
    if (d->dirty & dfPos) {
        d->dirty &= ~dfPos;
        // A node on the course of an edge group is kept on its trajectory
        // there; no node is attached to a group yet.
    }
    return d->position;
}

void Node::setPos(const QPointF &pos)
{
    const QPointF target = pos;
    if (target == d->position)
        return;
    const QPointF delta = target - d->position;
    // A custom polygon and custom connection paths move along.
    if (!d->autoShape)
        d->shape.translate(delta);
    const QList<Edge *> list = edges();
    for (Edge *edge : list) {
        const QList<Lane *> &lanes = edge->lanes();
        for (int i = lanes.size() - 1; i >= 0; --i) {
            Lane *lane = lanes.at(i);
            if (lane->endNode() != this || !lane->hasStopline(nullptr))
                continue;
            const QList<Connection *> connections = lane->stopline()->connections();
            for (int j = connections.size() - 1; j >= 0; --j) {
                if (!connections.at(j)->autoSkeleton())
                    connections.at(j)->offsetSkeleton(delta);
            }
        }
    }
    d->position = target;
    emit posChanged(QVariant(d->position));
    setChanged(nullptr, dfOwnGeometry | dfEdges);
}

bool Node::autoShape() const
{
    return d->autoShape;
}

void Node::setAutoShape(bool on)
{
    if (on == d->autoShape)
        return;
    d->autoShape = on;
    setChanged(nullptr, on ? ChangesFlags(dfAll) : ChangesFlags(dfOwnGeometry));
    emit autoShapeChanged(QVariant(on));
}

bool Node::setCustomShape(const GeoShape &shape)
{
    if (shape == d->shape)
        return false;
    if (propertyIsWaitingForSnapshot(x_shape))
        updateWaitingPropertySnapshot(x_shape, this->shape().toWKT2(2));
    if (d->autoShape) {
        d->autoShape = false;
        emit autoShapeChanged(QVariant(false));
    }
    d->shape = shape;
    setChanged(nullptr, dfOwnGeometry);
    return true;
}

void Node::changeShapePoint(int i, const QPointF &p)
{
    if (i < 0 || i >= d->shape.size())
        return;
    if (d->autoShape) {
        d->autoShape = false;
        emit autoShapeChanged(QVariant(false));
    }
    d->shape[i] = p;
    setChanged(nullptr, dfOwnGeometry);
}

void Node::offsetShape(const QPointF &delta)
{
    d->shape.translate(delta);
    if (d->autoShape) {
        d->autoShape = false;
        emit autoShapeChanged(QVariant(false));
    }
    setChanged(nullptr, dfOwnGeometry);
}

const GeoShape &Node::shape()
{
    if (d->dirty & dfOwnGeometry) {
        d->dirty &= ~dfOwnGeometry;
        if (d->autoShape && d->type != DeadEnd)
            updateShape();
    }
    // Also a polygon read with full data is the computed one.
    if (propertyIsWaitingForSnapshot(x_shape))
        updateWaitingPropertySnapshot(x_shape, d->shape.toWKT2(2));
    return d->shape;
}

void Node::updateShape()
{
    // The automatic junction outline is not derived yet: the stored polygon
    // stays as it is.
}

int Node::changesFlags() const
{
    return d->dirty;
}

EdgeGroup *Node::attachedEdgeGroup() const
{
    return nullptr;
}

QList<Edge *> Node::edges() const
{
    QList<Edge *> list;
    const QList<NetObject *> linked = linkedObjects();
    for (NetObject *obj : linked) {
        if (auto *edge = qobject_cast<Edge *>(obj))
            list.append(edge);
    }
    return list;
}

int Node::edgesCount() const
{
    return edges().size();
}

Edge *Node::edge(int i) const
{
    return edges().value(i, nullptr);
}

QList<EdgeGroup *> Node::edgeGroups() const
{
    return {};
}

QMap<double, Edge *> Node::sortedEdges() const
{
    QMap<double, Edge *> sorted;
    const QPointF c = d->position;
    QList<Edge *> withLanes;
    for (Edge *edge : edges()) {
        if (edge->lanesCount() > 0 && !edge->skeleton().isEmpty())
            withLanes.append(edge);
    }

    double radius = -std::numeric_limits<double>::infinity();
    for (Edge *edge : qAsConst(withLanes)) {
        const GeoPolyline skeleton = edge->skeleton();
        const bool endsHere = edge->end() == this;
        const QPointF nearEnd = endsHere ? skeleton.constLast() : skeleton.constFirst();
        const QPointF farEnd = endsHere ? skeleton.constFirst() : skeleton.constLast();
        radius = std::max(radius, flatDistance(c, nearEnd));
        const double farDistance = flatDistance(c, farEnd);
        for (Edge *other : qAsConst(withLanes)) {
            if (other == edge)
                continue;
            const QVector<QPointF> crossings = skeleton.intersection(other->skeleton());
            for (const QPointF &q : crossings) {
                const double r = flatDistance(c, q) + 1;
                if (r < farDistance)
                    radius = std::max(radius, r);
            }
        }
    }

    for (Edge *edge : qAsConst(withLanes)) {
        QVector<double> distances;
        const QVector<QPointF> points = edge->skeleton().intersection2(c, radius, &distances);
        if (points.isEmpty())
            continue;
        int chosen = 0;
        const bool endsHere = edge->end() == this;
        for (int i = 1; i < points.size() && i < distances.size(); ++i) {
            if (endsHere ? distances.at(i) > distances.at(chosen)
                         : distances.at(i) < distances.at(chosen))
                chosen = i;
        }
        sorted.insert(QLineF(c, points.at(chosen)).angle(), edge);
    }
    return sorted;
}

QList<Connection *> Node::connections() const
{
    QList<Connection *> list;
    for (Edge *edge : edges()) {
        for (Lane *lane : edge->lanes()) {
            if (lane->endNode() != this || !lane->hasStopline(nullptr))
                continue;
            const QList<Connection *> atLine = lane->stopline()->connections();
            for (Connection *connection : atLine) {
                if (!list.contains(connection))
                    list.append(connection);
            }
        }
    }
    return list;
}

double Node::defaultStoplinesOffset()
{
    if (d->dirty & dfDefaultStoplineOffset) {
        d->dirty &= ~dfDefaultStoplineOffset;
        // The widest road at the node; an edge group would count once with
        // its whole width.
        double w = 0;
        for (Edge *edge : edges())
            w = std::max(w, edge->width());
        d->defaultStoplineOffset = w;
    }
    return d->defaultStoplineOffset;
}

double Node::weight(Node *other) const
{
    if (other) {
        for (Edge *edge : edges()) {
            if (edge->start() == other || edge->end() == other)
                return edge->length();
        }
    }
    return std::numeric_limits<double>::infinity();
}

Granule *Node::granule() const
{
    Granule *found = nullptr;
    const QList<NetObject *> linked = linkedObjects();
    for (NetObject *obj : linked) {
        if ((found = qobject_cast<Granule *>(obj)))
            break;
    }
    if (found && found->id() != 0 && propertyIsWaitingForSnapshot(x_granule))
        const_cast<Node *>(this)->updateWaitingPropertySnapshot(x_granule, found->id());
    return found;
}

QObject *Node::granuleObject() const
{
    return granule();
}

void Node::linkObject(NetObject *obj)
{
    NetObject::linkObject(obj);
    auto *granule = qobject_cast<Granule *>(obj);
    if (granule && granule->id() != 0 && propertyIsWaitingForSnapshot(x_granule))
        updateWaitingPropertySnapshot(x_granule, granule->id());
}

void Node::unlinkObject(NetObject *obj)
{
    NetObject::unlinkObject(obj);
}

void Node::setChanged(NetObject *sender, ChangesFlags flags)
{
    const int newBits = int(flags) & ~d->dirty;
    if (!newBits)
        return;
    d->dirty |= int(flags);
    NetObject *target = startSetChanged(sender, newBits);
    if (newBits & dfEdges) {
        d->dirty &= ~dfEdges;
        if (d->type != DeadEnd)
            setChanged(target, dfDefaultStoplineOffset);
        const QList<Edge *> list = edges();
        for (Edge *edge : list) {
            Edge::ChangesFlags bits = Edge::dfOwnGeometry;
            if (edge->lanesCount() > 0)
                bits |= Edge::dfLanes;
            edge->setChanged(target, bits);
            Node *other = nullptr;
            if (edge->start() == this)
                other = edge->end();
            else if (edge->end() == this)
                other = edge->start();
            if (other)
                other->setChanged(target, dfOwnGeometry);
        }
    }
    endSetChanged(target);
}

void Node::save(QXmlStreamWriter &writer, bool fullData)
{
    writer.writeStartElement(tag());
    saveDynamicProperties(writer);
    writer.writeAttribute(x_pos, Road::pointText(pos()));
    writer.writeAttribute(x_type,
                          QString::fromLatin1(QMetaEnum::fromType<Type>().valueToKey(d->type)));
    if (d->type != DeadEnd && (!d->autoShape || fullData)) {
        writer.writeAttribute(x_shape, shape().toString(false));
        writer.writeAttribute(x_auto_shape,
                              d->autoShape ? QStringLiteral("true") : QStringLiteral("false"));
    }
    const QList<EmergencyDetector *> detectors = findChildren<EmergencyDetector *>();
    for (EmergencyDetector *detector : detectors)
        detector->save(writer, fullData);
    NetObject::save(writer, fullData);
    writer.writeEndElement();
}

void Node::load(QXmlStreamReader &reader, Network *network, bool fullData)
{
    d->dirty = dfAll;
    NetObject::load(reader, network, fullData);
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;
    GeoUtil *converter = Road::coordinateConverter(network);

    QPointF p = readPointAttribute(reader, attributes, known, x_pos, true);
    if (converter)
        p = converter->geoToXY(p);
    setPos(p);
    keepProperty(x_pos, pointToWkt(d->position, 2));

    const QString typeText =
        readStringAttribute(reader, attributes, known, x_type, false, QString());
    int type = DeadEnd;
    if (!typeText.isEmpty())
        type = QMetaEnum::fromType<Type>().keyToValue(typeText.toLocal8Bit().constData());
    setType(Type(type));
    keepProperty(x_type, type2json(d->type));

    if (d->type != DeadEnd) {
        const QString shapeText =
            readStringAttribute(reader, attributes, known, x_shape, false, QString());
        setCustomShape(GeoShape::fromGeoString(shapeText, converter));
        setAutoShape(readBoolAttribute(reader, attributes, known, x_auto_shape, true));
    } else {
        // A dead end keeps no polygon of its own.
        d->shape.clear();
        if (!d->autoShape) {
            d->autoShape = true;
            emit autoShapeChanged(QVariant(true));
        }
    }
    keepProperty(x_auto_shape, d->autoShape);
    if (!d->shape.isEmpty())
        keepProperty(x_shape, d->shape.toWKT2(2));
    else
        waitSnapshotForProperty(x_shape);

    // Nested elements: emergency detectors and custom objects.
    QList<QPointer<QObject>> former = Road::guardedChildren(this);
    QList<QPointer<QObject>> detectors;
    Road::readNestedElements(reader, network, this, &former, [&](QXmlStreamReader &r) {
        if (r.name() != EmergencyDetector::tag())
            return false;
        auto *detector =
            network ? qobject_cast<EmergencyDetector *>(network->findObject(readIdAttribute(r)))
                    : nullptr;
        if (detector && detector->parent() != this)
            detector = nullptr;
        if (detector)
            former.removeAll(detector);
        else
            detector = new EmergencyDetector(this);
        detectors.append(detector);
        detector->load(r, network, fullData);
        return true;
    });
    Control::keepDocumentOrder(this, detectors);
    loadUnknownAttributes(attributes, known);
    Road::deleteObjects(former);

    d->dirty = 0;
    if (fullData)
        emit changed(this, dfAll);
    else
        setChanged(nullptr, dfAll);

    waitSnapshotForProperty(x_granule);
    keepProperty(x_props, dynamicPropertiesToVariantMap());
    endPropertiesSnapshot();
}

QMap<QString, QVariant> Node::toVariantMap(bool onlyChanged, bool updateSnapshot)
{
    QMap<QString, QVariant> map = NetObject::toVariantMap(onlyChanged, updateSnapshot);
    updateMapIfPropertyChanged(x_pos, pointToWkt(pos(), 2), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_type, type2json(d->type), onlyChanged, &map, updateSnapshot);
    if (d->type != DeadEnd)
        updateMapIfPropertyChanged(x_shape, shape().toWKT2(2), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_auto_shape, d->autoShape, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_props, dynamicPropertiesToVariantMap(), onlyChanged, &map,
                               updateSnapshot);
    Granule *granule = this->granule();
    if (granule && granule->id() != 0)
        updateMapIfPropertyChanged(x_granule, granule->id(), onlyChanged, &map, updateSnapshot);
    if (!onlyChanged || !map.isEmpty())
        map.insert(x_id, id());
    if (updateSnapshot)
        endPropertiesSnapshot();
    return map;
}

} // namespace Kavrela
