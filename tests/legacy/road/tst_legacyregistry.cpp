// The legacy network's id registry, its removal road and clear(), and the
// attribute readers that never throw.
#include "roadfixture.h"
#include "testregistry.h"

#include "legacy/model/customobject.h"
#include "legacy/control/granule.h"
#include "legacy/control/signalgroup.h"
#include "legacy/model/xmlreaders.h"

#include <QSignalSpy>
#include <QtTest>

using namespace RoadFixture;

// Checks the id registry of a network through addItem, findObject, deletion of items and clear,
// then the free functions that read XML attributes. Each registry test builds its own network on
// the stack, adds heap objects and compares ids, lookups and recorded signals, so no state passes
// between tests. The reader tests run once per row of their _data slot and share attributesWith,
// which builds the attribute list. Only the metatype registration in initTestCase has to come
// before the rest.
class TestLegacyRegistry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void newIds();
    void duplicateIdIsRenumbered();
    void addingTwiceEmitsNothing();
    void parentBeforeChildren();
    void keepsExistingParent();
    void removalRoad();
    void removalNotTracked();
    void clearDeletesInClassOrder();

    void readBool_data();
    void readBool();
    void readInt_data();
    void readInt();
    void readDouble_data();
    void readDouble();
    void readString_data();
    void readString();
    void idAndPositionPrefix();
};

void TestLegacyRegistry::initTestCase()
{
    // QSignalSpy stores signal arguments as QVariant and looks their types up by name; without
    // this registration the object pointers of objectAdded and objectRemoved may not be recorded.
    qRegisterMetaType<NetObject *>("NetObject*");
}

// An id of 0 asks for a new one, which is one below the lowest id used so far. The first two
// objects get -1 and -2; after an explicit -7 the next is -8, and the gap from -3 to -6 stays
// unused. The positive 12 does not move the counter, so the next is -9.
void TestLegacyRegistry::newIds()
{
    Kavrel net;
    auto *a = new CustomObject();
    auto *b = new CustomObject();
    net.addItem(a, 0);
    net.addItem(b, 0);
    QCOMPARE(a->id(), -1);
    QCOMPARE(b->id(), -2);
    QCOMPARE(a->parent(), &net);

    auto *c = new CustomObject();
    net.addItem(c, -7);
    QCOMPARE(c->id(), -7);
    auto *d = new CustomObject();
    net.addItem(d, 0);
    QCOMPARE(d->id(), -8);

    auto *e = new CustomObject();
    net.addItem(e, 12);
    auto *f = new CustomObject();
    net.addItem(f, 0);
    QCOMPARE(e->id(), 12);
    QCOMPARE(f->id(), -9);
    QCOMPARE(net.findObject(12), e);
    QCOMPARE(net.findObject(-7), c);
    // 0 is only a request for an id and never a key, so nothing is found under it even after
    // several objects were added with it.
    QCOMPARE(net.findObject(0), nullptr);
}

// The object that came first keeps the id. The later one is still registered, under a new negative
// id, and one warning names the id that clashed.
void TestLegacyRegistry::duplicateIdIsRenumbered()
{
    Kavrel net;
    QSignalSpy warnings(&net, &Kavrel::warning);
    auto *a = new CustomObject();
    auto *b = new CustomObject();
    net.addItem(a, 5);
    net.addItem(b, 5);
    QCOMPARE(a->id(), 5);
    QCOMPARE(b->id(), -1);
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings.at(0).at(0).toString(), QStringLiteral("item with id 5 already exist in network"));
    QCOMPARE(net.findObject(5), a);
    QCOMPARE(net.findObject(-1), b);
}

// Adding a registered object again is a no-op, whether with 0 or with its own id: it is not
// renumbered, not treated as a duplicate of itself, and announced once.
void TestLegacyRegistry::addingTwiceEmitsNothing()
{
    Kavrel net;
    QSignalSpy added(&net, &Kavrel::objectAdded);
    auto *a = new CustomObject();
    net.addItem(a, 0);
    net.addItem(a, 0);
    net.addItem(a, a->id());
    QCOMPARE(added.size(), 1);
    QCOMPARE(a->id(), -1);
    QCOMPARE(net.findObject(-1), a);
}

// Adding an object also registers the network objects among its QObject children. The parent is
// numbered and announced first, then the children in creation order, so a listener knows the node
// before it hears of what hangs on it.
void TestLegacyRegistry::parentBeforeChildren()
{
    Kavrel net;
    QSignalSpy added(&net, &Kavrel::objectAdded);
    auto *node = new Node();
    auto *first = new CustomObject(node);
    auto *second = new CustomObject(node);
    new QObject(node); // not a network object: passed over
    net.addItem(node, 0);
    QCOMPARE(added.size(), 3);
    QCOMPARE(added.at(0).at(0).value<NetObject *>(), node);
    QCOMPARE(added.at(1).at(0).value<NetObject *>(), first);
    QCOMPARE(added.at(2).at(0).value<NetObject *>(), second);
    QCOMPARE(node->id(), -1);
    QCOMPARE(first->id(), -2);
    QCOMPARE(second->id(), -3);
}

