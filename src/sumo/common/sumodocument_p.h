// One XML file of the SUMO export, in both model generations; included after
// the generation header. Private to the libraries.
#pragma once

#include "geometry/kernel/documentfile.h"

#include <QString>
#include <QXmlStreamWriter>

#include <functional>

KAV_GENERATION_BEGIN

// Every file of the export is UTF-8 XML, indented one element per line,
// with the XML declaration first. The file is written under a temporary
// name beside its target and takes the target's name only when the whole
// document reached the disk: a failed or unfinished document leaves the
// target as it was (KavKernel::WholeFile). A symbolic link at the target is replaced, never
// written through. A file that cannot be opened, or whose data does not
// reach the disk (a full disk shows only when the buffered data is handed
// over), sets the export's error text to message, translated in context,
// with the file name and the system's reason.
class SUMODocument
{
public:
    // Opens a new file for path and starts the document; on failure sets
    // errorString and writes nothing.
    SUMODocument(const QString &path, const char *context, const char *message,
                 QString &errorString);

    bool isOpen() const { return m_file.isOpen(); }
    QXmlStreamWriter &writer() { return m_writer; }

    // Hands what was written so far to the file once it has grown large.
    // Writers of many elements call it between elements; the rest goes to
    // the file when the document is finished.
    void spill()
    {
        if (m_text.size() >= spillSize)
            writeText();
    }

    // Ends the open elements and the document and puts the file in place
    // of path. False, with errorString set, when the data did not reach the
    // file; path then keeps what it held. A document never finished is
    // dropped.
    bool finish();

private:
    // The writer writes into text, which goes to the file as UTF-8 in large
    // pieces: handing every attribute and bracket to the file on its own
    // costs several times the writing itself.
    static constexpr int spillSize = 1 << 20;

    void writeText();
    void fail(const QString &reason);

    KavKernel::WholeFile m_file;
    QString m_text;
    QXmlStreamWriter m_writer;
    bool m_failed = false;
    const char *m_context;
    const char *m_message;
    QString &m_errorString;

    Q_DISABLE_COPY(SUMODocument)
};

// Runs write, a writer of the file at path that sets errorString when it
// fails and writes no file when it has nothing to write. What stands at path
// is left as it was until the new file takes its place, so that a write that
// fails (a full disk) keeps the file of the last export whole. When write
// succeeded without writing, a file or a link that an earlier export left
// at path is removed, so that the configuration names no outdated file; a
// directory or a device there is left alone. A file that cannot be removed
// sets errorString ("Error remove outdated file %1: %2", context "SUMONet").
void writeOutput(const QString &path, QString &errorString, const std::function<void()> &write);

KAV_GENERATION_END
