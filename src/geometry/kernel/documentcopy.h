// A document read once from a reader and held for reading it again (a
// joining load tries a document on a copy of the network before it reads it
// into the network itself).
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QXmlStreamReader>

namespace KavKernel {

// The bytes of the reader's device when the reader has not started on it,
// or else a copy written token by token, with the position in the original
// document of each token of the copy, so that messages name the original
// positions.
class DocumentCopy
{
public:
    // syntaxError: the message of a reader's own error, a translated text
    // with %1 for the line, %2 for the column and %3 for the reader's text.
    // A document type declaration ends the copy as refuseDocumentType()
    // does, with documentTypeRefusal as the reader's error; in the bytes of
    // a device that the reader has not started on it is found before any
    // reader parses it (findDocumentType()).
    DocumentCopy(QXmlStreamReader &original, const QString &syntaxError,
                 const QString &documentTypeRefusal);
    ~DocumentCopy();
    DocumentCopy(const DocumentCopy &) = delete;
    DocumentCopy &operator=(const DocumentCopy &) = delete;

    // The message of a syntax error of the original (empty when there was
    // none); the copy then ends before the error.
    const QString &syntaxError() const { return m_syntaxError; }
    // Whether the copy ended at a document type declaration (or before
    // anything, at an XML declaration that findDocumentType() refuses).
    bool documentTypeRefused() const { return m_documentTypeRefused; }

    // A reader of the copy. While it exists, originalPosition() gives the
    // original's positions for it.
    class Reader
    {
    public:
        explicit Reader(const DocumentCopy &copy);
        ~Reader();
        Reader(const Reader &) = delete;
        Reader &operator=(const Reader &) = delete;
        QXmlStreamReader &reader() { return *m_reader; }

    private:
        const DocumentCopy *m_copy;
        QXmlStreamReader *m_reader;
        const Reader *m_outer;
        friend class DocumentCopy;
    };

    // Replaces line and column of a reader of a copy by those of the
    // original; other readers keep theirs.
    static void originalPosition(const QXmlStreamReader &reader, qint64 *line, qint64 *column);

private:
    struct Position
    {
        qint64 offset; // in the copy, after the token
        qint64 line;
        qint64 column;
    };
    QByteArray m_bytes;
    QString m_text;
    bool m_raw = false;
    QVector<Position> m_positions;
    QString m_syntaxError;
    bool m_documentTypeRefused = false;
};

} // namespace KavKernel
