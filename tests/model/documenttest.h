// Helpers of the network document tests: reading and writing documents
// through the network (every document written is kept for the xmllint check
// of the ext tests), fixtures, objects that fail or act while they are saved,
// and a directory that nobody may write into (readonlydirectory.h).
#pragma once

#include "modeltestobjects.h"
#include "readonlydirectory.h"

#include "writtendocuments.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace KavTest {

inline QString fixturePath(const QString &name)
{
    return QStringLiteral(KAV_FIXTURES_DIR "/") + name;
}

// Keeps a document that a test wrote; the directory is emptied by the first
// call of a run.
inline void keepWritten(const QByteArray &document)
{
    KavTest::keepWrittenIn(QStringLiteral(KAV_WRITTEN_DIR), document);
}

// The whole network as the file writer formats it; empty when the save
// failed.
inline QByteArray saveWhole(Network &net, bool resetChanged = false, bool fullData = false)
{
    const QByteArray data = KavTest::wholeDocument(net, resetChanged, fullData);
    if (!data.isEmpty())
        keepWritten(data);
    return data;
}

inline QByteArray savePartial(Network &net, const QList<NetObject *> &objects,
                              bool fullData = false)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.setAutoFormatting(true);
    if (!net.save(writer, objects, fullData))
        return QByteArray();
    keepWritten(data);
    return data;
}

// Saves into a file and keeps what the file holds afterwards.
inline bool saveFile(Network &net, const QString &path, bool resetChanged = false,
                     bool fullData = false)
{
    if (!net.save(path, resetChanged, fullData))
        return false;
    keepWritten(fileBytes(path));
    return true;
}

inline bool loadText(Network &net, const QByteArray &document, bool join = false)
{
    QXmlStreamReader reader(document);
    return net.load(reader, join);
}

// A document of the current version with the given body.
inline QByteArray networkDocument(const QByteArray &body, const QByteArray &rootAttributes = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Network version=\"0.11\"" +
           rootAttributes + ">\n" + body + "</Network>\n";
}

// Registered objects of the network that inherit the class, in tree order.
inline QList<NetObject *> objectsOf(const Network &net, const char *className)
{
    QList<NetObject *> found;
    const QList<NetObject *> all = net.findChildren<NetObject *>();
    for (NetObject *obj : all) {
        if (obj->inherits(className))
            found.append(obj);
    }
    return found;
}

inline QPointF posOf(NetObject *obj)
{
    return obj->property("pos").toPointF();
}

// A custom object whose save raises an error, as a class writer does when it
// cannot write its element.
class TFailing : public Kavrela::CustomObject
{
    Q_OBJECT
public:
    explicit TFailing(QObject *parent) : CustomObject(parent) { setObjectName("Failing"); }
    ~TFailing() override { callBeforeDestroyed(); }
    void save(QXmlStreamWriter &, bool) override
    {
        throw QStringLiteral("Failing: cannot be written");
    }
};

// A custom object that deletes another object while it writes itself.
class TDeleting : public Kavrela::CustomObject
{
    Q_OBJECT
public:
    explicit TDeleting(QObject *parent) : CustomObject(parent) { setObjectName("Deleting"); }
    ~TDeleting() override { callBeforeDestroyed(); }
    void save(QXmlStreamWriter &writer, bool fullData) override
    {
        delete victim.data();
        CustomObject::save(writer, fullData);
    }
    QPointer<NetObject> victim;
};

} // namespace KavTest
