// One XML file of the SUMO export. Private to the library.
#pragma once

#include <QFile>
#include <QString>
#include <QXmlStreamWriter>

namespace Kavrela {

// Every file of the export is UTF-8 XML, indented one element per line,
// with the XML declaration first. A file that cannot be opened, or whose
// data does not reach the disk (a full disk shows only when the buffered
// data is handed over), sets the export's error text to message, translated
// in context, with the file name and the system's reason.
class SUMODocument
{
public:
    // Opens path for writing, truncated, and starts the document; on
    // failure sets errorString and writes nothing.
    SUMODocument(const QString &path, const char *context, const char *message,
                 QString &errorString);

    bool isOpen() const { return m_file.isOpen(); }
    QXmlStreamWriter &writer() { return m_writer; }

    // Ends the open elements and the document and closes the file. False,
    // with errorString set, when the data did not reach the file.
    bool finish();

private:
    void fail(const QString &reason);

    QFile m_file;
    QXmlStreamWriter m_writer;
    const char *m_context;
    const char *m_message;
    QString &m_errorString;

    Q_DISABLE_COPY(SUMODocument)
};

} // namespace Kavrela
