// Legacy walking area.
#include "walkingarea.h"

#include "legacy/model/geometrypass_p.h"
#include "crosswalk.h"
#include "legacy/geometry/geofunctions.h"
#include "geometry/kernel/overlay.h"
#include "legacy/model/kavrel.h"
#include "legacy/model/removalwatch_p.h"
#include "lane.h"
#include "stopline.h"
#include "legacy/model/xmlreaders.h"
#include "geometry/kernel/attributewriter.h"

#include <QDebug>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <functional>

#include <boost/geometry/core/exception.hpp>

// Owns the items: whatever is appended to the list is deleted by removeItem() or by the area's
// destructor. stale is set by setDirty() and cleared at the end of updateGeometry(); while it is
// set, pos and shape may lag behind the items.
class WalkingAreaPrivate
{
public:
    explicit WalkingAreaPrivate(WalkingArea *area)
        : laneWatch(area, [area](NetObject *lane) {
              // The crosswalk items on a lane that goes go with it.
              const QList<WalkingArea::Item *> items = area->items();
              // Loops over the copy that items() returned, because removeItem() takes entries out
              // of the area's own list meanwhile.
              for (WalkingArea::Item *item : items) {
                  if (item->lane == lane)
                      area->removeItem(item);
              }
          })
    {
    }

    // Follows the removal of the items' lanes.
    RemovalWatch laneWatch;
    QPointF pos = QPointF(0, 0);
    // Worked out afresh by updateGeometry() while autoShape is on; otherwise this is the stored
    // outline and only pos is derived from it.
    GeoShape shape;
    bool autoShape = true;
    QList<WalkingArea::Item *> items;
    bool stale = true;
};

// The start argument counts only where the crosswalk has the same lane at both ends. With
// different lanes the end follows from the lane: for a crosswalk whose lane1 is A and lane2 is B,
// passing lane B gives cwStart false even if the caller said true.
WalkingArea::Item::Item(CrossWalk *cw, Lane *l, bool start) : crosswalk(cw), lane(l), cwStart(start)
{
    if (cw && cw->lane1() != cw->lane2())
        cwStart = cw->lane1() == l;
}

WalkingArea::Item::Item(Stopline *line) : stopline(line)
{
}

QPointF WalkingArea::Item::connectorPoint() const
{
    if (stopline)
        return stopline->line().center();
    // A crosswalk item needs its lane and a skeleton with points. Failing that both coordinates
    // are NaN, which compares unequal to everything, so callers have to test with qIsNaN().
    if (crosswalk && lane) {
        const GeoPolyline skeleton = crosswalk->skeleton();
        if (!skeleton.isEmpty())
            return cwStart ? skeleton.constFirst() : skeleton.constLast();
    }
    return QPointF(qQNaN(), qQNaN());
}

WalkingArea::WalkingArea(QObject *parent) : NetObject(parent), d(new WalkingAreaPrivate(this))
{
}

WalkingArea::~WalkingArea()
{
    // Comes first, while d and the items are still whole, so that whatever it triggers can still
    // read the area.
    callBeforeDestroyed();
    for (Item *item : qAsConst(d->items))
        unlink(item);
    qDeleteAll(d->items);
    delete d;
}

QString WalkingArea::tag()
{
    return QStringLiteral("WalkingArea");
}

WalkingArea *WalkingArea::fromStream(QXmlStreamReader &reader, Kavrel *network)
{
    // Another element gives null without moving the reader, so the caller can still try it as
    // something else.
    if (reader.name() != tag())
        return nullptr;
    auto *area = new WalkingArea(network);
    area->load(reader, network);
    return area;
}

// Takes the area off the lists of the item's crosswalk or stop line unless
// another item still refers to it.
void WalkingArea::unlink(Item *item)
{
    // An area can hold two items of one crosswalk, one for each end. Removing the first finds the
    // second in the list and keeps the crosswalk's link to the area; removing the second then
    // finds no other and drops the link.
    bool crosswalkShared = false;
    bool stoplineShared = false;
    for (Item *other : qAsConst(d->items)) {
        if (other == item)
            continue;
        crosswalkShared |= item->crosswalk && other->crosswalk == item->crosswalk;
        stoplineShared |= item->stopline && other->stopline == item->stopline;
    }
    if (item->crosswalk && !crosswalkShared)
        item->crosswalk->removeWalkingArea(this);
    if (item->stopline && !stoplineShared)
        item->stopline->removeWalkingArea(this);
}

