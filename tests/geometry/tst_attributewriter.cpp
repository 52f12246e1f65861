// The attribute writer of the network documents: while a guard is set on a
// writer, numbers the readers refuse and attributes written twice in one
// element stop the writing with a message naming the object.
#include "testregistry.h"

#include "geometry/kernel/attributewriter.h"

#include <QObject>
#include <QtTest>

namespace {

// In the texts %1 takes the object's name, %2 the attribute, %3 the number and %4 the bound, while
// ofElement puts the object's name before the element's. The tests compare whole messages, so a
// change of wording here must be made in their expected texts too.
KavKernel::WriterRefusals refusals()
{
    KavKernel::WriterRefusals r;
    r.name = [](const QObject *obj) { return obj ? obj->objectName() : QStringLiteral("root"); };
    r.notFinite = QStringLiteral("%1: '%2' holds %3, not finite");
    r.beyondBound = QStringLiteral("%1: '%2' holds %3, beyond %4");
    r.twice = QStringLiteral("%1: '%2' twice");
    r.ofElement = QStringLiteral("%1 in %2");
    return r;
}

// Writes <Obj a="..."/> with the attribute text given as a number
// attribute; the refusal's text, or empty when written.
QString numberRefusal(const QString &text, QString *document = nullptr)
{
    QString out;
    QXmlStreamWriter writer(&out);
    // Declared before the guard, and so destroyed after it, as the writer is.
    const KavKernel::WriterRefusals r = refusals();
    KavKernel::AttributeGuard guard(writer, r);
    QObject obj;
    obj.setObjectName(QStringLiteral("Obj 1"));
    try {
        KavKernel::startElement(writer, QStringLiteral("Obj"), &obj);
        KavKernel::writeNumberAttribute(writer, QStringLiteral("a"), text);
        writer.writeEndElement();
    } catch (const QString &message) {
        // The refusal arrives as a thrown QString. The caller's document is left untouched on this
        // path, so numbers() compares it only when no refusal is expected.
        return message;
    }
    if (document)
        *document = out;
    return QString();
}

} // namespace

