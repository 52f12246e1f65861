// The staleness protocol of the legacy objects and the network's update
// pass, unknown attributes, and the meta-object interfaces of the road
// classes.
#include "roadfixture.h"
#include "testregistry.h"

#include "legacy/model/customobject.h"
#include "messagelog.h"

#include <QMetaEnum>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QtTest>

using namespace RoadFixture;

// Checks when road objects recompute their geometry, how they load and write XML attributes, and
// what their meta-objects publish. The update tests build a small net, put signal spies on it and
// read getters: reading a stale value makes the object emit dirty(), and a net that holds the
// object answers with a pass that refreshes what is stale. The loading tests feed short XML
// elements to load() and look at the resulting properties. The meta-object tests are table driven,
// with rows that name a class as text and metaObjectOf() turning that name into a meta-object.
// Each test builds its own objects, so the tests share no state beyond the type registration in
// initTestCase().
class TestLegacyProtocol : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void staleGetterRunsOnePass();
    void unregisteredKeepsStaleValue();
    void getterInsideHookIsRefused();
    void nothingStaleNothingEmitted();
    void emitDirtyQueued();
    void reloadDropsDynamicProperties();
    void customObjectRoundTrip();
    // Qt Test pairs a slot with its data slot by the _data suffix, so properties() runs once per
    // row added here. Renaming one means renaming the other.
    void properties_data();
    void properties();
    void signalOrder_data();
    void signalOrder();
    void enumerations();
    void disallowedComplement();
};

void TestLegacyProtocol::initTestCase()
{
    // Signals such as objectAdded(NetObject*) carry this pointer. Registering it under the name
    // used in the signatures lets Qt store the argument in a QVariant, for spies and queued
    // connections.
    qRegisterMetaType<NetObject *>("NetObject*");
}

void TestLegacyProtocol::staleGetterRunsOnePass()
{
    // Two edges meet at the junction b: ab is 100 long and bc is 80 long. Nothing calls update()
    // here, so all objects are still stale when the first getter is read.
    RecordingNet net;
    Node *a = addNode(net, 0, 0, Node::DeadEnd);
    Node *b = addNode(net, 100, 0, Node::Junction);
    Node *c = addNode(net, 100, 80, Node::DeadEnd);
    Edge *ab = addEdge(net, a, b, 1, 1);
    Edge *bc = addEdge(net, b, c, 2, 0);
    QSignalSpy changed(&net, &Kavrel::changed);

    // This single read has to trigger the pass. The lane comes out shorter than the 100 between
    // the nodes, while the edge itself still measures 100 at the end of the test.
    const double length = ab->lanes().at(0)->length();
    QVERIFY2(length > 80 && length < 100, qPrintable(QString::number(length)));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), true);
    // The count is kept for two checks: a set of the same pointers must be equally large, so no
    // object is reported twice in the pass, and the later getters must not make the list grow.
    const int reported = net.reported.size();
    // Only a lane of ab was read, yet bc and b are reported too: the pass covers the stale objects
    // of the net, not just the one that asked.
    QVERIFY(net.reported.contains(ab) && net.reported.contains(bc) && net.reported.contains(b));
    QCOMPARE(QSet<NetObject *>(net.reported.begin(), net.reported.end()).size(), reported);

    // Everything is fresh now: no getter starts another pass.
    QSignalSpy abDirty(ab, &NetObject::dirty);
    // These spies are created after the pass, so they count only what the reads below emit. bc
    // needs two lanes for the index 1 used here.
    QSignalSpy bDirty(b, &NetObject::dirty);
    QSignalSpy laneDirty(bc->lanes().at(1), &NetObject::dirty);
    QCOMPARE(ab->length(), ab->length());
    b->shape();
    bc->lanes().at(1)->skeleton();
    bc->lanes().at(1)->split(0)->shape();
    bc->lanes().at(1)->stopline()->line();
    QCOMPARE(abDirty.size() + bDirty.size() + laneDirty.size(), 0);
    QCOMPARE(net.reported.size(), reported);
    QVERIFY(!b->shape().isEmpty());
    QVERIFY(std::fabs(ab->length() - 100) < 0.01);
}

