#include "documentfile.h"
#include "attributewriter.h"

#include "documenttype.h"
#include "xmlcontent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringList>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace KavKernel {

namespace {

// Collects what an XML writer writes and hands it to the target device in
// large blocks, so that the file sees one write per block instead of one per
// name, value and separator. Once the target has refused a block, every
// write fails.
class BlockSink : public QIODevice
{
public:
    explicit BlockSink(QIODevice *target)
        : m_target(target)
        , m_block(new char[blockSize])
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    // Hands what is collected to the target; false when the target failed.
    bool flushBlock()
    {
        if (m_fill > 0 && !m_failed && m_target->write(m_block.get(), m_fill) != m_fill)
            m_failed = true;
        m_fill = 0;
        return !m_failed;
    }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }

    qint64 writeData(const char *data, qint64 size) override
    {
        if (m_failed || (m_fill + size > blockSize && !flushBlock()))
            return -1;
        if (size >= blockSize) {
            if (m_target->write(data, size) != size) {
                m_failed = true;
                return -1;
            }
            return size;
        }
        std::memcpy(m_block.get() + m_fill, data, size_t(size));
        m_fill += size;
        return size;
    }

private:
    static constexpr qint64 blockSize = 256 * 1024;
    QIODevice *m_target;
    std::unique_ptr<char[]> m_block;
    qint64 m_fill = 0;
    bool m_failed = false;
};

// Renames from over to, replacing what stands at to (a link itself, never
// its target); false with the reason in *error.
bool renameOver(const QString &from, const QString &to, QString *error)
{
#ifdef Q_OS_WIN
    if (MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                    reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                    MOVEFILE_REPLACE_EXISTING))
        return true;
    *error = qt_error_string(int(GetLastError()));
#else
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *error = qt_error_string(errno);
#endif
    return false;
}

} // namespace

WholeFile::WholeFile(const QString &path, Target mode)
{
    if (mode == Replace) {
        // What stands at the name is looked at only when the file is opened,
        // and a new file never goes through it (see open()).
        m_replaced = path;
        m_file.reset(new QFile);
        return;
    }
    const QFileInfo target(path);
    m_direct = target.exists() && !target.isFile();
    if (m_direct)
        m_file.reset(new QFile(path));
    else
        m_file.reset(new QSaveFile(path));
}

WholeFile::~WholeFile()
{
    if (m_file->isOpen())
        cancel();
}

