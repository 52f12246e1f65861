// Documents that declare a document type where QXmlStreamReader would parse
// (and expand) the declaration before it reports it, and documents without
// one that hold its text where no reader takes it for markup.
#pragma once

#include <QByteArray>
#include <QList>
#include <QScopedPointer>
#include <QString>
#include <QTextCodec>

namespace KavTest {

// The text in the codec, without a byte-order mark.
inline QByteArray encodedText(const char *codec, const QByteArray &utf8)
{
    QScopedPointer<QTextEncoder> encoder(
        QTextCodec::codecForName(codec)->makeEncoder(QTextCodec::IgnoreHeader));
    return encoder->fromUnicode(QString::fromUtf8(utf8));
}

struct HostileDocument
{
    const char *name;
    QByteArray bytes;
    int line; // where "<!DOCTYPE" begins
    int column;
};

// The root element's start tag and its end ("<Network version=\"0.11\">",
// "</Network>") with the root's name for the declaration.
inline QList<HostileDocument> hostileDocuments(const QByteArray &rootName, const QByteArray &rootStart,
                                               const QByteArray &rootEnd)
{
    // An attribute-list default that references an entity many times: the
    // reader expands it while it parses the declaration, for any element.
    QByteArray references;
    for (int i = 0; i < 1000; ++i)
        references += "&q;";
    const QByteArray attlist = "<!DOCTYPE " + rootName + " [<!ENTITY q \"" + QByteArray(1000, 'x')
        + "\"><!ATTLIST x a CDATA \"" + references + "\">]>";
    // Parameter entities, each referencing the one before.
    QByteArray parameters = "<!DOCTYPE " + rootName + " [<!ENTITY % p0 \"" + QByteArray(100, 'y') + "\">";
    for (int i = 1; i < 8; ++i)
        parameters += "<!ENTITY % p" + QByteArray::number(i) + " \"%p" + QByteArray::number(i - 1)
            + ";%p" + QByteArray::number(i - 1) + ";\">";
    parameters += "<!ENTITY q \"%p7;\">]>";
    const QByteArray declaration = "<?xml version=\"1.0\"?>\n";
    const QByteArray body = rootStart + "\n" + rootEnd + "\n";
    const QByteArray plain = declaration + attlist + "\n" + body;
    const QByteArray utf7 = "<?xml version=\"1.0\" encoding=\"UTF-7\"?>\n"
        + encodedText("UTF-7", attlist + "\n" + body);
    return {
        {"attribute-list default", plain, 2, 0},
        {"parameter entities", declaration + parameters + "\n" + body, 2, 0},
        {"byte-order mark", "\xEF\xBB\xBF" + plain, 2, 0},
        {"after comments and instructions",
         declaration + "<!-- <!DOCTYPE in a comment -->\n<?style <!DOCTYPE?>\n  " + attlist + "\n" + body,
         4, 2},
        {"no declaration", attlist + "\n" + body, 1, 0},
        {"UTF-16LE", "\xFF\xFE" + encodedText("UTF-16LE", plain), 2, 0},
        {"UTF-16BE without mark", encodedText("UTF-16BE", plain), 2, 0},
        {"UTF-16LE without mark", encodedText("UTF-16LE", plain), 2, 0},
        {"UTF-32LE", encodedText("UTF-32LE", plain), 2, 0},
        {"declared UTF-7", utf7, 2, 0},
        {"after the root", declaration + rootStart + "\n" + rootEnd + "\n" + attlist + "\n", 4, 0},
        {"inside the root", declaration + rootStart + "\n" + attlist + "\n" + rootEnd + "\n", 3, 0},
    };
}

// Documents with no declaration whose comments, instructions and CDATA hold
// its text, in the encodings the reader takes; body is the whole content
// from the root's start tag on.
inline QList<QPair<const char *, QByteArray>> quietDocuments(const QByteArray &body)
{
    const QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- <!DOCTYPE x [ ]> -->\n"
                            "<?note <!DOCTYPE x?>\n" + body;
    // (Qt reads no document that has both a UTF-16 byte-order mark and an
    // encoding in its declaration.)
    QByteArray undeclared = text;
    undeclared.replace(" encoding=\"UTF-8\"", "");
    QByteArray utf16 = text;
    utf16.replace("encoding=\"UTF-8\"", "encoding=\"UTF-16\"");
    return {
        {"comments and instructions", text},
        {"byte-order mark", "\xEF\xBB\xBF" + text},
        {"UTF-16LE", "\xFF\xFE" + encodedText("UTF-16LE", undeclared)},
        {"UTF-16BE", "\xFE\xFF" + encodedText("UTF-16BE", undeclared)},
        {"UTF-16LE declared", encodedText("UTF-16LE", utf16)},
    };
}

} // namespace KavTest
