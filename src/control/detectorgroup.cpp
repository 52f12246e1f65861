/*
 * Keeps an ordered list of linked detectors, a set of allowed vehicle classes and a position in
 * the middle of the members. Detectors are linked, not owned: every way into or out of the list
 * also links or unlinks the detector. Membership changes pass through setChanged, which marks the
 * position dirty and has linked composite detectors recalculated; pos() clears the mark when it
 * calculates. The order of the list matters, because the position is measured along a line through
 * the members in that order.
 */
#include "detectorgroup.h"
#include "model/elementwriters_p.h"

#include "control_p.h"
#include "detector.h"

#include "geometry/geopolyline.h"
#include "geometry/geotext.h"
#include "geometry/geoutil.h"
#include "model/network.h"
#include "model/snapshottext_p.h"
#include "model/xmlnames.h"
#include "model/xmlreaders.h"
#include "road/edge.h"
#include "road/road_p.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace Kavrela {

namespace {

const char compositeClass[] = "Kavrela::CompositeDetector";

// Whether a goes before b: both lie on lanes and a's lane has the smaller
// index on its edge. Any other two count as equal.
bool laneBefore(const Detector *a, const Detector *b)
{
    auto *laneA = qobject_cast<Lane *>(a->parent());
    auto *laneB = qobject_cast<Lane *>(b->parent());
    if (!laneA || !laneB)
        return false;
    // A lane without an edge gets -1 and so goes before the lanes that have an index.
    const int indexA = laneA->edge() ? laneA->edge()->laneIndex(laneA) : -1;
    const int indexB = laneB->edge() ? laneB->edge()->laneIndex(laneB) : -1;
    return indexA < indexB;
}

} // namespace

class DetectorGroupPrivate
{
public:
    // Not owned; the destructor unlinks these detectors without deleting them.
    QList<Detector *> detectors;
    QPointF pos = QPointF(qQNaN(), qQNaN());
    // Starts clean, unlike a detector's mark, so a new group returns a NaN position without
    // calculating until its first change.
    int dirty = 0;
    Lane::VehicleClasses allowed = Lane::VehicleClasses(Lane::vcAll);
};

DetectorGroup::DetectorGroup(Edge *parent) : NetObject(parent), d(new DetectorGroupPrivate) {}

DetectorGroup::~DetectorGroup()
{
    // Each removal shortens the list, so the loop takes the first entry until none is left. It
    // also unlinks the detectors while the group is still whole.
    while (!d->detectors.isEmpty())
        removeDetector(d->detectors.constFirst());
    // Collected before anything is deleted, since deleting a composite can alter the linked
    // objects. The guarded pointers turn null if deleting one composite takes another with it.
    QList<QPointer<NetObject>> composites;
    const QList<NetObject *> linked = linkedObjects();
    for (NetObject *obj : linked) {
        if (obj->inherits(compositeClass))
            composites.append(obj);
    }
    for (const QPointer<NetObject> &composite : qAsConst(composites)) {
        if (composite)
            delete composite.data();
    }
    // Comes before d is deleted, because objects that are told of the destruction may call back
    // into the group.
    callBeforeDestroyed();
    delete d;
    d = nullptr;
}

const QString &DetectorGroup::tag()
{
    static const QString name = QStringLiteral("DetectorGroup");
    return name;
}

QString DetectorGroup::jsonTag() const
{
    static const QString name = QStringLiteral("dt_group");
    return name;
}

QString DetectorGroup::className() const
{
    return tr("Group of detectors");
}

Edge *DetectorGroup::edge() const
{
    return qobject_cast<Edge *>(parent());
}

QList<Detector *> DetectorGroup::detectors() const
{
    return d->detectors;
}

bool DetectorGroup::isEmpty() const
{
    return d->detectors.isEmpty();
}

void DetectorGroup::insertMember(Detector *detector)
{
    d->detectors.append(detector);
    // Stable insertion: the new member moves forward past every member it
    // goes before.
    for (int i = d->detectors.size() - 1; i > 0; --i) {
        // With lane indexes 0, 2 and a new 1, the list goes from 0, 2, 1 to 0, 1, 2 and stops, as
        // 1 is not before 0. A member that is not on a lane counts as equal and also stops the
        // move: a new 0 behind such a member stays last.
        if (!laneBefore(d->detectors.at(i), d->detectors.at(i - 1)))
            break;
        d->detectors.swapItemsAt(i, i - 1);
    }
}

// Inserts all members anew with the lanes' present indexes. Links are left alone, since membership
// does not change, and the group is marked only if the order really differs.
void DetectorGroup::sortMembers()
{
    const QList<Detector *> members = d->detectors;
    d->detectors.clear();
    for (Detector *detector : members)
        insertMember(detector);
    if (d->detectors != members)
        setChanged(nullptr, dfOwnGeometry);
}

