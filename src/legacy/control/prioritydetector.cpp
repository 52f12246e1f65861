// Priority detector of a legacy route.
#include "prioritydetector.h"

#include "legacy/model/geometrypass_p.h"
#include "detector.h"
#include "legacy/model/elementwriters_p.h"
#include "legacy/model/kavrel.h"
#include "route.h"
#include "legacy/model/xmlreaders.h"
#include "geometry/kernel/attributewriter.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

// Ties a start and an end detector of one route together and keeps the stretch of the route's
// skeleton between them. Both setters go through takeDetector(), which settles the route, keeps
// the detectors' own lists in step and marks the object stale. updateGeometry() then cuts the
// stretch anew, and skeleton() emits dirty() when that is due. load() finds the detectors by id,
// so they must exist before it runs. save() writes the element once both ends are set.
class PriorityDetectorPrivate
{
public:
    Detector *start = nullptr;
    Detector *end = nullptr;
    // Set by the first detector accepted and kept from then on; a detector is accepted only as a
    // child of this route.
    Route *route = nullptr;
    GeoPolyline skeleton;
    bool stale = true;
    int tl = 0;
    int prog = 0;
    int phase = 0;
    int maxPresentTime = 180;
    int maxUnconnectedTime = 30;
};

PriorityDetector::PriorityDetector(QObject *parent)
    : NetObject(parent), d(new PriorityDetectorPrivate)
{
}

PriorityDetector::~PriorityDetector()
{
    callBeforeDestroyed();
    // Each end drops its entry, so neither keeps a pointer to a deleted object.
    if (d->start)
        d->start->removePriorityDetector(this);
    if (d->end)
        d->end->removePriorityDetector(this);
    delete d;
}

QString PriorityDetector::tag()
{
    return QStringLiteral("PriorityDetector");
}

PriorityDetector *PriorityDetector::fromStream(QXmlStreamReader &reader, Kavrel *network)
{
    if (reader.name() != tag())
        return nullptr;
    auto *detector = new PriorityDetector(network);
    detector->load(reader, network);
    return detector;
}

void PriorityDetector::setDirty()
{
    d->stale = true;
    markPending(this);
}

Detector *PriorityDetector::start() const
{
    return d->start;
}

Detector *PriorityDetector::end() const
{
    return d->end;
}

Route *PriorityDetector::route() const
{
    return d->route;
}

// Returns whether the end changed. Null, the detector already there, one whose parent is not a
// route and one from another route are refused with no change.
bool PriorityDetector::takeDetector(Detector *detector, bool start)
{
    // A reference to the chosen pointer, so the assignment further down writes straight into d.
    Detector *&current = start ? d->start : d->end;
    if (!detector || detector == current)
        return false;
    auto *route = qobject_cast<Route *>(detector->parent());
    if (!route)
        return false;
    if (!d->route) {
        d->route = route;
        // An object created under the network, as in fromStream(), moves under its route here.
        if (parent() != route)
            setParent(route);
    } else if (d->route != route) {
        return false;
    }
    // The new detector is stored before the test, which must see the new pair. With start A and
    // end B, setStart(B) takes the entry out of A, and B, which has one already, gets no second.
    Detector *previous = current;
    current = detector;
    // The previous detector keeps the entry when it is still the other end.
    if (previous && previous != d->start && previous != d->end)
        previous->removePriorityDetector(this);
    if (!detector->priorityDetectors().contains(this))
        detector->addPriorityDetector(this);
    setDirty();
    return true;
}

void PriorityDetector::setStart(Detector *detector)
{
    takeDetector(detector, true);
}

void PriorityDetector::setEnd(Detector *detector)
{
    takeDetector(detector, false);
}

int PriorityDetector::tl() const { return d->tl; }
void PriorityDetector::setTl(int tl) { d->tl = tl; }
int PriorityDetector::prog() const { return d->prog; }
void PriorityDetector::setProg(int prog) { d->prog = prog; }
int PriorityDetector::phase() const { return d->phase; }
void PriorityDetector::setPhase(int phase) { d->phase = phase; }
int PriorityDetector::max_present_time() const { return d->maxPresentTime; }
void PriorityDetector::setMax_present_time(int seconds) { d->maxPresentTime = seconds; }
int PriorityDetector::max_unconnected_time() const { return d->maxUnconnectedTime; }
void PriorityDetector::setMax_unconnected_time(int seconds) { d->maxUnconnectedTime = seconds; }

const GeoPolyline &PriorityDetector::skeleton()
{
    if (d->stale)
        emit dirty();
    return d->skeleton;
}

void PriorityDetector::save(QXmlStreamWriter &writer, bool full)
{
    // The element refers to both ends by id, so nothing at all is written while one is missing.
    if (!d->start || !d->end)
        return;
    KavKernel::startElement(writer, tag(), this);
    saveDynamicProperties(writer);
    KavKernel::writeAttribute(writer, QStringLiteral("from"), QString::number(d->start->id()));
    KavKernel::writeAttribute(writer, QStringLiteral("to"), QString::number(d->end->id()));
    ControllerNumbers numbers;
    numbers.tl = d->tl;
    numbers.phase = d->phase;
    numbers.prog = d->prog;
    numbers.maxPresentTime = d->maxPresentTime;
    numbers.maxUnconnectedTime = d->maxUnconnectedTime;
    // This class has no vorlexWI or vorlexWO values to write.
    numbers.vorlex = false;
    writeControllerNumbers(writer, numbers);
    // Follows the attributes, because QXmlStreamWriter takes attributes only directly after a
    // start element, before any content.
    NetObject::save(writer, full);
    writer.writeEndElement();
}

void PriorityDetector::load(QXmlStreamReader &reader, Kavrel *network)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;
    auto *route = qobject_cast<Route *>(parent());
    // Asks the network first, then searches below the parent route. A detector made by
    // fromStream() has the network as its parent, so for it the network lookup has to succeed.
    const auto lookup = [&](const QString &name) {
        const int id = readIntAttribute(attributes, known, name);
        auto *detector = network ? qobject_cast<Detector *>(network->findObject(id)) : nullptr;
        if (!detector && route)
            detector = qobject_cast<Detector *>(findDescendant(route, id));
        if (!detector)
            throw xmlPositionPrefix(reader) + tr("detector '%1' not exist").arg(id);
        return detector;
    };
    setStart(lookup(QStringLiteral("from")));
    setEnd(lookup(QStringLiteral("to")));
    d->tl = readIntAttribute(attributes, known, QStringLiteral("tl"));
    d->prog = readIntAttribute(attributes, known, QStringLiteral("prog"));
    d->phase = readIntAttribute(attributes, known, QStringLiteral("phase"));
    d->maxPresentTime = readIntAttribute(attributes, known, QStringLiteral("max_present_time"));
    d->maxUnconnectedTime =
        readIntAttribute(attributes, known, QStringLiteral("max_unconnected_time"));
    loadCustomobjects(reader, network);
    loadUnknownAttributes(reader, attributes, known);
    // takeDetector() marks a changed end; this also covers a reload with the same two detectors.
    setDirty();
}

bool PriorityDetector::updateGeometry()
{
    if (!d->stale)
        return false;
    // Cleared first, so the skeleton is empty as long as an end is missing.
    d->skeleton = GeoPolyline();
    if (d->start && d->end && d->route)
        d->skeleton = d->route->skeleton().part(d->start->pos(), d->end->pos(), true);
    d->stale = false;
    return true;
}

bool PriorityDetector::isStale() const
{
    return d->stale;
}