void TestLegacyProtocol::unregisteredKeepsStaleValue()
{
    // The nodes go into the net but the edge is built by hand and never added, so its dirty() and
    // that of its lane reach no net that would recompute them.
    Kavrel net;
    Node *a = addNode(net, 0, 0, Node::DeadEnd);
    Node *b = addNode(net, 100, 0, Node::DeadEnd);
    auto *edge = new Edge();
    edge->setStart(a);
    edge->setEnd(b);
    auto *lane = new Lane(edge);
    edge->insertLane(0, lane);
    QSignalSpy dirty(lane, &NetObject::dirty);
    // Without a pass the getters return what the objects started with: zero lengths, an empty
    // skeleton and a NaN position. Callers of an unregistered object must expect these values
    // rather than a wait or a failure.
    QCOMPARE(lane->length(), 0.0);
    QVERIFY(lane->fullSkeleton().isEmpty());
    QVERIFY(edge->length() == 0.0);
    QVERIFY(qIsNaN(lane->split(0)->pos().x()));
    // Each stale getter announced itself; nobody recomputed.
    QCOMPARE(dirty.size(), 2);
    // The net was never given the edge, so the test has to delete it, and does so while the net
    // and the two end nodes still exist.
    delete edge;
}

void TestLegacyProtocol::getterInsideHookIsRefused()
{
    RecordingNet net;
    Node *a = addNode(net, 0, 0, Node::DeadEnd);
    Node *b = addNode(net, 100, 0, Node::DeadEnd);
    Edge *edge = addEdge(net, a, b, 1, 0);
    Lane *lane = edge->lanes().at(0);
    QSignalSpy warnings(&net, &Kavrel::warning);
    double inside = -1;
    // The hook runs while the pass is reporting objects. Since inside starts at -1 and any length
    // is at least 0, the guard lets the body run once, for the edge only; later calls return
    // early.
    net.hook = [&](NetObject *obj) {
        if (obj != edge || inside >= 0)
            return;
        // Changing the width makes the lane stale in the middle of the pass, so the getter on the
        // next line asks for a nested pass. The net refuses it with a warning, and the getter
        // returns the value it already has.
        lane->setWidth(5);
        inside = lane->fullLength();
    };
    // This read starts the outer pass and therefore the hook. Its result equals the one seen
    // inside the hook, because the refused request changed nothing.
    const double first = lane->fullLength();
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings.at(0).at(0).toString(),
             QStringLiteral("Kavrel::updateGeometry() recursive call"));
    QCOMPARE(inside, first);
    // The change made in the hook is picked up by the next pass.
    net.hook = nullptr;
    // Clearing the hook first also matters for lifetime: the lambda holds references to locals
    // that are destroyed before net, which was declared ahead of them.
    QCOMPARE(lane->width(), 5.0);
    QVERIFY(std::fabs(lane->fullLength() - 100) < 0.01);
}

void TestLegacyProtocol::nothingStaleNothingEmitted()
{
    RecordingNet net;
    Node *a = addNode(net, 0, 0, Node::DeadEnd);
    Node *b = addNode(net, 100, 0, Node::DeadEnd);
    addEdge(net, a, b, 1, 1);
    // The first update makes everything fresh. The record is cleared and the spy created only
    // afterwards, so both see the second update alone, which must neither report an object nor
    // emit changed().
    update(net);
    net.reported.clear();
    QSignalSpy changed(&net, &Kavrel::changed);
    update(net);
    QCOMPARE(changed.size(), 0);
    QVERIFY(net.reported.isEmpty());
}

void TestLegacyProtocol::emitDirtyQueued()
{
    RecordingNet net;
    Node *a = addNode(net, 0, 0, Node::DeadEnd);
    update(net);
    net.reported.clear();
    // Moving the node only marks it stale. No pass runs until dirty() is emitted, which is why the
    // list is still empty after the queued call has been posted.
    a->setPos(at(5, 5));
    // The method is looked up by its name as text, so emitDirty() has to stay known to the
    // meta-object; signalOrder() checks that as well. The call waits in the event queue until
    // processEvents().
    QMetaObject::invokeMethod(a, "emitDirty", Qt::QueuedConnection);
    QVERIFY(net.reported.isEmpty());
    QCoreApplication::processEvents();
    // Comparing with a one-element list demands that the node is reported exactly once and nothing
    // else is.
    QCOMPARE(net.reported, QList<NetObject *>{a});
}

