// Common base of every object of the legacy network model.
#pragma once

#include "legacy/geometry/generation.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QXmlStreamAttributes;
class QXmlStreamReader;
class QXmlStreamWriter;

class Kavrel;

// A legacy network object: an integer id that the network hands out, the
// object name, the element text and the attributes no class reads (dynamic
// properties).
//
// Staleness protocol: a class that caches derived values keeps a stale mark;
// a getter of a cached value emits dirty() first when the mark is set. The
// network connects dirty() of every registered object to its
// updateGeometry() slot, which recomputes every stale object of the network
// in one pass (calling the objects' updateGeometry()) before the getter
// returns.
//
// Every concrete class calls callBeforeDestroyed() first thing in its
// destructor (or where its destructor says), so that the network drops the
// id while the object is still whole.
class KAVREL_EXPORT NetObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int id READ id NOTIFY idChanged)
    Q_PROPERTY(QString name READ objectName WRITE setObjectName NOTIFY objectNameChanged)
    Q_PROPERTY(QString extended READ extended WRITE setExtended)

public:
    explicit NetObject(QObject *parent = nullptr);
    ~NetObject() override;

    // Writes the custom-object children and the element text; every class
    // writes its own element and calls this just before ending it.
    virtual void save(QXmlStreamWriter &writer, bool full);
    virtual void load(QXmlStreamReader &reader, Kavrel *network);
    virtual QList<NetObject *> linkedObjects() const;
    virtual QSet<NetObject *> neededToplevelObjects();

    int id() const { return m_id; }
    // The name, or the id in decimal when the name is empty.
    QString printableName() const;
    // The ancestor (or this object) whose parent is the network.
    NetObject *topLevelObject();
    void setObjectName(const QString &name);
    // The element text, kept in the dynamic property "#text".
    QString extended() const;
    void setExtended(const QString &text);

    Q_INVOKABLE void emitDirty();

    // Reads the rest of the current element: nested elements become custom
    // objects (an existing one with the element's id is read again in
    // place), non-blank text the element text; former custom-object children
    // the element does not list again are deleted. Throws a QString on a
    // reader error.
    void loadCustomobjects(QXmlStreamReader &reader, Kavrel *network);
    // Keeps the attributes that are neither "#text" nor known: "id" sets the
    // id, "name" the name, any other becomes a dynamic property; dynamic
    // properties the element no longer carries are removed. A name with a
    // control character throws "'name' attribute is invalid" with the
    // reader's position.
    void loadUnknownAttributes(QXmlStreamReader &reader, const QXmlStreamAttributes &attributes,
                               const QStringList &known);
    // Writes "name" (when set), "id" and the dynamic properties as attributes;
    // throws a message naming the object when its name holds a control
    // character.
    void saveDynamicProperties(QXmlStreamWriter &writer);

signals:
    void beforeDestroyed(NetObject *obj);
    void dirty();
    void objectNameChanged(QString name);
    void idChanged(int id);

protected:
    // Throws the message that the value of the property cannot be written:
    // it holds a character no document can hold.
    [[noreturn]] void throwValueNotWritable(const QString &name) const;

    // Recomputes the object's cached values when it is stale; true when it
    // did (the object changed). The network's pass calls it.
    virtual bool updateGeometry();

    // Reads the content of the current element until it ends: element(id)
    // reads a child element of the class's own kinds and returns true; any
    // other child element is read by the custom object with its id (taken off
    // reuse) or by a new custom child. Non-blank text becomes the element
    // text. Throws a QString on a reader error.
    void readContent(QXmlStreamReader &reader, Kavrel *network, QList<QPointer<QObject>> &reuse,
                     const std::function<bool(int id)> &element);

    // Puts the listed children, read from a document in this order, in that
    // order on the places they hold among the children, the others staying
    // where they are: a child that a read made again (an undo) is written
    // back at its place, not after its brothers. Those gone since (a child
    // read may take another with it) are passed over; nothing moves when one
    // of the others is no child or is listed twice.
    void placeChildren(const QList<QPointer<NetObject>> &inReadOrder);

    // Emits beforeDestroyed(this) once.
    void callBeforeDestroyed();
    bool isBeingDestroyed() const { return m_destroying; }

    // Reports children that come and go to the network, whose geometry
    // update takes new objects in.
    void childEvent(QChildEvent *event) override;

private:
    friend class Kavrel;
    friend class KavrelPrivate;
    friend class RemovalWatch;

    void relayObjectNameChanged(const QString &name);

    int m_id = 0;
    bool m_destroying = false;
    // On the pending list of the network's geometry pass.
    bool m_pending = false;
    // What the geometry pass makes of the object's class (its step and
    // whether it is a node, an edge or a route), noted by the pass the first
    // time it looks, when the object is whole; the pass's list sweeps then
    // leave the object's QObject data alone. 0: not noted yet.
    quint8 m_passKind = 0;
    // Index on the network's child list while the network deletes its
    // children (-1 otherwise).
    int m_teardownIndex = -1;
};

Q_DECLARE_METATYPE(NetObject *)
