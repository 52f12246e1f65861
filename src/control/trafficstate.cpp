/*
 * Keeps one demand scenario as two tables, turns with their percentages and zones with their
 * hourly flows, and moves them to and from XML. Two edge indexes mirror the turn table so that
 * removeEdge finds an edge's turns without a scan; the three must change together. An edge or zone
 * entered in a table is linked to the state, and linkedObjectDestroyed drops its entries before
 * the pointers dangle. The XML names edges and zones by id, so the network must already hold them
 * when load runs.
 */
#include "trafficstate.h"

#include "taz.h"

#include "model/customobject.h"
#include "model/network.h"
#include "model/xmlnames.h"
#include "model/xmlreaders.h"
#include "road/edge.h"
#include "geometry/kernel/attributewriter.h"

#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace Kavrela {

class TrafficStatePrivate
{
public:
    Lane::VehicleClass vehicleType = Lane::vcPrivate;
    // Turns 1 to 2 and 1 to 3 stand here as two pairs, in turnsFrom as 1 with {2, 3}, and in
    // turnsTo as 2 with {1} and 3 with {1}.
    TrafficState::Turns turns;
    TurnPercentage defaultTurns;
    QTime startTime;
    int duration = TrafficState::defaultDuration;
    TrafficState::InputFlows inputFlows;
    // The turn entries by from edge (to edges) and by to edge (from edges).
    QMultiHash<Edge *, Edge *> turnsFrom;
    QMultiHash<Edge *, Edge *> turnsTo;

    // Takes the pair out of the table and both indexes, and does nothing when the pair has no
    // entry. The links of the two edges are left alone, because either edge may still occur in
    // another turn; the caller decides about them.
    void removeTurn(Edge *from, Edge *to)
    {
        if (turns.remove(TrafficState::EdgePair(from, to)) == 0)
            return;
        turnsFrom.remove(from, to);
        turnsTo.remove(to, from);
    }
};

