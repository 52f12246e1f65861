#include "settingsfile_p.h"

#include "sumo/platform.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

namespace SettingsFile {

namespace Platform = Kavrela::Platform;

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SettingsFile", text);
}

// Hands all of bytes to the file, the buffered rest included: a full disk
// shows only then.
bool writeWhole(QFileDevice &file, const QByteArray &bytes)
{
    return file.write(bytes) == bytes.size() && file.flush() && file.error() == QFileDevice::NoError;
}

bool writeNewFile(const QString &path, const QByteArray &bytes, QString *reason)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !writeWhole(file, bytes)) {
        *reason = file.errorString();
        return false;
    }
    return true;
}

QVariantMap contentOf(const QSettings &settings)
{
    QVariantMap content;
    const QStringList keys = settings.allKeys();
    for (const QString &key : keys)
        content.insert(key, settings.value(key));
    return content;
}

// A value as set and as read back from the file: the file holds a number
// or a flag as text, and an empty list as nothing.
bool sameValue(const QVariant &set, const QVariant &read)
{
    if (set == read)
        return true;
    if (set.userType() == QMetaType::QStringList)
        return !read.isValid() && set.toStringList().isEmpty();
    return read.userType() == QMetaType::QString && set.toString() == read.toString();
}

bool sameContent(const QVariantMap &set, const QVariantMap &read)
{
    if (set.keys() != read.keys())
        return false;
    for (auto it = set.constBegin(); it != set.constEnd(); ++it) {
        if (!sameValue(it.value(), read.value(it.key())))
            return false;
    }
    return true;
}

} // namespace

bool read(const QString &path, const std::function<void(QSettings &settings)> &use)
{
    QByteArray content;
    bool exists = false;
    QString reason;
    if (!Platform::readRegularFile(path, &content, &exists, &reason) || !exists)
        return false;
    // The copy lives in a directory only this user can enter: the settings
    // may hold a password.
    QTemporaryDir work;
    if (!work.isValid())
        return false;
    const QString copy = work.filePath(QStringLiteral("read.ini"));
    if (!writeNewFile(copy, content, &reason))
        return false;
    QSettings settings(copy, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    use(settings);
    return true;
}

bool isRegularFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
}

bool edit(const QString &path, const std::function<void(QSettings &settings)> &change,
          QString *reason, bool ownerOnly)
{
    // Only a regular file at the name is read: never a file a link leads
    // to, never a pipe that would keep the read waiting.
    QByteArray old;
    bool existed = false;
    QFileDevice::Permissions permissions;
    if (!Platform::readRegularFile(path, &old, &existed, reason, &permissions))
        return false;

    // The copy lives in a directory only this user can enter: the settings
    // may hold a password.
    QTemporaryDir work;
    if (!work.isValid()) {
        *reason = work.errorString();
        return false;
    }
    const QString draft = work.filePath(QStringLiteral("draft.ini"));
    if (!writeNewFile(draft, old, reason))
        return false;
    QVariantMap content;
    {
        QSettings settings(draft, QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        change(settings);
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            *reason = tr("the settings could not be written");
            return false;
        }
        content = contentOf(settings);
    }

    // The settings object writes through a save file that takes the file's
    // place even when its last block did not reach the disk, and it keeps
    // what it wrote in memory for that name: a copy under another name is
    // read back to see what the draft really holds.
    QFile written(draft);
    if (!written.open(QIODevice::ReadOnly)) {
        *reason = written.errorString();
        return false;
    }
    const QByteArray bytes = written.readAll();
    written.close();
    const QString check = work.filePath(QStringLiteral("check.ini"));
    if (!writeNewFile(check, bytes, reason))
        return false;
    {
        QSettings reread(check, QSettings::IniFormat);
        reread.setIniCodec("UTF-8");
        if (reread.status() != QSettings::NoError || !sameContent(content, contentOf(reread))) {
            *reason = tr("the settings did not reach the disk whole (is the disk full?)");
            return false;
        }
    }

    // The file takes the name's place without going through what stands
    // there; only a regular file's permissions carry over.
    if (ownerOnly)
        permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    else if (!existed)
        return Platform::replaceFile(path, bytes, false, reason);
    return Platform::replaceFileAs(path, bytes, permissions, reason);
}

} // namespace SettingsFile
