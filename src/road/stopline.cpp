/*
 * Keeps the line across a lane up to date on demand. Setters and neighbouring objects call
 * setChanged, which records dirty bits and passes the change on to walking areas, connections,
 * lane and node; the geometry waits until a getter runs updateGeometry. That takes an automatic
 * distance from the node at the line's end of the lane, lets the lane fit it, and has place turn
 * it into line and position. Reading a document fills the same fields and sets up the snapshot
 * that toVariantMap compares with.
 */
#include "stopline.h"

#include "connection.h"
#include "lane.h"
#include "node.h"
#include "road_p.h"
#include "walkingarea.h"

#include "geometry/geopolyline.h"
#include "geometry/geotext.h"
#include "geometry/kernel/numbertext.h"
#include "model/network.h"
#include "model/snapshottext_p.h"
#include "model/xmlnames.h"
#include "model/xmlreaders.h"
#include "geometry/kernel/attributewriter.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace Kavrela {

class StoplinePrivate
{
public:
    int dirty = 0;
    Lane *lane = nullptr;
    bool isStopline = true;
    double distance = 0;
    QLineF line;
    QPointF pos = QPointF(qQNaN(), qQNaN());
    bool autoDistance = true;
    bool excludeFromNodeShape = false;
    QList<Connection *> connections;
};

Stopline::Stopline(Lane *lane) : NetObject(lane), d(new StoplinePrivate)
{
    d->lane = lane;
}

Stopline::~Stopline()
{
    callBeforeDestroyed();
    // takeFirst drops the entry before the delete runs, so a removeConnection for the same object
    // during its destruction finds nothing left to remove.
    while (!d->connections.isEmpty())
        delete d->connections.takeFirst();
    delete d;
    d = nullptr;
}

QString Stopline::jsonTag() const
{
    static const QString name = QStringLiteral("stopline");
    return name;
}

QString Stopline::className() const
{
    return tr("Stopline");
}

Lane *Stopline::lane() const
{
    return d->lane;
}

bool Stopline::isStopline() const
{
    return d->isStopline;
}

void Stopline::setStopline(bool stopline)
{
    d->isStopline = stopline;
}

double Stopline::distance()
{
    updateGeometry();
    return d->distance;
}

void Stopline::setDistance(double distance)
{
    // An equal distance returns before the automatic flag is touched, so the line stays automatic.
    // The comparison is relative: 5 and 5 + 1e-13 are equal, but 0 equals only 0.
    if (qIsNaN(distance) || Road::fuzzyEqual(distance, d->distance))
        return;
    if (!KavKernel::takesDocumentNumber("Stopline::setDistance", distance))
        return;
    // A snapshot that still waits for the distance must get the computed automatic value, so that
    // value is worked out before it is overwritten here; the new distance then shows up as a
    // change.
    if (propertyIsWaitingForSnapshot(x_distance))
        updateGeometry();
    d->distance = distance;
    if (d->autoDistance) {
        d->autoDistance = false;
        emit autoDistanceChanged(QVariant(false));
    }
    emit distanceChanged(QVariant(distance));
    setChanged(nullptr, dfPosition);
}

bool Stopline::autoDistance() const
{
    return d->autoDistance;
}

void Stopline::setAutoDistance(bool on)
{
    if (on == d->autoDistance)
        return;
    d->autoDistance = on;
    if (on)
        setChanged(nullptr, dfPosition);
    emit autoDistanceChanged(QVariant(on));
}

bool Stopline::excludeFromNodeShape() const
{
    return d->excludeFromNodeShape;
}

void Stopline::setExcludeFromNodeShape(bool exclude)
{
    if (exclude == d->excludeFromNodeShape)
        return;
    d->excludeFromNodeShape = exclude;
    emit excludeFromNodeShapeChanged(QVariant(exclude));
    setChanged(nullptr, dfNodeShape);
}

const QLineF &Stopline::line()
{
    updateGeometry();
    return d->line;
}

