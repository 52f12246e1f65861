// The generation-independent parts of network documents: the file forms of
// the writers (a complete document or none), the temporary document of a
// file join, the packed document version and the checking of id
// replacements.
#pragma once

#include "geometry/kernel/idtable.h"

#include <QFileDevice>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <functional>
#include <memory>

class QFileDevice;

namespace KavKernel {

struct WriterRefusals;

// A file that a writer fills with a whole document and that takes the
// target's place only when all of it reached the disk. A new file or a
// regular one is written under a temporary name beside the target and
// renamed over it by commit(); a failed or dropped write leaves the target
// as it was. A target that exists and is no regular file (a device such as
// /dev/null, a pipe, a directory) cannot be replaced: it is opened and
// written directly, as a plain file would be.
//
// A file that a program writes into a folder whose content it does not
// control (an export folder) never goes through what stands at the target
// (Replace): open() makes a new file beside the target, where the system
// allows one without a name (so that a program killed while it writes
// leaves nothing behind), else under a new name created there by this open
// alone, and commit() gives it a new name and renames it over the target.
// A symbolic link at the name, also one put there after the file was made
// or opened, is replaced, never written through; the new file has the
// permissions new files get, not those of the file it replaces. Only a
// device or a pipe at the name (no link) is written directly, opened
// without following a link.
class WholeFile
{
public:
    enum Target { WriteThrough, Replace };

    explicit WholeFile(const QString &path, Target target = WriteThrough);
    ~WholeFile();
    WholeFile(const WholeFile &) = delete;
    WholeFile &operator=(const WholeFile &) = delete;

    // Opens for writing (mode adds to WriteOnly, e.g. Text); false with
    // errorString() set on failure.
    bool open(QIODevice::OpenMode mode = QIODevice::NotOpen);
    bool isOpen() const;
    QIODevice *device() const;
    QString fileName() const;
    QString errorString() const;

    // Hands what waits in the buffers to the disk and puts the file in the
    // target's place. A full disk shows only while the buffers are handed
    // over, and a save file is renamed over the target even when that
    // failed: a failure is looked for first. False, with errorString() set,
    // when anything was not written; the target then keeps what it held.
    bool commit();
    // Drops what was written; the target keeps what it held.
    void cancel();
    // Sets the permissions of the file that takes the target's place, while
    // it is open and before commit(); a file written directly keeps its
    // own. False when the system refused.
    bool setPermissions(QFileDevice::Permissions permissions);
    // The permissions of the file that takes the target's place.
    QFileDevice::Permissions permissions() const;

private:
    bool openDirect(QIODevice::OpenMode mode);
    bool openUnnamed(QIODevice::OpenMode mode);
    bool nameUnnamed(QString *name);

