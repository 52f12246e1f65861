// The node-edge graph of a network in the DOT language (kernel-internal).
#pragma once

#include <QFile>
#include <QString>
#include <QTextStream>

namespace KavKernel {

// text as a quoted DOT string: quotes and backslashes escaped, so that
// blanks, dashes and quotes neither break the graph nor end a name early.
QString dotQuoted(const QString &text);

// Writes a directed graph of vertices named by node id. Vertices are named
// by id, which is unique; a node's own name becomes the vertex label, so
// that nodes of equal names stay apart and no name can add attributes.
class DotGraphWriter
{
public:
    // Opens the file for writing (truncated); see isOpen().
    explicit DotGraphWriter(const QString &fileName);

    bool isOpen() const { return m_file.isOpen(); }
    // The file's error text, for the caller's message.
    QString fileError() const { return m_file.errorString(); }

    // "digraph <name>{", with "kavrel" for an empty name.
    void begin(const QString &name);
    // A vertex at (x, y), labelled unless the label is the id itself.
    void vertex(int id, const QString &label, double x, double y);
    void arc(int fromId, int toId);
    // The closing brace; false when the stream or the file failed.
    bool end();

private:
    QFile m_file;
    QTextStream m_out;
};

} // namespace KavKernel
