/*
 * Holds a stop's place on its lane and works out its rectangle and centre only when they are asked
 * for. Setters that move or resize the stop mark the geometry dirty; shape(), pos() and a full
 * save go through updateGeometry, which clears the mark and rebuilds both from the lane's centre
 * line. Loading fills the fields, then records a baseline of property values against which
 * toVariantMap reports changes. A shape or position missing at load time gets its baseline from a
 * later rebuild.
 */
#include "ptstop.h"
#include "model/elementwriters_p.h"

#include "control_p.h"

#include "geometry/flatgeometry.h"
#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "geometry/geotext.h"
#include "geometry/geoutil.h"
#include "model/network.h"
#include "model/snapshottext_p.h"
#include "model/xmlnames.h"
#include "model/xmlreaders.h"
#include "road/road_p.h"
#include "geometry/kernel/numbertext.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace Kavrela {

namespace {

const double defaultLength = 10;
const double defaultWidth = 2;

Lane::VehicleClasses servedClasses(const Lane *lane)
{
    if (!lane)
        return Lane::VehicleClasses(Lane::vcBus);
    // A lane for private cars and buses gives bus alone; a lane open to none of the three gives an
    // empty set.
    return lane->allowed() & (Lane::vcTram | Lane::vcTrolleybus | Lane::vcBus);
}

} // namespace

class PtStopPrivate
{
public:
    Lane *lane = nullptr;
    // Bits announced as changed and not yet worked out again; updateGeometry clears them.
    int dirty = 0;
    double distance = 0;
    double length = defaultLength;
    double width = defaultWidth;
    GeoShape shape;
    // NaN stands for a stop that has no place.
    QPointF pos = QPointF(qQNaN(), qQNaN());
    Lane::VehicleClasses allowed;
};

PtStop::PtStop(Lane *lane) : NetObject(lane), d(new PtStopPrivate)
{
    d->lane = lane;
    d->allowed = servedClasses(lane);
}

PtStop::~PtStop()
{
    callBeforeDestroyed();
    delete d;
    d = nullptr;
}

const QString &PtStop::tag()
{
    static const QString name = QStringLiteral("PtStop");
    return name;
}

QString PtStop::jsonTag() const
{
    static const QString name = QStringLiteral("pt_stop");
    return name;
}

QString PtStop::className() const
{
    return tr("Stop of public transport");
}

Lane *PtStop::lane() const
{
    return d->lane;
}

void PtStop::setLane(Lane *lane)
{
    if (lane == d->lane)
        return;
    d->lane = lane;
    // The classes the stop serves stay as they are; only its place depends on the new lane. With a
    // null lane the stop loses its parent and with it its owner.
    setParent(lane);
    markGeometry();
}

double PtStop::distance() const
{
    return d->distance;
}

void PtStop::setDistance(double distance)
{
    if (!KavKernel::takesDocumentNumber("PtStop::setDistance", distance))
        return;
    if (distance == d->distance)
        return;
    markGeometry();
    d->distance = distance;
    emit distanceChanged(distance);
}

double PtStop::length() const
{
    return d->length;
}

void PtStop::setLength(double length)
{
    if (!KavKernel::takesDocumentNumber("PtStop::setLength", length))
        return;
    if (length == d->length)
        return;
    markGeometry();
    d->length = length;
    emit lengthChanged(length);
}

double PtStop::width() const
{
    return d->width;
}

void PtStop::setWidth(double width)
{
    if (!KavKernel::takesDocumentNumber("PtStop::setWidth", width))
        return;
    if (width == d->width)
        return;
    markGeometry();
    d->width = width;
    emit widthChanged(width);
}

Lane::VehicleClasses PtStop::allowed() const
{
    return d->allowed;
}

void PtStop::setAllowed(Lane::VehicleClasses classes)
{
    if (classes == d->allowed)
        return;
    // No geometry mark: the outline does not depend on the classes.
    d->allowed = classes;
    emit allowedChanged(QVariant(int(classes)));
}

