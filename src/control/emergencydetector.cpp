/*
 * Keeps the parameters of a sector-shaped zone and of a controller input, and moves them between
 * an XML element, the object's fields and a variant map. The setters of the four geometry values
 * store, mark dfOwnGeometry and emit; the matching getters pass through updateGeometry, which
 * clears that mark. load fills the fields and records a snapshot of them, against which
 * toVariantMap later finds what changed. The id of the parent node belongs to the snapshot too,
 * but it may be known later than the detector is read, so it can be supplied afterwards.
 */
#include "emergencydetector.h"
#include "model/elementwriters_p.h"

#include "control_p.h"

#include "geometry/geotext.h"
#include "geometry/geoutil.h"
#include "geometry/kernel/numbertext.h"
#include "model/network.h"
#include "model/snapshottext_p.h"
#include "model/xmlnames.h"
#include "model/xmlreaders.h"
#include "road/node.h"
#include "road/road_p.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace Kavrela {

class EmergencyDetectorPrivate
{
public:
    // Not-a-number marks a detector that has no position yet, which (0, 0) could not express.
    QPointF pos = QPointF(qQNaN(), qQNaN());
    double directionAngle = 0;
    double sweepAngle = 30;
    double radius = 20;
    int tl = 0;
    int prog = 0;
    int phase = 0;
    int maxPresentTime = 180;
    int maxUnconnectedTime = 30;
    int vorlexWI = 0;
    int vorlexWO = 0;
    // Set from the start, so that the first geometry getter does the work of updateGeometry.
    int dirty = EmergencyDetector::dfOwnGeometry;
};

EmergencyDetector::EmergencyDetector(Node *node) : NetObject(node), d(new EmergencyDetectorPrivate)
{
}

EmergencyDetector::~EmergencyDetector()
{
    // Comes before the delete, so that code reached from here can still read the fields through d.
    callBeforeDestroyed();
    delete d;
    d = nullptr;
}

const QString &EmergencyDetector::tag()
{
    static const QString name = QStringLiteral("EmergencyDetector");
    return name;
}

QString EmergencyDetector::jsonTag() const
{
    static const QString name = QStringLiteral("cone_detector");
    return name;
}

QString EmergencyDetector::className() const
{
    return tr("Detector for emergency vehicles");
}

// Computes no shape, as the parameters are the geometry. It takes back the dirty mark and, if the
// snapshot still waits for the node's id, supplies it. The mark goes even while the id is 0, so a
// later getter returns at the first test; toVariantMap therefore looks for the waiting id by
// itself.
void EmergencyDetector::updateGeometry()
{
    if (!(d->dirty & dfOwnGeometry))
        return;
    d->dirty &= ~dfOwnGeometry;
    if (!propertyIsWaitingForSnapshot(x_node))
        return;
    auto *node = qobject_cast<Node *>(parent());
    if (node && node->id() != 0)
        updateWaitingPropertySnapshot(x_node, node->id());
}

const QPointF &EmergencyDetector::pos()
{
    updateGeometry();
    return d->pos;
}

void EmergencyDetector::setPos(const QPointF &pos)
{
    // A refused point leaves the position, the dirty mark and the observers untouched.
    if (!KavKernel::takesDocumentPoint("EmergencyDetector::setPos", pos.x(), pos.y()))
        return;
    // The comparison is with the stored point, so a run of tiny moves is not lost: each is skipped
    // until their sum passes the tolerance, and then the whole distance is stored at once.
    if (Control::fuzzyEqualPoint(pos, d->pos))
        return;
    d->pos = pos;
    d->dirty |= dfOwnGeometry;
    emit posChanged(QVariant(pos));
}

double EmergencyDetector::radius()
{
    updateGeometry();
    return d->radius;
}

void EmergencyDetector::setRadius(double radius)
{
    if (Road::fuzzyEqual(radius, d->radius))
        return;
    // Field and mark are set before the signal, so a slot that calls radius() already gets the new
    // value. The other geometry setters keep this order too.
    d->radius = radius;
    d->dirty |= dfOwnGeometry;
    emit radiusChanged(radius);
}

double EmergencyDetector::directionAngle()
{
    updateGeometry();
    return d->directionAngle;
}

// The angle is stored as given and not brought into one turn: 370 stays 370.
void EmergencyDetector::setDirectionAngle(double angle)
{
    if (Road::fuzzyEqual(angle, d->directionAngle))
        return;
    d->directionAngle = angle;
    d->dirty |= dfOwnGeometry;
    emit directionAngleChanged(angle);
}

double EmergencyDetector::sweepAngle()
{
    updateGeometry();
    return d->sweepAngle;
}

void EmergencyDetector::setSweepAngle(double angle)
{
    if (Road::fuzzyEqual(angle, d->sweepAngle))
        return;
    d->sweepAngle = angle;
    d->dirty |= dfOwnGeometry;
    emit sweepAngleChanged(angle);
}

