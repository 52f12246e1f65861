// Legacy public-transport stop.
#include "ptstop.h"

#include "legacy/model/geometrypass_p.h"
#include "legacy/model/elementwriters_p.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/model/kavrel.h"
#include "legacy/road/lane.h"
#include "legacy/model/xmlreaders.h"
#include "geometry/kernel/numbertext.h"

#include <QDebug>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

// Keeps a stop as a distance along a lane plus a length and width, and derives its rectangle and
// centre point from them when needed. The setters for these three numbers store the value, mark
// the stop stale and queue it through markPending; updateGeometry later rebuilds the outline and
// clears the mark. Reading pos or shape while stale emits dirty first, so a directly connected
// handler can update the geometry before the reference is returned. load goes through the same
// setters, so reading an element also queues a rebuild.
class PtStopPrivate
{
public:
    Lane *lane = nullptr;
    bool stale = true;
    double distance = 0;
    double length = 10.0;
    double width = 2.0;
    GeoShape shape;
    QPointF pos = QPointF(0, 0);
    PtStop::VehicleClasses allowed = PtStop::vcBus;
};

PtStop::PtStop(Lane *lane) : NetObject(lane), d(new PtStopPrivate)
{
    d->lane = lane;
}

PtStop::~PtStop()
{
    // Runs while the private block still exists, so code reached from here can still read the
    // stop's values.
    callBeforeDestroyed();
    delete d;
}

QString PtStop::tag()
{
    return QStringLiteral("PtStop");
}

Lane *PtStop::lane() const
{
    return d->lane;
}

void PtStop::setLane(Lane *lane)
{
    d->lane = lane;
    setParent(lane);
}

double PtStop::distance() const
{
    return d->distance;
}

void PtStop::setDistance(double distance)
{
    // A refused number leaves the value, the stale mark and the signal untouched.
    if (!KavKernel::takesDocumentNumber("PtStop::setDistance", distance))
        return;
    if (distance == d->distance)
        return;
    d->stale = true;
    markPending(this);
    d->distance = distance;
    // Emitted last, so a slot that reads the stop finds the new distance and the stale mark
    // already set.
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
    d->stale = true;
    markPending(this);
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
    d->stale = true;
    markPending(this);
    d->width = width;
    emit widthChanged(width);
}

PtStop::VehicleClasses PtStop::allowed() const
{
    return d->allowed;
}

void PtStop::setAllowed(VehicleClasses classes)
{
    // The outline doesn't depend on the classes, so a change here sets no stale mark.
    if (classes == d->allowed)
        return;
    d->allowed = classes;
    emit allowedChanged(QVariant(int(classes)));
}

const QPointF &PtStop::pos()
{
    if (d->stale)
        emit dirty();
    return d->pos;
}

const GeoShape &PtStop::shape()
{
    if (d->stale)
        emit dirty();
    return d->shape;
}

bool PtStop::isStale() const
{
    return d->stale;
}

void PtStop::setDirty()
{
    d->stale = true;
    markPending(this);
}

void PtStop::save(QXmlStreamWriter &writer, bool full)
{
    PtStopElement element;
    element.distance = d->distance;
    element.length = d->length;
    element.width = d->width;
    element.allowed = int(d->allowed);
    if (full) {
        element.shape = shape().toString(false);
        element.pos = legacyPointText(pos());
    }
    writePtStopElement(writer, legacyElementParts(this, writer, full), element, full);
}

void PtStop::load(QXmlStreamReader &reader, Kavrel *network)
{
    // Copied up front, because the reader's own attributes change once it moves on to child
    // elements.
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;
    const double distance = readDoubleAttribute(attributes, known, QStringLiteral("dist"));
    // The distance is the one required number: without it load throws before changing the stop.
    if (qIsNaN(distance))
        throw xmlPositionPrefix(reader) + msgAttributeNotDefinedOrInvalid.arg(QStringLiteral("dist"));
    setDistance(distance);
    const double length = readDoubleAttribute(attributes, known, QStringLiteral("length"));
    setLength(qIsNaN(length) ? 10.0 : length);
    const double width = readDoubleAttribute(attributes, known, QStringLiteral("width"));
    setWidth(qIsNaN(width) ? 2.0 : width);
    int allowed = vcBus;
    const QString allowedText = readStringAttribute(attributes, known, QStringLiteral("allowed"));
    if (!allowedText.isEmpty()) {
        bool ok = false;
        const int value = allowedText.toInt(&ok);
        // Just one single class is accepted: 8192 is taken, but a combination such as 256 + 8192 =
        // 8448 gives a warning and falls back to bus.
        if (ok && (value == vcBus || value == vcTram || value == vcTrolleybus))
            allowed = value;
        else
            qWarning().noquote() << xmlPositionPrefix(reader)
                                        + msgAttributeInvalid.arg(QStringLiteral("allowed"));
    }
    setAllowed(VehicleClasses(allowed));
    // The outline and position of the full form are derived: computed
    // again, never kept (kept, they would be written twice).
    known << QStringLiteral("shape") << QStringLiteral("pos");
    loadCustomobjects(reader, network);
    loadUnknownAttributes(reader, attributes, known);
}

bool PtStop::updateGeometry()
{
    // Without a lane the stale mark stays set, so a later pass can still build the outline.
    if (!d->stale || !d->lane)
        return false;
    const GeoPolyline full = d->lane->fullSkeleton();
    // The clamped value replaces the stored one without distanceChanged: 120 on a lane 100 long
    // becomes 100.
    d->distance = qBound(0.0, d->distance, full.length());
    d->shape = GeoShape();
    d->pos = QPointF(0, 0);
    if (!full.isEmpty()) {
        QPointF p;
        QLineF segment = full.lineAtDistance(d->distance, true, &p);
        segment.translate(p - segment.p1());
        // Length and width are applied in flat coordinates, so the conversion comes before any
        // sizing.
        segment = geoToXY(segment);
        segment.setLength(d->length);
        // Moves the segment back by half its length to centre it on the stop's distance: with
        // length 10 at 30, it runs from 25 to 35.
        segment.translate(segment.pointAt(-0.5) - segment.p1());
        const QLineF normal = segment.normalVector().unitVector();
        const QPointF side = (normal.p2() - normal.p1()) * (d->lane->width() / 2);
        segment.translate(side);
        d->pos = xyToGeo(segment.center());
        // The two long sides lie half the width either side of the shifted segment: for width 2,
        // offsets of -1 and then +2 from there.
        const QLineF a = flatParallel(segment, -d->width / 2, true);
        const QLineF b = flatParallel(a, d->width, true);
        // The second side is taken in reverse, so the ring runs round the rectangle instead of
        // crossing itself.
        GeoShape ring(QVector<QPointF>{a.p1(), a.p2(), b.p2(), b.p1()}, true);
        ring.close();
        ring.makeGeo();
        d->shape = ring;
    }
    d->stale = false;
    return true;
}
