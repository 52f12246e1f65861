// Legacy detector group.
#include "detectorgroup.h"

#include "legacy/model/geometrypass_p.h"
#include "compositedetector.h"
#include "legacy/model/customobject.h"
#include "detector.h"
#include "legacy/road/edge.h"
#include "legacy/model/elementwriters_p.h"
#include "legacy/model/kavrel.h"
#include "legacy/road/lane.h"
#include "legacy/model/xmlreaders.h"

#include <QDebug>
#include <QSet>
#include <QPointer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

// Holds the detectors that lie side by side on an edge, in lane order, and derives one position in
// the middle of them. The member list and each detector's group pointer change together in
// addDetector() and removeDetector(). A change marks the group stale; pos() asks for the update,
// which reads the members' positions and hands the staleness on to the composite detectors.
// Loading finds members by id below the parent, so the detectors have to exist before their group
// is read.
class DetectorGroupPrivate
{
public:
    QList<Detector *> detectors;
    QList<CompositeDetector *> compositeDetectors;
    QPointF pos;
    bool stale = true;
    Split::VehicleClasses allowed = Split::vcAll;
};

namespace {

// Index of the detector's lane in its edge; -1 when the parent is no lane.
int laneIndex(const Detector *detector)
{
    // Detectors on a connection or a route end up with -1 here.
    auto *lane = qobject_cast<Lane *>(detector->parent());
    if (!lane || !lane->edge())
        return -1;
    return lane->edge()->laneIndex(lane);
}

} // namespace

DetectorGroup::DetectorGroup(Edge *edge) : NetObject(edge), d(new DetectorGroupPrivate)
{
}

DetectorGroup::~DetectorGroup()
{
    // Members are let go, not deleted, since they belong to their hosts. A pointer left behind
    // would make a detector destroyed later call into a dead group. Composite detectors, by
    // contrast, are deleted with the group.
    while (!d->detectors.isEmpty())
        removeDetector(d->detectors.constFirst());
    // Each composite detector leaves the list when it goes.
    while (!d->compositeDetectors.isEmpty())
        delete d->compositeDetectors.constFirst();
    callBeforeDestroyed();
    delete d;
}

QString DetectorGroup::tag()
{
    return QStringLiteral("DetectorGroup");
}

Edge *DetectorGroup::edge() const
{
    return qobject_cast<Edge *>(parent());
}

// Has no early return, unlike Detector::setDirty(), so a stale group is marked pending again. The
// composite detectors are not told here but in updateGeometry().
void DetectorGroup::setDirty()
{
    d->stale = true;
    markPending(this);
}

// A detector is in one group at most, so it leaves its former group first. Null and a detector
// already listed change nothing.
void DetectorGroup::addDetector(Detector *detector)
{
    if (!detector || d->detectors.contains(detector))
        return;
    if (detector->group() && detector->group() != this)
        detector->group()->removeDetector(detector);
    detector->setGroup(this);
    d->detectors.append(detector);
    sortByLane();
    setDirty();
}

void DetectorGroup::sortByLane()
{
    // The sort is stable, so detectors on the same lane keep their order: lanes 2, 0, 0 become 0,
    // 0, 2 with the two on lane 0 as they stood.
    std::stable_sort(d->detectors.begin(), d->detectors.end(),
                     [](const Detector *a, const Detector *b) {
                         const int ia = laneIndex(a);
                         const int ib = laneIndex(b);
                         return ia >= 0 && ib >= 0 && ia < ib;
                     });
}

// The order decides how the line through the members runs and so where its middle lies; an
// unchanged order leaves the position valid.
void DetectorGroup::laneOrderChanged()
{
    const QList<Detector *> before = d->detectors;
    sortByLane();
    if (d->detectors != before)
        setDirty();
}

// A detector that is not a member is ignored, so a second removal does no harm. The detector
// itself lives on.
void DetectorGroup::removeDetector(Detector *detector)
{
    if (!d->detectors.removeOne(detector))
        return;
    if (detector->group() == this)
        detector->setGroup(nullptr);
    setDirty();
}

QList<Detector *> DetectorGroup::detectors() const
{
    // Returned as a copy, so a caller may add or remove members while going through it.
    return d->detectors;
}

bool DetectorGroup::isEmpty() const
{
    return d->detectors.isEmpty();
}

QList<CompositeDetector *> DetectorGroup::compositeDetectors() const
{
    return d->compositeDetectors;
}

Split::VehicleClasses DetectorGroup::allowed() const
{
    return d->allowed;
}

// The classes do not affect the position, so the group is not marked stale.
void DetectorGroup::setAllowed(Split::VehicleClasses classes)
{
    if (classes == d->allowed)
        return;
    d->allowed = classes;
    emit allowedChanged(QVariant(int(classes)));
}

const QPointF &DetectorGroup::pos()
{
    if (d->stale)
        emit dirty();
    return d->pos;
}

// Lists the composite detectors, which the destructor deletes; the members, which it merely lets
// go, are left out.
QList<NetObject *> DetectorGroup::linkedObjects() const
{
    QList<NetObject *> linked;
    for (CompositeDetector *composite : qAsConst(d->compositeDetectors))
        linked.append(composite);
    return linked;
}

void DetectorGroup::save(QXmlStreamWriter &writer, bool full)
{
    DetectorGroupElement element;
    element.allowed = int(d->allowed);
    element.allClasses = Split::vcAll;
    if (full)
        element.pos = legacyPointText(pos());
    // Written in list order, which load() takes up again for members on the same lane.
    for (Detector *detector : qAsConst(d->detectors))
        element.detectorIds.append(detector->id());
    writeDetectorGroupElement(writer, legacyElementParts(this, writer, full), element, full);
}

