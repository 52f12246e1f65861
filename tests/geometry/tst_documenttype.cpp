// The scan for a document type declaration against QXmlStreamReader itself:
// whatever document the scan lets through, the reader, however it is given
// the bytes, reads no declaration in it. An XML declaration that could make
// the reader decode otherwise than the scan (an encoding given twice, a
// reference in a value) is refused with the place of its wrong part.
#include "testregistry.h"

#include "geometry/kernel/documenttype.h"

#include <QBuffer>
#include <QIODevice>
#include <QScopedPointer>
#include <QTextCodec>
#include <QXmlStreamReader>
#include <QtTest>

#include <cstring>

namespace {

// A device that gives its bytes once, as a pipe does, every read filled as
// far as the bytes go.
class Stream : public QIODevice
{
public:
    explicit Stream(const QByteArray &bytes) : m_bytes(bytes) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_at + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin(maxSize, qint64(m_bytes.size()) - m_at);
        if (n <= 0)
            return m_at == m_bytes.size() ? -1 : 0;
        std::memcpy(data, m_bytes.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_at = 0;
};

// A pipe as QFile opens one: nothing waits in it until it is read, and then
// every read is filled as far as the bytes go.
class Pipe : public Stream
{
public:
    using Stream::Stream;
    qint64 bytesAvailable() const override { return QIODevice::bytesAvailable(); }
};

enum Way { Bytes, Device, Sequential };
const char *const wayNames[] = {"bytes", "device", "sequential device"};

// Whether the reader, given the document the way named, reports a document
// type declaration before it ends or fails.
bool readerFindsDocumentType(const QByteArray &document, Way way)
{
    QByteArray bytes = document;
    QBuffer buffer(&bytes);
    Stream stream(document);
    QScopedPointer<QXmlStreamReader> reader;
    if (way == Bytes) {
        reader.reset(new QXmlStreamReader(document));
    } else if (way == Device) {
        buffer.open(QIODevice::ReadOnly);
        reader.reset(new QXmlStreamReader(&buffer));
    } else {
        reader.reset(new QXmlStreamReader(&stream));
    }
    while (!reader->atEnd()) {
        if (reader->readNext() == QXmlStreamReader::DTD)
            return true;
    }
    return false;
}

// The text in the codec, without a byte-order mark; empty when the codec
// cannot give it back as it was.
QByteArray encoded(QTextCodec *codec, const QString &text)
{
    QScopedPointer<QTextEncoder> encoder(codec->makeEncoder(QTextCodec::IgnoreHeader));
    const QByteArray bytes = encoder->fromUnicode(text);
    QScopedPointer<QTextDecoder> decoder(codec->makeDecoder(QTextCodec::IgnoreHeader));
    return decoder->toUnicode(bytes) == text ? bytes : QByteArray();
}

// What follows the XML declaration: a document type declaration with an
// entity that the root references.
const QString bodyWithDeclaration = QStringLiteral("<!DOCTYPE r [<!ENTITY e \"x\">]>\n<r>&e;</r>\n");
const QString quietBody = QStringLiteral("\n<r>x</r>\n");

// The codecs of the kinds Qt knows: the byte-order-free and marked Unicode
// forms, single-byte ones (EBCDIC among them), multi-byte and stateful ones.
const char *const codecFamilies[] = {"UTF-8",     "UTF-16LE", "UTF-16BE",   "UTF-16",    "UTF-32LE",
                                     "UTF-32BE",  "UTF-32",   "UTF-7",      "ISO-8859-1", "windows-1251",
                                     "KOI8-R",    "IBM037",   "Shift_JIS",  "EUC-JP",    "ISO-2022-JP",
                                     "GB18030",   "Big5",     "EUC-KR",     "HZ-GB-2312", "SCSU",
                                     "BOCU-1",    "CESU-8"};

// Set when the scan of a document's bytes and of a device over them differ.
bool scansDiffer = false;

struct Outcome
{
    bool refused;
    KavKernel::DocumentTypePlace place;
};

// The scan of the bytes and of a device over them; the two agree.
Outcome scan(const QByteArray &document)
{
    Outcome fromBytes{false, {}};
    fromBytes.refused = KavKernel::findDocumentType(document, &fromBytes.place);
    QByteArray bytes = document;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    Outcome fromDevice{false, {}};
    fromDevice.refused = KavKernel::findDocumentType(&buffer, &fromDevice.place);
    if (fromBytes.refused != fromDevice.refused || buffer.pos() != 0
        || (fromBytes.refused
            && (fromBytes.place.line != fromDevice.place.line || fromBytes.place.column != fromDevice.place.column
                || fromBytes.place.declarationError != fromDevice.place.declarationError)))
        scansDiffer = true;
    return fromBytes;
}

// Empty when, for the declaration followed by a document type declaration
// in each codec (and in the codecs named), the scan refuses every document
// in which some way of reading finds one; else what went wrong. A reader
// that changes its codec goes on at the character of the new decoding that
// its count of the old one has reached, wherever that is in the bytes: the
// declaration follows as much white space (in its codec) as it takes to
// reach past any such place, one to four bytes later, so that one of the
// documents has it where the reader goes on.
QString differentialFault(const QByteArray &declaration, const QList<QByteArray> &named,
                          bool everyFamily = true)
{
    QList<QByteArray> names = named;
    if (everyFamily) {
        for (const char *name : codecFamilies)
            names.append(name);
    }
    for (const QByteArray &name : qAsConst(names)) {
        QTextCodec *codec = QTextCodec::codecForName(name);
        if (!codec)
            continue;
        const QByteArray body = encoded(
            codec, QStringLiteral("\n") + QString(4 * declaration.size() + 8, QLatin1Char(' ')) + bodyWithDeclaration);
        if (body.isEmpty())
            continue;
        for (int shift = 0; shift < 4; ++shift) {
            const QByteArray document = declaration + QByteArray(shift, ' ') + body;
            if (scan(document).refused)
                continue;
            for (const Way way : {Bytes, Device, Sequential}) {
                if (readerFindsDocumentType(document, way))
                    return QStringLiteral("the reader of %1 finds the declaration written in %2, %3 bytes on")
                        .arg(QLatin1String(wayNames[way]), QString::fromLatin1(name))
                        .arg(shift);
            }
        }
    }
    return QString();
}

QByteArray utf16le(const QByteArray &ascii)
{
    return encoded(QTextCodec::codecForName("UTF-16LE"), QString::fromUtf8(ascii));
}

} // namespace

class TestDocumentTypeScan : public QObject
{
    Q_OBJECT
private slots:
    // Declarations that keep to the grammar pass; the others are refused
    // at their first wrong part with the reader's kind of text. Either way,
    // no reader finds a document type declaration that the scan let pass,
    // in whatever codec it is written.
    void declarations_data()
    {
        QTest::addColumn<QByteArray>("declaration");
        QTest::addColumn<int>("column"); // of the refusal; -1: passes
        QTest::addColumn<QString>("message");
        // Only the declared codec for the long declarations (their documents
        // are large).
        QTest::addColumn<QByteArray>("only");
        const auto passes = [](const char *name, const QByteArray &declaration) {
            QTest::newRow(name) << declaration << -1 << QString() << QByteArray();
        };
        // at: the text whose last occurrence the refusal names.
        const auto refused = [](const char *name, const QByteArray &declaration, const QByteArray &at,
                                const QString &message) {
            QTest::newRow(name) << declaration << int(declaration.lastIndexOf(at)) << message << QByteArray();
        };
        passes("version only", "<?xml version=\"1.0\"?>");
        passes("all three", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>");
        passes("single quotes, UTF-16LE", "<?xml version='1.0' encoding='UTF-16LE'?>");
        passes("odd spacing", "<?xml \t version \t= \t\"1.0\" \t encoding \t=\t 'ISO-8859-1' \t standalone='no' \t?>");
        passes("line breaks", "<?xml\r\nversion\n=\r'1.0'\r\n\tencoding=\n\"UTF-7\"\n?>");
        passes("unknown encoding", "<?xml version=\"1.0\" encoding=\"x-no-such-codec\"?>");
        passes("version 1.1", "<?xml version=\"1.1\" encoding=\"UTF-16LE\"?>");
        passes("capital XML", "<?XML version=\"1.0\" encoding=\"UTF-16LE\"?>");
        passes("no space after xml", "<?xmlversion=\"1.0\" encoding=\"UTF-16LE\"?>");
        passes("not at the start", " <?xml version=\"1.0\" encoding=\"UTF-16LE\"?>");
        passes("byte-order mark, Latin-1", "\xEF\xBB\xBF<?xml version='1.0' encoding='ISO-8859-1'?>");
        passes("byte-order mark, UTF-16LE", "\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-16LE'?>");
        passes("UTF-16LE declaring UTF-16", utf16le("<?xml version=\"1.0\" encoding=\"UTF-16\"?>"));
        passes("UTF-16LE declaring EBCDIC", utf16le("<?xml version=\"1.0\" encoding=\"IBM037\"?>"));
        for (const char *codec : codecFamilies) {
            QTest::addRow("declared %s", codec)
                << QByteArray("<?xml version=\"1.0\" encoding=\"" + QByteArray(codec) + "\"?>") << -1
                << QString() << QByteArray();
        }
        // Declarations that end about where the reader's first read of a
        // device (8 KiB) ends.
        for (const char *codec : {"UTF-16LE", "UTF-32", "IBM037", "UTF-7"}) {
            const QByteArray start = "<?xml version=\"1.0\" encoding=\"" + QByteArray(codec) + "\"";
            for (int end = 8190; end <= 8194; ++end) {
                QTest::addRow("%s, ending at byte %d", codec, end)
                    << QByteArray(start + QByteArray(end - start.size() - 2, ' ') + "?>") << -1 << QString()
                    << QByteArray(codec);
            }
        }

        const auto redefined = [](const char *name) {
            return QStringLiteral("Attribute '%1' redefined.").arg(QLatin1String(name));
        };
        refused("encoding twice", "<?xml version=\"1.0\" encoding=\"UTF-8\" encoding=\"UTF-16LE\"?>",
                "encoding", redefined("encoding"));
        refused("the same encoding twice", "<?xml version=\"1.0\" encoding=\"UTF-16LE\" encoding=\"UTF-16LE\"?>",
                "encoding", redefined("encoding"));
        refused("version twice", "<?xml version=\"1.0\" version=\"1.0\" encoding=\"UTF-16LE\"?>", "version",
                redefined("version"));
        refused("standalone twice", "<?xml version=\"1.0\" standalone=\"no\" standalone=\"no\"?>", "standalone",
                redefined("standalone"));
        refused("version after encoding", "<?xml version=\"1.0\" encoding=\"UTF-16LE\" version=\"1.0\"?>",
                "version", redefined("version"));
        refused("character reference", "<?xml version=\"1.0\" encoding=\"UTF&#45;16LE\"?>", "UTF",
                QStringLiteral("UTF&#45;16LE is an invalid encoding name."));
        refused("hexadecimal reference", "<?xml version=\"1.0\" encoding=\"UTF-16&#x4C;E\"?>", "UTF",
                QStringLiteral("UTF-16&#x4C;E is an invalid encoding name."));
        refused("entity reference", "<?xml version=\"1.0\" encoding=\"UTF&amp;16\"?>", "UTF",
                QStringLiteral("UTF&amp;16 is an invalid encoding name."));
        refused("reference in the version", "<?xml version=\"1&#46;0\" encoding=\"UTF-16LE\"?>", "1&",
                QStringLiteral("Invalid XML version string."));
        refused("reference in standalone", "<?xml version=\"1.0\" standalone=\"&#121;es\"?>", "&#121;",
                QStringLiteral("Standalone accepts only yes or no."));
        refused("standalone maybe", "<?xml version=\"1.0\" standalone=\"maybe\"?>", "maybe",
                QStringLiteral("Standalone accepts only yes or no."));
        refused("version in words", "<?xml version=\"one\"?>", "one", QStringLiteral("Invalid XML version string."));
        refused("empty encoding", "<?xml version=\"1.0\" encoding=\"\"?>", "\"?>",
                QStringLiteral(" is an invalid encoding name."));
        refused("encoding with a space", "<?xml version=\"1.0\" encoding=\" UTF-16LE\"?>", " UTF",
                QStringLiteral(" UTF-16LE is an invalid encoding name."));
        refused("encoding with a dash not ASCII", "<?xml version=\"1.0\" encoding=\"UTF\xE2\x80\x90" "16LE\"?>",
                "UTF", QStringLiteral("UTF\u201016LE is an invalid encoding name."));
        refused("mixed quotes", "<?xml version=\"1.0\" encoding=\"UTF-16LE'?>", "UTF",
                QStringLiteral("UTF-16LE'? is an invalid encoding name."));
        refused("encoding first", "<?xml encoding=\"UTF-16LE\" version=\"1.0\"?>", "encoding",
                QStringLiteral("Expected 'version', but got 'encoding'."));
        refused("standalone before encoding", "<?xml version=\"1.0\" standalone=\"no\" encoding=\"UTF-16LE\"?>",
                "encoding", QStringLiteral("The standalone pseudo attribute must appear after the encoding."));
        refused("other pseudo-attribute", "<?xml version=\"1.0\" coding=\"UTF-16LE\"?>", "coding",
                QStringLiteral("Invalid attribute in XML declaration."));
        refused("long name", "<?xml version=\"1.0\" encodingencoding=\"UTF-16LE\"?>", "encodingencoding",
                QStringLiteral("Invalid attribute in XML declaration."));
        refused("prefixed name", "<?xml version=\"1.0\" xml:encoding=\"UTF-16LE\"?>", ":",
                QStringLiteral("Unexpected ':'."));
        refused("no space before a name", "<?xml version=\"1.0\"encoding=\"UTF-16LE\"?>", "encoding",
                QStringLiteral("Unexpected 'e'."));
        refused("unquoted value", "<?xml version=\"1.0\" encoding=UTF-16LE?>", "UTF",
                QStringLiteral("Unexpected 'U'."));
        refused("no version", "<?xml ?>", "?>", QStringLiteral("Unexpected '?'."));
        refused("no closing", "<?xml version=\"1.0\" ?x>", "x>", QStringLiteral("Unexpected 'x'."));
        refused("nul character", QByteArray("<?xml version=\"1.0\"") + '\0' + " encoding=\"UTF-16LE\"?>",
                QByteArray(1, '\0'), QStringLiteral("Unexpected 'U+0000'."));
        // Written in UTF-16LE, as the first characters say: the columns count
        // characters.
        // The reader switched to UTF-8 reads the rest of the bytes it holds
        // in UTF-16 first.
        QTest::newRow("UTF-16LE declaring UTF-8")
            << utf16le("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") << 30
            << QStringLiteral("Encountered incorrectly encoded content.") << QByteArray();
        QTest::newRow("UTF-16LE declaring utf8")
            << utf16le("<?xml version=\"1.0\" encoding='utf8' standalone='yes'?>") << 30
            << QStringLiteral("Encountered incorrectly encoded content.") << QByteArray();
        QTest::newRow("UTF-16LE, encoding twice")
            << utf16le("<?xml version=\"1.0\" encoding=\"UTF-16LE\" encoding=\"UTF-8\"?>") << 40
            << redefined("encoding") << QByteArray();
    }
    void declarations()
    {
        QFETCH(QByteArray, declaration);
        QFETCH(int, column);
        QFETCH(QString, message);
        QFETCH(QByteArray, only);
        scansDiffer = false;
        const bool utf16 = declaration.startsWith(QByteArray("<\0?\0", 4));
        QTextCodec *codec = QTextCodec::codecForName(utf16 ? "UTF-16LE" : "UTF-8");
        // Whatever the scan lets through, no reader finds a declaration.
        const QString fault = only.isEmpty() ? differentialFault(declaration, {})
                                             : differentialFault(declaration, {only, "UTF-8"}, false);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        const Outcome quiet = scan(declaration + encoded(codec, quietBody));
        if (column < 0) {
            QVERIFY2(!quiet.refused, qPrintable(quiet.place.declarationError));
        } else {
            QVERIFY(quiet.refused);
            QCOMPARE(quiet.place.declarationError, message);
            QCOMPARE(quiet.place.line, qint64(1));
            QCOMPARE(quiet.place.column, qint64(column));
        }
        QVERIFY(!scansDiffer);
    }

    // Every codec Qt knows, declared by its name: a document type
    // declaration written in it, or left in the declaration's own encoding,
    // is found by the scan wherever a reader would read it.
    void everyCodecQtKnows()
    {
        scansDiffer = false;
        int declared = 0;
        const QList<int> mibs = QTextCodec::availableMibs();
        for (const int mib : mibs) {
            QTextCodec *codec = QTextCodec::codecForMib(mib);
            const QByteArray name = codec->name();
            const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"" + name + "\"?>";
            if (scan(declaration + "\n<r/>").refused)
                continue; // a name no declaration can give
            ++declared;
            const QString fault = differentialFault(declaration, {name, "UTF-8"}, false);
            QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(name), fault)));
        }
        QVERIFY(declared > 20);
        QVERIFY(!scansDiffer);
    }

    // A pipe gives its bytes once and holds none before it is read: the
    // scan reads it ahead to its end (more than one step of the look) and
    // the reader still gets every byte from its start.
    void pipeIsReadAhead_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<int>("line"); // of the declaration; 0: none
        const QByteArray filler = "<!-- " + QByteArray(700 * 1024, '-').replace("--", "- ") + " -->\n";
        const QByteArray start = "<?xml version=\"1.0\"?>\n";
        const QByteArray declaration = "<!DOCTYPE r [<!ENTITY e \"x\">]>\n";
        QTest::newRow("declaration at the start") << QByteArray(start + declaration + "<r>&e;</r>\n") << 2;
        QTest::newRow("declaration after 700 KiB") << QByteArray(start + filler + declaration + "<r>&e;</r>\n") << 3;
        QTest::newRow("none") << QByteArray(start + filler + "<r>x</r>\n") << 0;
        QTest::newRow("encoding twice")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" encoding=\"UTF-16LE\"?>" + filler) << 1;
    }
    void pipeIsReadAhead()
    {
        QFETCH(QByteArray, document);
        QFETCH(int, line);
        Pipe pipe(document);
        KavKernel::DocumentTypePlace place;
        QCOMPARE(KavKernel::findDocumentType(&pipe, &place), line > 0);
        if (line > 0) {
            QCOMPARE(place.line, qint64(line));
            QCOMPARE(place.declarationError.isEmpty(), line > 1);
        }
        QCOMPARE(pipe.readAll(), document);
    }
};

KAV_TEST(TestDocumentTypeScan)
#include "tst_documenttype.moc"
