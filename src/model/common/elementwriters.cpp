// Element writers shared by both model generations.
#include KAV_GENERATION_HEADER
#include "elementwriters.h"

#include "geometry/kernel/attributewriter.h"
#include "geometry/kernel/numbertext.h"

#include <QStringList>
#include <QXmlStreamWriter>

KAV_GENERATION_BEGIN

namespace {

// Keeps six significant digits and drops trailing zeros: 12.3456789 gives "12.3457" and 1234567
// gives "1.23457e+06", so large values lose their last digits.
QString shortNumber(double value)
{
    return QString::number(value, 'g', 6);
}

// A value that rounds to zero is written "0", without the sign of a small
// negative value, as it is written again after being read.
QString fixed(double value, int decimals)
{
    return KavKernel::fixedText(value, decimals);
}

// One blank stands between two ids and none at the ends: 3, 7 and 12 give "3 7 12". An empty list
// gives an empty text, so the caller decides whether the attribute is written at all.
QString idList(const QList<int> &ids)
{
    QString text;
    for (int i = 0; i < ids.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(' ');
        text += KavKernel::integerText(ids.at(i));
    }
    return text;
}

// "shape" and "pos" worked out for a full document: numbers that the
// readers refuse are refused where the readers read them.
void writeWorkedOut(QXmlStreamWriter &writer, const ElementParts &parts, const QString &name,
                    const QString &text)
{
    if (parts.readsWorkedOutGeometry)
        KavKernel::writeNumberAttribute(writer, name, text);
    else
        KavKernel::writeAttribute(writer, name, text);
}

// Calling an empty std::function throws std::bad_function_call. The check lets a caller leave a
// callback of ElementParts or GranuleElement unset when there is nothing to add.
void call(const std::function<void()> &f)
{
    if (f)
        f();
}

} // namespace

// Adds attributes to the element that is open in the writer, so it has to run after the start of
// the element and before its first child or text.
void writeControllerNumbers(QXmlStreamWriter &writer, const ControllerNumbers &numbers)
{
    // The list order is the attribute order. Zero and negative values count as not set: tl 3,
    // phase 0 and prog 2 give only "tl" and "prog".
    QList<QPair<QString, int>> positive = {{QStringLiteral("tl"), numbers.tl},
                                           {QStringLiteral("phase"), numbers.phase},
                                           {QStringLiteral("prog"), numbers.prog}};
    // Without vorlex both numbers are dropped, even when they are greater than 0.
    if (numbers.vorlex)
        positive += {{QStringLiteral("vorlexWI"), numbers.vorlexWI},
                     {QStringLiteral("vorlexWO"), numbers.vorlexWO}};
    for (const auto &value : qAsConst(positive)) {
        if (value.second > 0)
            KavKernel::writeAttribute(writer, value.first, QString::number(value.second));
    }
    // Both times are written whatever their value, so a 0 here reaches the document, unlike a 0 in
    // the list above.
    KavKernel::writeAttribute(writer, QStringLiteral("max_present_time"),
                          QString::number(numbers.maxPresentTime));
    KavKernel::writeAttribute(writer, QStringLiteral("max_unconnected_time"),
                          QString::number(numbers.maxUnconnectedTime));
}

void writeDetectorElement(QXmlStreamWriter &writer, const ElementParts &parts,
                          const DetectorElement &element, bool fullData)
{
    KavKernel::startElement(writer, QStringLiteral("Detector"), parts.object);
    call(parts.dynamicProperties);
    // The stored value is compared, not its text: 5.0000001 differs from the default and is
    // written, though its text is "5". The default of 5 in DetectorElement has to stay equal to
    // this one.
    if (!(element.length == 5.0) || fullData)
        KavKernel::writeNumberAttribute(writer, QStringLiteral("length"), shortNumber(element.length));
    KavKernel::writeNumberAttribute(writer, QStringLiteral("dist"), shortNumber(element.distance));
    if (fullData) {
        KavKernel::writeAttribute(writer, QStringLiteral("shape"), element.shape);
        writeWorkedOut(writer, parts, QStringLiteral("pos"), element.pos);
    }
    // 0 is a valid id and is written; a negative one, such as the default -1, means that there is
    // none.
    if (element.tlId >= 0)
        KavKernel::writeAttribute(writer, QStringLiteral("tl_id"), KavKernel::integerText(element.tlId));
    // The base part may write child elements and text, which close the start tag. Every attribute
    // has to be out before it.
    call(parts.base);
    writer.writeEndElement();
}

void writeDetectorGroupElement(QXmlStreamWriter &writer, const ElementParts &parts,
                               const DetectorGroupElement &element, bool fullData)
{
    KavKernel::startElement(writer, QStringLiteral("DetectorGroup"), parts.object);
    // The class mask is compared with the caller's own full mask, so leaving the attribute out
    // means that every class is allowed.
    if (element.allowed != element.allClasses || fullData)
        KavKernel::writeAttribute(writer, QStringLiteral("allowed"), KavKernel::integerText(element.allowed));
    call(parts.dynamicProperties);
    if (fullData)
        writeWorkedOut(writer, parts, QStringLiteral("pos"), element.pos);
    // The first text element closes the start tag, so "pos" has to come before this loop. The ids
    // keep the order of the list, and a repeated id gives a repeated element.
    for (int id : element.detectorIds)
        writer.writeTextElement(QStringLiteral("Detector"), KavKernel::integerText(id));
    call(parts.base);
    writer.writeEndElement();
}