QList<WalkingArea::Item *> WalkingArea::items() const
{
    return d->items;
}

QList<Stopline *> WalkingArea::stoplines() const
{
    // One entry per stop-line item, in item order, so a line that two items refer to comes twice.
    QList<Stopline *> lines;
    for (Item *item : qAsConst(d->items)) {
        if (item->stopline)
            lines.append(item->stopline);
    }
    return lines;
}

void WalkingArea::addItem(Item *item)
{
    // The area takes ownership of the item here. Only the same pointer is turned away; the search
    // for an equal item is made in addCrossWalk() and addStopline(), so a direct caller has to
    // make it himself.
    if (!item || d->items.contains(item))
        return;
    d->items.append(item);
    // From here on the item goes when its lane goes. A stop-line item has no lane and passes null.
    d->laneWatch.watch(item->lane);
    if (item->crosswalk)
        item->crosswalk->addWalkingArea(this);
    if (item->stopline && !item->stopline->walkingAreas().contains(this))
        item->stopline->addWalkingArea(this);
    setDirty();
}

void WalkingArea::addCrossWalk(CrossWalk *crosswalk, Lane *lane, bool cwStart)
{
    if (!crosswalk)
        return;
    // Built only to apply the constructor's rule for the end, so that the comparison below uses
    // the resolved end and not the raw argument. For lane1 A and lane2 B, adding lane B again with
    // cwStart true resolves to false, equals the present item and leaves the area unmarked.
    const Item fresh(crosswalk, lane, cwStart);
    for (Item *item : qAsConst(d->items)) {
        if (item->crosswalk != crosswalk || item->lane != lane)
            continue;
        // Added again: the item takes the end that a new one would take.
        if (item->cwStart != fresh.cwStart) {
            item->cwStart = fresh.cwStart;
            setDirty();
        }
        return;
    }
    addItem(new Item(crosswalk, lane, cwStart));
}

void WalkingArea::addStopline(Stopline *line)
{
    if (!line)
        return;
    for (Item *item : qAsConst(d->items)) {
        if (item->stopline == line)
            return;
    }
    addItem(new Item(line));
}

void WalkingArea::removeItem(Item *item)
{
    // Compares pointers only, so null or an item that is no longer listed is turned away without
    // being read. unlink() below reads the item and must therefore come before the delete.
    if (!d->items.contains(item))
        return;
    unlink(item);
    d->items.removeAll(item);
    delete item;
    setDirty();
}

void WalkingArea::removeCrosswalk(CrossWalk *crosswalk, Lane *lane)
{
    // A copy, as removeItem() changes d->items. Each call deletes just the item it is given, so
    // the pointers still to come stay valid.
    const QList<Item *> items = d->items;
    for (Item *item : items) {
        if (item->crosswalk == crosswalk && (!lane || item->lane == lane))
            removeItem(item);
    }
}

void WalkingArea::replaceLane(Lane *lane, Lane *by, CrossWalk *crosswalk)
{
    if (!lane || !by || lane == by)
        return;
    bool replaced = false;
    for (Item *item : qAsConst(d->items)) {
        if (item->lane != lane || (crosswalk && item->crosswalk != crosswalk))
            continue;
        // The item stays the same object in the same place, and cwStart is kept rather than worked
        // out again from the new lane.
        item->lane = by;
        replaced = true;
    }
    if (!replaced)
        return;
    // The old lane's watch does no harm to the replaced items: its removal acts only on items
    // whose lane it still is.
    d->laneWatch.watch(by);
    setDirty();
}

void WalkingArea::replaceStopline(Stopline *line, Stopline *by)
{
    if (!line || !by || line == by)
        return;
    bool replaced = false;
    for (Item *item : qAsConst(d->items)) {
        if (item->stopline != line)
            continue;
        item->stopline = by;
        replaced = true;
    }
    if (!replaced)
        return;
    // The loop has moved all items off the old line, so the area leaves that line's list without
    // the sharing test that unlink() makes.
    line->removeWalkingArea(this);
    by->addWalkingArea(this);
    setDirty();
}

void WalkingArea::removeStopline(Stopline *line)
{
    const QList<Item *> items = d->items;
    for (Item *item : items) {
        if (item->stopline == line)
            removeItem(item);
    }
}

bool WalkingArea::autoShape() const
{
    return d->autoShape;
}

