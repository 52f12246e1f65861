// Common base of every object of a road network.
#pragma once

#include "kavrela_export.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QXmlStreamAttributes;
class QXmlStreamReader;
class QXmlStreamWriter;

namespace Kavrela {

class GeoPolyline;
class GeoShape;
class Network;

// A network object: an id unique within its network, the list of objects that
// refer to it (back-links), change batching with per-class dirty bits, the
// property snapshot of change sets and the shared part of XML reading and
// writing.
//
// Every concrete class calls callBeforeDestroyed() first thing in its
// destructor, so that the network and the linked objects see the object
// whole while they react to its removal.
//
// Change batching: a change is recorded on the root of a batch
// (startSetChanged) and emitted by that root, once per changed object with
// the union of its bits, when the root closes its outermost batch
// (endSetChanged). The pattern of a class's setChanged(root, bits):
//   new = bits & ~dirty; if (!new) return; dirty |= bits;
//   NetObject *r = startSetChanged(root, new);
//   ...dependants->setChanged(r, theirBits)...
//   endSetChanged(r);
class KAVRELA_EXPORT NetObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int id READ id NOTIFY idChanged)
    Q_PROPERTY(QString name READ objectName WRITE setObjectName NOTIFY objectNameChanged)
    Q_PROPERTY(QString extended READ extended WRITE setExtended)

public:
    explicit NetObject(QObject *parent);
    ~NetObject() override;

    // Writes the custom-object children and the element text; every class
    // writes its own element and calls this before ending it.
    virtual void save(QXmlStreamWriter &writer, bool fullData);
    // Clears the name, the element text and the attributes kept from an
    // earlier read; every class calls this first and then reads its element.
    virtual void load(QXmlStreamReader &reader, Network *network, bool fullData);
    virtual QList<NetObject *> linkedObjects() const;
    virtual void linkObject(NetObject *obj);
    virtual void unlinkObject(NetObject *obj);
    // obj, an object this one refers to, is being destroyed.
    virtual void linkedObjectDestroyed(NetObject *obj);
    virtual QSet<NetObject *> neededToplevelObjects();
    virtual const GeoPolyline &skeleton();
    virtual const GeoShape &shape();
    virtual const QPointF &pos();
    virtual int changesFlags() const;
    virtual bool temporary() const;
    virtual QMap<QString, QVariant> toVariantMap(bool onlyChanged, bool updateSnapshot);
    // Snake-case key of the class in change sets ("node", "lane", ...).
    virtual QString jsonTag() const = 0;

    int id() const { return m_id; }
    bool isNew() const { return m_new; }
    // True from the start of callBeforeDestroyed() on: the object is going,
    // and the objects that react to it must not take it up again.
    bool isBeingDestroyed() const { return m_destroying; }
    // The name, or the id in decimal when the name is empty.
    QString printableName() const;
    // The ancestor (or this object) whose parent is the network.
    NetObject *topLevelObject();
    // Depth-first search of the descendants (not this object) for an id.
    NetObject *findObject(int id) const;
    void setObjectName(const QString &name);
    QString extended() const;
    void setExtended(const QString &text);

    // Reads the rest of the current element: nested elements become custom
    // objects, non-blank text the element text; former children that the
    // element does not list again are deleted. Throws a QString on a reader
    // error.
    void loadCustomobjects(QXmlStreamReader &reader, Network *network);
    // Keeps the attributes that are not in the known list: "id" sets the id,
    // "name" the name, any other becomes a property of that name.
    void loadUnknownAttributes(const QXmlStreamAttributes &attributes, const QStringList &known);
    // Writes "name" (when set), "id" and the dynamic properties as attributes.
    void saveDynamicProperties(QXmlStreamWriter &writer);

signals:
    void beforeDestroyed(Kavrela::NetObject *obj);
    void changed(NetObject *obj, int flags);
    void objectNameChanged(QString name);
    void idChanged(int id);

protected:
    // Emits beforeDestroyed(this), then tells every linked object. Runs once.
    void callBeforeDestroyed();
    // Records bits for this object on root (this object when root is null),
    // opens a batch there and returns the root.
    NetObject *startSetChanged(NetObject *root, int bits);
    // Closes the batch of root; the root emits its record when its outermost
    // batch ends. A null root emits this object's record at once.
    void endSetChanged(NetObject *root);

    // Property snapshot of change sets.
    void endPropertiesSnapshot();
    void resetPropertiesSnapshot();
    void keepProperty(const QString &key, const QVariant &value);
    void waitSnapshotForProperty(const QString &key);
    bool propertyIsWaitingForSnapshot(const QString &key) const;
    void updateWaitingPropertySnapshot(const QString &key, const QVariant &value);
    bool propertyChanged(const QString &key, const QVariant &value) const;
    void updateMapIfPropertyChanged(const QString &key, const QVariant &value, bool onlyChanged,
                                    QMap<QString, QVariant> *map, bool updateSnapshot);
    QMap<QString, QVariant> dynamicPropertiesToVariantMap() const;

    // True once the network that held this object as a child has taken it
    // off to delete it: an object that would delete itself later when the
    // objects it depends on go need not, it is deleted at once anyway.
    bool isDiscarded() const { return m_discarded; }

    // Sets the property named like an attribute: a declared property when
    // the class has a writable one of that name (read-only ones ignore it),
    // otherwise a dynamic property.
    void setAttributeProperty(const QString &name, const QString &value);

private:
    friend class Network;
    friend class NetworkPrivate;

    struct PendingChange
    {
        QPointer<NetObject> sender;
        int bits;
    };

    void recordChange(NetObject *sender, int bits);
    void emitRecordedChanges();
    void relayObjectNameChanged(const QString &name);

    int m_id = 0;
    QList<NetObject *> m_links;
    // Pending changes per sender, in order of first recording.
    QVector<PendingChange> m_changeRecord;
    QHash<NetObject *, int> m_changeIndex;
    int m_batchDepth = 0;
    bool m_emitting = false;
    bool m_new = true;
    QMap<QString, QVariant> m_snapshot;
    QStringList m_waiting;
    bool m_destroying = false;
    bool m_discarded = false;
};

} // namespace Kavrela