const QPointF &Stopline::pos()
{
    updateGeometry();
    return d->pos;
}

void Stopline::addConnection(Connection *connection)
{
    if (!connection || d->connections.contains(connection))
        return;
    // The connection must already name this line as its start or end, so its ends have to be set
    // before it is added; otherwise the call does nothing.
    if (connection->from() == this || connection->to() == this)
        d->connections.append(connection);
}

void Stopline::removeConnection(Connection *connection)
{
    d->connections.removeOne(connection);
}

int Stopline::connectionCount() const
{
    return d->connections.size();
}

Connection *Stopline::connection(int i) const
{
    return d->connections.value(i, nullptr);
}

QList<Connection *> Stopline::connections() const
{
    return d->connections;
}

QList<WalkingArea *> Stopline::walkingAreas() const
{
    QList<WalkingArea *> list;
    // The base version is called by name because the override below returns the connections. Areas
    // get into the base list when they call linkObject on the line.
    const QList<NetObject *> linked = NetObject::linkedObjects();
    for (NetObject *obj : linked) {
        if (auto *area = qobject_cast<WalkingArea *>(obj))
            list.append(area);
    }
    return list;
}

QList<NetObject *> Stopline::linkedObjects() const
{
    QList<NetObject *> list;
    list.reserve(d->connections.size());
    for (Connection *connection : qAsConst(d->connections))
        list.append(connection);
    return list;
}

int Stopline::changesFlags() const
{
    return d->dirty;
}

void Stopline::updateGeometry()
{
    if (!(d->dirty & dfPosition))
        return;
    Lane *lane = d->lane;
    if (d->autoDistance) {
        double distance = 0;
        if (lane) {
            Node *node = nullptr;
            // A stop line takes its offset from the node at the lane's end, a start line from the
            // one at its beginning. Without such a node, or when the lane does not have the line,
            // the distance is 0.
            if (d->isStopline && lane->hasStopline(nullptr))
                node = lane->endNode();
            else if (!d->isStopline && lane->hasStartline(nullptr))
                node = lane->startNode();
            // This line stays marked while the node works its offset out:
            // a new offset marks the node's other lines, not this one again.
            if (node)
                distance = node->defaultStoplinesOffset();
        }
        // The bit goes before the signal and before fullLength, since both can lead back into this
        // object: a nested updateGeometry then returns at once instead of starting the computation
        // again.
        d->dirty &= ~dfPosition;
        if (qIsNaN(distance))
            distance = 0;
        if (!Road::fuzzyEqual(distance, d->distance)) {
            d->distance = distance;
            emit distanceChanged(QVariant(distance));
        }
        // The lane fits an automatic distance that does not fit on it.
        if (lane)
            lane->fullLength();
        if (propertyIsWaitingForSnapshot(x_distance))
            updateWaitingPropertySnapshot(x_distance, d->distance);
    }
    d->dirty &= ~dfPosition;
    place();
}

void Stopline::fitAutomaticDistance(double distance)
{
    // Brings a stale line up to date first. When the lane calls this from within updateGeometry,
    // the bit is already clear and the call returns at once.
    updateGeometry();
    if (Road::fuzzyEqual(distance, d->distance))
        return;
    d->distance = distance;
    emit distanceChanged(QVariant(distance));
    if (propertyIsWaitingForSnapshot(x_distance))
        updateWaitingPropertySnapshot(x_distance, d->distance);
    place();
}

