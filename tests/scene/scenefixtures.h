// Helpers shared by the scene tests: a test item class, its factory, and
// model objects made without a document.
#pragma once

#include "genericgraphicsitem.h"
#include "netobjectfactory.h"
#include "networkg.h"

#include "model/customobject.h"
#include "model/netobjecttype.h"

#include <QPainter>
#include <QVector>
#include <QXmlStreamReader>

namespace SceneTest {

// Counts what the scene network asks of it.
class TestItem : public Kavrelga::GenericGraphicsItem
{
public:
    // The item keeps a plain pointer to the object and does not own it. The static counter lets a
    // test see whether items are deleted along with their objects.
    TestItem(Kavrela::NetObject *obj, Kavrela::GeoUtil *geoUtil, QGraphicsItem *parent)
        : GenericGraphicsItem(parent, geoUtil), object(obj)
    {
        ++alive;
    }
    ~TestItem() override { --alive; }

    QRectF boundingRect() const override { return QRectF(-1, -1, 2, 2); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
    void objectChanged(int flags) override
    {
        // Reading the position takes the object's change record.
        object->pos();
        // Both lists grow together, so the same index gives the flags of a call and whether the
        // item was read-only at that moment.
        changes.append(flags);
        readOnlyAtChange.append(isReadOnly());
    }
    void setWireframe(bool on) override
    {
        // The value is recorded and then passed on, so the base class still behaves as it does for
        // a real item.
        wireframe = on;
        GenericGraphicsItem::setWireframe(on);
    }
    Kavrela::NetObject *networkObject() override { return object; }

    Kavrela::NetObject *object;
    QVector<int> changes;
    QVector<bool> readOnlyAtChange;
    bool wireframe = false;
    static int alive;
};

class TestFactory : public Kavrelga::NetObjectFactory
{
public:
    explicit TestFactory(QString cls = QStringLiteral("Kavrela::PointObject"),
                         QString layer = QStringLiteral("Nodes"), bool makeNull = false)
        : m_class(std::move(cls)), m_layer(std::move(layer)), m_null(makeNull)
    {
    }
    QString className() override { return m_class; }
    QString layerName() override { return m_layer; }
    Kavrelga::GenericGraphicsItem *createItem(Kavrela::NetObject *obj, QGraphicsItem *parent,
                                              Kavrela::GeoUtil *geoUtil) override
    {
        // Counted before the null case, so a test can tell a factory that returned nothing from
        // one that was never asked.
        ++calls;
        if (m_null)
            return nullptr;
        return new TestItem(obj, geoUtil, parent);
    }
    int calls = 0;

private:
    QString m_class;
    QString m_layer;
    bool m_null;
};

// A model object read from one element through the object-type table.
inline Kavrela::NetObject *readObject(const QString &xml, Kavrela::Network *net)
{
    QXmlStreamReader reader(xml);
    // Skips the document start up to the first element. atEnd() is also true after a parse error,
    // so broken text ends the loop.
    while (!reader.atEnd() && !reader.isStartElement())
        reader.readNext();
    for (const Kavrela::NetObjectType &type : Kavrela::netObjectTypes) {
        if (type.tag == reader.name() && type.fromStream) {
            // The first type with a matching tag decides, and its result is returned even if it is
            // null. The parent is set only for an object that was made.
            Kavrela::NetObject *obj = type.fromStream(reader, net, true);
            if (obj)
                obj->setParent(net);
            return obj;
        }
    }
    return nullptr;
}

inline Kavrela::NetObject *addPoint(Kavrela::Network *net, double x = 0, double y = 0)
{
    // The coordinates go through the text form, so the point is built by the same reader as one
    // from a document.
    Kavrela::NetObject *obj = readObject(
        QStringLiteral("<PointObject pos=\"%1,%2\" type=\"t\"/>").arg(x).arg(y), net);
    if (obj)
        net->addItem(obj, 0);
    return obj;
}

} // namespace SceneTest

namespace SceneTest {

// A model object whose drawing others depend on.
class NeedyObject : public Kavrela::NetObject
{
    Q_OBJECT
    Q_PROPERTY(QString className READ className USER true)

public:
    explicit NeedyObject(QObject *parent = nullptr) : NetObject(parent) {}
    // Called here and not left to the base class, because once this destructor has finished,
    // virtual calls no longer reach NeedyObject.
    ~NeedyObject() override { callBeforeDestroyed(); }
    QSet<Kavrela::NetObject *> neededToplevelObjects() override { return needed; }
    QString jsonTag() const override { return QStringLiteral("needy"); }
    QString className() const { return QStringLiteral("Needy object"); }
    void touch() { emit changed(this, 1); }

    // Filled by the test. The pointers are not owned, so an object must be taken out before it is
    // deleted.
    QSet<Kavrela::NetObject *> needed;
};

} // namespace SceneTest