void DetectorGroup::addDetector(Detector *detector)
{
    if (!detector || d->detectors.contains(detector))
        return;
    // Links and list entries go together: the link is what lets Detector::group find this group.
    detector->linkObject(this);
    insertMember(detector);
    setChanged(nullptr, dfOwnGeometry);
}

void DetectorGroup::removeDetector(Detector *detector)
{
    // The entry goes first, so a repeated call for the same detector ends here and does not unlink
    // it twice.
    if (!d->detectors.removeOne(detector))
        return;
    detector->unlinkObject(this);
    setChanged(nullptr, dfOwnGeometry);
}

void DetectorGroup::linkedObjectDestroyed(NetObject *obj)
{
    // The cast works only while the object is still a Detector, so the notice has to arrive before
    // that class's destructor has finished.
    if (auto *detector = qobject_cast<Detector *>(obj))
        removeDetector(detector);
}

QList<CompositeDetector *> DetectorGroup::compositeDetectors() const
{
    QList<CompositeDetector *> list;
    const QList<NetObject *> linked = linkedObjects();
    for (NetObject *obj : linked) {
        if (CompositeDetector *composite = CompositeAccess::cast(obj))
            list.append(composite);
    }
    return list;
}

Lane::VehicleClasses DetectorGroup::allowed() const
{
    return d->allowed;
}

void DetectorGroup::setAllowed(Lane::VehicleClasses classes)
{
    if (classes == d->allowed)
        return;
    d->allowed = classes;
    emit allowedChanged(QVariant(int(classes)));
    // The classes do not affect the group's position, so the group's own mark stays as it is and
    // the composites are marked directly, without a common root.
    const QList<CompositeDetector *> composites = compositeDetectors();
    for (CompositeDetector *composite : composites)
        CompositeAccess::markRecalculate(composite, nullptr);
}

void DetectorGroup::setChanged(NetObject *root, ChangesFlags flags)
{
    // While the position is marked dirty, further changes stop here and the composites are not
    // marked again. Calling pos() clears the mark and lets the next change through.
    const int newBits = int(flags) & ~d->dirty;
    if (!newBits)
        return;
    d->dirty |= int(flags);
    NetObject *target = startSetChanged(root, newBits);
    // The composites get the target of this change, so their recalculation falls into the same
    // batch, which is closed only afterwards.
    if (newBits & dfOwnGeometry) {
        const QList<CompositeDetector *> composites = compositeDetectors();
        for (CompositeDetector *composite : composites)
            CompositeAccess::markRecalculate(composite, target);
    }
    endSetChanged(target);
}

int DetectorGroup::changesFlags() const
{
    return d->dirty;
}

QSet<NetObject *> DetectorGroup::neededToplevelObjects()
{
    QSet<NetObject *> needed;
    if (auto *owner = qobject_cast<NetObject *>(parent())) {
        needed.insert(owner);
        needed.unite(owner->neededToplevelObjects());
    }
    return needed;
}

const QPointF &DetectorGroup::pos()
{
    if (d->dirty & dfOwnGeometry) {
        // The mark is cleared even for an empty group, which keeps its last position.
        d->dirty &= ~dfOwnGeometry;
        if (d->detectors.size() == 1) {
            d->pos = d->detectors.constFirst()->pos();
        } else if (d->detectors.size() > 1) {
            // The middle is taken by length along the line, not as an average: members at 0, 4 and
            // 10 on a straight line give 5.
            GeoPolyline line;
            for (Detector *detector : qAsConst(d->detectors))
                line.append(detector->pos());
            line.lineAtDistance(line.length() * 0.5, true, &d->pos);
        }
        if (propertyIsWaitingForSnapshot(x_pos))
            updateWaitingPropertySnapshot(x_pos, SnapshotText::point(d->pos));
    }
    return d->pos;
}

void DetectorGroup::save(QXmlStreamWriter &writer, bool fullData)
{
    ElementParts parts;
    parts.dynamicProperties = [&] { saveDynamicProperties(writer); };
    parts.base = [&] { NetObject::save(writer, fullData); };
    parts.object = this;
    // Members are written as ids only; the detectors themselves are written by their carriers.
    DetectorGroupElement element;
    element.allowed = int(d->allowed);
    element.allClasses = Lane::vcAll;
    if (fullData)
        element.pos = Road::pointText(pos());
    for (Detector *detector : qAsConst(d->detectors))
        element.detectorIds.append(detector->id());
    writeDetectorGroupElement(writer, parts, element, fullData);
}

