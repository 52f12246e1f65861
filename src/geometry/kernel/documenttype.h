// Finding a document type declaration in the raw bytes of a document,
// before an XML reader parses it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QIODevice;

namespace KavKernel {

// Where a document type declaration begins: the line (from 1) and the
// column (from 0, in UTF-16 units) of its "<", counted as QXmlStreamReader
// counts them.
struct DocumentTypePlace
{
    qint64 line = 0;
    qint64 column = 0;
    // Empty for a document type declaration. For an XML declaration that
    // the scan refuses, the reader's text saying what is wrong with it; the
    // place is then that of the part that is wrong.
    QString declarationError;
};

// The text of a refusal at place: its declarationError, or documentTypeRefusal
// for a document type declaration.
inline QString refusalText(const DocumentTypePlace &place, const QString &documentTypeRefusal)
{
    return place.declarationError.isEmpty() ? documentTypeRefusal : place.declarationError;
}

// QXmlStreamReader parses a document type declaration whole, expanding the
// default values of its attribute-list declarations and its parameter
// entities, before it reports the declaration (and also where the document
// may not hold one, after the root element has started); a small document
// expands into gigabytes that way. So a declaration is looked for in the
// bytes themselves, decoded as the reader decodes them: the byte-order mark
// or the first characters choose UTF-8, UTF-16 or UTF-32 (either order), an
// encoding that the XML declaration names and Qt knows takes over, and
// "<!DOCTYPE" anywhere outside comments, processing instructions and CDATA
// sections is a declaration. True with its place when there is one.
//
// The reader applies every "encoding" of an XML declaration in turn and
// resolves references in it, so the scan decodes as the reader does only
// when the declaration keeps to its grammar: "<?xml", "version", then
// "encoding" and "standalone", each at most once and in this order, with
// white space before each, values quoted without references (a version
// "1." and digits, an encoding name [A-Za-z][A-Za-z0-9._-]*, a standalone
// "yes" or "no"), and "?>". A declaration that does not is refused: true,
// with the place of its first wrong part and the reader's kind of message
// in declarationError.
bool findDocumentType(const QByteArray &document, DocumentTypePlace *place);

// The same for the bytes an open device has still to give. A random-access
// device is read to the end and put back where it stood. A sequential
// device (a pipe) gives its bytes once: it is read ahead to its end into its
// own buffer, from which it gives them again, up to maxSequentialLook bytes;
// one that holds more is refused (declarationError says so, the place is
// where the look stopped). Of a device that waits for more (a socket) what
// it holds now is looked at.
bool findDocumentType(QIODevice *device, DocumentTypePlace *place);
constexpr qint64 maxSequentialLook = qint64(256) * 1024 * 1024;

} // namespace KavKernel
