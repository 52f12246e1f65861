/*
 * Places a detector on the centre line of its parent and derives its position and outline from the
 * distance along that line. The result is cached: setters mark it dirty through setChanged, and
 * pos(), shape() or a full save run updateGeometry, which calculates it and clears the mark. While
 * the mark stands, further changes are not announced again. load records a snapshot of the
 * properties, against which toVariantMap works out what has changed; geometry that was absent on
 * loading enters the snapshot when it is first calculated.
 */
#include "detector.h"
#include "model/elementwriters_p.h"

#include "control_p.h"
#include "detectorgroup.h"
#include "granule.h"

#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "geometry/geotext.h"
#include "geometry/geoutil.h"
#include "model/network.h"
#include "model/snapshottext_p.h"
#include "model/xmlnames.h"
#include "model/xmlreaders.h"
#include "road/connection.h"
#include "road/lane.h"
#include "road/node.h"
#include "road/road_p.h"
#include "road/stopline.h"
#include "geometry/kernel/numbertext.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace Kavrela {

namespace {

const double defaultLength = 5.0;
const char routeClass[] = "Kavrela::Route";

// The parent when it is a route: routes are found by their class name.
NetObject *routeCarrier(QObject *parent)
{
    return parent && parent->inherits(routeClass) ? qobject_cast<NetObject *>(parent) : nullptr;
}

} // namespace

class DetectorPrivate
{
public:
    double distance = 0;
    double length = defaultLength;
    GeoShape shape;
    // Starts dirty, so the first read calculates the geometry and setChanged stays silent until
    // then.
    int dirty = Detector::dfOwnGeometry;
    QPointF pos = QPointF(qQNaN(), qQNaN());
    int tlId = -1;
};

Detector::Detector(QObject *parent) : NetObject(parent), d(new DetectorPrivate) {}

Detector::~Detector()
{
    // Must run before d is deleted, since objects told of the destruction may still call methods
    // that read it.
    callBeforeDestroyed();
    delete d;
    d = nullptr;
}

const QString &Detector::tag()
{
    static const QString name = QStringLiteral("Detector");
    return name;
}

QString Detector::jsonTag() const
{
    static const QString name = QStringLiteral("detector");
    return name;
}

QString Detector::className() const
{
    return tr("Detector");
}

double Detector::distance() const
{
    return d->distance;
}

void Detector::setDistance(double distance)
{
    if (!KavKernel::takesDocumentNumber("Detector::setDistance", distance))
        return;
    // Skips changes within a relative 1e-12: at 100 a step of 5e-11 gives 50 on the right side and
    // is ignored, while 1e-9 gives 1000 and passes. If either value is 0, only exact equality
    // stops here.
    if (std::min(qAbs(distance), qAbs(d->distance)) >= qAbs(distance - d->distance) * 1e12)
        return;
    double carrierLength = qQNaN();
    if (auto *lane = qobject_cast<Lane *>(parent()))
        carrierLength = lane->length();
    else if (auto *connection = qobject_cast<Connection *>(parent()))
        carrierLength = connection->length();
    else if (NetObject *route = routeCarrier(parent()))
        carrierLength = route->skeleton().length();
    // Without a known carrier the length stays NaN, the comparison fails and the distance is taken
    // unlimited. On a carrier of 80, a distance of 100 becomes 80, and -5 remains -5.
    if (carrierLength > 0)
        distance = std::min(carrierLength, distance);
    d->distance = distance;
    emit distanceChanged(distance);
    setChanged(nullptr, dfOwnGeometry);
}

double Detector::length() const
{
    return d->length;
}

void Detector::setLength(double length)
{
    if (!KavKernel::takesDocumentNumber("Detector::setLength", length))
        return;
    if (length == d->length)
        return;
    d->length = length;
    emit lengthChanged(length);
    setChanged(nullptr, dfOwnGeometry);
}

int Detector::tlId() const
{
    return d->tlId;
}

void Detector::setTlId(int tlId)
{
    if (tlId == d->tlId)
        return;
    d->tlId = tlId;
    emit tlIdChanged(tlId);
}

DetectorGroup *Detector::group() const
{
    const QList<NetObject *> linked = linkedObjects();
    for (NetObject *obj : linked) {
        if (auto *group = qobject_cast<DetectorGroup *>(obj))
            return group;
    }
    return nullptr;
}