namespace {

// An empty text counts as blank too, since the loop then finds nothing to object to.
bool isBlank(const QStringRef &text)
{
    for (const QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

} // namespace

TrafficState::TrafficState(QObject *parent) : NetObject(parent), d(new TrafficStatePrivate) {}

// The order matters: clear() still reads the tables to unlink edges and zones, so the private data
// may go only after it.
TrafficState::~TrafficState()
{
    callBeforeDestroyed();
    clear();
    delete d;
    d = nullptr;
}

const QString &TrafficState::tag()
{
    static const QString name = QStringLiteral("TrafficState");
    return name;
}

// Returns null, with the reader not advanced, when it stands on another element. The new state
// belongs to the network; if load throws, it is deleted here first so that no half-read state
// stays among the network's children.
NetObject *TrafficState::fromStream(QXmlStreamReader &reader, Network *network, bool fullData)
{
    if (reader.name() != tag())
        return nullptr;
    auto *state = new TrafficState(network);
    try {
        state->load(reader, network, fullData);
    } catch (...) {
        delete state;
        throw;
    }
    return state;
}

QString TrafficState::jsonTag() const
{
    static const QString name = QStringLiteral("traffic_state");
    return name;
}

QString TrafficState::className() const
{
    return tr("State of traffic");
}

// Works on copies, so the members are already empty when the unlinking starts. Whatever looks at
// the state during an unlinkObject call finds no entry for the edge or zone being released.
void TrafficState::clearTables()
{
    const Turns turns = d->turns;
    d->turns.clear();
    d->turnsFrom.clear();
    d->turnsTo.clear();
    for (auto it = turns.constBegin(); it != turns.constEnd(); ++it) {
        it.key().first->unlinkObject(this);
        it.key().second->unlinkObject(this);
    }
    const InputFlows flows = d->inputFlows;
    d->inputFlows.clear();
    for (auto it = flows.constBegin(); it != flows.constEnd(); ++it)
        it.key()->unlinkObject(this);
}

void TrafficState::clear()
{
    setObjectName(QString());
    d->vehicleType = Lane::vcPrivate;
    d->defaultTurns = TurnPercentage();
    d->startTime = QTime();
    d->duration = defaultDuration;
    clearTables();
}

Lane::VehicleClass TrafficState::vehicleType() const
{
    return d->vehicleType;
}

void TrafficState::setVehicleType(Lane::VehicleClass type)
{
    d->vehicleType = type;
}

TurnPercentage TrafficState::defaultTurnPercentage() const
{
    return d->defaultTurns;
}

void TrafficState::setDefaultTurnPercentage(const TurnPercentage &split)
{
    d->defaultTurns = split;
}

QTime TrafficState::startTime() const
{
    return d->startTime;
}

void TrafficState::setStartTime(const QTime &time)
{
    d->startTime = time;
}

int TrafficState::duration() const
{
    return d->duration;
}

void TrafficState::setDuration(int seconds)
{
    d->duration = seconds;
}

// A flow of 0 goes to removeTaz, which keeps zeros out of the table. The zone is linked only when
// it is new there: changing its flow from 300 to 400 replaces the number and leaves the link as it
// is.
void TrafficState::setInputFlow(Taz *taz, int vehiclesPerHour)
{
    if (!taz)
        return;
    if (vehiclesPerHour == 0) {
        removeTaz(taz);
        return;
    }
    if (!d->inputFlows.contains(taz))
        taz->linkObject(this);
    d->inputFlows.insert(taz, vehiclesPerHour);
}

int TrafficState::inputFlow(Taz *taz) const
{
    return d->inputFlows.value(taz, 0);
}

const TrafficState::InputFlows &TrafficState::inputFlowData() const
{
    return d->inputFlows;
}

QList<Taz *> TrafficState::tazList() const
{
    return d->inputFlows.keys();
}

// Stops at the first zone with a non-zero part; flows of further zones on the same edge are not
// added. Multiplying before dividing keeps the precision, and the result is cut to a whole number:
// a part of 33 with 250 vehicles per hour gives 8250 / 100 = 82.
int TrafficState::inputFlow(Edge *edge) const
{
    if (!edge)
        return 0;
    for (auto it = d->inputFlows.constBegin(); it != d->inputFlows.constEnd(); ++it) {
        const int part = it.key()->flowPart(edge);
        if (part != 0)
            return part * it.value() / 100;
    }
    return 0;
}

// Unlinks only if an entry was really removed, so a null zone or one without a flow does no harm:
// neither is ever a key, as setInputFlow rejects null.
void TrafficState::removeTaz(Taz *taz)
{
    if (d->inputFlows.remove(taz) > 0)
        taz->unlinkObject(this);
}

void TrafficState::setTurnPercentage(Edge *from, Edge *to, int percent)
{
    if (!from || !to || percent < 0 || percent > 100)
        return;
    const EdgePair pair(from, to);
    // QMultiHash would store a repeated pair twice, so the indexes are filled only for a new pair.
    // This test must come before the insert into turns, after which each pair would look known.
    if (!d->turns.contains(pair)) {
        d->turnsFrom.insert(from, to);
        d->turnsTo.insert(to, from);
    }
    d->turns.insert(pair, percent);
    from->linkObject(this);
    to->linkObject(this);
}

int TrafficState::turnPercentage(Edge *from, Edge *to, int fallback) const
{
    return d->turns.value(EdgePair(from, to), fallback);
}

// Repeats the steps of the overload above instead of calling it, because that one drops
// percentages outside 0 to 100, while here the record's share is stored unchecked.
void TrafficState::setTurnPercentage(Edge::Connection *turn)
{
    if (!turn || !turn->from() || !turn->to())
        return;
    Edge *from = turn->from();
    Edge *to = turn->to();
    const EdgePair pair(from, to);
    if (!d->turns.contains(pair)) {
        d->turnsFrom.insert(from, to);
        d->turnsTo.insert(to, from);
    }
    d->turns.insert(pair, turn->flowPercent());
    from->linkObject(this);
    to->linkObject(this);
}

int TrafficState::turnPercentage(Edge::Connection *turn) const
{
    if (!turn)
        return 0;
    // A record with a null edge simply falls back to its own share, since the setters never store
    // a pair with a null edge.
    return turnPercentage(turn->from(), turn->to(), turn->flowPercent());
}

const TrafficState::Turns &TrafficState::turnsData() const
{
    return d->turns;
}

bool TrafficState::occursInTurns(Edge *edge) const
{
    return d->turnsFrom.contains(edge) || d->turnsTo.contains(edge);
}

// Clears the edge from both ends, then releases the links that are no longer needed. It serves
// direct calls as well as the destruction of a linked edge.
void TrafficState::removeEdge(Edge *edge)
{
    if (!edge)
        return;
    // values() returns a separate list, which is needed because removeTurn changes the index
    // during the loop. The list is used once more below to find edges that may have lost their
    // last turn.
    const QList<Edge *> reached = d->turnsFrom.values(edge);
    for (Edge *to : reached)
        d->removeTurn(edge, to);
    // Read only after the first loop, so a turn from the edge into itself is already gone and is
    // not handled twice.
    const QList<Edge *> turningIn = d->turnsTo.values(edge);
    for (Edge *from : turningIn)
        d->removeTurn(from, edge);
    edge->unlinkObject(this);
    // Edges that turned into the removed one stay linked.
    for (Edge *to : reached) {
        // An edge reached from here keeps its link while another turn still uses it. With turns 1
        // to 2 and 3 to 2, removing edge 1 leaves edge 2 linked because of the second turn.
        if (to != edge && !occursInTurns(to))
            to->unlinkObject(this);
    }
}

// The casts work only while the object is still a complete Edge or Taz, so this has to be called
// before that class's destructor has finished. Other kinds of objects are ignored.
void TrafficState::linkedObjectDestroyed(NetObject *obj)
{
    if (auto *edge = qobject_cast<Edge *>(obj))
        removeEdge(edge);
    else if (auto *taz = qobject_cast<Taz *>(obj))
        removeTaz(taz);
}

void TrafficState::save(QXmlStreamWriter &writer, bool fullData)
{
    KavKernel::startElement(writer, tag(), this);
    saveDynamicProperties(writer);
    KavKernel::writeAttribute(writer, x_veh_type, QString::number(int(d->vehicleType)));
    // The default split is left out when it equals 1/9/70/20; load puts the same values back when
    // the attribute is absent.
    if (d->defaultTurns != TurnPercentage())
        KavKernel::writeAttribute(writer, x_def_tlsr, d->defaultTurns.toString());
    // Attributes can be written only before the first child element, so the loops for turns and
    // flows have to stay below them. Both write in table order, which load then restores.
    for (auto it = d->turns.constBegin(); it != d->turns.constEnd(); ++it) {
        KavKernel::startElement(writer, x_Cell);
        KavKernel::writeAttribute(writer, x_from, QString::number(it.key().first->id()));
        KavKernel::writeAttribute(writer, x_to, QString::number(it.key().second->id()));
        KavKernel::writeNumberAttribute(writer, x_value, QString::number(it.value()));
        writer.writeEndElement();
    }
    for (auto it = d->inputFlows.constBegin(); it != d->inputFlows.constEnd(); ++it) {
        KavKernel::startElement(writer, x_Flow);
        KavKernel::writeAttribute(writer, x_taz, QString::number(it.key()->id()));
        KavKernel::writeNumberAttribute(writer, x_value, QString::number(it.value()));
        writer.writeEndElement();
    }
    NetObject::save(writer, fullData);
    writer.writeEndElement();
}

// Reports bad input by throwing a QString with the position in the XML. Entries read up to then
// stay in the tables; fromStream discards the whole state in that case, other callers must deal
// with it themselves.
void TrafficState::load(QXmlStreamReader &reader, Network *network, bool fullData)
{
    NetObject::load(reader, network, fullData);
    // The element lists every turn and flow: a state read again in place
    // ends as a freshly read one. Start time and duration are not part of
    // the element and stay.
    clearTables();
    const QList<CustomObject *> former =
        findChildren<CustomObject *>(QString(), Qt::FindDirectChildrenOnly);
    qDeleteAll(former);

    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;
    d->vehicleType =
        Lane::VehicleClass(readIntAttribute(reader, attributes, known, x_veh_type, false, 0));
    const QString split =
        readStringAttribute(reader, attributes, known, x_def_tlsr, false, QString());
    if (split.isEmpty()) {
        d->defaultTurns = TurnPercentage();
    } else {
        // Expects the form written by TurnPercentage::toString, such as "1,9,70,20", which gives
        // four parts in the order of the percent array. Any other number of parts is an error.
        const QStringList parts = split.split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (parts.size() != 4)
            throw QString(xmlPositionPrefix(reader) + msgAttributeInvalid.arg(x_def_tlsr));
        for (int i = 0; i < 4; ++i)
            d->defaultTurns.percent[i] = quint8(parts.at(i).toInt() & 0xff);
    }
    loadUnknownAttributes(attributes, known);

    // Never returns null: an unknown id, an object that is not an edge, or a missing network all
    // throw. The callers can therefore pass the result on unchecked.
    auto findEdge = [&](const QXmlStreamAttributes &cell, QStringList &cellKnown,
                        const QString &name, const QString &message) {
        const int edgeId = readIntAttribute(reader, cell, cellKnown, name, false, 0);
        auto *edge = network ? qobject_cast<Edge *>(network->findObject(edgeId)) : nullptr;
        if (!edge)
            throw QString(xmlPositionPrefix(reader) + message.arg(cell.value(name).toString()));
        return edge;
    };

    // A turn or flow nested in an element of another name counts as well;
    // such an element directly in the state is also kept as its custom
    // child, as the state writes its custom children.
    auto applyNested = [&](CustomObject *custom) {
        // The search is recursive, so entries at any depth below the custom element are found.
        const QList<CustomObject *> nested = custom->findChildren<CustomObject *>();
        for (CustomObject *item : nested) {
            if (item->objectName() != x_Cell && item->objectName() != x_Flow)
                continue;
            // The custom object holds its values as dynamic properties. Turning them back into
            // attributes lets the same read functions and error messages serve nested and direct
            // entries.
            QXmlStreamAttributes values;
            for (const QByteArray &name : item->dynamicPropertyNames())
                values.append(QString::fromUtf8(name), item->property(name.constData()).toString());
            QStringList itemKnown;
            if (item->objectName() == x_Cell) {
                Edge *from = findEdge(values, itemKnown, x_from,
                                      tr("Invalid 'from' edge '%1' in traffic state"));
                Edge *to = findEdge(values, itemKnown, x_to,
                                    tr("Invalid 'to' edge '%1' in traffic state"));
                setTurnPercentage(from, to,
                                  readIntAttribute(reader, values, itemKnown, x_value, false, 0));
            } else {
                const int zoneId = readIntAttribute(reader, values, itemKnown, x_taz, false, 0);
                auto *taz = network ? qobject_cast<Taz *>(network->findObject(zoneId)) : nullptr;
                if (!taz) {
                    throw QString(
                        xmlPositionPrefix(reader) +
                        tr("Invalid taz '%1' in traffic state").arg(values.value(x_taz).toString()));
                }
                setInputFlow(taz, readIntAttribute(reader, values, itemKnown, x_value, false, 0));
            }
        }
    };
    // Counts the open Cell and Flow elements and whatever lies inside them. A Cell raises it from
    // 0 to 1 and its end tag brings it back to 0; an end tag met at 0 is the state's own and ends
    // the loop.
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && depth == 0 && reader.name() != x_Cell &&
            reader.name() != x_Flow) {
            auto *custom = new CustomObject(this);
            // The depth is not raised for this element, so the loop relies on this call reading up
            // to and including its end tag.
            custom->load(reader, network, false);
            applyNested(custom);
            continue;
        }
        if (reader.isStartElement()) {
            ++depth;
            const QXmlStreamAttributes child = reader.attributes();
            QStringList childKnown;
            if (reader.name() == x_Cell) {
                Edge *from = findEdge(child, childKnown, x_from,
                                      tr("Invalid 'from' edge '%1' in traffic state"));
                Edge *to = findEdge(child, childKnown, x_to,
                                    tr("Invalid 'to' edge '%1' in traffic state"));
                const int value = readIntAttribute(reader, child, childKnown, x_value, false, 0);
                // A value outside 0 to 100 is ignored by the setter without an error, and a second
                // Cell for the same two edges replaces the first percentage.
                setTurnPercentage(from, to, value);
            } else if (reader.name() == x_Flow) {
                const int zoneId = readIntAttribute(reader, child, childKnown, x_taz, false, 0);
                auto *taz = network ? qobject_cast<Taz *>(network->findObject(zoneId)) : nullptr;
                if (!taz) {
                    throw QString(
                        xmlPositionPrefix(reader) +
                        tr("Invalid taz '%1' in traffic state").arg(child.value(x_taz).toString()));
                }
                setInputFlow(taz, readIntAttribute(reader, child, childKnown, x_value, false, 0));
            }
        } else if (reader.isEndElement()) {
            if (depth == 0)
                break;
            --depth;
        } else if (reader.isCharacters() && depth == 0) {
            // Indented XML delivers the white space between child elements as characters; without
            // this test it would be taken for content.
            if (!isBlank(reader.text()))
                setExtended(reader.text().toString());
        }
    }
    // atEnd() is also true after a parse error, so the loop ends quietly on malformed or cut-off
    // XML and the error has to be raised here.
    if (reader.hasError())
        throw QString(xmlPositionPrefix(reader) + reader.errorString());
}

} // namespace Kavrela