// Reads the attributes, then the child elements, and afterwards drops children and members that
// the element did not name. An error is thrown before this dropping, so what was there stays,
// though members read up to then have been added.
void DetectorGroup::load(QXmlStreamReader &reader, Kavrel *network)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;
    int allowed = Split::vcAll;
    const QString allowedText = readStringAttribute(attributes, known, QStringLiteral("allowed"));
    // A missing or empty attribute allows all classes. Text that is no integer gives a warning and
    // the default classes instead of ending the load.
    if (!allowedText.isEmpty()) {
        bool ok = false;
        allowed = allowedText.toInt(&ok);
        if (!ok) {
            qWarning().noquote() << xmlPositionPrefix(reader)
                                        + msgAttributeInvalid.arg(QStringLiteral("allowed"));
            allowed = Split::defaultClasses;
        }
    }
    setAllowed(Split::VehicleClasses(allowed));
    // The position of the full form is derived: computed again, never kept
    // (kept, it would be written twice).
    known << QStringLiteral("pos");

    // Guarded: a child that goes may take others with it (a detector its
    // priority detectors).
    QList<QPointer<QObject>> remembered;
    const QObjectList kids = children();
    for (QObject *kid : kids)
        remembered.append(kid);
    QSet<Detector *> listed;
    QList<QPointer<Detector>> read;
    // Ends at the first end tag seen here, which is the group's own as long as each child branch
    // reads past the end of its element.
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
        if (reader.name() == Detector::tag()) {
            // Taken before reading on, so that an error names the place of this element and not a
            // later one.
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
                throw prefix + tr("no detector name");
            auto *parentObject = qobject_cast<NetObject *>(parent());
            if (!parentObject)
                throw prefix + tr("Detector group cannot be loaded without parent");
            bool ok = false;
            // The text is the number of a detector, looked up among the descendants of the parent.
            // An unknown number ends the load, as does text that is no number.
            const int id = text.toInt(&ok);
            auto *detector = ok ? qobject_cast<Detector *>(findDescendant(parentObject, id)) : nullptr;
            if (!detector)
                throw prefix + tr("Detector group %1 contains not existing detector %2")
                                   .arg(printableName(), text);
            // A detector named twice keeps its first place: 5, 7, 5 is read as 5, 7.
            if (!listed.contains(detector))
                read.append(detector);
            listed.insert(detector);
            // Also takes the detector out of another group that holds it.
            addDetector(detector);
            continue;
        }
        // Other elements are custom objects. One that the network knows by its id is read again in
        // place; without an id or a network a new child is made.
        const int id = readIdAttribute(reader);
        auto *custom = network && id ? qobject_cast<CustomObject *>(network->findObject(id)) : nullptr;
        if (!custom)
            custom = new CustomObject(this);
        // Read again, so it must not be deleted with the leftover children below.
        remembered.removeAll(custom);
        custom->load(reader, network);
    }
    if (reader.hasError())
        throw xmlPositionPrefix(reader) + reader.errorString();
    loadUnknownAttributes(reader, attributes, known);
    for (const QPointer<QObject> &old : qAsConst(remembered)) {
        if (old)
            delete old.data();
    }
    // A reload keeps exactly the listed members, in the document's order
    // within the lane order (a member made again, in an undo, takes its
    // place rather than the last one).
    const QList<Detector *> members = d->detectors;
    // Goes through a copy of the list, as removeDetector() changes the list itself.
    for (Detector *member : members) {
        if (!listed.contains(member))
            removeDetector(member);
    }
    QList<Detector *> order;
    for (const QPointer<Detector> &detector : qAsConst(read)) {
        // Leaves out detectors that were deleted with the old children, which the guarded pointer
        // shows as null.
        if (detector && detector->group() == this)
            order.append(detector.data());
    }
    // Taken over only if it covers all members, so none can be lost. With 7, 5 in the document and
    // both on one lane, a list of 5, 7 becomes 7, 5.
    if (order.size() == d->detectors.size()) {
        d->detectors = order;
        sortByLane();
    }
    // The list may have been assigned directly, past the methods that set the mark.
    setDirty();
}

bool DetectorGroup::updateGeometry()
{
    if (!d->stale)
        return false;
    if (d->detectors.size() == 1) {
        // pos() brings a stale detector up to date first, so the group builds on current
        // positions.
        d->pos = d->detectors.constFirst()->pos();
    } else if (!d->detectors.isEmpty()) {
        GeoPolyline line;
        for (Detector *detector : qAsConst(d->detectors))
            line.append(detector->pos());
        // The middle is measured along the line and is not an average: members at 0, 2 and 6 on a
        // straight line give 3. A group without members keeps its last position.
        line.lineAtDistance(line.length() / 2, true, &d->pos);
    }
    // Their section starts or ends at this group, so it has to be worked out again when the group
    // has moved.
    for (CompositeDetector *composite : qAsConst(d->compositeDetectors))
        composite->setDirty();
    d->stale = false;
    return true;
}

bool DetectorGroup::isStale() const
{
    return d->stale;
}

void DetectorGroup::addCompositeDetector(CompositeDetector *detector)
{
    if (!d->compositeDetectors.contains(detector))
        d->compositeDetectors.append(detector);
}

// The destructor's loop relies on this removal, as it deletes the first entry until none is left.
void DetectorGroup::removeCompositeDetector(CompositeDetector *detector)
{
    d->compositeDetectors.removeAll(detector);
}