int EmergencyDetector::tl() const
{
    return d->tl;
}

// Like the other controller settings below, this sets no dirty mark and emits nothing; save and
// toVariantMap read the field itself when they are called.
void EmergencyDetector::setTl(int tl)
{
    d->tl = std::max(tl, 0);
}

int EmergencyDetector::prog() const
{
    return d->prog;
}

void EmergencyDetector::setProg(int prog)
{
    d->prog = prog;
}

int EmergencyDetector::phase() const
{
    return d->phase;
}

void EmergencyDetector::setPhase(int phase)
{
    d->phase = phase;
}

int EmergencyDetector::max_present_time() const
{
    return d->maxPresentTime;
}

void EmergencyDetector::setMax_present_time(int seconds)
{
    d->maxPresentTime = seconds;
}

int EmergencyDetector::max_unconnected_time() const
{
    return d->maxUnconnectedTime;
}

void EmergencyDetector::setMax_unconnected_time(int seconds)
{
    d->maxUnconnectedTime = seconds;
}

int EmergencyDetector::vorlexWI() const
{
    return d->vorlexWI;
}

void EmergencyDetector::setVorlexWI(int direction)
{
    d->vorlexWI = direction;
}

int EmergencyDetector::vorlexWO() const
{
    return d->vorlexWO;
}

void EmergencyDetector::setVorlexWO(int direction)
{
    d->vorlexWO = direction;
}

// Only gathers the mark: the sender is ignored and nothing is passed on, unlike
// Granule::setChanged, which also notifies.
void EmergencyDetector::setChanged(NetObject *, ChangesFlags flags)
{
    d->dirty |= int(flags);
}

int EmergencyDetector::changesFlags() const
{
    return d->dirty;
}

// The set stays empty for a detector whose parent is not a Node.
QSet<NetObject *> EmergencyDetector::neededToplevelObjects()
{
    QSet<NetObject *> needed;
    if (auto *node = qobject_cast<Node *>(parent()))
        needed.insert(node);
    return needed;
}

void EmergencyDetector::save(QXmlStreamWriter &writer, bool fullData)
{
    ElementParts parts;
    // The callbacks capture the arguments by reference, so parts must not outlive this call.
    parts.dynamicProperties = [&] { saveDynamicProperties(writer); };
    parts.base = [&] { NetObject::save(writer, fullData); };
    parts.object = this;
    EmergencyDetectorElement element;
    // Only the position goes through its getter, so saving can also clear the dirty mark and
    // supply a waiting node id. The other values need no update and are read as they stand.
    element.pos = Road::pointText(pos());
    element.radius = d->radius;
    element.directionAngle = d->directionAngle;
    element.sweepAngle = d->sweepAngle;
    element.numbers.tl = d->tl;
    element.numbers.phase = d->phase;
    element.numbers.prog = d->prog;
    element.numbers.vorlexWI = d->vorlexWI;
    element.numbers.vorlexWO = d->vorlexWO;
    element.numbers.maxPresentTime = d->maxPresentTime;
    element.numbers.maxUnconnectedTime = d->maxUnconnectedTime;
    writeEmergencyDetectorElement(writer, parts, element, fullData);
}

