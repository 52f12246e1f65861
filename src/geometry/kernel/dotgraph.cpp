/*
 * Streams a directed graph to a file as DOT text, one statement per call; begin() must come first
 * and end() last, an order nothing here checks.
 */
#include "dotgraph.h"

namespace KavKernel {

QString dotQuoted(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        // Left bare, a trailing backslash would escape the closing quote.
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

static QString vertexName(int id)
{
    return dotQuoted(QString::number(id));
}

DotGraphWriter::DotGraphWriter(const QString &fileName) : m_file(fileName)
{
    // If opening fails, the stream gets no device and the file's error makes end() return false.
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        m_out.setDevice(&m_file);
}

void DotGraphWriter::begin(const QString &name)
{
    m_out << "digraph " << dotQuoted(name.isEmpty() ? QStringLiteral("kavrel") : name) << "{\n";
}

void DotGraphWriter::vertex(int id, const QString &label, double x, double y)
{
    m_out << '\t' << vertexName(id);
    // DOT shows an unlabelled vertex by its name, so vertex 7 needs no label "7".
    if (label != QString::number(id))
        m_out << " [label=" << dotQuoted(label) << ", pos=\"";
    else
        m_out << " [pos=\"";
    m_out << x << ',' << y << "\"];\n";
}

void DotGraphWriter::arc(int fromId, int toId)
{
    m_out << '\t' << vertexName(fromId) << " -> " << vertexName(toId) << ";\n";
}

bool DotGraphWriter::end()
{
    m_out << '}';
    // Flushed before the check, since a write error may surface only when buffered text reaches
    // the file.
    m_out.flush();
    return m_out.status() == QTextStream::Ok && m_file.error() == QFile::NoError;
}

} // namespace KavKernel