void PtStop::markGeometry()
{
    setChanged(nullptr, dfOwnGeometry);
}

void PtStop::setChanged(NetObject *root, ChangesFlags flags)
{
    // Only bits that are not yet dirty are announced, so two size changes in a row give one
    // notice. Reading shape() or pos() clears the bit, and the next change is announced again.
    const int newBits = int(flags) & ~d->dirty;
    if (!newBits)
        return;
    d->dirty |= int(flags);
    NetObject *target = startSetChanged(root, newBits);
    endSetChanged(target);
}

int PtStop::changesFlags() const
{
    return d->dirty;
}

QSet<NetObject *> PtStop::neededToplevelObjects()
{
    QSet<NetObject *> needed;
    if (d->lane) {
        needed.insert(d->lane);
        needed.unite(d->lane->neededToplevelObjects());
    }
    return needed;
}

const GeoShape &PtStop::shape()
{
    updateGeometry();
    return d->shape;
}

const QPointF &PtStop::pos()
{
    updateGeometry();
    return d->pos;
}

void PtStop::updateGeometry()
{
    if (!(d->dirty & dfOwnGeometry))
        return;
    // Cleared before the work, so a change marked during the rebuild is not lost.
    d->dirty &= ~dfOwnGeometry;

    d->shape.clear();
    d->pos = QPointF(qQNaN(), qQNaN());
    // A stop without a lane, or on a lane without a centre line, has no
    // place: no outline and no position.
    const GeoPolyline path = d->lane ? d->lane->fullSkeleton() : GeoPolyline();
    if (path.count() >= 2) {
        const double pathLength = path.length();
        // The stored distance itself is limited: on a path of length 80, a distance of 95 becomes
        // 80 and stays so afterwards.
        if (d->distance < 0)
            d->distance = 0;
        else if (d->distance > pathLength)
            d->distance = pathLength;

        QPointF point;
        QLineF segment = path.lineAtDistance(d->distance, true, &point);
        // The segment is made to start at the point, given the stop's length and moved back by
        // half of it. For a point (50, 0), direction +x and length 10 it runs from 45 to 55.
        segment.translate(point - segment.p1());
        segment.setLength(d->length);
        segment.translate((segment.p1() - segment.p2()) * 0.5);
        QLineF normal = segment.normalVector();
        // Shifts the segment sideways from the centre line to the lane's edge. normalVector of a
        // +x line points to -y, so a lane of width 3.5 puts the centre of that example at (50,
        // -1.75).
        normal.setLength(d->lane->width() * 0.5);
        segment.translate(normal.p2() - normal.p1());
        d->pos = segment.center();

        // The long sides lie half the width to either side of the edge line, at y -0.75 and -2.75
        // for a width of 2. Corners are taken as p1, p2, p2, p1 to go round the rectangle without
        // crossing.
        const QLineF first = flatParallel(segment, -d->width * 0.5, true);
        const QLineF second = flatParallel(first, d->width, true);
        d->shape.append(first.p1());
        d->shape.append(first.p2());
        d->shape.append(second.p2());
        d->shape.append(second.p1());
        d->shape.close();
    }

    // load leaves these waiting when the element has no value for them; the computed value then
    // becomes the baseline instead of showing as a change.
    if (propertyIsWaitingForSnapshot(x_pos))
        updateWaitingPropertySnapshot(x_pos, SnapshotText::point(d->pos));
    if (propertyIsWaitingForSnapshot(x_shape))
        updateWaitingPropertySnapshot(x_shape, SnapshotText::shape(d->shape));
}

void PtStop::save(QXmlStreamWriter &writer, bool fullData)
{
    ElementParts parts;
    parts.dynamicProperties = [&] { saveDynamicProperties(writer); };
    parts.base = [&] { NetObject::save(writer, fullData); };
    parts.object = this;
    PtStopElement element;
    element.distance = d->distance;
    element.length = d->length;
    element.width = d->width;
    element.allowed = int(d->allowed);
    if (fullData) {
        updateGeometry();
        element.shape = d->shape.toString(false);
        element.pos = Road::pointText(d->pos);
    }
    writePtStopElement(writer, parts, element, fullData);
}

