#include "documenttype.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QString>
#include <QTextCodec>
#include <QTextDecoder>

#include <memory>

namespace KavKernel {

namespace {

constexpr int blockSize = 256 * 1024;
const QLatin1String doctype("DOCTYPE");
const QLatin1String commentOpen("--");
const QLatin1String cdataOpen("[CDATA[");

bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
           || c == QLatin1Char('\r');
}

// The codec QXmlStreamReader starts a document of these first bytes with.
QTextCodec *initialCodec(const QByteArray &head)
{
    const auto ch1 = uchar(head.at(0)), ch2 = uchar(head.at(1)), ch3 = uchar(head.at(2)),
               ch4 = uchar(head.at(3));
    int mib = 106; // UTF-8
    if ((ch1 == 0 && ch2 == 0 && ch3 == 0xfe && ch4 == 0xff)
        || (ch1 == 0xff && ch2 == 0xfe && ch3 == 0 && ch4 == 0))
        mib = 1017; // UTF-32 with a byte-order mark
    else if (ch1 == 0x3c && ch2 == 0 && ch3 == 0 && ch4 == 0)
        mib = 1019; // UTF-32LE
    else if (ch1 == 0 && ch2 == 0 && ch3 == 0 && ch4 == 0x3c)
        mib = 1018; // UTF-32BE
    else if ((ch1 == 0xfe && ch2 == 0xff) || (ch1 == 0xff && ch2 == 0xfe))
        mib = 1015; // UTF-16 with a byte-order mark
    else if (ch1 == 0x3c && ch2 == 0)
        mib = 1014; // UTF-16LE
    else if (ch1 == 0 && ch2 == 0x3c)
        mib = 1013; // UTF-16BE
    return QTextCodec::codecForMib(mib);
}

DocumentTypePlace placeAt(qint64 line, qint64 column)
{
    DocumentTypePlace at;
    at.line = line;
    at.column = column;
    return at;
}

// A text of the reader's own (its translation context), so that a refused
// declaration reads as the reader's other errors do.
QString readerText(const char *text)
{
    return QCoreApplication::translate("QXmlStream", text);
}

QString unexpected(QChar c)
{
    const QString shown = c.isPrint() ? QString(c)
                                      : QStringLiteral("U+%1").arg(
                                          QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
    return readerText("Unexpected '%1'.").arg(shown);
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The pseudo-attributes of an XML declaration, in the order they must come.
const char *const pseudoAttributes[] = {"version", "encoding", "standalone"};
enum { Version, Encoding, Standalone };
constexpr int longestPseudoAttribute = 10;
// Values longer than this are no version, encoding name or standalone
// value; a refusal shows no more of them.
constexpr int longestShownValue = 64;

// What is wrong with the value of a pseudo-attribute; empty when nothing.
QString valueProblem(int attribute, const QString &value)
{
    switch (attribute) {
    case Version: {
        bool right = value.size() > 2 && value.startsWith(QLatin1String("1."));
        for (int i = 2; right && i < value.size(); ++i)
            right = isAsciiDigit(value.at(i));
        return right ? QString() : readerText("Invalid XML version string.");
    }
    case Encoding: {
        bool right = !value.isEmpty() && isAsciiLetter(value.at(0));
        for (int i = 1; right && i < value.size(); ++i) {
            const QChar c = value.at(i);
            right = isAsciiLetter(c) || isAsciiDigit(c) || c == QLatin1Char('.') || c == QLatin1Char('_')
                    || c == QLatin1Char('-');
        }
        return right ? QString() : readerText("%1 is an invalid encoding name.").arg(value);
    }
    default:
        return value == QLatin1String("yes") || value == QLatin1String("no")
                   ? QString()
                   : readerText("Standalone accepts only yes or no.");
    }
}

// Reads a document's bytes as they come and tells when a document type
// declaration stands outside comments, processing instructions and CDATA
// sections. Each of those ends at the first place the reader could end it
// (or sooner: the characters of its opening count towards its end), so the
// scan never passes over text that the reader takes for markup.
class Scanner
{
public:
    // Hands over the next bytes; true once a declaration was found.
    bool feed(const char *data, int size)
    {
        if (m_found)
            return true;
        if (!m_decoder) {
            m_head.append(data, size);
            if (m_head.size() < 4)
                return false; // the reader reads nothing of fewer bytes
            m_codec = initialCodec(m_head);
            m_decoder.reset(m_codec->makeDecoder());
            return process(m_decoder->toUnicode(m_head.constData(), m_head.size()));
        }
        if (m_declarationPending)
            m_head.append(data, size);
        return process(m_decoder->toUnicode(data, size));
    }

    bool found() const { return m_found; }
    // Ends the scan as a refusal of a document longer than a look ahead
    // takes, at the place the scan stands.
    void refuseLength()
    {
        m_place = placeAt(m_line, m_column);
        m_place.declarationError =
            QCoreApplication::translate("KavKernel", "a document that is no file is read to %1 MiB at most")
                .arg(maxSequentialLook / (1024 * 1024));
        m_found = true;
    }
    const DocumentTypePlace &place() const { return m_place; }

private:
    enum State { Text, Open, Bang, Instruction, Comment, CData };

    bool process(QString text)
    {
        int i = 0;
        while (i < text.size()) {
            if (!m_declarationPending)
                i = skip(text, i);
            if (i == text.size())
                break;
            const QChar c = text.at(i++);
            if (m_declarationPending) {
                const Watch watch = watchDeclaration(c);
                if (watch == Refused)
                    return true;
                if (watch == Redecoded) {
                    // The XML declaration ended and named another codec:
                    // the reader decodes the document again with it.
                    text = m_redecoded;
                    m_redecoded.clear();
                    i = m_resumeAt;
                    continue;
                }
            }
            step(c);
            if (m_found)
                return true;
        }
        return false;
    }

    // Passes over the characters from i that cannot change the state (all
    // but "<" in text, all but ">" inside markup), counting lines; returns
    // where the next one that can stands.
    int skip(const QString &text, int i)
    {
        const ushort *data = text.utf16();
        const int size = text.size();
        ushort until = '>';
        if (m_anywhere || m_state == Text)
            until = '<';
        else if (m_state == Open || m_state == Bang)
            return i;
        if (m_anywhere && m_matched > 0)
            return i;
        int j = i;
        while (j < size && data[j] != until)
            ++j;
        if (j == i)
            return i;
        for (int k = i; k < j; ++k) {
            const ushort c = data[k];
            if (c == '\n') {
                if (!m_lastWasCr)
                    ++m_line;
                m_column = 0;
            } else if (c == '\r') {
                ++m_line;
                m_column = 0;
            } else {
                ++m_column;
            }
            m_lastWasCr = c == '\r';
        }
        m_beforeLast = j - i >= 2 ? QChar(data[j - 2]) : m_last;
        m_last = QChar(data[j - 1]);
        if (m_anywhere)
            m_matched = 0;
        return j;
    }

    enum Watch { Watching, Refused, Redecoded };

    // Follows an XML declaration at the start through its grammar, c after
    // c (each before it is counted). Refused when c leaves the grammar (the
    // scan has found what it refuses); Redecoded when the declaration ended
    // and the text goes on from a new decoding (m_redecoded from
    // m_resumeAt), after c was counted.
    Watch watchDeclaration(QChar c)
    {
        const DocumentTypePlace here = placeAt(m_line, m_column);
        m_declaration.append(c);
        switch (m_part) {
        case Opening: {
            const int n = m_declaration.size();
            const bool stillOne = n <= 5 ? c == QLatin1String("<?xml").at(n - 1) : isSpace(c);
            if (!stillOne)
                endDeclaration(); // no declaration: the reader takes it for other markup
            else if (n == 6)
                m_part = Gap;
            return Watching;
        }
        case Gap:
            if (isSpace(c))
                return Watching;
            if (isAsciiLetter(c)) {
                m_part = Name;
                m_name = c;
                m_partPlace = here;
                return Watching;
            }
            if (c == QLatin1Char('?') && m_attribute >= 0) {
                m_part = Closing;
                return Watching;
            }
            return refuse(here, unexpected(c));
        case Name:
            if (isAsciiLetter(c)) {
                m_name.append(c);
                if (m_name.size() > longestPseudoAttribute)
                    return refuse(m_partPlace, readerText("Invalid attribute in XML declaration."));
                return Watching;
            }
            if (!isSpace(c) && c != QLatin1Char('='))
                return refuse(here, unexpected(c));
            {
                const QString problem = nameProblem();
                if (!problem.isEmpty())
                    return refuse(m_partPlace, problem);
            }
            m_part = c == QLatin1Char('=') ? BeforeValue : BeforeEquals;
            return Watching;
        case BeforeEquals:
            if (isSpace(c))
                return Watching;
            if (c != QLatin1Char('='))
                return refuse(here, unexpected(c));
            m_part = BeforeValue;
            return Watching;
        case BeforeValue:
            if (isSpace(c))
                return Watching;
            if (c != QLatin1Char('"') && c != QLatin1Char('\''))
                return refuse(here, unexpected(c));
            m_quote = c;
            m_value.clear();
            m_partPlace = here;
            ++m_partPlace.column; // the value begins after the quote
            m_part = Value;
            return Watching;
        case Value: {
            if (c != m_quote) {
                // A value goes on to its quote; one that runs into markup,
                // a line end or past any value the grammar has is wrong.
                if (c >= QLatin1Char(' ') && c != QLatin1Char('<') && c != QLatin1Char('>')
                    && m_value.size() < longestShownValue) {
                    m_value.append(c);
                    return Watching;
                }
            }
            const QString problem = valueProblem(m_attribute, m_value);
            if (!problem.isEmpty())
                return refuse(m_partPlace, problem);
            if (c != m_quote)
                return refuse(here, unexpected(c));
            if (m_attribute == Encoding) {
                m_encoding = m_value;
                m_encodingPlace = m_partPlace;
            }
            m_part = AfterValue;
            return Watching;
        }
        case AfterValue:
            if (isSpace(c)) {
                m_part = Gap;
                return Watching;
            }
            if (c != QLatin1Char('?'))
                return refuse(here, unexpected(c));
            m_part = Closing;
            return Watching;
        case Closing:
            if (c != QLatin1Char('>'))
                return refuse(here, unexpected(c));
            return declarationEnded(c);
        }
        return Watching;
    }

    // What is wrong with the pseudo-attribute m_name where it stands; empty
    // when nothing (it is then the last one read).
    QString nameProblem()
    {
        int attribute = -1;
        for (int i = Version; i <= Standalone; ++i) {
            if (m_name == QLatin1String(pseudoAttributes[i]))
                attribute = i;
        }
        if (attribute < 0)
            return readerText("Invalid attribute in XML declaration.");
        if (m_attribute < 0 && attribute != Version)
            return readerText("Expected %1, but got '%2'.")
                .arg(QStringLiteral("'version'"), m_name);
        if (m_attribute >= 0 && (attribute == Version || attribute == m_attribute))
            return readerText("Attribute '%1' redefined.").arg(m_name);
        if (attribute < m_attribute)
            return readerText("The standalone pseudo attribute must appear after the encoding.");
        m_attribute = attribute;
        return QString();
    }

    Watch refuse(const DocumentTypePlace &place, const QString &problem)
    {
        m_place = place;
        m_place.declarationError = problem;
        m_found = true;
        endDeclaration();
        return Refused;
    }

    // The declaration ended with c, its "?>": the codec it names, when Qt
    // knows one and it is another, takes over.
    Watch declarationEnded(QChar c)
    {
        const int n = m_declaration.size();
        QTextCodec *codec =
            m_encoding.isEmpty() ? nullptr : QTextCodec::codecForName(m_encoding.toLatin1());
        if (!codec || codec == m_codec) {
            endDeclaration();
            return Watching;
        }
        // Switched to UTF-8, the reader reads the rest of the bytes it
        // holds in the codec it had, then the same bytes again in UTF-8. A
        // document that the first characters show to be in UTF-16 or
        // UTF-32 is in no case in UTF-8: refused, as the reader refuses a
        // byte sequence its codec does not take.
        if (codec->mibEnum() == 106)
            return refuse(m_encodingPlace, readerText("Encountered incorrectly encoded content."));
        // The reader goes on at the same character of the new decoding.
        std::unique_ptr<QTextDecoder> decoder(codec->makeDecoder());
        const QString redecoded = decoder->toUnicode(m_head.constData(), m_head.size());
        const bool aligned = redecoded.size() >= n && QStringRef(&redecoded, 0, n) == m_declaration;
        m_codec = codec;
        m_decoder = std::move(decoder);
        m_redecoded = redecoded;
        step(c); // the end of the declaration
        if (aligned) {
            m_resumeAt = n;
        } else {
            // A declaration that its own encoding does not read: where the
            // reader goes on is not known, so a declaration anywhere in the
            // new decoding counts.
            m_anywhere = true;
            m_resumeAt = 0;
            m_line = 1;
            m_column = 0;
            m_lastWasCr = false;
        }
        endDeclaration();
        return Redecoded;
    }

    void endDeclaration()
    {
        m_declarationPending = false;
        m_declaration.clear();
        m_head.clear();
        m_name.clear();
        m_value.clear();
    }

    void step(QChar c)
    {
        const qint64 line = m_line, column = m_column;
        if (c == QLatin1Char('\n')) {
            if (!m_lastWasCr)
                ++m_line;
            m_column = 0;
        } else if (c == QLatin1Char('\r')) {
            ++m_line;
            m_column = 0;
        } else {
            ++m_column;
        }
        m_lastWasCr = c == QLatin1Char('\r');
        if (m_anywhere) {
            // "<!DOCTYPE" as such, wherever it stands.
            if (m_matched >= 2 && m_matched < 2 + doctype.size() && c == doctype.at(m_matched - 2)) {
                if (++m_matched == 2 + doctype.size())
                    m_found = true;
            } else if (m_matched == 1 && c == QLatin1Char('!')) {
                m_matched = 2;
            } else if (c == QLatin1Char('<')) {
                m_matched = 1;
                m_place = placeAt(line, column);
            } else {
                m_matched = 0;
            }
            return;
        }
        switch (m_state) {
        case Text:
            if (c == QLatin1Char('<')) {
                m_state = Open;
                m_place = placeAt(line, column);
            }
            break;
        case Open:
            if (c == QLatin1Char('?')) {
                m_state = Instruction;
            } else if (c == QLatin1Char('!')) {
                m_state = Bang;
                m_matched = 0;
            } else if (c != QLatin1Char('<')) {
                m_state = Text;
            } else {
                m_place = placeAt(line, column);
            }
            break;
        case Bang: {
            const int k = m_matched;
            const bool comment = k < commentOpen.size() && c == commentOpen.at(k)
                                 && m_candidates & 1;
            const bool cdata = k < cdataOpen.size() && c == cdataOpen.at(k) && m_candidates & 2;
            const bool declaration = k < doctype.size() && c == doctype.at(k) && m_candidates & 4;
            m_candidates = (comment ? 1 : 0) | (cdata ? 2 : 0) | (declaration ? 4 : 0);
            ++m_matched;
            if (comment && m_matched == commentOpen.size()) {
                m_state = Comment;
            } else if (cdata && m_matched == cdataOpen.size()) {
                m_state = CData;
            } else if (declaration && m_matched == doctype.size()) {
                m_found = true;
            } else if (!m_candidates) {
                // Markup the reader refuses; the scan goes on.
                m_state = Text;
                if (c == QLatin1Char('<')) {
                    m_state = Open;
                    m_place = placeAt(line, column);
                }
            }
            if (m_state != Bang)
                m_candidates = 7;
            break;
        }
        case Instruction:
            if (c == QLatin1Char('>') && m_last == QLatin1Char('?'))
                m_state = Text;
            break;
        case Comment:
            if (c == QLatin1Char('>') && m_last == QLatin1Char('-') && m_beforeLast == QLatin1Char('-'))
                m_state = Text;
            break;
        case CData:
            if (c == QLatin1Char('>') && m_last == QLatin1Char(']') && m_beforeLast == QLatin1Char(']'))
                m_state = Text;
            break;
        }
        m_beforeLast = m_last;
        m_last = c;
    }

    QByteArray m_head; // the bytes so far, while the codec may change
    QTextCodec *m_codec = nullptr;
    std::unique_ptr<QTextDecoder> m_decoder;
    bool m_declarationPending = true;
    QString m_declaration;
    // Where the watch of the declaration stands in its grammar.
    enum DeclarationPart { Opening, Gap, Name, BeforeEquals, BeforeValue, Value, AfterValue, Closing };
    DeclarationPart m_part = Opening;
    int m_attribute = -1; // the last pseudo-attribute read
    QString m_name;
    QChar m_quote;
    QString m_value;
    DocumentTypePlace m_partPlace; // where the name or value being read begins
    QString m_encoding;
    DocumentTypePlace m_encodingPlace;
    QString m_redecoded;
    int m_resumeAt = 0;
    bool m_anywhere = false;

    State m_state = Text;
    int m_matched = 0;
    int m_candidates = 7;
    QChar m_last, m_beforeLast;
    qint64 m_line = 1;
    qint64 m_column = 0;
    bool m_lastWasCr = false;
    DocumentTypePlace m_place;
    bool m_found = false;
};

// Feeds the bytes in blocks: a whole large document decoded at once costs
// far more than its parts.
bool feedBlocks(Scanner &scanner, const QByteArray &bytes, int from = 0)
{
    for (int at = from; at < bytes.size(); at += blockSize) {
        if (scanner.feed(bytes.constData() + at, qMin(blockSize, bytes.size() - at)))
            return true;
    }
    return false;
}

// Reads a sequential device ahead into its own buffer (it gives the bytes
// again to whoever reads it next), in growing steps, feeding what each step
// adds. A device that holds more than maxSequentialLook bytes is refused at
// the place the look stopped.
void scanAhead(Scanner &scanner, QIODevice *device)
{
    qint64 want = blockSize;
    int looked = 0;
    for (;;) {
        const QByteArray ahead = device->peek(qMin(want, maxSequentialLook + 1));
        if (ahead.size() > maxSequentialLook) {
            scanner.refuseLength();
            return;
        }
        if (feedBlocks(scanner, ahead, looked) || ahead.size() < want)
            return; // found, or the device's end (all a socket holds now)
        looked = ahead.size();
        want *= 2;
    }
}

} // namespace

bool findDocumentType(const QByteArray &document, DocumentTypePlace *place)
{
    Scanner scanner;
    if (!feedBlocks(scanner, document))
        return false;
    *place = scanner.place();
    return true;
}

bool findDocumentType(QIODevice *device, DocumentTypePlace *place)
{
    if (!device || !device->isOpen() || !device->isReadable())
        return false;
    Scanner scanner;
    if (device->isSequential()) {
        scanAhead(scanner, device);
    } else {
        const qint64 start = device->pos();
        QByteArray block(blockSize, Qt::Uninitialized);
        for (;;) {
            const qint64 got = device->read(block.data(), blockSize);
            if (got <= 0 || scanner.feed(block.constData(), int(got)))
                break;
        }
        device->seek(start);
    }
    if (!scanner.found())
        return false;
    *place = scanner.place();
    return true;
}

} // namespace KavKernel