bool WholeFile::openDirect(QIODevice::OpenMode mode)
{
    auto *file = static_cast<QFile *>(m_file.get());
#ifdef Q_OS_WIN
    file->setFileName(m_replaced);
    if (file->open(mode | QIODevice::Truncate))
        return true;
    m_error = file->errorString();
    return false;
#else
    // Opened without following a link (one that took the device's place
    // since it was looked at is not written through) and without waiting
    // for a pipe's reader; writes then wait as usual.
    const int fd = ::open(QFile::encodeName(m_replaced).constData(),
                          O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        m_error = qt_error_string(errno);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (file->open(fd, mode, QFileDevice::AutoCloseHandle))
        return true;
    m_error = file->errorString();
    ::close(fd);
    return false;
#endif
}

bool WholeFile::openUnnamed(QIODevice::OpenMode mode)
{
#if defined(Q_OS_LINUX) && defined(O_TMPFILE)
    // A file without a name in the target's folder: until commit() gives
    // it one, a program that ends early (a kill, a crash, a file-size
    // limit's signal) leaves nothing of it behind.
    const QByteArray folder = QFile::encodeName(QFileInfo(m_replaced).absolutePath());
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return false; // the folder or its file system has no such files: a named one then
    auto *file = static_cast<QFile *>(m_file.get());
    if (!file->open(fd, mode, QFileDevice::AutoCloseHandle)) {
        m_error = file->errorString();
        ::close(fd);
        return false;
    }
    m_unnamed = true;
    return true;
#else
    Q_UNUSED(mode)
    return false;
#endif
}

// Gives the unnamed file of openUnnamed() a new name beside the target, made
// by this link alone; false with m_error set when it cannot be linked.
bool WholeFile::nameUnnamed(QString *name)
{
#if defined(Q_OS_LINUX) && defined(O_TMPFILE)
    const int fd = m_file->handle();
    const QByteArray open = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = m_replaced + QStringLiteral(".new-")
                + QString::number(QRandomGenerator::global()->generate(), 36);
        const QByteArray path = QFile::encodeName(*name);
        if (::linkat(AT_FDCWD, open.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        // Without /proc the file is linked through its descriptor, which
        // needs a privilege.
        if (errno == ENOENT
            && ::linkat(fd, "", AT_FDCWD, path.constData(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    m_error = qt_error_string(errno);
#else
    Q_UNUSED(name)
#endif
    return false;
}

bool WholeFile::open(QIODevice::OpenMode mode)
{
    mode |= QIODevice::WriteOnly;
    if (!m_replaced.isEmpty()) {
        // A device or a pipe (no link, no regular file) cannot be replaced:
        // it is written directly.
        const QFileInfo target(m_replaced);
        if (!target.isSymLink() && target.exists() && !target.isFile()) {
            m_direct = true;
            return openDirect(mode);
        }
        // Everything else gets a new file of its own beside the target,
        // made by this open and by no one else (a name taken, even by a
        // link, is not opened), which commit() renames over the name: a
        // link standing there, or put there at any time, is replaced and
        // never written through.
        auto *file = static_cast<QFile *>(m_file.get());
        if (openUnnamed(mode))
            return true;
        if (!m_error.isEmpty())
            return false;
        for (int attempt = 0; attempt < 100; ++attempt) {
            file->setFileName(m_replaced + QStringLiteral(".new-")
                              + QString::number(QRandomGenerator::global()->generate(), 36));
            if (file->open(mode | QIODevice::NewOnly))
                return true;
            const QFileInfo taken(file->fileName());
            if (!taken.exists() && !taken.isSymLink())
                break; // another reason than a taken name
        }
        m_error = file->errorString();
        return false;
    }
    if (m_direct)
        mode |= QIODevice::Truncate;
    if (m_file->open(mode))
        return true;
    m_error = m_file->errorString();
    return false;
}

bool WholeFile::isOpen() const
{
    return m_file->isOpen();
}

QIODevice *WholeFile::device() const
{
    return m_file.get();
}

QString WholeFile::fileName() const
{
    return m_replaced.isEmpty() ? m_file->fileName() : m_replaced;
}

QString WholeFile::errorString() const
{
    return m_error.isEmpty() ? m_file->errorString() : m_error;
}

bool WholeFile::commit()
{
    if (!m_file->flush() || m_file->error() != QFileDevice::NoError) {
        m_error = m_file->errorString();
        cancel();
        return false;
    }
    if (m_direct) {
        m_file->close();
        if (m_file->error() == QFileDevice::NoError)
            return true;
        m_error = m_file->errorString();
        return false;
    }
    if (m_unnamed) {
        QString name;
        if (!nameUnnamed(&name)) {
            m_file->close();
            return false;
        }
        m_file->close();
        if (m_file->error() == QFileDevice::NoError && renameOver(name, m_replaced, &m_error))
            return true;
        if (m_error.isEmpty())
            m_error = m_file->errorString();
        QFile::remove(name);
        return false;
    }
    if (!m_replaced.isEmpty()) {
        m_file->close();
        if (m_file->error() == QFileDevice::NoError && renameOver(m_file->fileName(), m_replaced, &m_error))
            return true;
        if (m_error.isEmpty())
            m_error = m_file->errorString();
        QFile::remove(m_file->fileName());
        return false;
    }
    if (static_cast<QSaveFile *>(m_file.get())->commit())
        return true;
    m_error = m_file->errorString();
    return false;
}

void WholeFile::cancel()
{
    // A save file is never closed but committed or dropped: dropped, it
    // goes with its object. A file written directly keeps what reached it.
    if (m_direct) {
        m_file->close();
    } else if (m_unnamed) {
        // The unnamed file goes with its descriptor.
        m_file->close();
    } else if (!m_replaced.isEmpty()) {
        m_file->close();
        QFile::remove(m_file->fileName());
    } else {
        static_cast<QSaveFile *>(m_file.get())->cancelWriting();
    }
}

bool WholeFile::setPermissions(QFileDevice::Permissions permissions)
{
    if (m_direct)
        return false;
    // An open file's permissions are set on the file itself, never through
    // a name that may have changed.
    return m_file->setPermissions(permissions);
}

QFileDevice::Permissions WholeFile::permissions() const
{
    return m_file->permissions();
}

namespace {

// Writes content into path as replaceFile() does; permissions, when given,
// returns the permissions the new file is to have from the ones it was made
// with.
bool replaceFileWith(const QString &path, const QByteArray &content,
                     const std::function<QFileDevice::Permissions(QFileDevice::Permissions)> &permissions,
                     QString *errorString)
{
    WholeFile file(path, WholeFile::Replace);
    if (!file.open()) {
        *errorString = file.errorString();
        return false;
    }
    if (file.device()->write(content) != content.size()) {
        *errorString = file.errorString();
        file.cancel();
        return false;
    }
    if (permissions && !file.setPermissions(permissions(file.permissions()))) {
        *errorString = file.errorString();
        file.cancel();
        return false;
    }
    if (!file.commit()) {
        *errorString = file.errorString();
        return false;
    }
    return true;
}

} // namespace

bool replaceFile(const QString &path, const QByteArray &content, bool executable,
                 QString *errorString)
{
    if (!executable)
        return replaceFileWith(path, content, nullptr, errorString);
    // The new file's own permissions, whatever the file it replaces had:
    // run by its owner alone, and written by nobody else.
    return replaceFileWith(
        path, content,
        [](QFileDevice::Permissions made) {
            const QFileDevice::Permissions others = QFileDevice::WriteGroup
                                                    | QFileDevice::WriteOther
                                                    | QFileDevice::ExeGroup
                                                    | QFileDevice::ExeOther;
            return (made & ~others) | QFileDevice::ExeOwner | QFileDevice::ExeUser;
        },
        errorString);
}

bool replaceFileAs(const QString &path, const QByteArray &content,
                   QFileDevice::Permissions permissions, QString *errorString)
{
    return replaceFileWith(
        path, content, [permissions](QFileDevice::Permissions) { return permissions; },
        errorString);
}

bool readRegularFile(const QString &path, QByteArray *content, bool *exists,
                     QString *errorString, QFileDevice::Permissions *permissions)
{
    content->clear();
    *exists = false;
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *errorString = file.errorString();
        return false;
    }
    if (permissions)
        *permissions = file.permissions();
#else
    // Opened without following a link and without waiting for a pipe's
    // writer; what was opened is then looked at, not the name.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ELOOP)
            return true;
        *errorString = qt_error_string(errno);
        return false;
    }
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return true;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        *errorString = file.errorString();
        ::close(fd);
        return false;
    }
    if (permissions) {
        static const struct { mode_t bit; QFileDevice::Permission permission; } bits[] = {
            {S_IRUSR, QFileDevice::ReadOwner}, {S_IWUSR, QFileDevice::WriteOwner},
            {S_IXUSR, QFileDevice::ExeOwner},  {S_IRGRP, QFileDevice::ReadGroup},
            {S_IWGRP, QFileDevice::WriteGroup}, {S_IXGRP, QFileDevice::ExeGroup},
            {S_IROTH, QFileDevice::ReadOther}, {S_IWOTH, QFileDevice::WriteOther},
            {S_IXOTH, QFileDevice::ExeOther}};
        *permissions = {};
        for (const auto &bit : bits) {
            if (status.st_mode & bit.bit)
                *permissions |= bit.permission;
        }
    }
#endif
    *exists = true;
    *content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *errorString = file.errorString();
        content->clear();
        return false;
    }
    return true;
}

bool writeNetworkDocument(QXmlStreamWriter &writer, const std::function<void()> &body,
                          const WriterRefusals &refusals, QString *errorString)
{
    AttributeGuard guard(writer, refusals);
    try {
        writer.writeStartDocument();
        body();
        writer.writeEndElement();
        writer.writeEndDocument();
    } catch (const QString &error) {
        *errorString = error;
        return false;
    }
    return true;
}

bool writeDocumentFile(const QString &fileName, const WriteDocument &write,
                       const FileError &fileError, QString *errorString)
{
    WholeFile file(fileName);
    if (!file.open()) {
        *errorString = fileError.arg(fileName, file.errorString());
        return false;
    }
    BlockSink sink(file.device());
    QXmlStreamWriter writer(&sink);
    writer.setCodec("UTF-8");
    writer.setAutoFormatting(true);
    bool written = false;
    try {
        written = write(writer);
    } catch (...) {
        file.cancel();
        throw;
    }
    if (!written) {
        file.cancel();
        return false;
    }
    if (writer.hasError() || !sink.flushBlock()) {
        *errorString = fileError.arg(fileName, file.errorString());
        file.cancel();
        return false;
    }
    if (!file.commit()) {
        *errorString = fileError.arg(fileName, file.errorString());
        return false;
    }
    return true;
}

bool readDocumentFile(const QString &fileName, const std::function<bool(QXmlStreamReader &reader)> &read,
                      const FileError &fileError, QString *errorString)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *errorString = fileError.arg(fileName, file.errorString());
        return false;
    }
    QXmlStreamReader reader(&file);
    return read(reader);
}

