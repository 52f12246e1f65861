/*
 * Holds the id, name, text and unread attributes common to the network's objects, and reads and
 * writes them as XML. A class's load() reads its own attributes and hands the rest to
 * loadUnknownAttributes(), while nested elements and text go through readContent(), directly or by
 * way of loadCustomobjects(). Saving runs saveDynamicProperties() before save(), since XML
 * attributes must precede content. The element text shares the dynamic property table with the
 * unread attributes, so code that walks that table has to treat it apart. Bad input or unwritable
 * data is thrown as a QString, whereas the setters warn and keep the old value.
 */
#include "netobject.h"

#include "customobject.h"
#include "geometrypass_p.h"
#include "kavrel.h"
#include "xmlreaders.h"

#include "geometry/kernel/attributewriter.h"
#include "geometry/kernel/xmlcontent.h"

#include <QMetaMethod>
#include <QPointer>
#include <QVector>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace {

// An XML name cannot start with '#', so no attribute of a well-formed document can collide with
// this key.
const char textProperty[] = "#text";

// The reader's message for a name longer than a name may be.
QString nameTooLong()
{
    return NetObject::tr("'%1' attribute is longer than %2 characters")
        .arg(QStringLiteral("name"))
        .arg(KavKernel::maxNameLength);
}

} // namespace

NetObject::NetObject(QObject *parent) : QObject(parent)
{
    // Every path that renames the object (also QObject::setObjectName through a
    // base pointer) emits the objectNameChanged(QString) signals of the class.
    connect(this, &QObject::objectNameChanged, this, &NetObject::relayObjectNameChanged);
}

NetObject::~NetObject()
{
    // A class that did not announce its end does it here, so that the
    // network never keeps the id of a deleted object.
    callBeforeDestroyed();
    prepareLeavingNetwork(this);
}

void NetObject::save(QXmlStreamWriter &writer, bool full)
{
    KavKernel::writeCustomChildrenAndText<CustomObject>(
        writer, this, full, [this](const QString &name) { throwValueNotWritable(name); });
}

// Consumes nothing from the reader; an override has to read up to its own end element, as
// readContent() relies on that.
void NetObject::load(QXmlStreamReader &, Kavrel *) {}

QList<NetObject *> NetObject::linkedObjects() const
{
    return QList<NetObject *>();
}

QSet<NetObject *> NetObject::neededToplevelObjects()
{
    return QSet<NetObject *>();
}

bool NetObject::updateGeometry()
{
    return false;
}

QString NetObject::printableName() const
{
    return objectName().isEmpty() ? QString::number(m_id) : objectName();
}

// Climbs until the parent is the network, is missing or is no NetObject. An object outside a
// network therefore yields the root of its own tree, not null.
NetObject *NetObject::topLevelObject()
{
    NetObject *current = this;
    for (;;) {
        QObject *parent = current->parent();
        if (!parent || qobject_cast<Kavrel *>(parent))
            return current;
        auto *up = qobject_cast<NetObject *>(parent);
        if (!up)
            return current;
        current = up;
    }
}

// Hides the non-virtual QObject::setObjectName(), so a call through a QObject pointer skips these
// checks; saveDynamicProperties() tests the name again for that reason. An empty name is how
// loadUnknownAttributes() unnames an object.
void NetObject::setObjectName(const QString &name)
{
    // A name with a control character could not be saved: it is refused,
    // and the object keeps its name.
    if (!KavKernel::isNameText(name)) {
        qWarning("NetObject::setObjectName: object %d: a name with a control character is "
                 "refused",
                 m_id);
        return;
    }
    if (name.size() > KavKernel::maxNameLength) {
        qWarning("NetObject::setObjectName: object %d: a name longer than %d characters is "
                 "refused",
                 m_id, KavKernel::maxNameLength);
        return;
    }
    QObject::setObjectName(name);
}

QString NetObject::extended() const
{
    return property(textProperty).toString();
}