void EmergencyDetector::load(QXmlStreamReader &reader, Network *network, bool fullData)
{
    d->dirty = dfAll;
    NetObject::load(reader, network, fullData);
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;

    auto *node = qobject_cast<Node *>(parent());
    // With an id of 0 the snapshot entry stays open until updateGeometry or toVariantMap finds the
    // real id.
    if (node && node->id() != 0)
        keepProperty(x_node, node->id());
    else if (node)
        waitSnapshotForProperty(x_node);

    // The apex: exactly two numbers; a missing position is invalid too.
    known.append(x_pos);
    // "12.5,7" gives two parts and passes. "12.5" and "1,2,3" leave okX and okY false, and "1,x"
    // leaves okY false, so these three end in the exception below.
    const QStringList parts = attributes.value(x_pos).toString().split(QLatin1Char(','));
    bool okX = false;
    bool okY = false;
    QPointF pos;
    if (parts.size() == 2)
        pos = QPointF(parts.at(0).toDouble(&okX), parts.at(1).toDouble(&okY));
    if (!okX || !okY || !KavKernel::isDocumentNumber(pos.x())
        || !KavKernel::isDocumentNumber(pos.y()))
        throw QString(xmlPositionPrefix(reader) + msgAttributeInvalid.arg(x_pos));
    pos = convertedPoint(reader, Road::coordinateConverter(network), pos, x_pos);
    // Stores and signals as setPos does, but without takesDocumentPoint; the raw numbers were
    // tested above, before the conversion.
    if (!Control::fuzzyEqualPoint(pos, d->pos)) {
        d->pos = pos;
        d->dirty |= dfOwnGeometry;
        emit posChanged(QVariant(pos));
    }
    // Takes d->pos and not the local point: one within the tolerance of the old position was not
    // stored, and the snapshot has to match the field.
    keepProperty(x_pos, SnapshotText::point(d->pos));

    // Going through the setters lets observers hear of values that differ when an existing
    // detector is read again.
    setRadius(readDoubleAttribute(reader, attributes, known, x_radius, false));
    setDirectionAngle(readDoubleAttribute(reader, attributes, known, x_direction_angle, false));
    setSweepAngle(readDoubleAttribute(reader, attributes, known, x_sweep_angle, false));
    // The keys must be the ones toVariantMap uses. For the two angles they are not the attribute
    // constants: the value read from x_direction_angle is kept under x_direction.
    keepProperty(x_radius, d->radius);
    keepProperty(x_direction, d->directionAngle);
    keepProperty(x_sweep, d->sweepAngle);

    // One row for each controller setting. Attribute and snapshot key are separate because the two
    // vorlex settings use different constants for them; the pointer lets one loop fill all the
    // fields.
    struct IntValue
    {
        QString attribute;
        QString key;
        int *target;
    };
    const IntValue values[] = {
        {x_tl, x_tl, &d->tl},
        {x_prog, x_prog, &d->prog},
        {x_phase, x_phase, &d->phase},
        {x_max_present_time, x_max_present_time, &d->maxPresentTime},
        {x_max_unconnected_time, x_max_unconnected_time, &d->maxUnconnectedTime},
        {x_vorlexWI, x_vorlex_wi, &d->vorlexWI},
        {x_vorlexWO, x_vorlex_wo, &d->vorlexWO}};
    for (const IntValue &value : values) {
        *value.target = readIntAttribute(reader, attributes, known, value.attribute, false, 0);
        // tl is recognised by the address of its field and gets the same limit as in setTl: a read
        // -3 becomes 0 and is then left out of the snapshot below.
        if (value.target == &d->tl)
            d->tl = std::max(d->tl, 0);
        // toVariantMap offers these settings under the same condition, so the two tests must stay
        // alike.
        if (*value.target > 0)
            keepProperty(value.key, *value.target);
    }

    loadCustomobjects(reader, network);
    // Comes after the attribute reads, because known has to hold the names handled above; x_pos
    // was added by hand.
    loadUnknownAttributes(attributes, known);

    // Drops the marks set during the reading. With full data the detector ends clean and announces
    // itself; otherwise the mark is set again, so that the next geometry getter can still supply a
    // waiting node id.
    d->dirty = 0;
    if (fullData)
        emit changed(this, dfAll);
    else
        d->dirty = dfOwnGeometry;
    // Recorded once custom objects and unknown attributes are in, and before the snapshot is
    // closed.
    keepProperty(x_props, dynamicPropertiesToVariantMap());
    endPropertiesSnapshot();
}

QMap<QString, QVariant> EmergencyDetector::toVariantMap(bool onlyChanged, bool updateSnapshot)
{
    QMap<QString, QVariant> map = NetObject::toVariantMap(onlyChanged, updateSnapshot);
    updateMapIfPropertyChanged(x_pos, pointToWkt(pos(), 2), onlyChanged, &map, updateSnapshot);
    if (auto *node = qobject_cast<Node *>(parent())) {
        // A node read with its detectors has no id yet while they are read;
        // a clean full-data read computes nothing that would take it in.
        if (node->id() != 0 && propertyIsWaitingForSnapshot(x_node))
            updateWaitingPropertySnapshot(x_node, node->id());
        updateMapIfPropertyChanged(x_node, node->id(), onlyChanged, &map, updateSnapshot);
    }
    // The fields can be read directly from here on, since pos() above has already run
    // updateGeometry.
    updateMapIfPropertyChanged(x_radius, d->radius, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_direction, d->directionAngle, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_sweep, d->sweepAngle, onlyChanged, &map, updateSnapshot);
    const QList<QPair<QString, int>> optional = {{x_tl, d->tl},
                                                 {x_prog, d->prog},
                                                 {x_phase, d->phase},
                                                 {x_max_present_time, d->maxPresentTime},
                                                 {x_max_unconnected_time, d->maxUnconnectedTime},
                                                 {x_vorlex_wi, d->vorlexWI},
                                                 {x_vorlex_wo, d->vorlexWO}};
    for (const auto &value : optional) {
        if (value.second > 0)
            updateMapIfPropertyChanged(value.first, value.second, onlyChanged, &map,
                                       updateSnapshot);
    }
    updateMapIfPropertyChanged(x_props, dynamicPropertiesToVariantMap(), onlyChanged, &map,
                               updateSnapshot);
    // The id goes in last and only beside other entries, so a caller that asks for changes can
    // take an empty map as nothing to report.
    if (!onlyChanged || !map.isEmpty())
        map.insert(x_id, id());
    if (updateSnapshot)
        endPropertiesSnapshot();
    return map;
}

} // namespace Kavrela
