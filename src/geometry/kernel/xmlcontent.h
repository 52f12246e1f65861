// The generation-independent parts of reading and writing the elements of
// network objects: XML names, blank text, the verbatim element form of
// custom objects, the guards of nested reads and the text forms of
// vehicle-class flag sets.
#pragma once

#include <QMetaEnum>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringRef>
#include <QXmlStreamWriter>

#include <functional>

namespace KavKernel {

// Whether the text can be written as the name of an element or attribute
// and read back: an XML name without a namespace prefix, not one of the
// names reserved for namespace declarations.
bool isXmlName(const QString &name);

// Whether the text may be an object's name: it holds no control character
// (U+0000 to U+001F, U+007F to U+009F) and nothing a document cannot hold
// (the non-characters U+FFFE and U+FFFF, a lone surrogate).
bool isNameText(const QString &name);

// The longest name an object or network (of either generation) may have, in
// UTF-16 units.
// Names far longer than any a user gives cost a copy in every place that
// shows them (the object tree, tool tips, the property view) and are
// refused where they are read, set and written.
constexpr int maxNameLength = 65536;

// Whether a document can hold the text as an attribute value or element
// text: it holds no control character but tab, line feed and carriage
// return (U+0000 to U+001F; U+007F to U+009F may stand), and nothing else a
// document cannot hold (U+FFFE, U+FFFF, a lone surrogate).
bool isDocumentText(const QString &text);

// True when the text holds white space only.
bool isBlank(const QStringRef &text);

// Called with a name that is no XML name; must throw.
using RejectName = std::function<void(const QString &name)>;
// Called with the name of a property whose value no document can hold
// (isDocumentText); must throw.
using RejectValue = std::function<void(const QString &name)>;

// Writes the dynamic properties of obj but "#text" whose values are set as
// attributes (with convertibleOnly, only values that convert to text).
void writeDynamicAttributes(QXmlStreamWriter &writer, const QObject *obj, bool convertibleOnly,
                            const RejectName &reject, const RejectValue &rejectValue);

// The verbatim form of a custom object: the element named by the object
// name with "id", the dynamic properties as attributes, the "#text"
// property as text, then writeChildren(). Nothing for an empty name.
void writeVerbatimElement(QXmlStreamWriter &writer, const QObject *obj, int id,
                          const RejectName &reject, const RejectValue &rejectValue,
                          const std::function<void()> &writeChildren);

// The part of every element that the object base writes: the custom-object
// children (of class Custom) with the full flag, then the "#text" property as
// CDATA when it is not empty; a text no document can hold is rejected with
// the name "#text".
template <class Custom>
void writeCustomChildrenAndText(QXmlStreamWriter &writer, const QObject *obj, bool full,
                                const RejectValue &rejectValue)
{
    for (QObject *child : obj->children()) {
        if (auto *custom = qobject_cast<Custom *>(child))
            custom->save(writer, full);
    }
    // The text is a dynamic property (no declared property has this name);
    // most objects have none, and the lookup among the declared ones of the
    // whole class chain is left out for them.
    const QList<QByteArray> names = obj->dynamicPropertyNames();
    for (const QByteArray &name : names) {
        if (name == "#text") {
            const QString text = obj->property("#text").toString();
            // A CDATA section takes any character, and a document that
            // holds one a document may not hold does not read.
            if (!isDocumentText(text))
                rejectValue(QString::fromLatin1(name));
            if (!text.isEmpty())
                writer.writeCDATA(text);
            break;
        }
    }
}

// Emits objectNameChanged(QString) of every class of obj's chain that
// declares one (each such class has its own signal; string-based
// connections bind to the most derived one).
void relayObjectNameChanged(QObject *obj, const QString &name);

// Marks obj as having its nested content read for the guard's lifetime.
class ContentRead
{
public:
    explicit ContentRead(QObject *obj);
    ~ContentRead();
    ContentRead(const ContentRead &) = delete;
    ContentRead &operator=(const ContentRead &) = delete;
};

// Whether an object found by id may be read again in place: not when it is
// (or holds) an object whose content is being read, which reading it could
// delete in the middle of its read.
bool mayReloadInPlace(const QObject *obj);

// Depth of nested custom elements being read; a document may not nest them
// deeper than maxNesting.
constexpr int maxNesting = 256;
class NestedElement
{
public:
    NestedElement();
    ~NestedElement();
    NestedElement(const NestedElement &) = delete;
    NestedElement &operator=(const NestedElement &) = delete;
    bool tooDeep() const;
};

// Text form of a vehicle-class set: "vcAll" for the whole set, otherwise the
// keys of the contained classes separated by blanks.
QString flagsToText(const QMetaEnum &meta, int set, int all);
// The set named by keys separated by blanks or '|'; an unknown key is
// logged with owner ("Lane::String2VehicleClasses") and left out.
int textToFlags(const QMetaEnum &meta, const QString &text, const char *owner);
// The keys in enumeration order but those of value 0 and all.
QStringList flagKeys(const QMetaEnum &meta, int all);

} // namespace KavKernel
