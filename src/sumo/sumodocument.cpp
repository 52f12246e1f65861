/*
 * Opens an XML file for writing, starts the document and, in finish(), ends it and reports whether
 * all of it was written. Failures at either end go through fail(), which builds the error text.
 */
#include "sumodocument_p.h"

#include <QCoreApplication>

namespace Kavrela {

SUMODocument::SUMODocument(const QString &path, const char *context, const char *message,
                           QString &errorString)
    : m_file(path), m_context(context), m_message(message), m_errorString(errorString)
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        fail(m_file.errorString());
        return;
    }
    m_writer.setDevice(&m_file);
    m_writer.setCodec("UTF-8");
    m_writer.setAutoFormatting(true);
    m_writer.writeStartDocument();
}

bool SUMODocument::finish()
{
    m_writer.writeEndDocument();
    // Flushing here brings out write errors that buffering would otherwise hide until the file is
    // closed.
    const bool written = !m_writer.hasError() && m_file.flush();
    // Taken before close(), which resets the error text of the file.
    const QString reason = m_file.errorString();
    m_file.close();
    if (!written)
        fail(reason);
    return written;
}

void SUMODocument::fail(const QString &reason)
{
    m_errorString =
        QCoreApplication::translate(m_context, m_message).arg(m_file.fileName(), reason);
}

} // namespace Kavrela