// The unnamed flag changes nothing here: "pos" goes out with and without full data, through the
// number check and not through writeWorkedOut().
void writeEmergencyDetectorElement(QXmlStreamWriter &writer, const ElementParts &parts,
                                   const EmergencyDetectorElement &element, bool)
{
    KavKernel::startElement(writer, QStringLiteral("EmergencyDetector"), parts.object);
    call(parts.dynamicProperties);
    KavKernel::writeNumberAttribute(writer, QStringLiteral("pos"), element.pos);
    // A value the document did not give stays unknown: it is left out, as
    // it was read, where "nan" would not read back.
    const auto writeKnown = [&writer](const QString &name, double value) {
        // Only NaN stands for unknown. A radius of 0 is a known value and is written.
        if (!qIsNaN(value))
            KavKernel::writeNumberAttribute(writer, name, shortNumber(value));
    };
    writeKnown(QStringLiteral("radius"), element.radius);
    writeKnown(QStringLiteral("direction_angle"), element.directionAngle);
    writeKnown(QStringLiteral("sweep_angle"), element.sweepAngle);
    writeControllerNumbers(writer, element.numbers);
    call(parts.base);
    writer.writeEndElement();
}

void writePtStopElement(QXmlStreamWriter &writer, const ElementParts &parts,
                        const PtStopElement &element, bool fullData)
{
    KavKernel::startElement(writer, QStringLiteral("PtStop"), parts.object);
    call(parts.dynamicProperties);
    // Distance and length are rounded to three decimals, so 12.34567 becomes 12.346, where a
    // detector's distance keeps six significant digits instead.
    KavKernel::writeNumberAttribute(writer, QStringLiteral("dist"), fixed(element.distance, 3));
    if (!(element.length == 10.0) || fullData)
        KavKernel::writeNumberAttribute(writer, QStringLiteral("length"), fixed(element.length, 3));
    // Width is limited by significant digits and not by decimals: 2.53125 stays as it is, while
    // the length above would be cut to three decimals.
    if (!(element.width == 2.0) || fullData)
        KavKernel::writeNumberAttribute(writer, QStringLiteral("width"), QString::number(element.width, 'g', 6));
    if (fullData) {
        KavKernel::writeAttribute(writer, QStringLiteral("shape"), element.shape);
        writeWorkedOut(writer, parts, QStringLiteral("pos"), element.pos);
    }
    KavKernel::writeAttribute(writer, QStringLiteral("allowed"), KavKernel::integerText(element.allowed));
    call(parts.base);
    writer.writeEndElement();
}

void writeGranuleElement(QXmlStreamWriter &writer, const ElementParts &parts,
                         const GranuleElement &element, bool fullData)
{
    KavKernel::startElement(writer, QStringLiteral("Granule"), parts.object);
    call(parts.dynamicProperties);
    if (element.tlId >= 0)
        KavKernel::writeAttribute(writer, QStringLiteral("tl_id"), KavKernel::integerText(element.tlId));
    if (fullData)
        writeWorkedOut(writer, parts, QStringLiteral("pos"), element.pos);
    // The callback writes whole nested elements, so it runs after the last attribute and puts the
    // signal groups ahead of the "Node" elements.
    call(element.signalGroups);
    for (int id : element.nodeIds)
        writer.writeTextElement(QStringLiteral("Node"), KavKernel::integerText(id));
    call(parts.base);
    writer.writeEndElement();
}

void writeSignalGroupElement(QXmlStreamWriter &writer, const ElementParts &parts,
                             const SignalGroupElement &element, bool)
{
    KavKernel::startElement(writer, QStringLiteral("SignalGroup"), parts.object);
    call(parts.dynamicProperties);
    if (element.tlId >= 0)
        KavKernel::writeAttribute(writer, QStringLiteral("tl_id"), KavKernel::integerText(element.tlId));
    // An empty list leaves "connections" out, while "crosswalks" depends on its flag alone: with
    // the flag set an empty list is written as an empty attribute, and without it any ids in the
    // list are not written.
    if (!element.connectionIds.isEmpty())
        KavKernel::writeAttribute(writer, QStringLiteral("connections"), idList(element.connectionIds));
    if (element.hasCrosswalks)
        KavKernel::writeAttribute(writer, QStringLiteral("crosswalks"), idList(element.crosswalkIds));
    // The test uses the unrounded value, so 8.0001 is still written, although rounding to three
    // decimals brings it back to 8.
    if (!(element.midVehicleLength == 8.0))
        KavKernel::writeNumberAttribute(writer, QStringLiteral("mid_vehicle_length"),
                              fixed(element.midVehicleLength, 3));
    // A deceleration that is not zero stays one: the clearance times divide
    // by it.
    if (!(element.maxDeceleration == 4.0))
        KavKernel::writeNumberAttribute(writer, QStringLiteral("max_deceleration"),
                                        KavKernel::keptFixedText(element.maxDeceleration, 3));
    call(parts.base);
    writer.writeEndElement();
}

void writePolygonElement(QXmlStreamWriter &writer, const ElementParts &parts,
                         const PolygonElement &element, bool)
{
    KavKernel::startElement(writer, QStringLiteral("PolygonObject"), parts.object);
    call(parts.dynamicProperties);
    // An empty shape is left out, whereas "background" and "border" are written even when empty.
    // The flag decides whether the point list goes through the number check, to match what the
    // readers of the generation accept.
    if (!element.shape.isEmpty())
        parts.refusesPointLists
            ? KavKernel::writeNumberAttribute(writer, QStringLiteral("shape"), element.shape)
            : KavKernel::writeAttribute(writer, QStringLiteral("shape"), element.shape);
    KavKernel::writeAttribute(writer, QStringLiteral("background"), element.background);
    KavKernel::writeAttribute(writer, QStringLiteral("border"), element.border);
    call(parts.base);
    writer.writeEndElement();
}

KAV_GENERATION_END
