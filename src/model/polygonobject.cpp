/*
 * Keeps a polygon with two colour texts and carries them to and from XML. Geometry changes go
 * through setChanged(), which reports a change only while no earlier one is pending; shape()
 * clears the pending bit. Colours are plain stored texts outside this mechanism. save() hands the
 * values and two callbacks to a shared element writer, while load() reads the attributes itself.
 */
#include "polygonobject.h"
#include "model/elementwriters_p.h"

#include "netobjecttype.h"
#include "network.h"
#include "xmlnames.h"
#include "xmlreaders.h"

#include "geometry/geoutil.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace Kavrela {

namespace {

// Both defaults serve the constructor and load(), so a polygon read without colour attributes
// looks like a newly made one. In #AARRGGBB form the fill has alpha 0x50, 80 of 255, and the
// border is opaque.
const QString defaultBackground = QStringLiteral("#50A0A0A4");
const QString defaultBorder = QStringLiteral("#FF000000");

// Colour texts written without their "#" get it back.
QString colorText(QString text)
{
    // The emptiness test must come first, as at(0) needs a character. 50A0A0A4 becomes #50A0A0A4.
    if (!text.isEmpty() && text.at(0).isDigit())
        text.prepend(QLatin1Char('#'));
    return text;
}

} // namespace

PolygonObject::PolygonObject(QObject *parent)
    : NetObject(parent), m_backgroundColor(defaultBackground), m_borderColor(defaultBorder)
{
}

PolygonObject::~PolygonObject()
{
    callBeforeDestroyed();
}

const QString &PolygonObject::tag()
{
    static const QString name = QStringLiteral("PolygonObject");
    return name;
}

NetObject *PolygonObject::fromStream(QXmlStreamReader &reader, Network *network, bool fullData)
{
    return netObjectFromStream<PolygonObject>(reader, network, fullData);
}

QString PolygonObject::className() const
{
    // Translated text, so it varies with the language; tag() and jsonTag() are the fixed
    // identifiers.
    return tr("Polygon");
}

void PolygonObject::save(QXmlStreamWriter &writer, bool fullData)
{
    ElementParts parts;
    // The callbacks capture writer and fullData by reference, so they may run only while this call
    // lasts.
    parts.dynamicProperties = [&] { saveDynamicProperties(writer); };
    parts.base = [&] { NetObject::save(writer, fullData); };
    parts.object = this;
    PolygonElement element;
    if (!m_shape.isEmpty())
        element.shape = m_shape.toString(false);
    element.background = m_backgroundColor;
    element.border = m_borderColor;
    writePolygonElement(writer, parts, element, fullData);
}

void PolygonObject::load(QXmlStreamReader &reader, Network *network, bool fullData)
{
    NetObject::load(reader, network, fullData);
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;
    // A null util means that the coordinates are taken without conversion.
    GeoUtil *util = network && network->needCoordTransform() ? network->geoUtil() : nullptr;
    const QString shapeText =
        readStringAttribute(reader, attributes, known, x_shape, false, QString());
    m_shape = GeoShape::fromGeoString(shapeText, util);
    m_backgroundColor = colorText(
        readStringAttribute(reader, attributes, known, x_background, false, defaultBackground));
    m_borderColor =
        colorText(readStringAttribute(reader, attributes, known, x_border, false, defaultBorder));
    // Reads on past the start tag, which is why the attributes were copied from the reader
    // beforehand.
    loadCustomobjects(reader, network);
    loadUnknownAttributes(attributes, known);
    // After a full load this method reports no change itself and leaves m_changes as it was.
    if (!fullData)
        setChanged(nullptr, dfOwnGeometry);
}

const GeoShape &PolygonObject::shape()
{
    m_changes &= ~dfOwnGeometry;
    return m_shape;
}

int PolygonObject::changesFlags() const
{
    return m_changes;
}

QString PolygonObject::jsonTag() const
{
    static const QString name = QStringLiteral("polygon");
    return name;
}

QString PolygonObject::backgroundColor() const
{
    return m_backgroundColor;
}

QString PolygonObject::borderColor() const
{
    return m_borderColor;
}

void PolygonObject::setBackgroundColor(const QString &color)
{
    m_backgroundColor = color;
}

void PolygonObject::setBackgroundColorRgba(const QString &color)
{
    setBackgroundColor(color);
}

void PolygonObject::setBorderColor(const QString &color)
{
    m_borderColor = color;
}

bool PolygonObject::setShape(const GeoShape &shape)
{
    if (shape == m_shape)
        return false;
    m_shape = shape;
    setChanged(nullptr, dfOwnGeometry);
    return true;
}

void PolygonObject::translate(const QPointF &v)
{
    // No comparison is made here, unlike in setShape(): even a zero vector marks the geometry as
    // changed.
    m_shape.translate(v);
    setChanged(nullptr, dfOwnGeometry);
}

void PolygonObject::setChanged(NetObject *root, QFlags<ChangesFlag> flags)
{
    const int bits = int(flags);
    // Only bits not yet pending are passed on, so repeated calls to translate() give one report
    // until shape() is read.
    const int newBits = bits & ~m_changes;
    if (!newBits)
        return;
    m_changes |= bits;
    NetObject *r = startSetChanged(root, newBits);
    endSetChanged(r);
}

} // namespace Kavrela