void TestLegacyProtocol::reloadDropsDynamicProperties()
{
    Kavrel net;
    auto *obj = new CustomObject();
    net.addItem(obj, 0);
    const QString first = QStringLiteral("<Thing id=\"8\" a=\"1\" b=\"2\">text</Thing>");
    QXmlStreamReader reader;
    openElement(reader, first);
    // The id attribute goes to id(), while a and b, which the class does not know, become dynamic
    // properties. The element's text ends up in extended().
    obj->load(reader, &net);
    QCOMPARE(obj->property("a").toString(), QStringLiteral("1"));
    QCOMPARE(obj->property("b").toString(), QStringLiteral("2"));
    QCOMPARE(obj->extended(), QStringLiteral("text"));
    QCOMPARE(obj->id(), 8);

    QXmlStreamReader again;
    openElement(again, QStringLiteral("<Thing id=\"8\" b=\"3\"/>"));
    // Loading into the same object replaces the earlier state instead of merging with it: a is
    // absent from the new element and must vanish, b changes from 2 to 3, and the missing text
    // empties extended().
    obj->load(again, &net);
    QVERIFY(!obj->property("a").isValid());
    QCOMPARE(obj->property("b").toString(), QStringLiteral("3"));
    QVERIFY(obj->extended().isEmpty());
    QVERIFY(!obj->dynamicPropertyNames().contains("a"));

    // A road class keeps what it does not read the same way.
    Node *node = addNode(net, 0, 0);
    QXmlStreamReader nodeReader;
    openElement(nodeReader, QStringLiteral("<Node id=\"3\" name=\"N\" pos=\"30.5,50.4\" "
                                           "type=\"Junction\" colour=\"red\"/>"));
    // Of these attributes colour is the one the node does not read itself, so it is kept as a
    // dynamic property, while name becomes the object name.
    node->load(nodeReader, &net);
    QCOMPARE(node->property("colour").toString(), QStringLiteral("red"));
    QCOMPARE(node->objectName(), QStringLiteral("N"));
    QXmlStreamReader nodeAgain;
    openElement(nodeAgain, QStringLiteral("<Node id=\"3\" pos=\"30.5,50.4\" type=\"Junction\"/>"));
    node->load(nodeAgain, &net);
    QVERIFY(!node->property("colour").isValid());
}

void TestLegacyProtocol::customObjectRoundTrip()
{
    Kavrel net;
    // The text is compared character by character after writing, so attribute order, the position
    // of the text before the nested elements, and the self-closing form must all survive.
    const QString text = QStringLiteral(
        "<Extra id=\"5\" k=\"v\">note<Inner id=\"6\" x=\"1\"/><Inner id=\"7\"/></Extra>");
    auto *obj = new CustomObject(&net);
    QXmlStreamReader reader;
    openElement(reader, text);
    obj->load(reader, &net);
    net.addItem(obj, 0);
    // The tag name is kept as the object name, and nested elements become child objects. Finding
    // id 6 through the net shows that children are registered too, not just the outer object.
    QCOMPARE(obj->objectName(), QStringLiteral("Extra"));
    QCOMPARE(obj->children().size(), 2);
    QCOMPARE(written(obj, false), text);
    QCOMPARE(net.findObject(6)->property("x").toString(), QStringLiteral("1"));
}