void PtStop::load(QXmlStreamReader &reader, Network *network, bool fullData)
{
    // With the bit already set, the setters below announce no geometry change while the stop is
    // half read.
    d->dirty = dfOwnGeometry;
    NetObject::load(reader, network, fullData);
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;

    const double distance = readDoubleAttribute(reader, attributes, known, x_dist, false);
    if (qIsNaN(distance))
        throw QString(xmlPositionPrefix(reader) + msgAttributeNotDefinedOrInvalid.arg(x_dist));
    setDistance(distance);
    const double length = readDoubleAttribute(reader, attributes, known, x_length, false);
    setLength(qIsNaN(length) ? defaultLength : length);
    const double width = readDoubleAttribute(reader, attributes, known, x_width, false);
    setWidth(qIsNaN(width) ? defaultWidth : width);

    // Without "allowed" the stop serves what a new stop on its lane serves.
    const QString allowedText =
        readStringAttribute(reader, attributes, known, x_allowed, false, QString());
    d->allowed =
        allowedText.isEmpty() ? servedClasses(d->lane) : Lane::VehicleClasses(allowedText.toInt());

    GeoUtil *converter = Road::coordinateConverter(network);
    d->shape = GeoShape::fromGeoString(
        readStringAttribute(reader, attributes, known, x_shape, false, QString()), converter);
    const QPointF pos = convertedPoint(
        reader, converter, readPointAttribute(reader, attributes, known, x_pos, false), x_pos);
    d->pos = pointIsValid(pos) ? pos : QPointF(qQNaN(), qQNaN());

    loadCustomobjects(reader, network);
    loadUnknownAttributes(attributes, known);

    // The bit must be off here, or setChanged would find nothing new and stay silent. After a full
    // read the outline and position from the element stand until the next change; otherwise they
    // are rebuilt when next asked for.
    d->dirty = 0;
    if (fullData)
        emit changed(this, dfOwnGeometry);
    else
        setChanged(nullptr, dfOwnGeometry);

    keepProperty(x_lane, Control::identity(d->lane));
    keepProperty(x_dist, d->distance);
    keepProperty(x_length, d->length);
    keepProperty(x_width, d->width);
    keepProperty(x_allowed, int(d->allowed));
    if (d->shape.isEmpty())
        waitSnapshotForProperty(x_shape);
    else
        keepProperty(x_shape, SnapshotText::shape(d->shape));
    if (pointIsValid(d->pos))
        keepProperty(x_pos, SnapshotText::point(d->pos));
    else
        waitSnapshotForProperty(x_pos);
    keepProperty(x_props, dynamicPropertiesToVariantMap());
    endPropertiesSnapshot();
}

QMap<QString, QVariant> PtStop::toVariantMap(bool onlyChanged, bool updateSnapshot)
{
    QMap<QString, QVariant> map = NetObject::toVariantMap(onlyChanged, updateSnapshot);
    updateMapIfPropertyChanged(x_dist, d->distance, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_length, d->length, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_width, d->width, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_allowed, int(d->allowed), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_pos, pointToWkt(pos(), 2), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_shape, shape().toWKT2(2), onlyChanged, &map, updateSnapshot);
    if (d->lane) {
        updateMapIfPropertyChanged(x_lane, Control::identity(d->lane), onlyChanged, &map,
                                   updateSnapshot);
        // The lane is compared by its identity but reported by its id.
        if (map.contains(x_lane))
            map.insert(x_lane, d->lane->id());
    }
    updateMapIfPropertyChanged(x_props, dynamicPropertiesToVariantMap(), onlyChanged, &map,
                               updateSnapshot);
    // With onlyChanged, an empty map means that nothing changed, so the id goes in only beside
    // other entries.
    if (!onlyChanged || !map.isEmpty())
        map.insert(x_id, id());
    if (updateSnapshot)
        endPropertiesSnapshot();
    return map;
}

} // namespace Kavrela
