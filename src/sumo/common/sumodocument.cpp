#include KAV_GENERATION_HEADER
#include "sumo/common/sumodocument_p.h"

#include <QCoreApplication>

KAV_GENERATION_BEGIN

SUMODocument::SUMODocument(const QString &path, const char *context, const char *message,
                           QString &errorString)
    : m_file(path, KavKernel::WholeFile::Replace), m_writer(&m_text), m_context(context), m_message(message),
      m_errorString(errorString)
{
    if (!m_file.open(QIODevice::Text)) {
        fail(m_file.errorString());
        return;
    }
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
    return true;
}

void SUMODocument::fail(const QString &reason)
{
    m_errorString =
        QCoreApplication::translate(m_context, m_message).arg(m_file.fileName(), reason);
}

KAV_GENERATION_END