// Property rows: class, property, type name, writable, notify signature.
void TestLegacyProtocol::properties_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("notify");

    // The class and property make the row name, for example "Lane.width", which is what a failure
    // prints. An empty notify text stands for a property without a notify signal.
    const auto row = [](const char *cls, const char *prop, const char *type, bool writable,
                        const char *notify) {
        QTest::newRow(qPrintable(QStringLiteral("%1.%2").arg(cls, prop)))
            << cls << prop << type << writable << notify;
    };
    row("NetObject", "id", "int", false, "idChanged(int)");
    row("NetObject", "name", "QString", true, "objectNameChanged(QString)");
    row("NetObject", "extended", "QString", true, "");
    row("Node", "type", "Type", true, "typeChanged(QVariant)");
    row("Node", "pos", "QPointF", true, "posChanged(QVariant)");
    row("Node", "autoShape", "bool", true, "autoShapeChanged(QVariant)");
    row("Node", "granule", "QObject*", false, "");
    row("Edge", "forwardLanes", "int", true, "forwardLanesChanged(QVariant)");
    row("Edge", "backwardLanes", "int", true, "backwardLanesChanged(QVariant)");
    row("Edge", "length", "double", false, "lengthChanged(QVariant)");
    row("Edge", "lanesOffset", "double", true, "lanesOffsetChanged(QVariant)");
    row("Edge", "autoSkeleton", "bool", true, "autoSkeletonChanged(QVariant)");
    row("Lane", "forward", "bool", true, "forwardChanged(QVariant)");
    row("Lane", "width", "double", true, "widthChanged(QVariant)");
    row("Lane", "offset", "double", true, "offsetChanged(QVariant)");
    row("Lane", "length", "double", false, "");
    row("Lane", "fullLength", "double", false, "");
    row("Lane", "autoSkeleton", "bool", true, "autoSkeletonChanged(QVariant)");
    row("Lane", "giveWay", "bool", true, "giveWayChanged(QVariant)");
    // Type names are compared as text, so the qualified form expected for Lane and the unqualified
    // one expected for Split are different strings and cannot be swapped.
    row("Lane", "allowed", "Split::VehicleClasses", true, "allowedChanged(QVariant)");
    row("Lane", "disallowed", "Split::VehicleClasses", true, "disallowedChanged(QVariant)");
    row("Lane", "maxSpeed", "double", true, "maxSpeedChanged(double)");
    row("Split", "distance", "double", true, "distanceChanged(QVariant)");
    row("Split", "allowed", "VehicleClasses", true, "allowedChanged(QVariant)");
    row("Split", "disallowed", "VehicleClasses", true, "disallowedChanged(QVariant)");
    row("Split", "maxSpeed", "double", true, "maxSpeedChanged(double)");
    row("Split", "pos", "QPointF", false, "posChanged(QVariant)");
    row("Stopline", "distance", "double", true, "distanceChanged(QVariant)");
    row("Stopline", "autoDistance", "bool", true, "autoDistanceChanged(QVariant)");
    row("Stopline", "excludeFromNodeShape", "bool", true, "");
    row("Connection", "autoSkeleton", "bool", true, "autoSkeletonChanged(QVariant)");
    row("Connection", "signalGroupsNames", "QStringList", false, "");
    row("Connection", "signalGroupsTlId", "QStringList", false, "");
    row("Connection", "length", "double", false, "lengthChanged(double)");
    row("Connection", "startOffset", "double", true, "startOffsetChanged(double)");
    row("Connection", "endOffset", "double", true, "endOffsetChanged(double)");
    row("Connection", "maxSpeed", "double", true, "maxSpeedChanged(double)");
    row("Connection", "granule", "QObject*", false, "");
}

namespace {

// Finds the meta-object whose class name equals the given text exactly, or returns nullptr, which
// the callers catch with QVERIFY. A class used in a new data row must also be added to the array.
const QMetaObject *metaObjectOf(const QString &name)
{
    static const QMetaObject *const all[] = {&NetObject::staticMetaObject, &Node::staticMetaObject,
                                             &Edge::staticMetaObject,      &Lane::staticMetaObject,
                                             &Split::staticMetaObject,     &Stopline::staticMetaObject,
                                             &Connection::staticMetaObject, &Kavrel::staticMetaObject};
    for (const QMetaObject *mo : all) {
        if (name == QLatin1String(mo->className()))
            return mo;
    }
    return nullptr;
}

// The class's own signals, in declaration order.
QStringList ownSignals(const QMetaObject *mo)
{
    QStringList list;
    // Starting at methodOffset() skips inherited methods, so QObject's destroyed(), for instance,
    // does not appear. Signatures come out normalized: a const QString & parameter reads as
    // QString.
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
        const QMetaMethod method = mo->method(i);
        if (method.methodType() == QMetaMethod::Signal)
            list << QString::fromLatin1(method.methodSignature());
    }
    return list;
}

} // namespace

