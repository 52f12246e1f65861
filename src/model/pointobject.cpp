/*
 * Holds a position and a type text and moves them between XML, a variant map and callers. The
 * setters ignore an equal value, emit the property signal for a new one and then call
 * setChanged(), which raises one pending bit shared by both properties. Reading either property
 * clears that bit, which lets the next change be reported again. load() also fills the property
 * snapshot against which toVariantMap() later finds the differences.
 */
#include "pointobject_p.h"

#include "netobjecttype.h"
#include "network.h"
#include "snapshottext_p.h"
#include "xmlnames.h"
#include "xmlreaders.h"

#include "geometry/geotext.h"
#include "geometry/geoutil.h"
#include "geometry/kernel/numbertext.h"
#include "geometry/kernel/attributewriter.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtNumeric>

namespace Kavrela {

namespace {

// QPointF compares with a small tolerance, so a move of rounding-error size counts as no move.
bool samePoint(const QPointF &a, const QPointF &b)
{
    // NaN coordinates of an unset point differ from everything.
    return a == b;
}

} // namespace

PointObject::PointObject(QObject *parent) : NetObject(parent), m_pos(qQNaN(), qQNaN()) {}

PointObject::~PointObject()
{
    // Called here because in the base destructor virtual calls would no longer reach this class,
    // and m_pos and m_type would be gone.
    callBeforeDestroyed();
}

const QString &PointObject::tag()
{
    static const QString name = QStringLiteral("PointObject");
    return name;
}

NetObject *PointObject::fromStream(QXmlStreamReader &reader, Network *network, bool fullData)
{
    return netObjectFromStream<PointObject>(reader, network, fullData);
}

void PointObject::save(QXmlStreamWriter &writer, bool fullData)
{
    KavKernel::startElement(writer, tag(), this);
    saveDynamicProperties(writer);
    const auto number = [](double v) {
        QString text = QString::number(v, 'f', 2);
        // A tiny negative such as -0.004 is formatted as -0.00; dropping the sign writes it as
        // 0.00, like a true zero.
        if (text == QLatin1String("-0.00"))
            text.remove(0, 1);
        return text;
    };
    KavKernel::writeNumberAttribute(writer, x_pos, number(m_pos.x()) + QLatin1Char(',') + number(m_pos.y()));
    KavKernel::writeAttribute(writer, x_type, m_type);
    NetObject::save(writer, fullData);
    writer.writeEndElement();
}

void PointObject::load(QXmlStreamReader &reader, Network *network, bool fullData)
{
    // With the bit set the changes below are not reported one by one.
    m_changes = dfOwnGeometry;
    NetObject::load(reader, network, fullData);
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;

    QPointF p = readPointAttribute(reader, attributes, known, x_pos, true);
    // With a null network, or one that needs no transform, the coordinates stay as read.
    if (network && network->needCoordTransform())
        p = convertedPoint(reader, network->geoUtil(), p, x_pos);
    if (!samePoint(p, m_pos)) {
        m_pos = p;
        emit posChanged(QVariant(m_pos));
    }
    keepProperty(x_pos, SnapshotText::point(m_pos));

    const QString type = readStringAttribute(reader, attributes, known, x_type, false, QString());
    if (type != m_type) {
        m_type = type;
        emit typeChanged(QVariant(m_type));
    }
    keepProperty(x_type, m_type);

    // Nested elements and text are kept like those of every other element,
    // so that they are written back inside the point.
    loadCustomobjects(reader, network);
    loadUnknownAttributes(attributes, known);

    // Cleared before the report: with the bit still set, setChanged() would find nothing new and
    // return early.
    m_changes = dfNone;
    // A full load emits the signal and leaves no bit pending; a partial load leaves the bit set
    // until pos() or type() is read.
    if (fullData)
        emit changed(this, dfOwnGeometry);
    else
        setChanged(nullptr, dfOwnGeometry);
    keepProperty(x_props, dynamicPropertiesToVariantMap());
    endPropertiesSnapshot();
}

const QPointF &PointObject::pos()
{
    m_changes &= ~dfOwnGeometry;
    return m_pos;
}

QString PointObject::type()
{
    m_changes &= ~dfOwnGeometry;
    return m_type;
}

int PointObject::changesFlags() const
{
    return m_changes;
}

QMap<QString, QVariant> PointObject::toVariantMap(bool onlyChanged, bool updateSnapshot)
{
    QMap<QString, QVariant> map = NetObject::toVariantMap(onlyChanged, updateSnapshot);
    // The two decimals must match those SnapshotText uses for the kept point, or an unmoved point
    // would compare as changed.
    updateMapIfPropertyChanged(x_pos, pointToWkt(m_pos, 2), onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_type, m_type, onlyChanged, &map, updateSnapshot);
    updateMapIfPropertyChanged(x_props, dynamicPropertiesToVariantMap(), onlyChanged, &map,
                               updateSnapshot);
    // The id goes in after the emptiness test, so an object without changes yields an empty map
    // instead of one with only an id.
    if (!onlyChanged || !map.isEmpty())
        map.insert(x_id, id());
    if (updateSnapshot)
        endPropertiesSnapshot();
    return map;
}

QString PointObject::jsonTag() const
{
    static const QString name = QStringLiteral("point_object");
    return name;
}

void PointObject::setPos(const QPointF &pos)
{
    if (!KavKernel::takesDocumentPoint("PointObject::setPos", pos.x(), pos.y()))
        return;
    if (samePoint(pos, m_pos))
        return;
    m_pos = pos;
    emit posChanged(QVariant(m_pos));
    setChanged(this, dfOwnGeometry);
}

void PointObject::setType(const QString &type)
{
    if (type == m_type)
        return;
    m_type = type;
    emit typeChanged(QVariant(m_type));
    setChanged(this, dfOwnGeometry);
}

void PointObject::setChanged(NetObject *root, QFlags<ChangesFlag> flags)
{
    const int bits = int(flags);
    // Two moves in a row: the first has bits 1 and m_changes 0, so newBits is 1 and is reported;
    // the second gets 1 & ~1 = 0 and returns.
    const int newBits = bits & ~m_changes;
    if (!newBits)
        return;
    m_changes |= bits;
    NetObject *r = startSetChanged(root, newBits);
    endSetChanged(r);
}

} // namespace Kavrela