Granule *Detector::granule() const
{
    // The junction at the lane's end is the default. On a lane of 100 with different granules at
    // both ends, a detector at 30 gets the start junction's granule and one at 60 the end's. If
    // only the start junction has a granule, the detector at 60 gets null.
    if (auto *lane = qobject_cast<Lane *>(parent())) {
        Node *end = lane->endNode();
        Granule *granule = end ? end->granule() : nullptr;
        Node *start = lane->startNode();
        Granule *startGranule = start ? start->granule() : nullptr;
        // In the first half of its lane the detector belongs to the junction
        // behind it when that junction has another controller.
        if (startGranule && startGranule != granule && d->distance < 0.5 * lane->length())
            granule = startGranule;
        return granule;
    }
    if (auto *connection = qobject_cast<Connection *>(parent())) {
        Lane *startLane = connection->startLane();
        Node *node = startLane ? startLane->endNode() : nullptr;
        // The junction where the connection's start lane ends has precedence; the node at which
        // its end lane starts is asked only when the first gives no granule.
        if (Granule *granule = node ? node->granule() : nullptr)
            return granule;
        Lane *endLane = connection->endLane();
        node = endLane ? endLane->startNode() : nullptr;
        return node ? node->granule() : nullptr;
    }
    return nullptr;
}

QObject *Detector::granuleObject() const
{
    return granule();
}

void Detector::setChanged(NetObject *root, ChangesFlags flags)
{
    // Bits that are already set have been announced, so only new ones go on. This also ends the
    // chain when a listener marks the detector again.
    const int newBits = int(flags) & ~d->dirty;
    if (!newBits)
        return;
    d->dirty |= int(flags);
    NetObject *target = startSetChanged(root, newBits);
    // The group is marked between start and end with the same target, so its change belongs to the
    // detector's batch. Its position depends on the detectors' positions.
    if (DetectorGroup *group = this->group())
        group->setChanged(target, DetectorGroup::dfOwnGeometry);
    endSetChanged(target);
}

int Detector::changesFlags() const
{
    return d->dirty;
}

// The carrier is needed together with everything the carrier itself needs; a detector without a
// NetObject parent needs nothing.
QSet<NetObject *> Detector::neededToplevelObjects()
{
    QSet<NetObject *> needed;
    if (auto *carrier = qobject_cast<NetObject *>(parent())) {
        needed.insert(carrier);
        needed.unite(carrier->neededToplevelObjects());
    }
    return needed;
}

const GeoShape &Detector::shape()
{
    updateGeometry();
    return d->shape;
}

const QPointF &Detector::pos()
{
    updateGeometry();
    return d->pos;
}

void Detector::updateGeometry()
{
    if (!(d->dirty & dfOwnGeometry))
        return;
    // Cleared before the work, so that a slot of distanceChanged that asks for the position does
    // not start the calculation again.
    d->dirty &= ~dfOwnGeometry;

    GeoPolyline line;
    double width = 0;
    bool circle = false;
    if (auto *lane = qobject_cast<Lane *>(parent())) {
        line = lane->skeleton();
        width = lane->width();
    } else if (auto *connection = qobject_cast<Connection *>(parent())) {
        line = connection->skeleton();
        Stopline *from = connection->from();
        Lane *startLane = from ? from->lane() : nullptr;
        width = startLane ? startLane->width() : 0;
    } else if (NetObject *route = routeCarrier(parent())) {
        line = route->skeleton();
        // A route detector is drawn as a circle whose diameter is the detector's length: 5 gives a
        // radius of 2.5.
        width = d->length;
        circle = true;
    }

    // Reset first, so a missing carrier or a line of fewer than two points leaves an empty outline
    // and a NaN position instead of stale values.
    d->shape.clear();
    d->pos = QPointF(qQNaN(), qQNaN());
    if (line.count() >= 2) {
        const double lineLength = line.length();
        double s = d->distance;
        // On a line of 50, a stored distance of -2 is measured at 48; the stored value stays
        // negative.
        if (s < 0)
            s += lineLength;
        // Happens when the carrier is shorter than the stored distance, for instance after it was
        // shortened. The stored value is changed too, so merely reading the geometry can emit
        // distanceChanged.
        if (s > lineLength) {
            d->distance = lineLength;
            emit distanceChanged(lineLength);
            s = lineLength;
        }
        // The segment supplies only the direction at the detector. It is given the detector's
        // length and moved to start at the position; the stretch from -0.5 to 0.5 then centres it
        // there. With length 5 at 20 on a straight line, it covers 17.5 to 22.5.
        QLineF segment = line.lineAtDistance(s, true, &d->pos);
        segment.setLength(d->length);
        segment.translate(d->pos - segment.p1());
        if (circle) {
            d->shape.addEllipse(d->pos, width / 2, width / 2);
        } else {
            // A width of 3.5 gives a band of 3.3 and a width of 0.5 one of 0.45; subtracting 0.2
            // throughout would leave nothing of very narrow carriers.
            const GeoPolyline stretch(QLineF(segment.pointAt(-0.5), segment.pointAt(0.5)));
            // Narrow carriers get a band slightly narrower than themselves.
            d->shape = stretch.stroke(width >= 1 ? width - 0.2 : 0.9 * width);
        }
    }

    // Completes the snapshot for values the loaded element lacked, so that calculating them for
    // the first time does not count as a change.
    if (propertyIsWaitingForSnapshot(x_pos))
        updateWaitingPropertySnapshot(x_pos, SnapshotText::point(d->pos));
    if (propertyIsWaitingForSnapshot(x_shape))
        updateWaitingPropertySnapshot(x_shape, SnapshotText::shape(d->shape));
}

