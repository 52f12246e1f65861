// The generation-independent parts of network documents: the file forms of
// the writers (a complete document or none), the temporary document of a
// file join, the packed document version and the checking of id
// replacements.
#pragma once

#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QXmlStreamWriter>

#include <functional>

namespace KavKernel {

// Writes one document into the writer; false when it failed (the writer's
// owner then holds the reason).
using WriteDocument = std::function<bool(QXmlStreamWriter &writer)>;
// The message for a file that cannot be written, from the file's own error
// text.
using FileError = std::function<QString(const QString &fileError)>;

// Writes a document through a save file (UTF-8, indented): the target is
// replaced only when the whole document was written, and keeps its old
// content otherwise. A write that fails leaves errorString as the writer set
// it; a file that cannot be opened or committed sets it to fileError's text.
// An exception thrown by the write drops the new content and goes on.
bool writeDocumentFile(const QString &fileName, const WriteDocument &write,
                       const FileError &fileError, QString *errorString);

// Writes a document into a temporary file with a unique name (nameTemplate,
// "XXXXXX" replaced, in the system's temporary folder), closes it and hands
// its path to read; the file is removed on every path. The result is read's,
// or false with errorString set when the file could not be written.
bool throughTemporaryDocument(const QString &nameTemplate, const WriteDocument &write,
                              const std::function<bool(const QString &path)> &read,
                              QString *errorString);

// Joins a document file into self: the file is read into a new network of
// the same class, every object of it takes a fresh id of self (freshId(obj)),
// and the result is read into self with a joining load through a temporary
// document (nameTemplate).
template <class Net, class Obj, class FreshId>
bool joinDocumentFile(Net *self, const QString &fileName, const QString &nameTemplate,
                      FreshId freshId, QString *errorString)
{
    Net incoming;
    if (!incoming.load(fileName, false)) {
        *errorString = incoming.errorString();
        return false;
    }
    const QList<Obj *> objects = incoming.template findChildren<Obj *>();
    for (Obj *obj : objects)
        freshId(obj);
    return throughTemporaryDocument(
        nameTemplate,
        [&](QXmlStreamWriter &writer) {
            if (incoming.save(writer, true, false))
                return true;
            *errorString = incoming.errorString();
            return false;
        },
        [&](const QString &path) { return self->load(path, true); }, errorString);
}

// Writes the dynamic properties of the network whose text is not empty as
// attributes of the root element; reject(name) throws for a name that is no
// XML name.
void writeRootProperties(QXmlStreamWriter &writer, const QObject *network,
                         const std::function<void(const QString &name)> &reject);

// The version text "major.minor" packed as major << 16 | (minor & 0xffff); a
// part that is not a number counts 0. -1 when the text does not split into
// exactly two parts at '.'.
int packedVersion(const QString &text);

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

// Applies renumberings planned by planIdMoves to a registry (a QMap or
// QHash from id to Obj*): the entry moves, setId(obj, id) writes the id and
// the object emits idChanged(id).
template <class Obj, class Registry, class SetId>
void applyIdMoves(const QVector<IdMove> &moves, Registry &registry, SetId setId)
{
    for (const IdMove &move : moves) {
        auto *obj = static_cast<Obj *>(move.obj.data());
        if (!obj)
            continue;
        const auto entry = registry.find(move.oldId);
        if (entry != registry.end() && entry.value() == obj)
            registry.erase(entry);
        setId(obj, move.newId);
        registry.insert(move.newId, obj);
        emit obj->idChanged(move.newId);
    }
}

} // namespace KavKernel