bool refuseDocumentType(QXmlStreamReader &reader, const QString &refusal)
{
    if (reader.tokenType() != QXmlStreamReader::DTD)
        return false;
    reader.raiseError(refusal);
    return true;
}

QString readTokens(QXmlStreamReader &reader, bool &breakRequested, const std::function<bool()> &token,
                   const SyntaxError &syntaxError, const QString &breakText,
                   const QString &documentTypeRefusal)
{
    QString error;
    // A reader of a device that has not started is refused a declaration
    // before it parses one; a reader of bytes or text has been checked by
    // whoever made it.
    DocumentTypePlace place;
    if (reader.tokenType() == QXmlStreamReader::NoToken && reader.device()
        && findDocumentType(reader.device(), &place))
        return syntaxError.arg(place.line).arg(place.column).arg(refusalText(place, documentTypeRefusal));
    try {
        while (!reader.atEnd() && !breakRequested) {
            reader.readNext();
            if (refuseDocumentType(reader, documentTypeRefusal) || !token())
                break;
        }
        if (reader.hasError())
            error = syntaxError.arg(reader.lineNumber())
                        .arg(reader.columnNumber())
                        .arg(reader.errorString());
    } catch (const QString &text) {
        error = text;
    }
    if (breakRequested) {
        error = breakText;
        breakRequested = false;
    }
    return error;
}