void TestLegacyProtocol::properties()
{
    QFETCH(QString, className);
    QFETCH(QString, property);
    QFETCH(QString, type);
    QFETCH(bool, writable);
    QFETCH(QString, notify);
    const QMetaObject *mo = metaObjectOf(className);
    QVERIFY(mo);
    const int index = mo->indexOfProperty(qPrintable(property));
    // indexOfProperty() also searches base classes and gives -1 when it finds nothing. Requiring
    // at least propertyOffset() rejects both cases, so the class must declare the property itself.
    QVERIFY(index >= mo->propertyOffset());
    const QMetaProperty prop = mo->property(index);
    QCOMPARE(QString::fromLatin1(prop.typeName()), type);
    QVERIFY(prop.isReadable());
    QCOMPARE(prop.isWritable(), writable);
    QCOMPARE(prop.hasNotifySignal(), !notify.isEmpty());
    // Without a notify signal there is no valid method to take a signature from, so the comparison
    // is limited to rows that expect one.
    if (!notify.isEmpty())
        QCOMPARE(QString::fromLatin1(prop.notifySignal().methodSignature()), notify);
}

void TestLegacyProtocol::signalOrder_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QStringList>("expected");
    // Lists are compared element by element, so a signal that is added, removed or moved fails the
    // row even if the set of names looks right.
    QTest::newRow("NetObject") << "NetObject"
                               << QStringList{"beforeDestroyed(NetObject*)", "dirty()",
                                              "objectNameChanged(QString)", "idChanged(int)"};
    QTest::newRow("Kavrel") << "Kavrel"
                            << QStringList{"objectAdded(NetObject*)", "objectRemoved(NetObject*)",
                                           "changed(bool)", "warning(QString)"};
    // objectNameChanged(QString) is expected here as well as for NetObject because ownSignals()
    // ignores inherited ones: Node has to declare its own.
    QTest::newRow("Node") << "Node"
                          << QStringList{"posChanged(QVariant)", "typeChanged(QVariant)",
                                         "objectNameChanged(QString)", "autoShapeChanged(QVariant)"};
    QTest::newRow("Edge") << "Edge"
                          << QStringList{"forwardLanesChanged(QVariant)",
                                         "backwardLanesChanged(QVariant)", "lengthChanged(QVariant)",
                                         "autoSkeletonChanged(QVariant)", "lanesOffsetChanged(QVariant)"};
    QTest::newRow("Lane") << "Lane"
                          << QStringList{"forwardChanged(QVariant)", "widthChanged(QVariant)",
                                         "offsetChanged(QVariant)", "autoSkeletonChanged(QVariant)",
                                         "giveWayChanged(QVariant)", "allowedChanged(QVariant)",
                                         "disallowedChanged(QVariant)", "maxSpeedChanged(double)"};
    QTest::newRow("Split") << "Split"
                           << QStringList{"distanceChanged(QVariant)", "allowedChanged(QVariant)",
                                          "disallowedChanged(QVariant)", "maxSpeedChanged(double)",
                                          "posChanged(QVariant)"};
    QTest::newRow("Stopline") << "Stopline"
                              << QStringList{"distanceChanged(QVariant)", "autoDistanceChanged(QVariant)",
                                             "excludeFromNodeShapeChanged(QVariant)"};
    QTest::newRow("Connection") << "Connection"
                                << QStringList{"autoSkeletonChanged(QVariant)", "lengthChanged(double)",
                                               "startOffsetChanged(double)", "endOffsetChanged(double)",
                                               "cp1Changed(QVariant)", "cp2Changed(QVariant)",
                                               "maxSpeedChanged(double)"};
}

void TestLegacyProtocol::signalOrder()
{
    QFETCH(QString, className);
    QFETCH(QStringList, expected);
    const QMetaObject *mo = metaObjectOf(className);
    QVERIFY(mo);
    QCOMPARE(ownSignals(mo), expected);
    if (className == QLatin1String("NetObject")) {
        // The offset plus one pins dirty() as the second method of NetObject, right after
        // beforeDestroyed(NetObject*).
        QCOMPARE(mo->method(mo->methodOffset() + 1).methodSignature(), QByteArray("dirty()"));
        QVERIFY(mo->indexOfMethod("emitDirty()") >= 0);
    }
    if (className == QLatin1String("Kavrel")) {
        // indexOfSlot() finds slots of any access level, so the protected updateGeometry() can be
        // looked up by text and its access checked separately.
        const int slot = mo->indexOfSlot("updateGeometry()");
        QVERIFY(slot >= 0);
        QCOMPARE(mo->method(slot).access(), QMetaMethod::Protected);
        QCOMPARE(mo->method(mo->indexOfSlot("beforeObjectRemovedSlot(NetObject*)")).access(),
                 QMetaMethod::Private);
    }
}

