/*
 * Builds an XML document as text in memory and passes it on in UTF-8 pieces to a file that
 * replaces its target on commit. A failed write is remembered until finish(), which then cancels
 * the file instead of committing it. A per-thread count of commits tells writeOutput() whether its
 * callback put a document in place.
 */
#include KAV_GENERATION_HEADER
#include "sumo/common/sumodocument_p.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

KAV_GENERATION_BEGIN

namespace {

// How many documents the thread has put in place of their targets.
thread_local quint64 finishedDocuments = 0;

} // namespace

SUMODocument::SUMODocument(const QString &path, const char *context, const char *message,
                           QString &errorString)
    : m_file(path, KavKernel::WholeFile::Replace), m_writer(&m_text), m_context(context), m_message(message),
      m_errorString(errorString)
{
    if (!m_file.open(QIODevice::Text)) {
        fail(m_file.errorString());
        return;
    }
    // The extra quarter takes what is written between reaching spillSize and the next spill().
    m_text.reserve(spillSize + spillSize / 4);
    m_writer.setAutoFormatting(true);
    // A writer into text declares no encoding: the declaration names the
    // one the text is written in.
    m_writer.writeStartDocument();
    static const QString plain = QStringLiteral("<?xml version=\"1.0\"?>");
    if (m_text.startsWith(plain))
        m_text.replace(0, plain.size(), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
}

void SUMODocument::writeText()
{
    if (m_failed || m_text.isEmpty())
        return;
    const QByteArray bytes = m_text.toUtf8();
    // Emptied, not cleared: the text keeps its reserved buffer.
    m_text.resize(0);
    // The flag makes later pieces be dropped; the error text is set only in finish().
    if (m_file.device()->write(bytes) != bytes.size())
        m_failed = true;
}

bool SUMODocument::finish()
{
    m_writer.writeEndDocument();
    writeText();
    if (m_failed || m_writer.hasError()) {
        const QString reason = m_file.errorString();
        m_file.cancel();
        fail(reason);
        return false;
    }
    if (!m_file.commit()) {
        fail(m_file.errorString());
        return false;
    }
    ++finishedDocuments;
    return true;
}

void writeOutput(const QString &path, QString &errorString, const std::function<void()> &write)
{
    // The callback must finish its document on this thread: a commit on another goes uncounted,
    // and the new file would be removed as outdated.
    const quint64 before = finishedDocuments;
    write();
    if (!errorString.isEmpty() || finishedDocuments != before)
        return;
    const QFileInfo left(path);
    // isFile() follows links, so a link whose target is gone is recognised by isSymLink() alone.
    if (!left.isSymLink() && !left.isFile())
        return;
    QFile file(path);
    if (!file.remove())
        errorString = QCoreApplication::translate("SUMONet", "Error remove outdated file %1: %2")
                          .arg(path, file.errorString());
}

void SUMODocument::fail(const QString &reason)
{
    m_errorString =
        QCoreApplication::translate(m_context, m_message).arg(m_file.fileName(), reason);
}

KAV_GENERATION_END
