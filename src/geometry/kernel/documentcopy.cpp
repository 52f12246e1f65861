/*
 * Captures the document behind a QXmlStreamReader so that it can be parsed repeatedly, either as
 * the device's raw bytes or as text rebuilt token by token. Each Reader parses the capture from
 * its start and joins a thread-local chain, through which originalPosition() finds the position
 * table of its copy. A raw copy has no table, so its readers' own positions stand. The copy must
 * outlive its Readers, which point to it.
 */
#include "documentcopy.h"

#include "documentfile.h"
#include "documenttype.h"

#include <QIODevice>
#include <QXmlStreamWriter>

#include <algorithm>

namespace KavKernel {

namespace {

thread_local const DocumentCopy::Reader *currentCopyReader = nullptr;

} // namespace

DocumentCopy::DocumentCopy(QXmlStreamReader &original, const QString &syntaxError,
                           const QString &documentTypeRefusal)
{
    QIODevice *device = original.device();
    // NoToken means that the reader has not parsed anything yet, so the device can still supply
    // the document from where it stands.
    const bool unread = device && original.tokenType() == QXmlStreamReader::NoToken;
    DocumentTypePlace place;
    bool declared = false;
    if (unread && !device->isSequential()) {
        m_bytes = device->readAll();
        m_raw = true;
        declared = findDocumentType(m_bytes, &place);
    } else if (unread) {
        declared = findDocumentType(device, &place);
    }
    if (declared) {
        // Refused before any reader parses the declaration.
        m_bytes.clear();
        m_raw = false;
        m_documentTypeRefused = true;
        m_syntaxError = QString(syntaxError)
                            .arg(place.line)
                            .arg(place.column)
                            .arg(refusalText(place, documentTypeRefusal));
        return;
    }
    // Raw bytes are not parsed here: a syntax error in them shows only when a Reader parses them,
    // and syntaxError() stays empty.
    if (m_raw)
        return;
    QXmlStreamWriter writer(&m_text);
    while (!original.atEnd()) {
        original.readNext();
        if (original.hasError())
            break;
        if (refuseDocumentType(original, documentTypeRefusal)) {
            m_documentTypeRefused = true;
            break;
        }
        writer.writeCurrentToken(original);
        // Taken after the write, so the offset marks the token's end in the copy and the offsets
        // never decrease, as the binary search in originalPosition() requires.
        m_positions.append({m_text.size(), original.lineNumber(), original.columnNumber()});
    }
    if (original.hasError()) {
        m_syntaxError = QString(syntaxError)
                            .arg(original.lineNumber())
                            .arg(original.columnNumber())
                            .arg(original.errorString());
        // Closes the elements still open, so the copy stays well-formed up to the break. A refused
        // document type also arrives here.
        writer.writeEndDocument();
    }
}

DocumentCopy::~DocumentCopy() = default;

DocumentCopy::Reader::Reader(const DocumentCopy &copy)
    : m_copy(&copy),
      m_reader(copy.m_raw ? new QXmlStreamReader(copy.m_bytes) : new QXmlStreamReader(copy.m_text)),
      m_outer(currentCopyReader)
{
    currentCopyReader = this;
}

DocumentCopy::Reader::~Reader()
{
    // Restoring the outer reader is right only if Readers end in reverse order of their creation,
    // on the same thread.
    currentCopyReader = m_outer;
    delete m_reader;
}

void DocumentCopy::originalPosition(const QXmlStreamReader &reader, qint64 *line, qint64 *column)
{
    for (const Reader *r = currentCopyReader; r; r = r->m_outer) {
        if (r->m_reader != &reader)
            continue;
        // With tokens ending at 40 and 55, a reader at 47 gets the position stored for 40. Before
        // the first token's end, line and column stay unchanged.
        const QVector<Position> &positions = r->m_copy->m_positions;
        // The last token that ends where the reader stands or before.
        const auto after = std::upper_bound(
            positions.cbegin(), positions.cend(), reader.characterOffset(),
            [](qint64 offset, const Position &p) { return offset < p.offset; });
        if (after != positions.cbegin()) {
            *line = (after - 1)->line;
            *column = (after - 1)->column;
        }
        return;
    }
}

} // namespace KavKernel