void TestLegacyProtocol::enumerations()
{
    const QMetaEnum type = QMetaEnum::fromType<Node::Type>();
    QCOMPARE(type.keyCount(), 3);
    QCOMPARE(type.keyToValue("DeadEnd"), 0);
    QCOMPARE(type.keyToValue("Junction"), 1);
    QCOMPARE(type.keyToValue("Controlled"), 2);

    const QMetaEnum classes = QMetaEnum::fromType<Split::VehicleClasses>();
    QVERIFY(classes.isFlag());
    // The order counts too, since the loop compares key i with entry i. vcAll must stay last
    // because the loop leaves the last entry out of the union.
    const QList<QPair<const char *, int>> expected{
        {"vcIgnoring", 0},     {"vcPrivate", 1},         {"vcEmergency", 2},
        {"vcPassenger", 32},   {"vcBus", 256},           {"vcTruck", 2048},
        {"vcTram", 8192},      {"vcMotorcycle", 131072}, {"vcBicycle", 524288},
        {"vcPedestrian", 1048576}, {"vcTrolleybus", 8388608}, {"vcAll", 10103075}};
    QCOMPARE(classes.keyCount(), expected.size());
    // Collects the bits of all classes but vcAll. They do not overlap, so the union equals their
    // sum: 1 + 2 + 32 + 256 + 2048 + 8192 + 131072 + 524288 + 1048576 + 8388608 = 10103075.
    int union_ = 0;
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(classes.key(i), expected.at(i).first);
        QCOMPARE(classes.value(i), expected.at(i).second);
        if (i + 1 < expected.size())
            union_ |= expected.at(i).second;
    }
    QCOMPARE(union_, int(Split::vcAll));
    // Ten names fit the twelve keys less vcIgnoring and vcAll, and the list begins with vcPrivate
    // rather than the zero value.
    QCOMPARE(Split::VehicleClassesStringList().size(), 10);
    QCOMPARE(Split::VehicleClassesStringList().first(), QStringLiteral("vcPrivate"));
    // Names are written in key order with spaces between them, but the full set collapses to the
    // single name vcAll. Reading accepts a bar as separator in any order: 256 + 1 gives 257.
    QCOMPARE(Split::VehicleClasses2String(Split::VehicleClasses(Split::vcBus | Split::vcTram)),
             QStringLiteral("vcBus vcTram"));
    QCOMPARE(Split::VehicleClasses2String(Split::vcAll), QStringLiteral("vcAll"));
    QCOMPARE(int(Split::String2VehicleClasses(QStringLiteral("vcBus|vcPrivate"))), 257);
}

void TestLegacyProtocol::disallowedComplement()
{
    // A split without a lane is enough here, as the two masks depend only on each other. It has no
    // parent, so the test deletes it.
    auto *split = new Split(nullptr);
    // Each mask is the other's complement within vcAll. Allowing 1 + 256 = 257 leaves 10103075 -
    // 257 = 10102818 disallowed.
    split->setAllowed(Split::VehicleClasses(Split::vcPrivate | Split::vcBus));
    QCOMPARE(split->property("disallowed").value<Split::VehicleClasses>(),
             Split::VehicleClasses(Split::vcAll & ~(Split::vcPrivate | Split::vcBus)));
    // The reverse direction, written through the property system with the exact flag type in the
    // variant: disallowing vcTram, 8192, leaves 10094883 allowed.
    split->setProperty("disallowed", QVariant::fromValue(Split::VehicleClasses(Split::vcTram)));
    QCOMPARE(int(split->allowed()), Split::vcAll & ~Split::vcTram);
    delete split;
}

// The class with Q_OBJECT is defined in a .cpp, so the moc output has to be included below it,
// where the full class definition is visible; otherwise its meta-object code would be missing at
// link time.
KAV_TEST(TestLegacyProtocol)
#include "tst_legacyprotocol.moc"