void Stopline::place()
{
    Lane *lane = d->lane;
    if (!lane)
        return;
    const GeoPolyline full = lane->fullSkeleton();
    if (full.count() < 2)
        return;
    // The distance counts from the line's own end of the lane: on a lane 100 long, 5 puts a stop
    // line at 95 and a start line at 5.
    const double at = d->isStopline ? lane->fullLength() - d->distance : d->distance;
    QPointF p;
    const QLineF segment = full.lineAtDistance(at, true, &p);
    QLineF line = segment.normalVector();
    if (!d->isStopline)
        line.setAngle(line.angle() + 180);
    // setLength keeps p1, so the line is centred on p only after it has its width. For a segment
    // along +x, p = (95, 0) and width 3, a stop line goes from (95, 0)-(95, -3) to (95, 1.5)-(95,
    // -1.5).
    line.translate(p - line.p1());
    line.setLength(lane->width());
    line.translate(p - line.center());
    d->line = line;
    d->pos = p;
    if (propertyIsWaitingForSnapshot(x_line))
        updateWaitingPropertySnapshot(x_line, SnapshotText::line(d->line));
    if (propertyIsWaitingForSnapshot(x_pos))
        updateWaitingPropertySnapshot(x_pos, SnapshotText::point(d->pos));
}

void Stopline::setChanged(NetObject *sender, ChangesFlags flags)
{
    // Only bits not yet set count. With dirty 1 and flags 3 the new bits are 2; a repeated mark
    // gives 0 and ends here, which also stops calls that come back from the lane or a connection.
    const int newBits = int(flags) & ~d->dirty;
    if (!newBits)
        return;
    d->dirty |= int(flags);
    NetObject *target = startSetChanged(sender, newBits);
    const QList<WalkingArea *> areas = walkingAreas();
    for (WalkingArea *area : areas) {
        if (area->autoShape())
            area->setChanged(target, WalkingArea::dfOwnGeometry);
    }
    const QList<Connection *> connections = d->connections;
    for (int i = connections.size() - 1; i >= 0; --i)
        connections.at(i)->setChanged(target, Connection::dfOwnGeometry);
    if (d->lane)
        d->lane->setChanged(target, Lane::dfOwnGeometry);
    if (newBits & dfNodeShape) {
        // Left set, the bit would be masked out of newBits next time and the node would miss that
        // change.
        d->dirty &= ~dfNodeShape;
        Node *node = nullptr;
        if (d->lane)
            node = d->isStopline ? d->lane->endNode() : d->lane->startNode();
        if (node)
            node->setChanged(target, Node::dfOwnGeometry);
    }
    endSetChanged(target);
}

void Stopline::save(QXmlStreamWriter &writer, bool fullData)
{
    KavKernel::startElement(writer,
                            d->isStopline ? QStringLiteral("Stopline") : QStringLiteral("Startline"),
                            this);
    saveDynamicProperties(writer);
    if (!d->autoDistance || fullData) {
        // Also serves the position and line written below, which are read straight from the
        // fields.
        updateGeometry();
        KavKernel::writeNumberAttribute(writer, x_offset, Road::fixed(d->distance, 2));
        KavKernel::writeAttribute(writer, x_auto_distance,
                              d->autoDistance ? QStringLiteral("true") : QStringLiteral("false"));
    }
    if (d->excludeFromNodeShape || fullData)
        KavKernel::writeAttribute(writer, x_exclude_from_node_shape, d->excludeFromNodeShape
                                                             ? QStringLiteral("true")
                                                             : QStringLiteral("false"));
    if (fullData) {
        KavKernel::writeAttribute(writer, x_pos, Road::pointText(d->pos));
        KavKernel::writeAttribute(writer, x_line, GeoPolyline(d->line).toString(false));
    }
    NetObject::save(writer, fullData);
    writer.writeEndElement();
}