// The network becomes the parent only of objects that have none. Here holder keeps a; being
// declared after net it is destroyed first, so a is deleted while the network still exists.
void TestLegacyRegistry::keepsExistingParent()
{
    Kavrel net;
    QObject holder;
    auto *a = new CustomObject(&holder);
    net.addItem(a, 0);
    QCOMPARE(a->parent(), &holder);
    // A null object is ignored and does not occupy the id passed with it.
    net.addItem(nullptr, 3);
    QCOMPARE(net.findObject(3), nullptr);
}

// Deleting a registered object is enough to take it out of the network: the lookup fails,
// objectRemoved fires and its id joins the removed list in order of deletion, negative ids
// included.
void TestLegacyRegistry::removalRoad()
{
    Kavrel net;
    QSignalSpy removed(&net, &Kavrel::objectRemoved);
    QSignalSpy changed(&net, &Kavrel::changed);
    auto *a = new CustomObject();
    auto *b = new CustomObject();
    net.addItem(a, 4);
    net.addItem(b, 0);
    delete a;
    QCOMPARE(removed.size(), 1);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), true);
    QCOMPARE(net.findObject(4), nullptr);
    delete b;
    QCOMPARE(removed.size(), 2);
    // changed reports a switch of the state, not each removal: the network is already changed, so
    // the second deletion adds no signal.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(net.removedObjects(), (QList<int>{4, -1}));
    QVERIFY(net.isChanged());

    auto *again = new CustomObject();
    net.addItem(again, 4);
    // An id in use again no longer counts as removed, so adding an object under 4 turns the list
    // {4, -1} into {-1}.
    QCOMPARE(net.removedObjects(), QList<int>{-1});
}

// With tracking off the removed list is frozen in both directions: deleting id 6 does not add it,
// and using id 4 again does not take out the 4 recorded earlier.
void TestLegacyRegistry::removalNotTracked()
{
    Kavrel net;
    auto *a = new CustomObject();
    net.addItem(a, 4);
    delete a;
    QCOMPARE(net.removedObjects(), QList<int>{4});
    net.setTrackRemovedObjects(false);
    auto *b = new CustomObject();
    net.addItem(b, 6);
    delete b;
    auto *c = new CustomObject();
    net.addItem(c, 4);
    QCOMPARE(net.removedObjects(), QList<int>{4});
}

// clear() deletes by class rather than by insertion: the signal group, then nodes, then the
// granule, then the remaining objects in the order they were added. The objects are added in a
// different order, so plain insertion order would fail here.
void TestLegacyRegistry::clearDeletesInClassOrder()
{
    Kavrel net;
    auto *first = new CustomObject();
    net.addItem(first, 1);
    auto *granule = new Granule();
    net.addItem(granule, 2);
    Node *a = addNode(net, 0, 0);
    Node *b = addNode(net, 100, 0);
    Edge *edge = addEdge(net, a, b, 1, 1);
    granule->addNode(a);
    auto *group = new SignalGroup();
    net.addItem(group, 3);
    auto *last = new CustomObject();
    net.addItem(last, 4);
    // The edge lists the granule although only its node a was added to it.
    QCOMPARE(edge->granules(), QList<Granule *>{granule});

    // The spies start after the network is built, so they hold only what clear() emits.
    QSignalSpy removed(&net, &Kavrel::objectRemoved);
    QSignalSpy changed(&net, &Kavrel::changed);
    net.clear();

    // The objects behind these pointers are gone by now. They may be compared as addresses but
    // must not be dereferenced.
    QList<NetObject *> order;
    for (const QList<QVariant> &args : qAsConst(removed))
        order.append(carried(args.at(0)));
    QCOMPARE(order.first(), group);
    const int nodeA = order.indexOf(a);
    const int nodeB = order.indexOf(b);
    const int granuleAt = order.indexOf(granule);
    // indexOf gives -1 for an object that was never announced and 0 is the signal group, so > 0
    // checks both presence and order.
    QVERIFY(nodeA > 0 && nodeB > 0);
    QVERIFY(granuleAt > qMax(nodeA, nodeB));
    QVERIFY(order.indexOf(first) > granuleAt);
    QVERIFY(order.indexOf(last) > order.indexOf(first));
    QVERIFY(order.indexOf(edge) > 0);

    QVERIFY(net.children().isEmpty());
    // Objects deleted by clear() are not listed as removed, the changed flag ends false, and
    // numbering starts again at -1.
    QVERIFY(net.removedObjects().isEmpty());
    QCOMPARE(net.isChanged(), false);
    QCOMPARE(changed.last().at(0).toBool(), false);
    auto *fresh = new CustomObject();
    net.addItem(fresh, 0);
    QCOMPARE(fresh->id(), -1);
}

