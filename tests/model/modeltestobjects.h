// Network object classes and helpers shared by the model tests.
#pragma once

#include "model/customobject.h"
#include "model/netobject.h"
#include "model/netobjecttype.h"
#include "model/network.h"
#include "model/network_p.h"
#include "model/xmlnames.h"
#include "model/xmlreaders.h"

#include <QBuffer>
#include <QPointer>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <functional>

namespace KavTest {

using Kavrela::NetObject;
using Kavrela::Network;

// A network object with dirty bits, a change cascade to its dependants, and
// back-links with an optional deletion cascade.
class TObj : public NetObject
{
    Q_OBJECT
public:
    // The values are bits: dfAll is 3 because it is dfOwnGeometry | dfOther (1 | 2), so m_dirty
    // can hold either flag or both.
    enum ChangesFlag { dfNone = 0, dfOwnGeometry = 1, dfOther = 2, dfAll = 3 };
    Q_ENUM(ChangesFlag)

    explicit TObj(QObject *parent = nullptr, const QString &name = QString(),
                  const QString &tag = QStringLiteral("t_obj"))
        : NetObject(parent), m_tag(tag)
    {
        setObjectName(name);
    }
    ~TObj() override
    {
        // Called from this destructor and not left to a base one: here the object is still a TObj,
        // so virtual calls made on it still reach the overrides of this class.
        callBeforeDestroyed();
        // Undoes refer(). A target that died first has a null QPointer and is skipped.
        for (const QPointer<NetObject> &target : qAsConst(refersTo)) {
            if (target)
                target->unlinkObject(this);
        }
        // The pointer is null, and delete does nothing, if the partner is already gone. The link
        // must be one-way: a QPointer is cleared only in ~QObject, so two objects naming each
        // other would each delete the other.
        delete partner.data();
    }

    QString jsonTag() const override { return m_tag; }
    int changesFlags() const override { return m_dirty; }

    // Marks this object dirty and passes the change on to its dependants. Only bits not yet set
    // count as a change: with m_dirty 1 and bits 3, newBits is 2, and a second call with 3 returns
    // at once without opening a change.
    void setChanged(NetObject *root, int bits)
    {
        const int newBits = bits & ~m_dirty;
        if (!newBits)
            return;
        // Must be set before the dependants are visited: in a cycle of dependants the call that
        // comes back finds no new bits and returns, which ends the recursion.
        m_dirty |= bits;
        NetObject *r = startSetChanged(root, newBits);
        // Dependants get the full bits and not newBits, because each filters against its own
        // m_dirty and may have consumed a bit that is still set here.
        for (const QPointer<TObj> &dependant : qAsConst(dependants)) {
            if (dependant)
                dependant->setChanged(r, bits);
        }
        endSetChanged(r);
    }
    // What an accessor that recomputes the derived data does.
    void consume(int bits) { m_dirty &= ~bits; }

    // Exposes the two halves of setChanged() so that a test can hold a change open across several
    // steps. Pass the returned pointer to closeBatch(), as setChanged() does with r.
    NetObject *openBatch(NetObject *root, int bits) { return startSetChanged(root, bits); }
    void closeBatch(NetObject *root) { endSetChanged(root); }

    // This object refers to target: it puts itself into target's link list.
    void refer(NetObject *target)
    {
        // Both sides record the link: target can notify this object, and refersTo lets the
        // destructor unlink it again.
        target->linkObject(this);
        refersTo.append(target);
    }
    void linkedObjectDestroyed(NetObject *obj) override
    {
        // Dropping the target comes before the possible delete below, or the destructor would call
        // unlinkObject() on an object that is itself being destroyed.
        refersTo.removeAll(obj);
        destroyedTargets.append(obj->objectName());
        // Must stay the last statement, since no member may be touched afterwards. An object with
        // this flag set has to be created with new.
        if (deleteWithTarget)
            delete this;
    }

    QList<QPointer<TObj>> dependants;
    QList<QPointer<NetObject>> refersTo;
    QStringList destroyedTargets;
    bool deleteWithTarget = false;
    // Deleted together with this object.
    QPointer<TObj> partner;

private:
    QString m_tag;
    // Set by setChanged(), cleared bit by bit by consume() and reported by changesFlags().
    int m_dirty = 0;
};

// An object with an element of its own: "TItem" with a "width" attribute,
// foreign attributes, nested custom objects and text.
class TItem : public NetObject
{
    Q_OBJECT
    Q_PROPERTY(double width READ width WRITE setWidth)
public:
    static const QString &tag()
    {
        static const QString name = QStringLiteral("TItem");
        return name;
    }
    // readDocument() takes a null result to mean that the element is not a TItem and builds a
    // custom object instead.
    static NetObject *fromStream(QXmlStreamReader &reader, Network *network, bool fullData)
    {
        return Kavrela::netObjectFromStream<TItem>(reader, network, fullData);
    }