void NetObject::setExtended(const QString &text)
{
    // The element's text: one that no document can hold is refused, and the
    // object keeps its text.
    if (!KavKernel::isDocumentText(text)) {
        qWarning("NetObject::setExtended: object %d: a text with a control character is refused",
                 m_id);
        return;
    }
    // An invalid QVariant removes a dynamic property, so an empty text leaves no entry behind.
    setProperty(textProperty, text.isEmpty() ? QVariant() : QVariant(text));
}

void NetObject::emitDirty()
{
    emit dirty();
}

void NetObject::relayObjectNameChanged(const QString &name)
{
    KavKernel::relayObjectNameChanged(this, name);
}

// Lists the present custom children, lets readContent() strike off those it reads again, and
// deletes the remainder. With children 5 and 7 and an element listing only 7, object 7 is reloaded
// if that is allowed and 5 is deleted. The guarded pointers cover children that vanish during the
// read. If the read throws, the deletion is skipped.
void NetObject::loadCustomobjects(QXmlStreamReader &reader, Kavrel *network)
{
    QList<QPointer<QObject>> former;
    const QObjectList kids = children();
    for (QObject *child : kids) {
        if (qobject_cast<CustomObject *>(child))
            former.append(child);
    }
    readContent(reader, network, former, [](int) { return false; });
    for (const QPointer<QObject> &child : qAsConst(former)) {
        if (child)
            delete child.data();
    }
}

void NetObject::readContent(QXmlStreamReader &reader, Kavrel *network,
                            QList<QPointer<QObject>> &reuse,
                            const std::function<bool(int id)> &element)
{
    // Cleared first, so that an element without text leaves the object without text.
    setExtended(QString());
    const KavKernel::ContentRead reading(this);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const int id = readIdAttribute(reader);
            if (element(id))
                continue;
            CustomObject *custom = nullptr;
            // The lookup spans the whole network, not just this object's children. Without a
            // network, with id 0, or when the object found may not be reloaded, a new child is
            // made instead.
            if (network && id != 0) {
                custom = qobject_cast<CustomObject *>(network->findObject(id));
                if (custom && !KavKernel::mayReloadInPlace(custom))
                    custom = nullptr;
            }
            // Taken off the list before loading, or the caller would delete the object just read.
            if (custom)
                reuse.removeAll(custom);
            else
                custom = new CustomObject(this);
            custom->load(reader, network);
        } else if (reader.isCharacters()) {
            if (!KavKernel::isBlank(reader.text()))
                setExtended(reader.text().toString());
        } else if (reader.isEndElement()) {
            // Child readers consume their own end elements, so the first one seen here closes the
            // current element.
            break;
        }
    }
    // A reader error also makes atEnd() true; without this test a broken document would pass for a
    // short element.
    if (reader.hasError())
        throw QString(xmlPositionPrefix(reader) + reader.errorString());
}

// Sorts the places the listed children hold and deals them out in read order. With children A, B,
// C, D and the list D, B, the places 3 and 1 become 1 and 3, giving A, D, C, B. All checks come
// before the first write, so an early return leaves the order untouched.
void NetObject::placeChildren(const QList<QPointer<NetObject>> &inReadOrder)
{
    QList<NetObject *> order;
    order.reserve(inReadOrder.size());
    for (const QPointer<NetObject> &child : inReadOrder) {
        if (child)
            order.append(child.data());
    }
    if (order.size() < 2)
        return;
    // QObject hands out its own list, whose entries only change places here.
    auto &kids = const_cast<QObjectList &>(children());
    QVector<int> at;
    at.reserve(order.size());
    for (NetObject *child : qAsConst(order)) {
        const int i = child->parent() == this ? kids.indexOf(child) : -1;
        if (i < 0)
            return;
        at.append(i);
    }
    std::sort(at.begin(), at.end());
    // A repeated child would push another out: for C, B, B on places 1, 1, 2 the second and third
    // writes leave B twice and C lost.
    for (int i = 1; i < at.size(); ++i) {
        if (at.at(i) == at.at(i - 1))
            return;
    }
    for (int i = 0; i < at.size(); ++i)
        kids[at.at(i)] = order.at(i);
}