bool throughTemporaryDocument(const QString &nameTemplate, const WriteDocument &write,
                              const std::function<bool(const QString &path)> &read,
                              QString *errorString)
{
    QTemporaryFile file(QDir::temp().filePath(nameTemplate));
    if (!file.open()) {
        *errorString = file.errorString();
        return false;
    }
    {
        QXmlStreamWriter writer(&file);
        if (!write(writer))
            return false;
        if (writer.hasError() || !file.flush()) {
            *errorString = file.errorString();
            return false;
        }
    }
    file.close();
    return read(file.fileName());
}

void writeRootProperties(QXmlStreamWriter &writer, const QObject *network,
                         const std::function<void(const QString &name)> &reject,
                         const std::function<void(const QString &name)> &rejectValue)
{
    const QList<QByteArray> names = network->dynamicPropertyNames();
    for (const QByteArray &name : names) {
        const QString text = network->property(name.constData()).toString();
        if (text.isEmpty())
            continue;
        const QString attribute = QString::fromUtf8(name);
        if (!isXmlName(attribute))
            reject(attribute);
        if (!isDocumentText(text))
            rejectValue(attribute);
        writeAttribute(writer, attribute, text);
    }
}

int packedVersion(const QString &text)
{
    int packed = 0;
    return packedVersion(text, &packed) ? packed : -1;
}

bool packedVersion(const QString &text, int *packed)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 2)
        return false;
    const unsigned major = unsigned(parts.at(0).toInt());
    const unsigned minor = unsigned(parts.at(1).toInt());
    *packed = int((major << 16) | (minor & 0xffffu));
    return true;
}

QVector<IdMove> planIdMoves(const QMap<QString, QVariant> &ids,
                            const std::function<QObject *(int id)> &registered, int lowest,
                            IdMoveRefusal *refusal)
{
    QVector<IdMove> moves;
    QHash<int, QObject *> overlay; // id -> object after the moves so far (null: freed)
    const auto holder = [&](int id) -> QObject * {
        const auto it = overlay.constFind(id);
        return it != overlay.constEnd() ? it.value() : registered(id);
    };
    *refusal = IdMoveRefusal();
    for (auto it = ids.constBegin(); it != ids.constEnd(); ++it) {
        const int oldId = it.key().toInt();
        QObject *obj = holder(oldId);
        if (!obj)
            continue;
        bool ok = false;
        const int newId = it.value().toInt(&ok);
        if (!ok || newId < lowest) {
            refusal->reason = IdMoveRefusal::InvalidValue;
            refusal->oldId = oldId;
            refusal->value = it.value().toString();
            return QVector<IdMove>();
        }
        if (newId == oldId)
            continue;
        if (holder(newId)) {
            refusal->reason = IdMoveRefusal::Taken;
            refusal->oldId = oldId;
            refusal->newId = newId;
            return QVector<IdMove>();
        }
        overlay.insert(oldId, nullptr);
        overlay.insert(newId, obj);
        moves.append({obj, oldId, newId});
    }
    return moves;
}

} // namespace KavKernel