// Reader rows: attribute text (null: absent), expected value.
void TestLegacyRegistry::readBool_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<bool>("expected");
    QTest::newRow("true") << "true" << false << true;
    // The default applies only to an absent attribute. Text that is present but is not exactly
    // "true" reads as false, even with a default of true.
    QTest::newRow("capital") << "True" << true << false;
    QTest::newRow("digit") << "1" << true << false;
    QTest::newRow("empty") << "" << true << false;
    QTest::newRow("absent, default true") << QString() << true << true;
    QTest::newRow("absent, default false") << QString() << false << false;
}

namespace {

QXmlStreamAttributes attributesWith(const QString &value)
{
    QXmlStreamAttributes attributes;
    // An unrelated attribute is always present, so the absent case is a list without "a" rather
    // than a list with nothing in it.
    attributes.append(QStringLiteral("other"), QStringLiteral("x"));
    // Tests for null, not for empty, so that an empty text still becomes a present attribute.
    if (!value.isNull())
        attributes.append(QStringLiteral("a"), value);
    return attributes;
}

} // namespace

void TestLegacyRegistry::readBool()
{
    QFETCH(QString, value);
    QFETCH(bool, defaultValue);
    QFETCH(bool, expected);
    QStringList known;
    QCOMPARE(readBoolAttribute(attributesWith(value), known, QStringLiteral("a"), defaultValue),
             expected);
    // The reader notes the name as known even when the attribute is absent or unreadable.
    QCOMPARE(known, QStringList{QStringLiteral("a")});
}

void TestLegacyRegistry::readInt_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("number") << "42" << 42;
    QTest::newRow("negative") << "-7" << -7;
    // The whole text has to be a number: the leading 12 is not used, and the result is the same 0
    // as for an absent attribute.
    QTest::newRow("trailing letters") << "12abc" << 0;
    QTest::newRow("fraction") << "1.5" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("absent") << QString() << 0;
}

void TestLegacyRegistry::readInt()
{
    QFETCH(QString, value);
    QFETCH(int, expected);
    QStringList known;
    QCOMPARE(readIntAttribute(attributesWith(value), known, QStringLiteral("a")), expected);
    QCOMPARE(known, QStringList{QStringLiteral("a")});
}

void TestLegacyRegistry::readDouble_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("number") << "2.5" << 2.5;
    QTest::newRow("exponent") << "-1e3" << -1000.0;
    // Failure gives NaN here, which unlike the 0 of the integer reader cannot be mistaken for a
    // written value.
    QTest::newRow("trailing letters") << "12abc" << qQNaN();
    QTest::newRow("empty") << "" << qQNaN();
    QTest::newRow("absent") << QString() << qQNaN();
}

void TestLegacyRegistry::readDouble()
{
    QFETCH(QString, value);
    QFETCH(double, expected);
    QStringList known;
    const double read = readDoubleAttribute(attributesWith(value), known, QStringLiteral("a"));
    // NaN is not equal to itself under ==, so a failed read is checked with qIsNaN.
    if (qIsNaN(expected))
        QVERIFY(qIsNaN(read));
    else
        QCOMPARE(read, expected);
    QCOMPARE(known, QStringList{QStringLiteral("a")});
}

void TestLegacyRegistry::readString_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("null");
    QTest::newRow("text") << "abc" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("absent") << QString() << true;
}

void TestLegacyRegistry::readString()
{
    QFETCH(QString, value);
    QFETCH(bool, null);
    QStringList known;
    const QString read = readStringAttribute(attributesWith(value), known, QStringLiteral("a"));
    // QString compares null and empty as equal, so only isNull can tell an absent attribute from
    // an empty one.
    QCOMPARE(read.isNull(), null);
    if (!null)
        QCOMPARE(read, value);
    QCOMPARE(known, QStringList{QStringLiteral("a")});
}

void TestLegacyRegistry::idAndPositionPrefix()
{
    QXmlStreamReader reader;
    openElement(reader, QStringLiteral("<Doc>\n  <Thing id=\"x12\"/></Doc>"));
    // Moves on before the loop, which would otherwise stop at once on a start element already
    // reached. The loop also passes the white space between the two tags.
    reader.readNext();
    while (!reader.isStartElement())
        reader.readNext();
    QCOMPARE(readIdAttribute(reader), 0);
    // The position is the one behind the tag: two blanks and the 17 characters of the Thing
    // element make column 19 of the second line.
    QCOMPARE(xmlPositionPrefix(reader), QStringLiteral("Thing (row 2, column 19): "));
    QXmlStreamReader plain;
    openElement(plain, QStringLiteral("<Thing id=\"-12\"/>"));
    QCOMPARE(readIdAttribute(plain), -12);
    QCOMPARE(msgAttributeNotDefinedOrInvalid.arg(QStringLiteral("dist")),
             QStringLiteral("'dist' attribute not defined or has invalid format"));
}

KAV_TEST(TestLegacyRegistry)
#include "tst_legacyregistry.moc"
