// Documents the tests write and read back: a file's bytes, and the keeping of
// every written document for the xmllint check of the ext tests.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QtTest>

namespace KavTest {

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