void NetObject::loadUnknownAttributes(QXmlStreamReader &reader,
                                      const QXmlStreamAttributes &attributes,
                                      const QStringList &known)
{
    // The name is checked before anything is changed, so a refused name leaves id, name and
    // properties as they were.
    if (!known.contains(QLatin1String("name"))) {
        const QStringRef name = attributes.value(QLatin1String("name"));
        if (name.size() > KavKernel::maxNameLength)
            throw QString(xmlPositionPrefix(reader) + nameTooLong());
        if (!KavKernel::isNameText(name.toString()))
            throw QString(xmlPositionPrefix(reader) + msgAttributeInvalid.arg(QStringLiteral("name")));
    }
    // The element text is kept by the readers of the content, not here.
    QList<QByteArray> stale = dynamicPropertyNames();
    // Starts with every other dynamic property and loses each key the element carries; what
    // remains is removed below. With a and b set and an element carrying b and c, only a goes.
    stale.removeAll(QByteArray(textProperty));
    for (const QXmlStreamAttribute &attr : attributes) {
        const QString name = attr.name().toString();
        if (name == QLatin1String(textProperty) || known.contains(name))
            continue;
        // Text that is no number gives 0, which means no id. An element without the attribute
        // keeps the present id.
        if (name == QLatin1String("id")) {
            // An id the network could hand out no ids below counts as none.
            m_id = attr.value().toInt();
            if (m_id < lowestObjectId)
                m_id = 0;
            continue;
        }
        if (name == QLatin1String("name"))
            setObjectName(attr.value().toString());
        // The writers take property names as UTF-8.
        const QByteArray key = name.toUtf8();
        // For a declared property such as "name" this runs its setter, so no dynamic property of
        // that name arises.
        setProperty(key.constData(), QVariant(attr.value().toString()));
        stale.removeAll(key);
    }
    for (const QByteArray &key : qAsConst(stale))
        setProperty(key.constData(), QVariant());
    // A name is written only when there is one: an element without it
    // unnames the object (an undo of a rename reads the element again).
    if (!known.contains(QLatin1String("name")) && !attributes.hasAttribute(QLatin1String("name")))
        setObjectName(QString());
}

void NetObject::throwValueNotWritable(const QString &name) const
{
    throw tr("%1: property '%2' cannot be written, its value holds a control character")
        .arg(printableName(), name);
}

// Call it between the start of the element and its content. The name is tested before the first
// attribute is written.
void NetObject::saveDynamicProperties(QXmlStreamWriter &writer)
{
    const QString name = objectName();
    if (!KavKernel::isNameText(name)) {
        throw tr("%1 %2: its name holds a control character and cannot be written")
            .arg(QString::fromLatin1(metaObject()->className()))
            .arg(m_id);
    }
    if (name.size() > KavKernel::maxNameLength) {
        throw tr("%1 %2: its name is longer than %3 characters and cannot be written")
            .arg(QString::fromLatin1(metaObject()->className()))
            .arg(m_id)
            .arg(KavKernel::maxNameLength);
    }
    KavKernel::beginObjectAttributes(writer, this);
    if (!name.isEmpty())
        KavKernel::writeAttribute(writer, QStringLiteral("name"), name);
    KavKernel::writeAttribute(writer, QStringLiteral("id"), QString::number(m_id));
    KavKernel::writeDynamicAttributes(
        writer, this, true,
        [this](const QString &attribute) {
            throw tr("%1: property '%2' cannot be written, its name is no XML name")
                .arg(printableName(), attribute);
        },
        [this](const QString &attribute) { throwValueNotWritable(attribute); });
}

// A child added from its constructor is still only a QObject at this moment, so its real class
// cannot be tested yet.
void NetObject::childEvent(QChildEvent *event)
{
    noteChildEvent(this, event);
    QObject::childEvent(event);
}

void NetObject::callBeforeDestroyed()
{
    if (m_destroying)
        return;
    // Set before the signal, so a slot that leads back here does not emit it twice.
    m_destroying = true;
    emit beforeDestroyed(this);
}
