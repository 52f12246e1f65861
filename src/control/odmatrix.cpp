/*
 * Stores traffic flows as a list of cells, one for each unordered pair of zones, and keeps the
 * zones' links to the matrix in step with that list. Changes go through setIntensity, removeTaz
 * and removeAllCells, which add or delete cells and unlink a zone once no cell names it. Loading
 * clears the matrix and feeds every set flow through setIntensity, so read and edited flows obey
 * the same rules. Lookups scan the list from the front.
 */
#include "odmatrix.h"

#include "taz.h"

#include "model/network.h"
#include "model/network_p.h"
#include "model/xmlnames.h"
#include "model/xmlreaders.h"
#include "road/road_p.h"
#include "geometry/kernel/attributewriter.h"

#include <QPointer>
#include <QTextStream>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace Kavrela {

class OdMatrixPrivate
{
public:
    // Owned here through raw pointers: whoever takes a cell off the list must delete it. A pair of
    // zones has at most one cell, because setIntensity looks for it in both directions before it
    // appends.
    QList<OdMatrix::OdCellData *> cells;
    Lane::VehicleClass vehiclesType = Lane::vcPrivate;
};

namespace {

bool isSet(double value)
{
    // NaN compares false, so it counts as unset just like zero and negative values.
    return value > 1e-12;
}

} // namespace

OdMatrix::OdMatrix(QObject *parent) : NetObject(parent), d(new OdMatrixPrivate) {}

OdMatrix::~OdMatrix()
{
    callBeforeDestroyed();
    removeAllCells();
    delete d;
    d = nullptr;
}

const QString &OdMatrix::tag()
{
    static const QString name = QStringLiteral("OdMatrix");
    return name;
}

NetObject *OdMatrix::fromStream(QXmlStreamReader &reader, Network *network, bool fullData)
{
    if (reader.name() != tag())
        return nullptr;
    auto *matrix = new OdMatrix(network);
    try {
        // load throws on a cell with an unknown zone; deleting the half-read matrix also unlinks
        // the zones it had already taken.
        matrix->load(reader, network, fullData);
    } catch (...) {
        delete matrix;
        throw;
    }
    return matrix;
}

QString OdMatrix::jsonTag() const
{
    static const QString name = QStringLiteral("od_matrix");
    return name;
}

QString OdMatrix::className() const
{
    return tr("Origin-destination matrix");
}

void OdMatrix::removeAllCells()
{
    const QList<OdCellData *> cells = d->cells;
    d->cells.clear();
    for (OdCellData *cell : cells) {
        if (cell->from)
            cell->from->unlinkObject(this);
        if (cell->to)
            cell->to->unlinkObject(this);
        delete cell;
    }
}

const QList<OdMatrix::OdCellData *> &OdMatrix::cells() const
{
    return d->cells;
}

Lane::VehicleClass OdMatrix::vehiclesType() const
{
    return d->vehiclesType;
}

void OdMatrix::setVehiclesType(Lane::VehicleClass type)
{
    if (type == d->vehiclesType)
        return;
    d->vehiclesType = type;
    emit vehiclesTypeChanged(QVariant(int(type)));
}

double OdMatrix::intensity(Taz *a, Taz *b) const
{
    if (!a || !b)
        return 0;
    for (const OdCellData *cell : qAsConst(d->cells)) {
        // For a == b both tests fit, and the forward one comes first, so a flow within one zone
        // lives in forward. setIntensity tests in the same order.
        if (cell->from == a && cell->to == b)
            return cell->forward;
        if (cell->from == b && cell->to == a)
            return cell->reverse;
    }
    return 0;
}

bool OdMatrix::isReferenced(Taz *zone) const
{
    for (const OdCellData *cell : qAsConst(d->cells)) {
        if (cell->from == zone || cell->to == zone)
            return true;
    }
    return false;
}

void OdMatrix::setIntensity(Taz *a, Taz *b, double value)
{
    if (!a || !b)
        return;
    const bool set = isSet(value);
    if (set) {
        a->linkObject(this);
        b->linkObject(this);
    }
    int index = -1;
    bool forward = true;
    for (int i = 0; i < d->cells.size(); ++i) {
        const OdCellData *cell = d->cells.at(i);
        // With a cell {A, B, 100, 0}, a call for B to A with 40 finds it by the second test and
        // sets reverse to 40 instead of adding a cell.
        if (cell->from == a && cell->to == b) {
            index = i;
            break;
        }
        if (cell->from == b && cell->to == a) {
            index = i;
            forward = false;
            break;
        }
    }
    if (index < 0) {
        if (set)
            d->cells.append(new OdCellData{a, b, value, 0});
        return;
    }
    OdCellData *cell = d->cells.at(index);
    (forward ? cell->forward : cell->reverse) = value;
    // The cell stays while either side is set, and then an unset value is kept as given. With
    // forward 100 and reverse 0, writing 0 to forward leaves neither side set and the cell goes.
    if (set || isSet(forward ? cell->reverse : cell->forward))
        return;
    // Off the list first, so that isReferenced sees only the remaining cells; deleted last, since
    // the loop still reads its zones.
    d->cells.removeAt(index);
    for (Taz *zone : {cell->from, cell->to}) {
        if (!isReferenced(zone))
            zone->unlinkObject(this);
    }
    delete cell;
}