void Stopline::load(QXmlStreamReader &reader, Network *network, bool fullData)
{
    // While all bits are set, the marks made during reading find nothing new to pass on; the
    // change is announced at the end.
    d->dirty = dfAll;
    NetObject::load(reader, network, fullData);
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;

    const double offset = readDoubleAttribute(reader, attributes, known, x_offset, false);
    // A missing offset reads as NaN and gives 0. setDistance turns automatic mode off, so the flag
    // has to be read after it: an offset of 5 without an automatic flag ends up automatic.
    if (qIsNaN(offset))
        d->distance = 0;
    else
        setDistance(offset);
    const bool autoDistance = readBoolAttribute(reader, attributes, known, x_auto_distance, true);
    if (autoDistance != d->autoDistance) {
        d->autoDistance = autoDistance;
        if (autoDistance)
            setChanged(nullptr, dfPosition);
        emit autoDistanceChanged(QVariant(autoDistance));
    }
    const GeoPolyline line = GeoPolyline::fromGeoString(
        readStringAttribute(reader, attributes, known, x_line, false, QString()),
        Road::coordinateConverter(network));
    d->line = line.lastLine();
    d->pos = d->line.isNull() ? QPointF(qQNaN(), qQNaN()) : d->line.center();
    // The position always comes from the line.
    known.append(x_pos);
    // The element alone decides: an omitted flag is cleared.
    const bool exclude =
        readBoolAttribute(reader, attributes, known, x_exclude_from_node_shape, false);
    if (exclude != d->excludeFromNodeShape) {
        d->excludeFromNodeShape = exclude;
        emit excludeFromNodeShapeChanged(QVariant(exclude));
        setChanged(nullptr, dfNodeShape);
    }
    // Taken while the reader still stands on the start element, before it is handed on for the
    // nested ones, and before the setChanged for dfAll, which picks the node by this flag.
    d->isStopline = reader.name() != QLatin1String("Startline");

    loadCustomobjects(reader, network);
    loadUnknownAttributes(attributes, known);

    // Cleared so that setChanged below sees all bits as new and passes them on; with full data the
    // line stays clean and the values read are kept.
    d->dirty = 0;
    if (fullData)
        emit changed(this, dfAll);
    else
        setChanged(nullptr, dfAll);

    // With full data the line keeps the distance read (it stays clean), so
    // that is the value to compare with; without, it is computed later.
    if (fullData)
        keepProperty(x_distance, d->distance);
    else if (qIsNaN(offset) || qAbs(offset) <= 1e-12)
        waitSnapshotForProperty(x_distance);
    else
        keepProperty(x_distance, offset);
    keepProperty(x_auto_distance, d->autoDistance);
    // Geometry missing from the document is not a later change: its snapshot values are filled in
    // when place first works it out.
    if (d->line.isNull()) {
        waitSnapshotForProperty(x_line);
        waitSnapshotForProperty(x_pos);
    } else {
        keepProperty(x_line, SnapshotText::line(d->line));
        keepProperty(x_pos, SnapshotText::point(d->pos));
    }
    keepProperty(x_exclude_from_node_shape, d->excludeFromNodeShape);
    keepProperty(x_is_stopline, d->isStopline);
    keepProperty(x_props, dynamicPropertiesToVariantMap());
    endPropertiesSnapshot();
}

QMap<QString, QVariant> Stopline::toVariantMap(bool onlyChanged, bool updateSnapshot)
{
    QMap<QString, QVariant> map = NetObject::toVariantMap(onlyChanged, updateSnapshot);
    updateGeometry();
    updateMapIfPropertyChanged(x_distance, d->distance, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_pos,
                               pointIsValid(d->pos) ? QVariant(pointToWkt(d->pos, 2)) : QVariant(),
                               onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_line,
                               d->line.isNull() ? QVariant() : QVariant(Road::lineWkt(d->line)),
                               onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_is_stopline, d->isStopline, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_auto_distance, d->autoDistance, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_exclude_from_node_shape, d->excludeFromNodeShape, onlyChanged,
                               &map, updateSnapshot);
    if (!onlyChanged && d->lane)
        map.insert(x_lane, d->lane->id());
    // The id joins a map of changes only when there are some, so an empty map means that nothing
    // changed.
    if (!onlyChanged || !map.isEmpty())
        map.insert(x_id, id());
    if (updateSnapshot)
        endPropertiesSnapshot();
    return map;
}

} // namespace Kavrela