    // Together with the destructor this keeps a count of living items, so a test can tell whether
    // one was leaked or deleted.
    explicit TItem(QObject *parent = nullptr) : NetObject(parent) { ++alive; }
    ~TItem() override
    {
        callBeforeDestroyed();
        --alive;
    }

    QString jsonTag() const override { return QStringLiteral("t_item"); }
    double width() const { return m_width; }
    void setWidth(double width) { m_width = width; }
    QString skeletonText() const { return m_skeleton; }

    void load(QXmlStreamReader &reader, Network *network, bool fullData) override
    {
        NetObject::load(reader, network, fullData);
        // Copied while the reader still stands on the start tag; loadCustomobjects() below moves
        // it on.
        const QXmlStreamAttributes attributes = reader.attributes();
        QStringList known;
        const double width =
            Kavrela::readDoubleAttribute(reader, attributes, known, Kavrela::x_width, false);
        // An absent width is read as NaN and becomes 0, also when an existing item is read again,
        // so no old width survives.
        m_width = qIsNaN(width) ? 0.0 : width;
        keepProperty(Kavrela::x_width, m_width);
        m_skeleton = Kavrela::readStringAttribute(reader, attributes, known, Kavrela::x_skeleton,
                                                  false, QString());
        // Without a skeleton in the document the property is marked as waiting instead of being
        // recorded as empty; computeSkeleton() fills the mark later.
        if (m_skeleton.isEmpty())
            waitSnapshotForProperty(Kavrela::x_skeleton);
        else
            keepProperty(Kavrela::x_skeleton, m_skeleton);
        // The result is dropped on purpose: a malformed value such as fail="x" throws, which gives
        // tests a load that breaks off after width and skeleton were set.
        Kavrela::readIntAttribute(reader, attributes, known, QStringLiteral("fail"), false, 0);
        // Has to follow the typed readers, which collect in known the names that must not turn
        // into dynamic properties.
        loadUnknownAttributes(attributes, known);
        loadCustomobjects(reader, network);
        // Recorded only now because loadUnknownAttributes() has just created the dynamic
        // properties.
        keepProperty(Kavrela::x_props, dynamicPropertiesToVariantMap());
        endPropertiesSnapshot();
    }

    void save(QXmlStreamWriter &writer, bool fullData) override
    {
        writer.writeStartElement(tag());
        // Attributes can be written only directly after the start element, so these calls precede
        // NetObject::save(), which adds nested elements and text.
        saveDynamicProperties(writer);
        // QString::number() keeps six significant digits: 2.5 is written as "2.5", but 1234567 as
        // "1.23457e+06".
        writer.writeAttribute(Kavrela::x_width, QString::number(m_width));
        if (!m_skeleton.isEmpty())
            writer.writeAttribute(Kavrela::x_skeleton, m_skeleton);
        NetObject::save(writer, fullData);
        writer.writeEndElement();
    }

    // Computes the skeleton the document did not carry.
    void computeSkeleton(const QString &text)
    {
        // The member always takes the text, but the snapshot does so only while the property is
        // waiting, so a first computed value does not show up as a change.
        m_skeleton = text;
        if (propertyIsWaitingForSnapshot(Kavrela::x_skeleton))
            updateWaitingPropertySnapshot(Kavrela::x_skeleton, text);
    }

    QMap<QString, QVariant> toVariantMap(bool onlyChanged, bool updateSnapshot) override
    {
        QMap<QString, QVariant> map = NetObject::toVariantMap(onlyChanged, updateSnapshot);
        updateMapIfPropertyChanged(Kavrela::x_width, m_width, onlyChanged, &map, updateSnapshot);
        // A real class computes a waiting value before it reports it.
        if (!propertyIsWaitingForSnapshot(Kavrela::x_skeleton))
            updateMapIfPropertyChanged(Kavrela::x_skeleton, m_skeleton, onlyChanged, &map,
                                       updateSnapshot);
        updateMapIfPropertyChanged(Kavrela::x_props, dynamicPropertiesToVariantMap(), onlyChanged,
                                   &map, updateSnapshot);
        // With onlyChanged an empty map means that nothing changed, so the id is added only beside
        // another entry. A full map always carries it.
        if (!onlyChanged || !map.isEmpty())
            map.insert(Kavrela::x_id, id());
        if (updateSnapshot)
            endPropertiesSnapshot();
        return map;
    }

