/*
 * Checks which texts an XML document can hold and give back, writes custom objects from their
 * dynamic properties, and converts flag sets to and from enum keys. The writers test names and
 * values first and hand a bad one to a callback that must throw, since writing would otherwise go
 * on with it. Two guard classes keep per-thread state during reads: a stack of the objects being
 * read, which mayReloadInPlace() searches, and a nesting counter. Both belong in local scopes, so
 * that destructors undo them in reverse order even when a read throws.
 */
#include "xmlcontent.h"
#include "attributewriter.h"

#include <QMetaMethod>
#include <QRegularExpression>
#include <QVariant>
#include <QVector>

namespace KavKernel {

namespace {

const char textProperty[] = "#text";

thread_local QVector<QObject *> contentReads;
thread_local int nesting = 0;

// A colon is not accepted here or in isNameChar(), so a name with a namespace prefix fails as a
// whole.
bool isNameStart(QChar c)
{
    return c == QLatin1Char('_') || c.isLetter();
}

bool isNameChar(QChar c)
{
    if (isNameStart(c) || c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.'))
        return true;
    switch (c.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_Letter:
    case QChar::Number_DecimalDigit:
        return true;
    default:
        return c == QChar(0xb7);
    }
}

} // namespace

bool isXmlName(const QString &name)
{
    if (name.isEmpty() || !isNameStart(name.at(0)))
        return false;
    // Compares only the beginning, in any letter case, so "XMLNS" and "xmlnsFoo" are refused as
    // well as "xmlns".
    if (name.startsWith(QLatin1String("xmlns"), Qt::CaseInsensitive))
        return false;
    for (const QChar c : name) {
        if (!isNameChar(c))
            return false;
    }
    return true;
}

bool isNameText(const QString &name)
{
    const int n = name.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = name.at(i);
        if (c.category() == QChar::Other_Control || c.unicode() == 0xfffe || c.unicode() == 0xffff)
            return false;
        // A high surrogate followed by a low one is one character and is stepped over as a pair,
        // so the surrogate test below meets lone halves only.
        if (c.isHighSurrogate() && i + 1 < n && name.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            return false;
    }
    return true;
}

bool isDocumentText(const QString &text)
{
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const ushort c = text.at(i).unicode();
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
        if (c == 0xfffe || c == 0xffff)
            return false;
        if (QChar::isHighSurrogate(c) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(c))
            return false;
    }
    return true;
}

bool isBlank(const QStringRef &text)
{
    for (const QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

void writeDynamicAttributes(QXmlStreamWriter &writer, const QObject *obj, bool convertibleOnly,
                            const RejectName &reject, const RejectValue &rejectValue)
{
    const QList<QByteArray> names = obj->dynamicPropertyNames();
    for (const QByteArray &name : names) {
        if (name == textProperty)
            continue;
        const QVariant value = obj->property(name.constData());
        if (!value.isValid() || value.isNull())
            continue;
        // Without convertibleOnly, a value that has no text form still gets its attribute, with
        // the empty text that toString() returns for it.
        if (convertibleOnly && !value.canConvert<QString>())
            continue;
        const QString attribute = QString::fromUtf8(name);
        if (!isXmlName(attribute))
            reject(attribute);
        const QString text = value.toString();
        if (!isDocumentText(text))
            rejectValue(attribute);
        writeAttribute(writer, attribute, text);
    }
}

void writeVerbatimElement(QXmlStreamWriter &writer, const QObject *obj, int id,
                          const RejectName &reject, const RejectValue &rejectValue,
                          const std::function<void()> &writeChildren)
{
    const QString element = obj->objectName();
    if (element.isEmpty())
        return;
    if (!isXmlName(element))
        reject(element);
    startElement(writer, element);
    // Attributes must all be written before the text or a child: QXmlStreamWriter takes them only
    // directly after the start of an element.
    beginObjectAttributes(writer, obj);
    writeAttribute(writer, QStringLiteral("id"), QString::number(id));
    writeDynamicAttributes(writer, obj, false, reject, rejectValue);
    const QString text = obj->property(textProperty).toString();
    if (!isDocumentText(text))
        rejectValue(QString::fromLatin1(textProperty));
    if (!text.isEmpty())
        writer.writeCharacters(text);
    writeChildren();
    writer.writeEndElement();
}

void relayObjectNameChanged(QObject *obj, const QString &name)
{
    static const QByteArray signature =
        QMetaObject::normalizedSignature("objectNameChanged(QString)");
    for (const QMetaObject *mo = obj->metaObject(); mo && mo != &QObject::staticMetaObject;
         mo = mo->superClass()) {
        // indexOfSignal() also finds signals of base classes. An index below methodOffset() is
        // such an inherited one; it is emitted when the loop reaches the class that declares it,
        // so no signal goes out twice.
        const int index = mo->indexOfSignal(signature.constData());
        if (index < mo->methodOffset())
            continue;
        mo->method(index).invoke(obj, Qt::DirectConnection, Q_ARG(QString, name));
    }
}

ContentRead::ContentRead(QObject *obj)
{
    contentReads.append(obj);
}

ContentRead::~ContentRead()
{
    contentReads.removeLast();
}

bool mayReloadInPlace(const QObject *obj)
{
    for (const QObject *reading : qAsConst(contentReads)) {
        // Walks up the parent chain of each object being read, so that obj is recognised both as
        // that object and as any ancestor of it.
        for (const QObject *o = reading; o; o = o->parent()) {
            if (o == obj)
                return false;
        }
    }
    return true;
}

NestedElement::NestedElement()
{
    ++nesting;
}

NestedElement::~NestedElement()
{
    --nesting;
}

bool NestedElement::tooDeep() const
{
    // The guard's own constructor has already counted this level, so 256 nested guards still pass
    // and the 257th is too deep.
    return nesting > maxNesting;
}

QString flagsToText(const QMetaEnum &meta, int set, int all)
{
    if (!meta.isValid())
        return QString();
    if (set == all)
        return QString::fromLatin1(meta.valueToKey(all));
    QStringList keys;
    for (int i = 0; i < meta.keyCount(); ++i) {
        const int value = meta.value(i);
        if (value == all)
            continue;
        // A key of several bits counts only when all its bits are set, a key of value 0 only when
        // the set is empty. With keys of 0, 1, 2 and 3 and all being 7, the set 3 lists the keys
        // of 1, 2 and 3.
        if ((set & value) == value && (value != 0 || set == 0))
            keys.append(QString::fromLatin1(meta.key(i)));
    }
    return keys.join(QLatin1Char(' '));
}

int textToFlags(const QMetaEnum &meta, const QString &text, const char *owner)
{
    if (!meta.isValid())
        return 0;
    static const QRegularExpression separator(QStringLiteral("[ |]"));
    int set = 0;
    const QStringList names = text.split(separator, Qt::SkipEmptyParts);
    for (const QString &name : names) {
        bool ok = false;
        const int value = meta.keyToValue(name.toLocal8Bit().constData(), &ok);
        if (!ok) {
            qWarning("%s: '%s' is no vehicle class", owner, name.toLocal8Bit().constData());
            continue;
        }
        set |= value;
    }
    return set;
}

QStringList flagKeys(const QMetaEnum &meta, int all)
{
    QStringList keys;
    if (!meta.isValid())
        return keys;
    for (int i = 0; i < meta.keyCount(); ++i) {
        const int value = meta.value(i);
        if (value != 0 && value != all)
            keys.append(QString::fromLatin1(meta.key(i)));
    }
    return keys;
}

} // namespace KavKernel
