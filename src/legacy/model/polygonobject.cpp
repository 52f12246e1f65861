// Legacy free polygon.
#include "polygonobject.h"

#include "geometrypass_p.h"
#include "elementwriters_p.h"
#include "kavrel.h"
#include "xmlreaders.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Both defaults serve new polygons and, in load(), elements that lack the attribute.
const char defaultBackground[] = "#50A0A0A4";
const char defaultBorder[] = "#FF000000";

// A colour text that starts with a digit gets its "#".
QString colorText(const QString &text)
{
    // "80FF0000" becomes "#80FF0000", while "red" or a text that already has its "#" stays as it
    // is.
    if (!text.isEmpty() && text.at(0).isDigit())
        return QLatin1Char('#') + text;
    return text;
}

} // namespace

PolygonObject::PolygonObject(QObject *parent)
    : NetObject(parent),
      m_backgroundColor(QLatin1String(defaultBackground)),
      m_borderColor(QLatin1String(defaultBorder))
{
}

PolygonObject::~PolygonObject()
{
    callBeforeDestroyed();
}

QString PolygonObject::tag()
{
    return QStringLiteral("PolygonObject");
}

// Returns null for another element without moving the reader. The polygon has no parent, so the
// caller owns it.
PolygonObject *PolygonObject::fromStream(QXmlStreamReader &reader, Kavrel *network)
{
    if (reader.name() != tag())
        return nullptr;
    auto *polygon = new PolygonObject(nullptr);
    try {
        polygon->load(reader, network);
    } catch (...) {
        // Nobody else holds the polygon yet; the bare rethrow passes on the exception unchanged.
        delete polygon;
        throw;
    }
    return polygon;
}

QString PolygonObject::backgroundColor() const
{
    return m_backgroundColor;
}

void PolygonObject::setBackgroundColor(const QString &color)
{
    m_backgroundColor = color;
}

QString PolygonObject::borderColor() const
{
    return m_borderColor;
}

void PolygonObject::setBorderColor(const QString &color)
{
    m_borderColor = color;
}

bool PolygonObject::setShape(const GeoShape &shape)
{
    // An equal outline sets no mark and so causes no geometry work.
    if (shape.points() == m_shape.points() && shape.isFlat() == m_shape.isFlat())
        return false;
    m_shape = shape;
    m_stale = true;
    markPending(this);
    return true;
}

// The signal lets a connected network run its pass, which clears the mark through
// updateGeometry(). Without a network the mark stays, and the stored outline is returned all the
// same.
const GeoShape &PolygonObject::shape()
{
    if (m_stale)
        emit dirty();
    return m_shape;
}

bool PolygonObject::isStale() const
{
    return m_stale;
}

void PolygonObject::save(QXmlStreamWriter &writer, bool full)
{
    // Reads m_shape directly, so saving does not set off a geometry pass.
    PolygonElement element;
    if (!m_shape.isEmpty())
        element.shape = m_shape.toString(false);
    element.background = m_backgroundColor;
    element.border = m_borderColor;
    writePolygonElement(writer, legacyElementParts(this, writer, full), element, full);
}

void PolygonObject::load(QXmlStreamReader &reader, Kavrel *network)
{
    // Copied now because loadCustomobjects() moves the reader past this start element. The names
    // in known are those loadUnknownAttributes() passes over.
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringList known;
    m_shape = readGeometryAttribute<GeoShape>(reader, attributes, known, QStringLiteral("shape"));
    const QString background = readStringAttribute(attributes, known, QStringLiteral("background"));
    // Tests for null, not empty: a missing attribute resets the colour to the default, an empty
    // one stays empty.
    m_backgroundColor = background.isNull() ? QLatin1String(defaultBackground) : colorText(background);
    const QString border = readStringAttribute(attributes, known, QStringLiteral("border"));
    m_borderColor = border.isNull() ? QLatin1String(defaultBorder) : colorText(border);
    loadCustomobjects(reader, network);
    loadUnknownAttributes(reader, attributes, known);
    m_stale = true;
    markPending(this);
}

// Nothing is derived from the outline, so clearing the mark is the whole update; true tells the
// pass that the polygon changed.
bool PolygonObject::updateGeometry()
{
    if (!m_stale)
        return false;
    m_stale = false;
    return true;
}
