#include "documenttype.h"

#include <QIODevice>
#include <QRegularExpression>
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

// The codec an XML declaration names, when it names one Qt knows.
QTextCodec *declaredCodec(const QString &declaration)
{
    static const QRegularExpression encoding(
        QStringLiteral("\\sencoding\\s*=\\s*(?:\"([A-Za-z][A-Za-z0-9._-]*)\"|'([A-Za-z][A-Za-z0-9._-]*)')"));
    const QRegularExpressionMatch match = encoding.match(declaration);
    if (!match.hasMatch())
        return nullptr;
    const QString name = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
    return QTextCodec::codecForName(name.toLatin1());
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
            if (m_declarationPending && !watchDeclaration(c)) {
                // The XML declaration ended and named another codec: the
                // reader decodes the document again with it.
                text = m_redecoded;
                m_redecoded.clear();
                i = m_resumeAt;
                continue;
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

    // Collects the characters of an XML declaration at the start. False
    // when the declaration ended and the text goes on from a new decoding
    // (m_redecoded from m_resumeAt), after c was counted.
    bool watchDeclaration(QChar c)
    {
        m_declaration.append(c);
        const int n = m_declaration.size();
        if (n <= 6) {
            const bool stillOne = n <= 5 ? c == QLatin1String("<?xml").at(n - 1) : isSpace(c);
            if (!stillOne)
                endDeclaration();
            return true;
        }
        if (!(c == QLatin1Char('>') && m_declaration.at(n - 2) == QLatin1Char('?')))
            return true;
        QTextCodec *codec = declaredCodec(m_declaration);
        if (!codec || codec == m_codec) {
            endDeclaration();
            return true;
        }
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
        return false;
    }

    void endDeclaration()
    {
        m_declarationPending = false;
        m_declaration.clear();
        m_head.clear();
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
                m_place = {line, column};
            } else {
                m_matched = 0;
            }
            return;
        }
        switch (m_state) {
        case Text:
            if (c == QLatin1Char('<')) {
                m_state = Open;
                m_place = {line, column};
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
                m_place = {line, column};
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
                    m_place = {line, column};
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
bool feedBlocks(Scanner &scanner, const QByteArray &bytes)
{
    for (int at = 0; at < bytes.size(); at += blockSize) {
        if (scanner.feed(bytes.constData() + at, qMin(blockSize, bytes.size() - at)))
            return true;
    }
    return false;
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
        feedBlocks(scanner, device->peek(device->bytesAvailable()));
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