void WalkingArea::setAutoShape(bool on)
{
    if (on == d->autoShape)
        return;
    // Switching off keeps the outline last worked out as the stored one; switching on keeps it
    // only until the next updateGeometry(). The flag and the stale mark are set before the signal,
    // so a slot already sees the new state.
    d->autoShape = on;
    setDirty();
    emit autoShapeChanged(QVariant(on));
}

void WalkingArea::setShape(const GeoShape &shape)
{
    d->shape = shape;
    if (d->autoShape) {
        d->autoShape = false;
        emit autoShapeChanged(QVariant(false));
    }
    // The outline is given, but pos still has to be worked out from it.
    setDirty();
}

const QPointF &WalkingArea::pos()
{
    // Emitting dirty() lets a directly connected receiver run the update before the value is
    // returned; with no receiver the last value comes back. The reference is to the member itself,
    // here and in shape(), so it changes with later updates.
    if (d->stale)
        emit dirty();
    return d->pos;
}

const GeoShape &WalkingArea::shape()
{
    if (d->stale)
        emit dirty();
    return d->shape;
}

bool WalkingArea::isStale() const
{
    return d->stale;
}

void WalkingArea::setDirty()
{
    // Changes to the items or the outline have to end here, since updateGeometry() does nothing
    // while the mark is off.
    d->stale = true;
    markPending(this);
}

void WalkingArea::save(QXmlStreamWriter &writer, bool full)
{
    KavKernel::startElement(writer, tag(), this);
    // Worked-out geometry that the reader would refuse (beyond the
    // projection's reach) is left out of a full document.
    if (!d->autoShape || (full && shape().isFinite()))
        KavKernel::writeNumberAttribute(writer, QStringLiteral("shape"), shape().toString(false));
    saveDynamicProperties(writer);
    for (Item *item : qAsConst(d->items)) {
        KavKernel::startElement(writer, QStringLiteral("Item"));
        if (item->crosswalk)
            KavKernel::writeAttribute(writer, QStringLiteral("cw"), QString::number(item->crosswalk->id()));
        if (item->lane)
            KavKernel::writeAttribute(writer, QStringLiteral("lane"), QString::number(item->lane->id()));
        if (item->stopline)
            KavKernel::writeAttribute(writer, QStringLiteral("stopline"), QString::number(item->stopline->id()));
        // Written only when false. load() takes a missing first_point as true, which also suits
        // stop-line items, whose cwStart keeps its default.
        if (!item->cwStart)
            KavKernel::writeAttribute(writer, QStringLiteral("first_point"), QStringLiteral("false"));
        writer.writeEndElement();
    }
    NetObject::save(writer, full);
    writer.writeEndElement();
}

