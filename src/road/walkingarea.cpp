/*
 * Joins crosswalk ends and stop lines into one area and works out its outline. Each item points at
 * a crosswalk or a stop line, and that object keeps the area in its link list while an item refers
 * to it, so adding an item links and removing the last one unlinks. Changes only mark the geometry
 * dirty through setChanged; shape and pos rebuild it on demand, as the convex hull of the item
 * lines unless a fixed outline was set. Reading finds the items by id, so the crosswalks, lanes
 * and stop lines must already be in the network.
 */
#include "walkingarea.h"

#include "crosswalk.h"
#include "lane.h"
#include "road_p.h"
#include "stopline.h"

#include "geometry/kernel/overlay.h"
#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "geometry/geotext.h"
#include "geometry/geoutil.h"
#include "model/network.h"
#include "model/snapshottext_p.h"
#include "model/xmlnames.h"
#include "model/xmlreaders.h"
#include "geometry/kernel/attributewriter.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <boost/geometry/core/exception.hpp>

namespace Kavrela {

namespace bg = boost::geometry;

namespace {

// The object whose link list holds the area for an item.
NetObject *itemTarget(const WalkingArea::Item *item)
{
    // The crosswalk wins when an item has both; an item with neither gives null.
    if (item->crosswalk())
        return item->crosswalk();
    return item->stopline();
}

bool isStoplineItem(const WalkingArea::Item *item)
{
    return !item->crosswalk() && item->stopline();
}

bool sameContent(const WalkingArea::Item *a, const WalkingArea::Item *b)
{
    // The end flag is not compared: two crosswalk items match when crosswalk and lane agree.
    if (isStoplineItem(b))
        return isStoplineItem(a) && a->stopline() == b->stopline();
    return a->crosswalk() == b->crosswalk() && a->lane() == b->lane() && !isStoplineItem(a);
}

} // namespace

WalkingArea::Item::Item(CrossWalk *crosswalk, Lane *lane, bool cwStart)
    : m_crosswalk(crosswalk), m_lane(lane), m_cwStart(cwStart)
{
    // When the crosswalk joins two different lanes, the lane decides and the argument is ignored:
    // given lane2, the flag becomes false even if true was passed. The argument counts only where
    // both ends lie on the same lane.
    if (crosswalk && crosswalk->lane1() != crosswalk->lane2())
        m_cwStart = lane == crosswalk->lane1();
}

WalkingArea::Item::Item(Stopline *stopline) : m_stopline(stopline) {}

QPointF WalkingArea::Item::connectorPoint() const
{
    // Middle of the stop line, or the end of the crosswalk's skeleton that the flag picks. An item
    // without either, or a skeleton without points, gives (0, 0).
    if (m_stopline && !m_crosswalk)
        return m_stopline->line().pointAt(0.5);
    if (m_crosswalk && m_lane) {
        const GeoPolyline &skeleton = m_crosswalk->skeleton();
        if (!skeleton.isEmpty())
            return m_cwStart ? skeleton.constFirst() : skeleton.constLast();
    }
    return QPointF(0, 0);
}

class WalkingAreaPrivate
{
public:
    QPointF pos = QPointF(qQNaN(), qQNaN());
    GeoShape shape;
    bool autoShape = true;
    QList<WalkingArea::Item *> items;
    int dirty = 0;
};

WalkingArea::WalkingArea(QObject *parent) : NetObject(parent), d(new WalkingAreaPrivate) {}

WalkingArea::~WalkingArea()
{
    callBeforeDestroyed();
    while (!d->items.isEmpty()) {
        Item *item = d->items.takeLast();
        if (NetObject *target = itemTarget(item))
            target->unlinkObject(this);
        delete item;
    }
    delete d;
    d = nullptr;
}

const QString &WalkingArea::tag()
{
    static const QString name = QStringLiteral("WalkingArea");
    return name;
}

NetObject *WalkingArea::fromStream(QXmlStreamReader &reader, Network *network, bool fullData)
{
    if (reader.name() != tag())
        return nullptr;
    auto *area = new WalkingArea(network);
    // load throws a QString when an item names an unknown object, and the half-read area must not
    // stay in the network. After a successful read of fewer than two items, the area returned is
    // already scheduled for deletion.
    try {
        area->load(reader, network, fullData);
    } catch (...) {
        delete area;
        throw;
    }
    return area;
}

QString WalkingArea::jsonTag() const
{
    static const QString name = QStringLiteral("walking_area");
    return name;
}

QString WalkingArea::className() const
{
    return tr("Walking area");
}

const QList<WalkingArea::Item *> &WalkingArea::items() const
{
    return d->items;
}

void WalkingArea::addCrossWalk(CrossWalk *crosswalk, Lane *lane, bool cwStart)
{
    if (!crosswalk || !lane)
        return;
    for (const Item *item : qAsConst(d->items)) {
        // A crosswalk is listed once per lane, whatever end is passed, so one that joins two lanes
        // can take two items.
        if (item->crosswalk() == crosswalk && item->lane() == lane)
            return;
    }
    d->items.append(new Item(crosswalk, lane, cwStart));
    crosswalk->linkObject(this);
    setChanged(nullptr, dfOwnGeometry);
}

void WalkingArea::addStopline(Stopline *line)
{
    if (!line)
        return;
    for (const Item *item : qAsConst(d->items)) {
        if (isStoplineItem(item) && item->stopline() == line)
            return;
    }
    d->items.append(new Item(line));
    line->linkObject(this);
    setChanged(nullptr, dfOwnGeometry);
}

void WalkingArea::addItem(Item *item)
{
    // The area takes over the item. Duplicates are told by pointer only, unlike in addCrossWalk
    // and addStopline, which compare the content.
    if (!item || d->items.contains(item))
        return;
    d->items.append(item);
    if (NetObject *target = itemTarget(item))
        target->linkObject(this);
    setChanged(nullptr, dfOwnGeometry);
}

void WalkingArea::removeItem(Item *item)
{
    if (!item)
        return;
    // The caller may pass the stored item itself or another with the same content. In the second
    // case the last match is removed and the passed item deleted along with it; an item that
    // matches nothing is left to the caller.
    int index = d->items.indexOf(item);
    if (index < 0) {
        for (int i = d->items.size() - 1; i >= 0; --i) {
            if (sameContent(d->items.at(i), item)) {
                index = i;
                break;
            }
        }
    }
    if (index < 0)
        return;
    Item *stored = d->items.takeAt(index);
    // Read before the item goes; releaseTarget has to run after the removal, as it looks for items
    // that still use the target.
    NetObject *target = itemTarget(stored);
    if (item != stored)
        delete item;
    delete stored;
    releaseTarget(target);
    setChanged(nullptr, dfOwnGeometry);
}

void WalkingArea::removeCrosswalk(CrossWalk *crosswalk, Lane *lane)
{
    if (!crosswalk)
        return;
    // Running backwards keeps the remaining indexes right while items are taken out. Without a
    // lane, every item of the crosswalk goes.
    for (int i = d->items.size() - 1; i >= 0; --i) {
        Item *item = d->items.at(i);
        if (item->crosswalk() == crosswalk && (!lane || item->lane() == lane))
            delete d->items.takeAt(i);
    }
    // With a lane given, an item for the crosswalk's other lane may remain, and then the link
    // stays.
    releaseTarget(crosswalk);
    setChanged(nullptr, dfOwnGeometry);
}

void WalkingArea::removeStopline(Stopline *line)
{
    if (!line)
        return;
    for (int i = d->items.size() - 1; i >= 0; --i) {
        if (d->items.at(i)->stopline() == line)
            delete d->items.takeAt(i);
    }
    line->unlinkObject(this);
    setChanged(nullptr, dfOwnGeometry);
}

void WalkingArea::replaceStopline(Stopline *line, Stopline *by)
{
    if (!line || !by || line == by)
        return;
    // The new line must end up listed once. From items A, B, C, replacing A by D gives D, B, C in
    // place, while replacing A by C drops A and leaves B, C.
    bool byListed = false;
    for (const Item *item : qAsConst(d->items))
        byListed = byListed || (isStoplineItem(item) && item->stopline() == by);
    bool replaced = false;
    for (int i = 0; i < d->items.size();) {
        Item *item = d->items.at(i);
        if (!isStoplineItem(item) || item->stopline() != line) {
            ++i;
            continue;
        }
        replaced = true;
        if (byListed) {
            delete d->items.takeAt(i);
            continue;
        }
        item->m_stopline = by;
        byListed = true;
        ++i;
    }
    if (!replaced)
        return;
    releaseTarget(line);
    by->linkObject(this);
    setChanged(nullptr, dfOwnGeometry);
}

void WalkingArea::releaseTarget(NetObject *target)
{
    if (!target)
        return;
    // One target can serve several items, such as both ends of a crosswalk, so the link goes only
    // with the last of them. Callers take the item out of the list first, or it would be found
    // here.
    for (const Item *item : qAsConst(d->items)) {
        if (itemTarget(item) == target)
            return;
    }
    target->unlinkObject(this);
}

void WalkingArea::clearItems()
{
    while (!d->items.isEmpty()) {
        Item *item = d->items.takeLast();
        NetObject *target = itemTarget(item);
        delete item;
        releaseTarget(target);
    }
}

void WalkingArea::linkedObjectDestroyed(NetObject *obj)
{
    // The cast works only while obj is still a Stopline, so the notice must come from its own
    // destructor at the latest, not from that of a base class.
    if (auto *line = qobject_cast<Stopline *>(obj))
        removeStopline(line);
}

QSet<NetObject *> WalkingArea::neededToplevelObjects()
{
    QSet<NetObject *> needed;
    for (const Item *item : qAsConst(d->items)) {
        if (CrossWalk *crosswalk = item->crosswalk()) {
            needed.insert(crosswalk);
            needed.unite(crosswalk->neededToplevelObjects());
        }
        if (isStoplineItem(item)) {
            if (Lane *lane = item->stopline()->lane()) {
                needed.insert(lane);
                needed.unite(lane->neededToplevelObjects());
            }
        }
    }
    return needed;
}

bool WalkingArea::autoShape() const
{
    return d->autoShape;
}

void WalkingArea::setAutoShape(bool on)
{
    if (on == d->autoShape)
        return;
    d->autoShape = on;
    setChanged(nullptr, dfOwnGeometry);
    emit autoShapeChanged(QVariant(on));
}

void WalkingArea::setShape(const GeoShape &shape)
{
    if (shape == d->shape)
        return;
    // A different outline ends automatic mode, or updateGeometry would replace it with the hull.
    if (d->autoShape) {
        d->autoShape = false;
        emit autoShapeChanged(QVariant(false));
    }
    d->shape = shape;
    setChanged(nullptr, dfOwnGeometry);
}

const GeoShape &WalkingArea::shape()
{
    updateGeometry();
    return d->shape;
}

const QPointF &WalkingArea::pos()
{
    updateGeometry();
    return d->pos;
}

int WalkingArea::changesFlags() const
{
    return d->dirty;
}

void WalkingArea::setChanged(NetObject *sender, ChangesFlags flags)
{
    const int newBits = int(flags) & ~d->dirty;
    if (!newBits)
        return;
    d->dirty |= int(flags);
    NetObject *target = startSetChanged(sender, newBits);
    endSetChanged(target);
}

void WalkingArea::updateGeometry()
{
    if (!(d->dirty & dfOwnGeometry))
        return;
    // Cleared before the lines are read, so a nested call returns at once and a mark set meanwhile
    // survives for the next access.
    d->dirty &= ~dfOwnGeometry;
    d->pos = QPointF(qQNaN(), qQNaN());
    try {
        if (d->autoShape) {
            d->shape.clear();
            QVector<QPointF> points;
            for (const Item *item : qAsConst(d->items)) {
                QLineF line;
                if (item->crosswalk())
                    line =
                        item->cwStart() ? item->crosswalk()->line1() : item->crosswalk()->line2();
                else if (item->stopline())
                    line = item->stopline()->line();
                else
                    continue;
                // Two items whose lines run (0, 0)-(0, 4) and (6, 0)-(6, 4) give four points, a 6
                // by 4 outline and the position (3, 2).
                points.append(line.p1());
                points.append(line.p2());
            }
            if (!points.isEmpty())
                d->shape = GeoShape(KavKernel::convexHull(points));
        }
        // A fixed outline only has its position worked out anew. Without an outline, or when boost
        // throws here, the position stays NaN.
        if (!d->shape.isEmpty())
            d->pos = KavKernel::ringCentroid(d->shape);
    } catch (const bg::exception &e) {
        qDebug("boost::geometry exception=%s", e.what());
    }
    if (propertyIsWaitingForSnapshot(x_shape))
        updateWaitingPropertySnapshot(x_shape, SnapshotText::shape(d->shape));
    if (propertyIsWaitingForSnapshot(x_pos))
        updateWaitingPropertySnapshot(x_pos, SnapshotText::point(d->pos));
}

void WalkingArea::save(QXmlStreamWriter &writer, bool fullData)
{
    KavKernel::startElement(writer, tag(), this);
    if (!d->autoShape || fullData) {
        updateGeometry();
        KavKernel::writeAttribute(writer, x_shape, d->shape.toString(false));
        KavKernel::writeAttribute(writer, x_auto_shape,
                              d->autoShape ? QStringLiteral("true") : QStringLiteral("false"));
        if (fullData)
            KavKernel::writeNumberAttribute(writer, x_pos, Road::pointText(d->pos));
    }
    saveDynamicProperties(writer);
    for (Item *item : qAsConst(d->items)) {
        KavKernel::startElement(writer, x_Item);
        if (CrossWalk *crosswalk = item->crosswalk()) {
            // The end follows the crosswalk's lanes as they are now.
            item->m_lane = item->cwStart() ? crosswalk->lane1() : crosswalk->lane2();
            KavKernel::writeAttribute(writer, x_cw, KavKernel::integerText(crosswalk->id()));
        }
        // The reader accepts a crosswalk item only with both ids, so the lane refreshed above has
        // to be written too.
        if (item->lane())
            KavKernel::writeAttribute(writer, x_lane, KavKernel::integerText(item->lane()->id()));
        if (isStoplineItem(item))
            KavKernel::writeAttribute(writer, x_stopline, KavKernel::integerText(item->stopline()->id()));
        // Only false is written, since the reader takes a missing attribute for true.
        if (!item->cwStart())
            KavKernel::writeAttribute(writer, x_first_point, QStringLiteral("false"));
        writer.writeEndElement();
    }
    NetObject::save(writer, fullData);
    writer.writeEndElement();
}

void WalkingArea::load(QXmlStreamReader &reader, Network *network, bool fullData)
{
    d->dirty = dfAll;
    NetObject::load(reader, network, fullData);
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;
    GeoUtil *converter = Road::coordinateConverter(network);

    // setShape may switch automatic mode off, so the flag is read after it and has the last word;
    // when it is missing, the area is automatic.
    setShape(GeoShape::fromGeoString(
        readStringAttribute(reader, attributes, known, x_shape, false, QString()), converter));
    setAutoShape(readBoolAttribute(reader, attributes, known, x_auto_shape, true));
    if (fullData) {
        // An area without outline has no position: the writer leaves the
        // text empty, and so may a document.
        d->pos = convertedPoint(reader, converter,
                                readPointAttribute(reader, attributes, known, x_pos,
                                                   !d->shape.isEmpty()),
                                x_pos);
    } else {
        d->pos = QPointF(qQNaN(), qQNaN());
    }

    // An outline the document leaves out gets its snapshot value from updateGeometry, so working
    // it out later is not reported as a change.
    if (d->shape.isEmpty())
        waitSnapshotForProperty(x_shape);
    else
        keepProperty(x_shape, SnapshotText::shape(d->shape));
    keepProperty(x_auto_shape, d->autoShape);
    if (pointIsValid(d->pos))
        keepProperty(x_pos, SnapshotText::point(d->pos));
    else
        waitSnapshotForProperty(x_pos);

    // The element lists every item: earlier ones do not stay.
    clearItems();
    // Custom children from an earlier read. Those met again in the document are taken off this
    // list, and the rest are deleted after reading.
    QList<QPointer<QObject>> former = Road::guardedChildren(this);
    Road::readNestedElements(reader, network, this, &former, [&](QXmlStreamReader &r) {
        if (r.name() != x_Item)
            return false;
        const QXmlStreamAttributes itemAttributes = r.attributes();
        if (itemAttributes.hasAttribute(x_stopline)) {
            const QString text = itemAttributes.value(x_stopline).toString();
            // Text that is no integer counts as not found, and the message quotes it as it stands.
            bool ok = false;
            const int lineId = text.toInt(&ok);
            auto *line =
                ok && network ? qobject_cast<Stopline *>(network->findObject(lineId)) : nullptr;
            if (!line)
                throw QString(xmlPositionPrefix(r) + tr("stopline '%1' not found").arg(text));
            addStopline(line);
        } else if (itemAttributes.hasAttribute(x_cw) && itemAttributes.hasAttribute(x_lane)) {
            const QString crosswalkText = itemAttributes.value(x_cw).toString();
            auto *crosswalk =
                network ? qobject_cast<CrossWalk *>(network->findObject(crosswalkText.toInt()))
                        : nullptr;
            if (!crosswalk)
                throw QString(xmlPositionPrefix(r) +
                              tr("crosswalk '%1' not found").arg(crosswalkText));
            const QString laneText = itemAttributes.value(x_lane).toString();
            auto *lane =
                network ? qobject_cast<Lane *>(network->findObject(laneText.toInt())) : nullptr;
            if (!lane)
                throw QString(xmlPositionPrefix(r) + tr("lane '%1' not found").arg(laneText));
            addCrossWalk(crosswalk, lane,
                         itemAttributes.value(x_first_point) != QLatin1String("false"));
        }
        // Moves the reader to the item's end element; without it the surrounding loop would go on
        // inside the item.
        r.skipCurrentElement();
        return true;
    });
    Road::deleteObjects(former);

    // Both lists are kept even when empty, so that a fresh read reports no
    // change of them.
    QVariantList stoplines;
    QVariantList crosswalks;
    for (const Item *item : qAsConst(d->items)) {
        if (isStoplineItem(item))
            stoplines.append(item->stopline()->id());
        else if (item->crosswalk())
            crosswalks.append(QVariant(QVariantList{item->crosswalk()->id(), item->cwStart()}));
    }
    keepProperty(x_stoplines, stoplines);
    keepProperty(x_crosswalks, crosswalks);

    loadUnknownAttributes(attributes, known);
    // Without this, the bits set at the start would hide dfOwnGeometry from setChanged and the
    // change would not be announced. With full data the area stays clean and keeps the outline
    // read.
    d->dirty = 0;
    if (fullData)
        emit changed(this, dfAll);
    else
        setChanged(nullptr, dfOwnGeometry);

    keepProperty(x_props, dynamicPropertiesToVariantMap());
    endPropertiesSnapshot();

    // An area of fewer than two items joins nothing: it does not survive
    // the read.
    if (d->items.size() < 2)
        deleteLater();
}

QMap<QString, QVariant> WalkingArea::toVariantMap(bool onlyChanged, bool updateSnapshot)
{
    QMap<QString, QVariant> map = NetObject::toVariantMap(onlyChanged, updateSnapshot);
    // pos and shape bring the geometry up to date; reading the fields directly could compare stale
    // values.
    updateMapIfPropertyChanged(x_pos, pointToWkt(pos(), 2), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_shape, shape().toWKT2(2), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_auto_shape, d->autoShape, onlyChanged, &map, updateSnapshot);
    QVariantList stoplines;
    QVariantList crosswalks;
    for (const Item *item : qAsConst(d->items)) {
        if (isStoplineItem(item))
            stoplines.append(item->stopline()->id());
        else if (item->crosswalk())
            crosswalks.append(QVariant(QVariantList{item->crosswalk()->id(), item->cwStart()}));
    }
    updateMapIfPropertyChanged(x_stoplines, stoplines, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_crosswalks, crosswalks, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_props, dynamicPropertiesToVariantMap(), onlyChanged, &map,
                               updateSnapshot);
    // An empty map of changes gets no id, so it still reads as no change.
    if (!onlyChanged || !map.isEmpty())
        map.insert(x_id, id());
    if (updateSnapshot)
        endPropertiesSnapshot();
    return map;
}

} // namespace Kavrela
