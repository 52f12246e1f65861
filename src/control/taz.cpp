/*
 * Keeps a zone's position and a map from edges to link data (source or sink, link distance, flow
 * share). The zone owns the link data, while the edges hold the zone as a linked object. Shares
 * are spread evenly as edges join or leave, until setFlowPart() turns that off; load() turns it on
 * again. Link distances are clamped lazily, when edgeData() finds dfEdgeLinks set. Losing the last
 * edge through removeEdge() queues the zone for discarding, and a dying zone first takes itself
 * out of the matrices linked to it.
 */
#include "taz.h"

#include "odmatrix.h"

#include "geometry/geoutil.h"
#include "geometry/kernel/numbertext.h"
#include "model/netobjecttype.h"
#include "model/network.h"
#include "model/network_p.h"
#include "model/xmlnames.h"
#include "model/xmlreaders.h"
#include "road/edge.h"
#include "road/road_p.h"
#include "geometry/kernel/attributewriter.h"

#include <QPointer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtNumeric>

namespace Kavrela {

class TazPrivate
{
public:
    QPointF pos = QPointF(0, 0);
    // The values are owned here, so code that takes an entry out must delete its data and unlink
    // the edge.
    Taz::EdgesData edges;
    int dirty = 0;
    // The first setFlowPart() clears this and only load() sets it again.
    bool autoFlowParts = true;
};

Taz::Taz(QObject *parent) : NetObject(parent), d(new TazPrivate) {}

Taz::~Taz()
{
    callBeforeDestroyed();
    const QList<NetObject *> linked = linkedObjects();
    // Guarded pointers, because removeTaz() runs code outside this class: a matrix deleted during
    // the loop turns null and is skipped.
    QList<QPointer<OdMatrix>> matrices;
    for (NetObject *obj : linked) {
        if (auto *matrix = qobject_cast<OdMatrix *>(obj))
            matrices.append(matrix);
    }
    for (const QPointer<OdMatrix> &matrix : qAsConst(matrices)) {
        if (matrix)
            matrix->removeTaz(this);
    }
    removeAllEdges();
    delete d;
    d = nullptr;
}

const QString &Taz::tag()
{
    static const QString name = QStringLiteral("Taz");
    return name;
}

NetObject *Taz::fromStream(QXmlStreamReader &reader, Network *network, bool fullData)
{
    return netObjectFromStream<Taz>(reader, network, fullData);
}

QString Taz::jsonTag() const
{
    static const QString name = QStringLiteral("taz");
    return name;
}

QString Taz::className() const
{
    return tr("Traffic assignment zone");
}

const QPointF &Taz::pos()
{
    return d->pos;
}

void Taz::setPos(const QPointF &p)
{
    // A point refused here leaves the position unchanged and sends no signal.
    if (!KavKernel::takesDocumentPoint("Taz::setPos", p.x(), p.y()))
        return;
    if (p == d->pos)
        return;
    d->pos = p;
    emit posChanged(QVariant(p));
    setChanged(nullptr, dfEdges);
}

int Taz::changesFlags() const
{
    return d->dirty;
}

// Bits that are set already are not announced again; only the new ones go to startSetChanged().
void Taz::setChanged(NetObject *root, ChangesFlags flags)
{
    const int bits = int(flags);
    if ((d->dirty & bits) == bits)
        return;
    const int newBits = bits & ~d->dirty;
    d->dirty |= bits;
    NetObject *target = startSetChanged(root, newBits);
    // dfEdges is cleared before the notification ends, so the next edge change is announced again.
    // dfEdgeLinks stays set until the distances are clamped.
    d->dirty &= ~dfEdges;
    endSetChanged(target);
}

void Taz::removeAllEdges()
{
    // The map is emptied before the edges are unlinked, so the zone already reads as empty during
    // those calls. Unlike removeEdge(), this neither spreads shares nor signals nor discards the
    // zone, which lets the destructor and load() use it.
    const EdgesData edges = d->edges;
    d->edges.clear();
    for (auto it = edges.constBegin(); it != edges.constEnd(); ++it) {
        it.key()->unlinkObject(this);
        delete it.value();
    }
}

void Taz::addEdge(Edge *edge, double linkDist, bool source)
{
    if (!edge)
        return;
    // A known edge is updated in place, which avoids a second link to it.
    if (EdgeData *data = d->edges.value(edge)) {
        data->linkDist = linkDist;
        data->source = source;
        data->flowPart = 0;
    } else {
        d->edges.insert(edge, new EdgeData{source, linkDist, 0});
        edge->linkObject(this);
        // Runs after the insertion so that the new edge gets a share and the others shrink to make
        // room.
        spreadFlowParts();
    }
    setChanged(nullptr, dfEdges);
}

void Taz::removeEdge(Edge *edge)
{
    if (!edge)
        return;
    if (d->edges.contains(edge)) {
        // The entry goes before the shares are spread, so the remaining edges again add up to 100
        // on their side.
        delete d->edges.take(edge);
        edge->unlinkObject(this);
        spreadFlowParts();
        setChanged(nullptr, dfEdges);
    }
    // Discarding is left for later, so the zone is still usable when this returns. The check keeps
    // it from being queued twice.
    if (d->edges.isEmpty() && !isDiscarded())
        NetworkPrivate::discardLater(this);
}

void Taz::linkedObjectDestroyed(NetObject *obj)
{
    if (auto *edge = qobject_cast<Edge *>(obj))
        removeEdge(edge);
}

// Sources and sinks each share 100 percent in whole numbers, and the first edge met on a side
// takes the remainder. Three sources get 100 / 3 = 33 each with 1 left over, so 34, 33 and 33. The
// guards avoid a division by zero when a side has no edges.
void Taz::spreadFlowParts()
{
    if (!d->autoFlowParts || d->edges.isEmpty())
        return;
    int sources = 0;
    int sinks = 0;
    for (EdgeData *data : d->edges)
        ++(data->source ? sources : sinks);
    const int sourcePart = sources > 0 ? 100 / sources : 0;
    const int sinkPart = sinks > 0 ? 100 / sinks : 0;
    int sourceRest = sources > 0 ? 100 - sources * sourcePart : 0;
    int sinkRest = sinks > 0 ? 100 - sinks * sinkPart : 0;
    for (EdgeData *data : d->edges) {
        if (data->source) {
            data->flowPart = sourcePart + sourceRest;
            sourceRest = 0;
        } else {
            data->flowPart = sinkPart + sinkRest;
            sinkRest = 0;
        }
    }
}

// Keeps a source link in the first half of its edge and a sink link in the second, at least 1 away
// from the middle and the ends. On an edge of length 100, a source distance of 70 becomes 49 and a
// sink distance of 20 becomes 51. A missing distance (NaN) fails these comparisons and stays
// missing.
void Taz::clampLinkDistances()
{
    d->dirty &= ~dfEdgeLinks;
    for (auto it = d->edges.constBegin(); it != d->edges.constEnd(); ++it) {
        EdgeData *data = it.value();
        const double length = it.key()->length();
        const double half = length * 0.5;
        if (data->source) {
            if (data->linkDist > half - 1)
                data->linkDist = half - 1;
            else if (data->linkDist < 1)
                data->linkDist = 1;
        } else {
            if (data->linkDist < half + 1)
                data->linkDist = half + 1;
            else if (data->linkDist > length - 1)
                data->linkDist = length - 1;
        }
    }
}

// This is the accessor that applies pending clamping; edgesData() and save() take the distances as
// they stand. The result is null for an edge outside the zone, and otherwise belongs to the zone
// and lasts until the edge is removed.
Taz::EdgeData *Taz::edgeData(Edge *edge)
{
    if (d->dirty & dfEdgeLinks)
        clampLinkDistances();
    return d->edges.value(edge);
}

const Taz::EdgesData &Taz::edgesData() const
{
    return d->edges;
}

int Taz::flowPart(Edge *edge) const
{
    const EdgeData *data = d->edges.value(edge);
    return data ? data->flowPart : 0;
}

void Taz::setFlowPart(Edge *edge, int percent)
{
    EdgeData *data = d->edges.value(edge);
    if (!data)
        return;
    // From here on the other edges keep their present shares, and edges that join or leave no
    // longer change them.
    d->autoFlowParts = false;
    data->flowPart = percent;
}

QList<Edge *> Taz::edges() const
{
    return d->edges.keys();
}

QList<Edge *> Taz::sourceEdges() const
{
    QList<Edge *> list;
    for (auto it = d->edges.constBegin(); it != d->edges.constEnd(); ++it) {
        if (it.value()->source)
            list.append(it.key());
    }
    return list;
}

QList<Edge *> Taz::sinkEdges() const
{
    QList<Edge *> list;
    for (auto it = d->edges.constBegin(); it != d->edges.constEnd(); ++it) {
        if (!it.value()->source)
            list.append(it.key());
    }
    return list;
}

bool Taz::hasSourceEdges() const
{
    for (const EdgeData *data : d->edges) {
        if (data->source)
            return true;
    }
    return false;
}

bool Taz::hasSinkEdges() const
{
    for (const EdgeData *data : d->edges) {
        if (!data->source)
            return true;
    }
    return false;
}

QSet<NetObject *> Taz::neededToplevelObjects()
{
    QSet<NetObject *> needed;
    for (auto it = d->edges.constBegin(); it != d->edges.constEnd(); ++it) {
        needed.insert(it.key());
        needed.unite(it.key()->neededToplevelObjects());
    }
    return needed;
}

void Taz::save(QXmlStreamWriter &writer, bool fullData)
{
    KavKernel::startElement(writer, tag(), this);
    saveDynamicProperties(writer);
    KavKernel::writeNumberAttribute(writer, x_pos, Road::pointText(d->pos));
    for (auto it = d->edges.constBegin(); it != d->edges.constEnd(); ++it) {
        KavKernel::startElement(writer, x_Edge);
        KavKernel::writeAttribute(writer, x_id, QString::number(it.key()->id()));
        // A link read without a distance has none (NaN) and is written
        // without one, as it was read.
        if (!qIsNaN(it.value()->linkDist))
            KavKernel::writeNumberAttribute(writer, x_link_dist,
                                            Road::fixed(it.value()->linkDist, 2));
        KavKernel::writeAttribute(writer, x_source, it.value()->source ? QStringLiteral("true")
                                                           : QStringLiteral("false"));
        // Shares spread automatically are not written, so the zone spreads them itself when it is
        // read back.
        if (!d->autoFlowParts)
            KavKernel::writeAttribute(writer, x_flow_part, QString::number(it.value()->flowPart));
        writer.writeEndElement();
    }
    NetObject::save(writer, fullData);
    writer.writeEndElement();
}

void Taz::load(QXmlStreamReader &reader, Network *network, bool fullData)
{
    d->dirty = dfEdgeLinks;
    NetObject::load(reader, network, fullData);
    // The element lists every link of the zone: a zone read again in place
    // ends as a freshly read one.
    removeAllEdges();
    d->autoFlowParts = true;

    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;
    const QStringList parts =
        readStringAttribute(reader, attributes, known, x_pos, false, QString())
            .split(QLatin1Char(','));
    bool okX = false;
    bool okY = false;
    QPointF pos;
    // The text must be two numbers with one comma, as in "12.5,40". With any other number of parts
    // both flags stay false and the check below throws.
    if (parts.size() == 2)
        pos = QPointF(parts.at(0).toDouble(&okX), parts.at(1).toDouble(&okY));
    if (!okX || !okY || !KavKernel::isDocumentNumber(pos.x())
        || !KavKernel::isDocumentNumber(pos.y()))
        throw QString(xmlPositionPrefix(reader) + msgAttributeNotDefined.arg(x_pos));
    // Converted only after the check, so the geographic conversion never gets a half-read point.
    if (network && network->needCoordTransform())
        pos = convertedPoint(reader, network->geoUtil(), pos, x_pos);
    setPos(pos);
    loadUnknownAttributes(attributes, known);

    // Taken before the nested elements are read, so children created by this reading are not in
    // the list and survive the deletion below.
    QList<QPointer<QObject>> former = Road::guardedChildren(this);
    Road::readNestedElements(reader, network, this, &former, [&](QXmlStreamReader &r) {
        if (r.name() != x_Edge)
            return false;
        const QXmlStreamAttributes edgeAttributes = r.attributes();
        QStringList edgeKnown;
        const int edgeId = readIntAttribute(r, edgeAttributes, edgeKnown, x_id, false, 0);
        auto *edge = network ? qobject_cast<Edge *>(network->findObject(edgeId)) : nullptr;
        if (!edge) {
            throw QString(
                xmlPositionPrefix(r) +
                tr("Invalid edge '%1' in TAZ").arg(edgeAttributes.value(x_id).toString()));
        }
        const bool source = readBoolAttribute(r, edgeAttributes, edgeKnown, x_source, true);
        const double linkDist =
            readDoubleAttribute(r, edgeAttributes, edgeKnown, x_link_dist, false);
        // The edge must be added before its share is set, since setFlowPart() ignores edges the
        // zone does not hold.
        addEdge(edge, linkDist, source);
        const int part = readIntAttribute(r, edgeAttributes, edgeKnown, x_flow_part, false, 0);
        // A missing share and a zero one are treated alike, and neither turns off automatic
        // spreading.
        if (part != 0)
            setFlowPart(edge, part);
        r.skipCurrentElement();
        return true;
    });
    Road::deleteObjects(former);

    // Clears the bits raised while reading. Without full data this also makes the setChanged()
    // call below count its bits as new, so it is not dropped as a repeat.
    d->dirty = 0;
    if (fullData)
        emit changed(this, dfAll);
    else
        setChanged(nullptr, dfAll);
}

} // namespace Kavrela