class TestAttributeWriter : public QObject
{
    Q_OBJECT
private slots:
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("plain") << "12.50" << "";
        QTest::newRow("point") << "-3.25,4" << "";
        // Commas, spaces and a tab all separate numbers here.
        QTest::newRow("points") << "0.00,0.00 50.00,10.00\t100,0" << "";
        // The bound itself is allowed: this text reads as exactly 1e15.
        QTest::newRow("at the bound") << "1000000000000000.00" << "";
        // Doubles of this size are 0.125 apart, so the text, 0.001 short of 1e15, reads as 1e15
        // itself and must pass as the row above does.
        QTest::newRow("below the bound, rounded to it") << "999999999999999.999" << "";
        QTest::newRow("negative at the bound") << "-1e+15" << "";
        QTest::newRow("tiny") << "3e-05" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("nan") << "nan" << "Obj 1: 'a' holds nan, not finite";
        QTest::newRow("infinity") << "inf" << "Obj 1: 'a' holds inf, not finite";
        QTest::newRow("negative infinity in a point")
            << "1,-inf" << "Obj 1: 'a' holds -inf, not finite";
        // Two numbers are wrong, but the message names one, since the first throw ends the
        // writing.
        QTest::newRow("nan in a point list")
            << "0,0 nan,nan" << "Obj 1: 'a' holds nan, not finite";
        // The half is exactly representable, so the value really exceeds 1e15; the message shows
        // it with six significant digits, which makes both numbers look the same.
        QTest::newRow("beyond the bound")
            << "1000000000000000.50" << "Obj 1: 'a' holds 1e+15, beyond 1e+15";
        // The first point is within the bound, so this passes only if the check goes on to later
        // numbers of the list.
        QTest::newRow("far beyond, exponent")
            << "0,0 1.2e+16,3" << "Obj 1: 'a' holds 1.2e+16, beyond 1e+15";
        QTest::newRow("sixteen digits")
            << "-2000000000000000" << "Obj 1: 'a' holds -2e+15, beyond 1e+15";
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        QString document;
        QCOMPARE(numberRefusal(text, &document), refusal);
        // The text must come out as given, "12.50" with its trailing zero; only the tab differs,
        // because QXmlStreamWriter escapes it in attribute values.
        if (refusal.isEmpty())
            QCOMPARE(document, QStringLiteral("<Obj a=\"%1\"/>").arg(text).replace('\t', "&#9;"));
    }

    // Attributes of one element are told apart; every element start, of an
    // object or inside one, begins a new set; the object base's begin does
    // not forget what the object's element already holds.
    void attributesTwice()
    {
        QString out;
        QXmlStreamWriter writer(&out);
        const KavKernel::WriterRefusals r = refusals();
        KavKernel::AttributeGuard guard(writer, r);
        QObject zone;
        zone.setObjectName(QStringLiteral("Zone 5"));
        KavKernel::startElement(writer, QStringLiteral("Taz"), &zone);
        KavKernel::writeNumberAttribute(writer, QStringLiteral("pos"), QStringLiteral("1,2"));
        // The element already holds "pos"; a new name such as "id" must still be accepted after
        // this call.
        KavKernel::beginObjectAttributes(writer, &zone);
        KavKernel::writeAttribute(writer, QStringLiteral("id"), QStringLiteral("5"));
        // Taz already has an "id", and both Edge elements repeat the same two names, so a set kept
        // across element starts would throw here, outside any try block, and fail the test.
        for (int i = 0; i < 2; ++i) {
            KavKernel::startElement(writer, QStringLiteral("Edge"));
            KavKernel::writeAttribute(writer, QStringLiteral("id"), QString::number(i));
            KavKernel::writeNumberAttribute(writer, QStringLiteral("link_dist"),
                                            QStringLiteral("3"));
            writer.writeEndElement();
        }
        QString message;
        try {
            KavKernel::startElement(writer, QStringLiteral("Edge"));
            KavKernel::writeAttribute(writer, QStringLiteral("id"), QStringLiteral("7"));
            // The value is the same and the other write function is used, yet the repeat is
            // refused: the name alone counts, across both functions.
            KavKernel::writeNumberAttribute(writer, QStringLiteral("id"), QStringLiteral("7"));
        } catch (const QString &text) {
            message = text;
        }
        // This Edge was started without an object, so the message names the enclosing object and
        // then the element.
        QCOMPARE(message, QStringLiteral("Zone 5 in Edge: 'id' twice"));

        QString second;
        QXmlStreamWriter other(&second);
        // The first guard is still in scope, so two writers are guarded at once, each with its own
        // attributes.
        KavKernel::AttributeGuard otherGuard(other, r);
        KavKernel::startElement(other, QStringLiteral("Taz"), &zone);
        KavKernel::writeAttribute(other, QStringLiteral("pos"), QStringLiteral("1,2"));
        // Emptied so that, if nothing is thrown below, the last comparison fails instead of seeing
        // the earlier message.
        message.clear();
        try {
            KavKernel::beginObjectAttributes(other, &zone);
            KavKernel::writeAttribute(other, QStringLiteral("pos"), QStringLiteral("1,2"));
        } catch (const QString &text) {
            message = text;
        }
        // Here the element was started for the zone itself, so no element name is added.
        QCOMPARE(message, QStringLiteral("Zone 5: 'pos' twice"));
    }

    // Without a guard, or with a guard on another writer, the writers
    // write what they are given.
    void unguardedWriterWritesAll()
    {
        QString out;
        QXmlStreamWriter writer(&out);
        QString elsewhere;
        QXmlStreamWriter guarded(&elsewhere);
        const KavKernel::WriterRefusals r = refusals();
        // The guard is on the other writer, so the "nan" that numbers() expects to be refused must
        // go through on this one.
        KavKernel::AttributeGuard guard(guarded, r);
        KavKernel::startElement(writer, QStringLiteral("Obj"), nullptr);
        KavKernel::writeNumberAttribute(writer, QStringLiteral("a"), QStringLiteral("nan"));
        KavKernel::writeAttribute(writer, QStringLiteral("b"), QStringLiteral("x"));
        writer.writeEndElement();
        QCOMPARE(out, QStringLiteral("<Obj a=\"nan\" b=\"x\"/>"));
    }
};

KAV_TEST(TestAttributeWriter)
#include "tst_attributewriter.moc"