    std::unique_ptr<QFileDevice> m_file;
    bool m_direct = false;
    // The target of Replace mode; empty otherwise.
    QString m_replaced;
    // Replace mode's new file has no name until commit().
    bool m_unnamed = false;
    QString m_error;
};

// Writes content into path as a whole file that replaces a link standing
// there (WholeFile::Replace); an executable file gets the execute permission
// of its owner alone and no write permission of others, whatever the file
// it replaces had. False with the reason in *errorString.
bool replaceFile(const QString &path, const QByteArray &content, bool executable,
                 QString *errorString);

// Writes content into path as replaceFile() does, the new file with
// exactly the permissions given.
bool replaceFileAs(const QString &path, const QByteArray &content,
                   QFileDevice::Permissions permissions, QString *errorString);

// Reads the regular file at path into *content, never through a symbolic
// link standing at path and never waiting on a pipe or a device: a name
// that holds no regular file reads as no file (*exists false, true). False
// with the reason in *errorString when a regular file is there but cannot
// be read. *permissions, when given, gets the permissions of the file read.
bool readRegularFile(const QString &path, QByteArray *content, bool *exists,
                     QString *errorString, QFileDevice::Permissions *permissions = nullptr);

// Writes one document into the writer; false when it failed (the writer's
// owner then holds the reason).
using WriteDocument = std::function<bool(QXmlStreamWriter &writer)>;
// The message for a file that cannot be opened: a translated text with %1
// for the file name and %2 for the file's own error text.
using FileError = QString;

// Writes a network document into the writer: the start of the document,
// body() (the root element's start, its attributes and the objects), the
// end of the root and of the document. The attributes go through the
// attribute writer's checks (AttributeGuard) with the generation's
// refusals. A QString thrown by body() becomes errorString and the result
// false; the document is then left unclosed.
bool writeNetworkDocument(QXmlStreamWriter &writer, const std::function<void()> &body,
                          const WriterRefusals &refusals, QString *errorString);

// Writes a document through a save file (UTF-8, indented): the target is
// replaced only when the whole document was written, and keeps its old
// content otherwise. A write that fails leaves errorString as the writer set
// it; a file that cannot be opened or committed sets it to fileError's text.
// An exception thrown by the write drops the new content and goes on.
bool writeDocumentFile(const QString &fileName, const WriteDocument &write,
                       const FileError &fileError, QString *errorString);

// Opens a document file read-only and reads it with read; when the file
// cannot be opened, errorString becomes fileError's text and false is
// returned.
bool readDocumentFile(const QString &fileName, const std::function<bool(QXmlStreamReader &reader)> &read,
                      const FileError &fileError, QString *errorString);

// The message for a reader's own error: a translated text with %1 for the
// line, %2 for the column and %3 for the reader's error text.
using SyntaxError = QString;

// Documents of the libraries never declare a document type. A declaration
// can define entities that a small document references so often that it
// expands into gigabytes, so a reader that stands on one stops there: the
// reader's error is raised with refusal as its text (the reader's line and
// column name where the declaration ends) and true is returned.
bool refuseDocumentType(QXmlStreamReader &reader, const QString &refusal);

// Reads tokens until the end of the document, until breakRequested is set
// or until token() (called after each token) returns false. A document type
// declaration ends the read as refuseDocumentType() does, with
// documentTypeRefusal as the reader's error; a reader of a device that has
// not started is refused one before it reads (findDocumentType(), the
// message naming where the declaration begins). Returns the error text of the
// read: a QString that token() threw, else the reader's own error as
// syntaxError gives it, and breakText when a break request ended the read
// (the request is then taken back); empty when the read succeeded.
QString readTokens(QXmlStreamReader &reader, bool &breakRequested, const std::function<bool()> &token,
                   const SyntaxError &syntaxError, const QString &breakText,
                   const QString &documentTypeRefusal);

// Writes a document into a temporary file with a unique name (nameTemplate,
// "XXXXXX" replaced, in the system's temporary folder), closes it and hands
// its path to read; the file is removed on every path. The result is read's,
// or false with errorString set when the file could not be written.
bool throughTemporaryDocument(const QString &nameTemplate, const WriteDocument &write,
                              const std::function<bool(const QString &path)> &read,
                              QString *errorString);

// Joins a document file into self: the file is read into a new network of
// the same class, every object of it takes a new id of self as addItem gives
// one (takeNewId; setId(obj, id)) that no registered object holds, and the
// result is read into self with a joining load through a temporary document
// (nameTemplate). readingDone, when given, runs when the new network has
// been read and written, before self reads. A join that fails leaves the
// next new id and the search for free ids as they were.
template <class Net, class Obj, class Registry, class SetId>
bool joinDocumentFile(Net *self, const QString &fileName, const QString &nameTemplate,
                      int &nextNewId, int lowest, FreeIdSearch &search, const Registry &registry,
                      SetId setId, QString *errorString,
                      const std::function<void()> &readingDone = nullptr)
{
    Net incoming;
    if (!incoming.load(fileName, false)) {
        *errorString = incoming.errorString();
        if (readingDone)
            readingDone();
        return false;
    }
    const int formerNextNewId = nextNewId;
    const FreeIdSearch formerSearch = search;
    // Fresh ids of this network for every incoming object, so that none of
    // them meets an object of this network; references follow the objects.
    // The ids handed out here are registered only by the joining load: each
    // one is taken once (the counter and the search pass it).
    const QList<Obj *> objects = incoming.template findChildren<Obj *>();
    QSet<int> handedOut;
    handedOut.reserve(objects.size());
    for (Obj *obj : objects) {
        int id = 0;
        do {
            id = takeNewId(nextNewId, lowest, registry, search);
        } while (registry.contains(id) || handedOut.contains(id));
        handedOut.insert(id);
        setId(obj, id);
    }
    const bool joined = throughTemporaryDocument(
        nameTemplate,
        [&](QXmlStreamWriter &writer) {
            if (incoming.save(writer, true, false))
                return true;
            *errorString = incoming.errorString();
            return false;
        },
        [&](const QString &path) {
            if (readingDone)
                readingDone();
            return self->load(path, true);
        },
        errorString);
    if (!joined) {
        // A failed joining load registered nothing it keeps.
        nextNewId = formerNextNewId;
        search = formerSearch;
    }
    return joined;
}

// Writes the dynamic properties of the network whose text is not empty as
// attributes of the root element; reject(name) throws for a name that is no
// XML name, rejectValue(name) for a value no document can hold
// (isDocumentText).
void writeRootProperties(QXmlStreamWriter &writer, const QObject *network,
                         const std::function<void(const QString &name)> &reject,
                         const std::function<void(const QString &name)> &rejectValue);

// The version text "major.minor" packed as major << 16 | (minor & 0xffff); a
// part that is not a number counts 0. -1 when the text does not split into
// exactly two parts at '.'.
int packedVersion(const QString &text);
// The same, telling the form apart from the value: false when the text does
// not split into exactly two parts at '.', otherwise true with the packed
// value in *packed (negative for a negative major part).
bool packedVersion(const QString &text, int *packed);

// One renumbering of an id replacement.
struct IdMove
{
    QPointer<QObject> obj;
    int oldId;
    int newId;
};

// Why an id replacement cannot be applied.
struct IdMoveRefusal
{
    enum Reason { None, InvalidValue, Taken } reason = None;
    int oldId = 0;
    int newId = 0;
    QString value;
};

// Checks an id replacement (key = old id as decimal text, value = new id)
// in key order against the registered objects (registered(id): the object
// of that id or null), each entry against the registry as the entries
// before it leave it. Returns the renumberings to apply, or none and the
// refusal when any entry cannot be applied: a value that is no integer or
// lies below lowest, or a new id another object holds. Keys naming no object
// and entries that keep the id are skipped.
QVector<IdMove> planIdMoves(const QMap<QString, QVariant> &ids,
                            const std::function<QObject *(int id)> &registered, int lowest,
                            IdMoveRefusal *refusal);

// Applies renumberings planned by planIdMoves to a registry (a QMap, QHash
// or IdTable from id to Obj*): the entry moves, setId(obj, id) writes the id and
// the object emits idChanged(id).
template <class Obj, class Registry, class SetId>
void applyIdMoves(const QVector<IdMove> &moves, Registry &registry, SetId setId)
{
    for (const IdMove &move : moves) {
        auto *obj = static_cast<Obj *>(move.obj.data());
        if (!obj)
            continue;
        if (registry.value(move.oldId) == obj)
            registry.remove(move.oldId);
        setId(obj, move.newId);
        registry.insert(move.newId, obj);
        emit obj->idChanged(move.newId);
    }
}

// Renumbers registered objects by an id replacement (see planIdMoves), all
// or nothing: false with errorString set to refused(refusal)'s text when an
// entry cannot be applied.
template <class Obj, class Registry, class SetId, class Refused>
bool updateRegistryIds(const QMap<QString, QVariant> &ids, Registry &registry, int lowest,
                       SetId setId, Refused refused, QString *errorString)
{
    IdMoveRefusal refusal;
    const QVector<IdMove> moves = planIdMoves(
        ids, [&registry](int id) -> QObject * { return registry.value(id); }, lowest, &refusal);
    if (refusal.reason != IdMoveRefusal::None) {
        *errorString = refused(refusal);
        return false;
    }
    applyIdMoves<Obj>(moves, registry, setId);
    return true;
}

} // namespace KavKernel