QString Detector::carrierKey() const
{
    const QObject *carrier = parent();
    if (!carrier)
        return QString();
    if (carrier->inherits("Kavrela::Lane"))
        return x_lane;
    if (carrier->inherits("Kavrela::Connection"))
        return x_connection;
    if (carrier->inherits(routeClass))
        return x_route;
    return QString();
}

void Detector::save(QXmlStreamWriter &writer, bool fullData)
{
    ElementParts parts;
    parts.dynamicProperties = [&] { saveDynamicProperties(writer); };
    parts.base = [&] { NetObject::save(writer, fullData); };
    parts.object = this;
    DetectorElement element;
    element.length = d->length;
    element.distance = d->distance;
    element.tlId = d->tlId;
    // Outline and position are derived values, so only a full save calculates and writes them.
    if (fullData) {
        updateGeometry();
        element.shape = d->shape.toString(false);
        element.pos = Road::pointText(d->pos);
    }
    writeDetectorElement(writer, parts, element, fullData);
}

void Detector::load(QXmlStreamReader &reader, Network *network, bool fullData)
{
    // Keeps setChanged silent while the element is being read; the change is announced once at the
    // end.
    d->dirty = dfOwnGeometry;
    NetObject::load(reader, network, fullData);
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;

    const double distance = readDoubleAttribute(reader, attributes, known, x_dist, false);
    double length = readDoubleAttribute(reader, attributes, known, x_length, false);
    if (qIsNaN(length))
        length = defaultLength;
    // A missing length falls back to the default, but the distance is required. The check comes
    // before distance, length and outline are assigned.
    if (qIsNaN(distance))
        throw QString(xmlPositionPrefix(reader) + msgAttributeNotDefinedOrInvalid.arg(x_dist));
    keepProperty(x_dist, distance);
    keepProperty(x_length, length);

    GeoUtil *converter = Road::coordinateConverter(network);
    d->shape = GeoShape::fromGeoString(
        readStringAttribute(reader, attributes, known, x_shape, false, QString()), converter);
    if (!d->shape.isEmpty())
        keepProperty(x_shape, SnapshotText::shape(d->shape));
    else
        waitSnapshotForProperty(x_shape);

    d->distance = distance;
    d->length = length;

    const QPointF pos = convertedPoint(
        reader, converter, readPointAttribute(reader, attributes, known, x_pos, false), x_pos);
    d->pos = pos;
    if (pointIsValid(pos))
        keepProperty(x_pos, SnapshotText::point(pos));
    else
        waitSnapshotForProperty(x_pos);

    d->tlId = readIntAttribute(reader, attributes, known, x_tl_id, false, -1);
    if (d->tlId > 0)
        keepProperty(x_tl_id, d->tlId);

    loadCustomobjects(reader, network);
    loadUnknownAttributes(attributes, known);

    // With fullData the outline and position just read stay in force, and the change is only
    // announced. Otherwise setChanged marks them dirty again, so the next read calculates them
    // from the carrier; it needs the cleared mark to get through.
    d->dirty = 0;
    if (fullData)
        emit changed(this, dfOwnGeometry);
    else
        setChanged(nullptr, dfOwnGeometry);

    const QString key = carrierKey();
    if (!key.isEmpty())
        keepProperty(key, Control::identity(parent()));
    keepProperty(x_props, dynamicPropertiesToVariantMap());
    endPropertiesSnapshot();
}

QMap<QString, QVariant> Detector::toVariantMap(bool onlyChanged, bool updateSnapshot)
{
    QMap<QString, QVariant> map = NetObject::toVariantMap(onlyChanged, updateSnapshot);
    updateMapIfPropertyChanged(x_dist, d->distance, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_length, d->length, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_pos, pointToWkt(pos(), 2), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_shape, shape().toWKT2(2), onlyChanged, &map, updateSnapshot);
    if (d->tlId > 0)
        updateMapIfPropertyChanged(x_tl_id, d->tlId, onlyChanged, &map, updateSnapshot);
    const QString key = carrierKey();
    if (!key.isEmpty()) {
        updateMapIfPropertyChanged(key, Control::identity(parent()), onlyChanged, &map,
                                   updateSnapshot);
        // The comparison uses the carrier's address, the same value load recorded, but the map
        // handed out must name the carrier by its id. The replacement happens only if the
        // comparison put the key into the map.
        if (map.contains(key))
            map.insert(key, qobject_cast<NetObject *>(parent())->id());
    }
    updateMapIfPropertyChanged(x_props, dynamicPropertiesToVariantMap(), onlyChanged, &map,
                               updateSnapshot);
    // In a map of changes the id is added only when there is something to report.
    if (!onlyChanged || !map.isEmpty())
        map.insert(x_id, id());
    if (updateSnapshot)
        endPropertiesSnapshot();
    return map;
}

} // namespace Kavrela
