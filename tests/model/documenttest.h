// Helpers of the network document tests: reading and writing documents
// through the network (every document written is kept for the xmllint check
// of the ext tests), fixtures, objects that fail or act while they are saved,
// and a directory that nobody may write into.
#pragma once

#include "modeltestobjects.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace KavTest {

inline QString fixturePath(const QString &name)
{
    return QStringLiteral(KAV_FIXTURES_DIR "/") + name;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Keeps a document that a test wrote; the directory is emptied by the first
// call of a run.
inline void keepWritten(const QByteArray &document)
{
    static int count = 0;
    QDir dir(QStringLiteral(KAV_WRITTEN_DIR));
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

// The whole network as the file writer formats it; empty when the save
// failed.
inline QByteArray saveWhole(Network &net, bool resetChanged = false, bool fullData = false)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.setAutoFormatting(true);
    if (!net.save(writer, resetChanged, fullData))
        return QByteArray();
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

// Makes a directory unwritable while it lives: read-only permissions and,
// for a process that may write anyway (root), the immutable flag.
class ReadOnlyDirectory
{
public:
    explicit ReadOnlyDirectory(const QString &path) : m_path(path)
    {
        m_permissions = QFile::permissions(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        if (writable())
            m_immutable = setImmutable(true);
    }
    ~ReadOnlyDirectory()
    {
        if (m_immutable)
            setImmutable(false);
        QFile::setPermissions(m_path, m_permissions);
    }
    ReadOnlyDirectory(const ReadOnlyDirectory &) = delete;
    ReadOnlyDirectory &operator=(const ReadOnlyDirectory &) = delete;

    // Whether a file can still be created in the directory.
    bool writable() const
    {
        const QString probe = m_path + QStringLiteral("/.probe");
        QFile file(probe);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.close();
        QFile::remove(probe);
        return true;
    }

private:
    bool setImmutable(bool on)
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    QString m_path;
    QFile::Permissions m_permissions;
    bool m_immutable = false;
};

} // namespace KavTest