void DetectorGroup::load(QXmlStreamReader &reader, Network *network, bool fullData)
{
    // Keeps setChanged from announcing anything until the whole element has been applied.
    d->dirty = dfOwnGeometry;
    NetObject::load(reader, network, fullData);
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;

    const QString allowedText =
        readStringAttribute(reader, attributes, known, x_allowed, false, QString());
    // A missing or empty attribute allows all classes, whereas text that is not a whole number is
    // an error.
    int allowed = Lane::vcAll;
    if (!allowedText.isEmpty()) {
        bool ok = false;
        allowed = allowedText.toInt(&ok);
        if (!ok)
            throw QString(xmlPositionPrefix(reader) + msgAttributeInvalid.arg(x_allowed));
    }
    keepProperty(x_allowed, allowed);

    const QPointF pos =
        convertedPoint(reader, Road::coordinateConverter(network),
                       readPointAttribute(reader, attributes, known, x_pos, false), x_pos);
    d->pos = pos;
    if (pointIsValid(pos))
        keepProperty(x_pos, SnapshotText::point(pos));
    else
        waitSnapshotForProperty(x_pos);

    // Runs through the setter, so a class set that differs from the former one is signalled and
    // the linked composites are marked, even though the group's own changes are held back.
    setAllowed(Lane::VehicleClasses(allowed));

    // The element names the members exactly; they are applied once the
    // element is read.
    QList<Detector *> listed;
    // Guarded pointers to the children present before reading; those still listed after the
    // element has been read are deleted below.
    QList<QPointer<QObject>> former = Road::guardedChildren(this);
    Road::readNestedElements(reader, network, this, &former, [&](QXmlStreamReader &r) {
        if (r.name() != Detector::tag())
            return false;
        const QString text = Control::readReferenceText(r);
        if (text.isEmpty())
            throw QString(xmlPositionPrefix(r) + tr("no detector name"));
        bool ok = false;
        const int id = text.toInt(&ok);
        auto *owner = qobject_cast<NetObject *>(parent());
        if (!owner)
            throw QString(xmlPositionPrefix(r) +
                          tr("Detector group cannot be loaded without parent"));
        // Ids are looked up through the group's parent. Text that is not a number ends in the same
        // error as an unknown id, with the text quoted as it was read.
        auto *detector = ok ? qobject_cast<Detector *>(owner->findObject(id)) : nullptr;
        if (!detector)
            throw QString(xmlPositionPrefix(r) + tr("Detector group %1 contains not existing "
                                                    "detector %2")
                                                     .arg(printableName(), text));
        listed.append(detector);
        return true;
    });

    // Only differences touch the links. With A and B as former members and B, C, C in the element,
    // B keeps its link, C is linked once and A is left over to be unlinked. An error while reading
    // the nested elements is thrown before this point and leaves the former membership as it was.
    QList<Detector *> members = d->detectors;
    d->detectors.clear();
    for (Detector *detector : qAsConst(listed)) {
        if (d->detectors.contains(detector))
            continue;
        if (!members.removeOne(detector))
            detector->linkObject(this);
        insertMember(detector);
    }
    for (Detector *detector : qAsConst(members))
        detector->unlinkObject(this);
    if (!d->detectors.isEmpty()) {
        // Taken from the sorted list rather than from the order in the element, because
        // toVariantMap compares against that list.
        QVariantList ids;
        for (Detector *detector : qAsConst(d->detectors))
            ids.append(detector->id());
        keepProperty(x_detectors, ids);
    }

    loadUnknownAttributes(attributes, known);
    Road::deleteObjects(former);

    // With fullData the position just read remains valid. Otherwise the cleared mark lets
    // setChanged through, and the next pos() calculates the position from the members.
    d->dirty = 0;
    if (fullData)
        emit changed(this, dfOwnGeometry);
    else
        setChanged(nullptr, dfOwnGeometry);
    keepProperty(x_props, dynamicPropertiesToVariantMap());
    endPropertiesSnapshot();
}

QMap<QString, QVariant> DetectorGroup::toVariantMap(bool onlyChanged, bool updateSnapshot)
{
    QMap<QString, QVariant> map = NetObject::toVariantMap(onlyChanged, updateSnapshot);
    // Calling pos() here calculates a dirty position first, so the map never carries an outdated
    // one.
    updateMapIfPropertyChanged(x_pos, pointToWkt(pos(), 2), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_allowed, int(d->allowed), onlyChanged, &map, updateSnapshot);
    if (!d->detectors.isEmpty()) {
        QVariantList ids;
        for (Detector *detector : qAsConst(d->detectors))
            ids.append(detector->id());
        updateMapIfPropertyChanged(x_detectors, ids, onlyChanged, &map, updateSnapshot);
    }
    updateMapIfPropertyChanged(x_props, dynamicPropertiesToVariantMap(), onlyChanged, &map,
                               updateSnapshot);
    if (!onlyChanged || !map.isEmpty())
        map.insert(x_id, id());
    if (updateSnapshot)
        endPropertiesSnapshot();
    return map;
}

} // namespace Kavrela
