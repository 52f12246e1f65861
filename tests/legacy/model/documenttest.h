// Helpers of the legacy document tests: fixtures, reading and writing
// documents (every document written is kept for the xmllint check of the ext
// test) and objects that fail while they are saved.
#pragma once

#include "legacy/model/customobject.h"
#include "legacy/model/kavrel.h"
#include "legacy/model/netobject.h"

#include "writtendocuments.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace LegacyDocs {

inline QString fixturePath(const QString &name)
{
    return QStringLiteral(KAV_FIXTURES_DIR "/legacy/") + name;
}

using KavTest::fileBytes;

// Where the documents written by a run are kept: $KAV_LEGACY_WRITTEN_DIR, or
// "written" beside the test program.
inline QString writtenDir()
{
    const QByteArray env = qgetenv("KAV_LEGACY_WRITTEN_DIR");
    if (!env.isEmpty())
        return QDir(QString::fromLocal8Bit(env)).absolutePath();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/written");
}

// Keeps a document that a test wrote; the directory is emptied by the first
// call of a run.
inline void keepWritten(const QByteArray &document)
{
    KavTest::keepWrittenIn(writtenDir(), document);
}

template <class Write> QByteArray written(Write write)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.setAutoFormatting(true);
    if (!write(writer))
        return QByteArray();
    keepWritten(data);
    return data;
}

// The whole network written into a stream; empty when the save failed.
inline QByteArray saveWhole(Kavrel &net, bool full = false)
{
    return written([&](QXmlStreamWriter &writer) { return net.save(writer, false, full); });
}

inline QByteArray savePartial(Kavrel &net, const QList<NetObject *> &objects, bool full = false)
{
    return written([&](QXmlStreamWriter &writer) { return net.save(writer, objects, full); });
}

// Saves into a file and keeps what the file holds afterwards.
inline bool saveFile(Kavrel &net, const QString &path, bool markSaved = false, bool full = false)
{
    if (!net.save(path, markSaved, full))
        return false;
    keepWritten(fileBytes(path));
    return true;
}

inline bool loadText(Kavrel &net, const QByteArray &document, bool join = false)
{
    QXmlStreamReader reader(document);
    return net.load(reader, join);
}

// A version 0.9 document with the given body.
inline QByteArray document(const QByteArray &body, const QByteArray &rootAttributes = " version=\"0.9\"")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Network" + rootAttributes + ">\n" + body +
           "</Network>\n";
}

inline int objectCount(const Kavrel &net)
{
    return net.findChildren<NetObject *>().size();
}

// A custom object whose save raises an error, as a class writer does when it
// cannot write its element.
class FailingObject : public CustomObject
{
    Q_OBJECT
public:
    explicit FailingObject(QObject *parent) : CustomObject(parent) { setObjectName("Failing"); }
    void save(QXmlStreamWriter &, bool) override
    {
        throw QStringLiteral("Failing: cannot be written");
    }
};

} // namespace LegacyDocs