void WalkingArea::load(QXmlStreamReader &reader, Kavrel *network)
{
    // Taken before the loop, because readNext() moves the reader off this element and its
    // attributes with it.
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;
    const QString shapeText = readStringAttribute(attributes, known, QStringLiteral("shape"));
    if (!shapeText.isEmpty()) {
        const GeoShape parsed = GeoShape::fromString(shapeText);
        refuseUnreadGeometry(reader, QStringLiteral("shape"), shapeText, parsed.points());
        // An outline equal to the present one leaves autoShape as it is; a different one becomes
        // the stored outline and switches autoShape off. Without a shape attribute the area goes
        // back to automatic.
        if (parsed.points() != d->shape.points() || parsed.isFlat() != d->shape.isFlat()) {
            if (d->autoShape) {
                d->autoShape = false;
                emit autoShapeChanged(QVariant(false));
            }
            d->shape = parsed;
            setDirty();
        }
    } else if (!d->autoShape) {
        d->autoShape = true;
        setDirty();
        emit autoShapeChanged(QVariant(true));
    }
    // Text that is no number, an unknown id or a null network all give null. The casts below also
    // give null for an object of another type, and the load then throws, so the objects referred
    // to must already be in the network.
    const auto find = [network](const QString &text) -> NetObject * {
        bool ok = false;
        const int id = text.toInt(&ok);
        return ok && network ? network->findObject(id) : nullptr;
    };
    // The items as listed: a reload (an undo) keeps exactly these, in this
    // order, also when some of them came back after the others.
    QList<Item *> listed;
    // Notes the first matching item not yet noted. If the document names one stop line twice and
    // the area has a single item for it, the second call adds nothing, so listed never holds an
    // item twice.
    const auto note = [this, &listed](const std::function<bool(const Item *)> &match) {
        for (Item *item : qAsConst(d->items)) {
            if (match(item) && !listed.contains(item)) {
                listed.append(item);
                return;
            }
        }
    };
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // Child elements are skipped to their own end tags below, so the first end tag met here is
        // that of the area.
        if (token == QXmlStreamReader::EndElement)
            break;
        if (token == QXmlStreamReader::Characters) {
            if (!reader.isWhitespace())
                setExtended(reader.text().toString());
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() != QLatin1String("Item")) {
            reader.skipCurrentElement();
            continue;
        }
        const QXmlStreamAttributes item = reader.attributes();
        // Taken while the reader is still on the Item tag, so that an error points there.
        const QString prefix = xmlPositionPrefix(reader);
        if (item.hasAttribute(QStringLiteral("stopline"))) {
            const QString text = item.value(QStringLiteral("stopline")).toString();
            auto *line = qobject_cast<Stopline *>(find(text));
            if (!line)
                throw prefix + tr("stopline '%1' not found").arg(text);
            addStopline(line);
            note([line](const Item *item) { return item->stopline == line; });
        } else if (item.hasAttribute(QStringLiteral("cw")) && item.hasAttribute(QStringLiteral("lane"))) {
            const QString cwText = item.value(QStringLiteral("cw")).toString();
            const QString laneText = item.value(QStringLiteral("lane")).toString();
            auto *crosswalk = qobject_cast<CrossWalk *>(find(cwText));
            if (!crosswalk)
                throw prefix + tr("crosswalk '%1' not found").arg(cwText);
            auto *lane = qobject_cast<Lane *>(find(laneText));
            if (!lane)
                throw prefix + tr("lane '%1' not found").arg(laneText);
            addCrossWalk(crosswalk, lane,
                         item.value(QStringLiteral("first_point")) != QLatin1String("false"));
            note([crosswalk, lane](const Item *item) {
                return item->crosswalk == crosswalk && item->lane == lane;
            });
        }
        reader.skipCurrentElement();
    }
    // The loop also ends on broken XML. Throwing here keeps a document cut short from removing the
    // items it did not get to list.
    if (reader.hasError())
        throw xmlPositionPrefix(reader) + reader.errorString();
    const QList<Item *> present = d->items;
    for (Item *item : present) {
        if (!listed.contains(item))
            removeItem(item);
    }
    // Only the order differs by now, so the list can be swapped without touching links or
    // ownership. With A and C present and A, B, C in the document, B was appended to give A, C, B;
    // this restores A, B, C.
    if (d->items != listed && d->items.size() == listed.size())
        d->items = listed;
    loadUnknownAttributes(reader, attributes, known);
    setDirty();
}

bool WalkingArea::updateGeometry()
{
    if (!d->stale)
        return false;
    try {
        if (d->autoShape) {
            // Emptied first, so that an area without usable items, or one whose hull fails, ends
            // with no outline instead of an old one.
            d->shape = GeoShape();
            QVector<QPointF> points;
            for (Item *item : qAsConst(d->items)) {
                QLineF line;
                if (item->stopline)
                    line = item->stopline->line();
                else if (item->crosswalk)
                    line = item->cwStart ? item->crosswalk->line1() : item->crosswalk->line2();
                else
                    continue;
                // Both ends of each line go into the hull: two items give four points.
                points.append(line.p1());
                points.append(line.p2());
            }
            if (!points.isEmpty())
                d->shape = GeoShape(KavKernel::convexHull(points), false);
        }
    } catch (const boost::geometry::exception &e) {
        qDebug("boost::geometry exception=%s", e.what());
    }
    d->pos = QPointF(0, 0);
    if (!d->shape.isEmpty()) {
        QVector<QPointF> ring;
        ring.reserve(d->shape.count());
        // The centroid is taken in plane coordinates and turned back into geographic ones
        // afterwards.
        for (const QPointF &p : d->shape)
            ring.append(geoToXY(p));
        try {
            d->pos = xyToGeo(KavKernel::ringCentroid(ring));
        } catch (const boost::geometry::exception &e) {
            qDebug("boost::geometry exception=%s", e.what());
            // A ring without a usable centroid still gets a position on the outline, its first
            // corner.
            d->pos = xyToGeo(ring.constFirst());
        }
    }
    // Cleared after a caught failure too, so a failing outline is not tried again until the next
    // setDirty().
    d->stale = false;
    return true;
}
