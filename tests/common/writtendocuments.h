// Documents the tests write and read back: a file's bytes, and the keeping of
// every written document for the xmllint check of the ext tests.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QXmlStreamWriter>
#include <QtTest>

namespace KavTest {

// The network's whole document as the file writer formats it; empty when the
// save failed. Net is either generation's network.
template <class Net>
QByteArray wholeDocument(Net &net, bool resetChanged = false, bool fullData = false)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.setAutoFormatting(true);
    if (!net.save(writer, resetChanged, fullData))
        return QByteArray();
    return data;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Keeps a document that a test wrote in dirPath, named by its number, test
// function and data tag; the directory is emptied by the first call of a run.
inline void keepWrittenIn(const QString &dirPath, const QByteArray &document)
{
    static int count = 0;
    QDir dir(dirPath);
    if (count == 0)
        dir.removeRecursively();
    dir.mkpath(QStringLiteral("."));
    QString name = QStringLiteral("%1-%2")
                       .arg(++count, 4, 10, QLatin1Char('0'))
                       .arg(QLatin1String(QTest::currentTestFunction()));
    if (QTest::currentDataTag())
        name += QLatin1Char('-') + QString::fromUtf8(QTest::currentDataTag());
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    QFile file(dir.filePath(name + QStringLiteral(".xml")));
    if (file.open(QIODevice::WriteOnly))
        file.write(document);
}

} // namespace KavTest