void OdMatrix::removeTaz(Taz *zone)
{
    if (!zone)
        return;
    zone->unlinkObject(this);
    // Backwards, so that removeAt does not shift the cells still to be visited.
    for (int i = d->cells.size() - 1; i >= 0; --i) {
        OdCellData *cell = d->cells.at(i);
        if (cell->from != zone && cell->to != zone)
            continue;
        d->cells.removeAt(i);
        Taz *other = cell->from == zone ? cell->to : cell->from;
        // The other zone keeps its link while a remaining cell names it: removing A from the cells
        // A-B and C-B leaves B linked through C-B.
        if (other && other != zone && !isReferenced(other))
            other->unlinkObject(this);
        delete cell;
    }
    // Deletion is put off, so the matrix outlives this call; the isDiscarded test avoids a second
    // request.
    if (d->cells.isEmpty() && !isDiscarded())
        NetworkPrivate::discardLater(this);
}

QList<Taz *> OdMatrix::tazList() const
{
    QList<Taz *> list;
    for (const OdCellData *cell : qAsConst(d->cells)) {
        for (Taz *zone : {cell->from, cell->to}) {
            if (zone && !list.contains(zone))
                list.append(zone);
        }
    }
    return list;
}

QByteArray OdMatrix::toVFormat() const
{
    QByteArray text;
    QTextStream stream(&text, QIODevice::ReadWrite);
    stream.setRealNumberNotation(QTextStream::FixedNotation);
    stream.setRealNumberPrecision(1);
    stream << "$OR;D2\n"
           << "* From-Time  To-Time\n"
           << "0.00 1.00\n"
           << "* Factor\n"
           << "1.00\n"
           << "* matrix id = " << id() << "\n";
    for (const OdCellData *cell : qAsConst(d->cells)) {
        // Zones are read without a null test because setIntensity takes no null zone. NaN fails
        // the comparison and is left out.
        if (cell->forward > 0)
            stream << cell->from->id() << '\t' << cell->to->id() << '\t' << cell->forward << '\n';
        if (cell->reverse > 0)
            stream << cell->to->id() << '\t' << cell->from->id() << '\t' << cell->reverse << '\n';
    }
    // The stream buffers, so text is complete only after the flush.
    stream.flush();
    return text;
}

void OdMatrix::save(QXmlStreamWriter &writer, bool fullData)
{
    KavKernel::startElement(writer, tag(), this);
    saveDynamicProperties(writer);
    KavKernel::writeAttribute(writer, x_veh_type, QString::number(int(d->vehiclesType)));
    for (const OdCellData *cell : qAsConst(d->cells)) {
        KavKernel::startElement(writer, x_Cell);
        KavKernel::writeAttribute(writer, x_from, QString::number(cell->from ? cell->from->id() : 0));
        KavKernel::writeAttribute(writer, x_to, QString::number(cell->to ? cell->to->id() : 0));
        if (isSet(cell->forward))
            KavKernel::writeNumberAttribute(writer, x_forward, Road::keptFixed(cell->forward, 2));
        if (isSet(cell->reverse))
            KavKernel::writeNumberAttribute(writer, x_reverse, Road::keptFixed(cell->reverse, 2));
        writer.writeEndElement();
    }
    NetObject::save(writer, fullData);
    writer.writeEndElement();
}

void OdMatrix::load(QXmlStreamReader &reader, Network *network, bool fullData)
{
    NetObject::load(reader, network, fullData);
    // The element lists every cell: a matrix read again in place ends as a
    // freshly read one.
    removeAllCells();

    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;
    setVehiclesType(
        Lane::VehicleClass(readIntAttribute(reader, attributes, known, x_veh_type, false, 0)));
    loadUnknownAttributes(attributes, known);

    QList<QPointer<QObject>> former = Road::guardedChildren(this);
    Road::readNestedElements(reader, network, this, &former, [&](QXmlStreamReader &r) {
        if (r.name() != x_Cell)
            return false;
        const QXmlStreamAttributes cellAttributes = r.attributes();
        QStringList cellKnown;
        auto zone = [&](const QString &name, const QString &message) {
            const int zoneId = readIntAttribute(r, cellAttributes, cellKnown, name, false, 0);
            auto *taz = network ? qobject_cast<Taz *>(network->findObject(zoneId)) : nullptr;
            if (!taz) {
                throw QString(xmlPositionPrefix(r) +
                              message.arg(cellAttributes.value(name).toString()));
            }
            return taz;
        };
        Taz *from = zone(x_from, tr("Invalid 'from' taz '%1' in O/D matrix"));
        Taz *to = zone(x_to, tr("Invalid 'to' taz '%1' in O/D matrix"));
        const double forward = readDoubleAttribute(r, cellAttributes, cellKnown, x_forward, false);
        const double reverse = readDoubleAttribute(r, cellAttributes, cellKnown, x_reverse, false);
        // For a new pair the forward call creates the cell and the reverse call, with the zones
        // swapped, fills its other side: 120 and 30 give {from, to, 120, 30}. With only reverse 30
        // the cell is stored turned round, as {to, from, 30, 0}.
        if (isSet(forward))
            setIntensity(from, to, forward);
        if (isSet(reverse))
            setIntensity(to, from, reverse);
        r.skipCurrentElement();
        return true;
    });
    Road::deleteObjects(former);
}

} // namespace Kavrela