    using NetObject::dynamicPropertiesToVariantMap;
    using NetObject::endPropertiesSnapshot;
    using NetObject::keepProperty;
    using NetObject::propertyChanged;
    using NetObject::propertyIsWaitingForSnapshot;
    using NetObject::resetPropertiesSnapshot;
    using NetObject::updateMapIfPropertyChanged;
    using NetObject::updateWaitingPropertySnapshot;
    using NetObject::waitSnapshotForProperty;

    // An inline static gives one counter for the whole program, although the header is included by
    // several test sources.
    static inline int alive = 0;

private:
    double m_width = 0;
    QString m_skeleton;
};

// Redeclares objectNameChanged(QString) as the model classes do.
class TNamed : public TObj
{
    Q_OBJECT
public:
    using TObj::TObj;
signals:
    // A separate signal that hides the inherited one: lookup by name on TNamed finds this one,
    // while a connection through the base class member pointer uses the other.
    void objectNameChanged(QString name);
};

// Records the hooks of the network in a log shared with signal receivers.
class RecordingNetwork : public Network
{
public:
    explicit RecordingNetwork(QStringList *log = nullptr) : m_log(log)
    {
        // Without a log nothing is connected, which is why the lambda for changed() can use m_log
        // unchecked.
        if (!m_log)
            return;
        QObject::connect(this, &Network::objectAdded, this,
                         [this](NetObject *obj) { record(QStringLiteral("objectAdded"), obj); });
        QObject::connect(this, &Network::objectRemoved, this,
                         [this](NetObject *obj) { record(QStringLiteral("objectRemoved"), obj); });
        QObject::connect(this, &Network::changed, this, [this](bool value) {
            m_log->append(QStringLiteral("changed(%1)").arg(value ? "true" : "false"));
        });
        QObject::connect(this, &Network::warning, this,
                         [this](const QString &msg) { m_log->append("warning " + msg); });
    }

    Kavrela::NetworkPrivate *priv() { return d_ptr; }
    using Network::setChanged;

    // Optional callback run inside afterObjectAdded(), after the log entry, so a test can act on
    // the network in the middle of an addition.
    std::function<void(NetObject *)> onAdded;

protected:
    void afterObjectAdded(NetObject *obj) override
    {
        record(QStringLiteral("afterObjectAdded"), obj);
        if (onAdded)
            onAdded(obj);
    }
    void objectChanged(NetObject *obj, int flags) override
    {
        if (m_log)
            m_log->append(QStringLiteral("objectChanged %1 %2").arg(obj->objectName()).arg(flags));
    }
    void onRemoveObject(NetObject *obj) override { record(QStringLiteral("onRemoveObject"), obj); }

private:
    void record(const QString &what, NetObject *obj)
    {
        if (m_log)
            m_log->append(what + QLatin1Char(' ') + obj->objectName());
    }

    // Not owned; it has to outlive the network, whose hooks and signals append to it.
    QStringList *m_log;
};

// Writes a document with the given objects below a "Network" root.
inline QByteArray writeDocument(const QList<NetObject *> &objects, bool fullData = false)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    // Gives the line breaks and the four-space indents that the expected texts of the tests
    // contain.
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(Kavrela::x_Network);
    for (NetObject *obj : objects)
        obj->save(writer, fullData);
    writer.writeEndElement();
    writer.writeEndDocument();
    return data;
}

// Reads the top-level elements of a document into the network: "TItem"
// elements as TItem (an existing object with the element's id is read again
// in place), any other as a custom object. Returns the error text.
inline QString readDocument(Network *network, const QByteArray &data,
                            QList<NetObject *> *read = nullptr)
{
    QXmlStreamReader reader(data);
    try {
        while (!reader.atEnd()) {
            reader.readNext();
            // Each load() reads its element to the end, nested ones included, so the loop meets
            // only the children of the root.
            if (!reader.isStartElement() || reader.name() == Kavrela::x_Network)
                continue;
            NetObject *obj = network->findObject(Kavrela::readIdAttribute(reader));
            if (obj)
                obj->load(reader, network, false);
            else
                obj = TItem::fromStream(reader, network, false);
            if (!obj) {
                obj = new Kavrela::CustomObject(network);
                obj->load(reader, network, false);
            }
            // Also called for an object that was read again in place.
            network->addItem(obj, 0);
            // Appended only after a complete load, so when an error is thrown the list holds just
            // the elements read before it.
            if (read)
                read->append(obj);
        }
    } catch (const QString &error) {
        return error;
    }
    // Malformed XML also ends the loop, because atEnd() is true after an error; this reports it
    // when no reader has thrown.
    if (reader.hasError())
        return reader.errorString();
    return QString();
}

// A reader standing at the first element below the root of a small document.
inline void startAtFirstChild(QXmlStreamReader &reader)
{
    // If there is no such element, the reader is left at the end of the document or at its error.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() != Kavrela::x_Network)
            return;
    }
}

} // namespace KavTest
