// The scene network: layers, the item tables, the rebuild queue and its
// timer, display modes, load cancelling and the order of teardown.
#include "scenefixtures.h"
#include "testregistry.h"

#include "dragdropmarker.h"
#include "geometryeditor.h"
#include "layer.h"

#include "geometry/geoshape.h"

#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QPointer>
#include <QProcess>
#include <QtTest>

using namespace Kavrelga;
using namespace SceneTest;

// One counter is shared by every test in the process, so an item leaked by one test would also
// break later tests that expect it to be back at 0.
int SceneTest::TestItem::alive = 0;

namespace {

// Lets posted events run without letting a 100 ms timer expire.
void settle()
{
    // This delivers only events already posted. It neither waits nor polls timers, so queued work
    // can run while the rebuild timer stays pending.
    QCoreApplication::sendPostedEvents();
}

TestItem *itemOf(Networkg &net, Kavrela::NetObject *obj)
{
    // The cast is unchecked: it holds only while the registered factory makes TestItem or a
    // subclass. A null result stays null, so callers can test it.
    return static_cast<TestItem *>(net.object2item(obj));
}

// The order is the expected stacking order. The index gives both the position in layers() and the
// z value, so Nodes at index 6 is expected at z 0.6.
const char *const layerNames[] = {
    "Geometries",         "EdgeGroups", "Edges",          "Lanes",
    "PtStops",            "Marking",    "Nodes",          "Connections",
    "Crosswalks",         "Stoplines",  "Routes",         "EmergencyDetectors",
    "Detectors",          "DetectorGroups", "CompositeDetectors", "Tazs",
    "Markers",            "Selection"};

// Shows markers of both kinds on an item of the network.
class EditedItem : public TestItem, public GeometryEditor
{
public:
    EditedItem(Kavrela::NetObject *obj, Kavrela::GeoUtil *geoUtil, QGraphicsItem *parent)
        : TestItem(obj, geoUtil, parent), GeometryEditor(this)
    {
    }
    // The markers are deleted in the destructor body because dragMarkers still exists there. They
    // hold the address of that list, which is gone once the members are destroyed.
    ~EditedItem() override { deleteMarkers(&dragMarkers); }
    void showMarkers()
    {
        Kavrela::GeoShape ring;
        ring << QPointF(0, 0) << QPointF(10, 0) << QPointF(10, 10);
        // The three points of the ring give three editor markers. These are kept apart from the
        // two drag markers below, so markers() is expected to report 3 and not 5.
        startEdit(ring);
        for (int i = 0; i < 2; ++i) {
            auto *marker = new DragDropMarker(QPointF(i, i), QVariantMap(), this);
            // The marker gets the address of the list, not a copy, so the list must outlive every
            // marker registered with it.
            marker->setRegistry(&dragMarkers);
            dragMarkers.append(marker);
        }
    }
    QList<DragDropMarker *> dragMarkers;
};

class EditedFactory : public TestFactory
{
public:
    GenericGraphicsItem *createItem(Kavrela::NetObject *obj, QGraphicsItem *parent,
                                    Kavrela::GeoUtil *geoUtil) override
    {
        // The item is also kept under its own type so that tests can call showMarkers() without a
        // cast. The list doesn't own the items, and its pointers dangle once the network or scene
        // has deleted them.
        auto *item = new EditedItem(obj, geoUtil, parent);
        items.append(item);
        return item;
    }
    QList<EditedItem *> items;
};

} // namespace

// Apart from the probe test, the slots build their own scene and network. The scene is normally
// declared first, so the network is destroyed while its scene still exists; sceneDeletedFirst()
// reverses this on purpose.
class TestSceneNetwork : public QObject
{
    Q_OBJECT

private slots:
    void layersInTableOrder()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        const QList<Layer *> layers = net.layers();
        QCOMPARE(layers.size(), 18);
        for (int i = 0; i < 18; ++i) {
            QCOMPARE(layers.at(i)->objectName(), QString::fromLatin1(layerNames[i]));
            // qFuzzyCompare is relative and can't compare against 0, which is the z value of the
            // first layer. Adding 1 to both sides avoids that.
            QVERIFY(qFuzzyCompare(1 + layers.at(i)->zValue(), 1 + 0.1 * i));
            QCOMPARE(layers.at(i)->scene(), &scene);
            // A layer is tied to the scene twice, as a graphics item and as a QObject child.
            // setScene() below shows that the two ties can part.
            QCOMPARE(layers.at(i)->parent(), &scene);
            QCOMPARE(layers.at(i)->network(), &net);
        }
        QCOMPARE(net.layer(Networkg::layerCompostiteDetectors)->objectName(),
                 QStringLiteral("CompositeDetectors"));
        QCOMPARE(net.layer(Networkg::layerTaz)->objectName(), QStringLiteral("Tazs"));
    }

    void insertLayer_data()
    {
        QTest::addColumn<QString>("predecessor");
        QTest::addColumn<int>("position");
        QTest::addColumn<double>("z");
        // Nodes has index 6 and z 0.6, the next layer has z 0.7. The new layer takes index 7 and
        // the middle, 0.65, so no other layer needs a new z value.
        QTest::newRow("after Nodes") << "Nodes" << 7 << 0.65;
        // Selection is last with z 1.7 and has no successor to halve the gap with, so the new
        // layer goes one full step of 0.1 above it.
        QTest::newRow("after Selection") << "Selection" << 18 << 1.8;
        // A predecessor that isn't found is no error: the layer is appended exactly as if it
        // followed the last one.
        QTest::newRow("unknown name") << "Nowhere" << 18 << 1.8;
        QTest::newRow("empty name") << "" << 18 << 1.8;
    }

    void insertLayer()
    {
        QFETCH(QString, predecessor);
        QFETCH(int, position);
        QFETCH(double, z);
        QGraphicsScene scene;
        Networkg net(&scene);
        Layer *layer = net.insertLayer(QStringLiteral("Extra"), predecessor);
        QCOMPARE(net.layers().size(), 19);
        QCOMPARE(net.layers().indexOf(layer), position);
        QVERIFY(qAbs(layer->zValue() - z) < 1e-9);
        QCOMPARE(layer->scene(), &scene);
    }

    void layerLookup()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        QVERIFY(!net.layer(QStringLiteral("Nowhere")));
        // Names need not be unique. The new layer lands behind Edges at index 3 and pushes the
        // original Nodes from 6 to 7. The lookup still returns the one at 7, so the last match in
        // the list wins.
        Layer *earlier = net.insertLayer(QStringLiteral("Nodes"), QStringLiteral("Edges"));
        QCOMPARE(net.layers().indexOf(earlier), 3);
        QCOMPARE(net.layers().indexOf(net.layer(QStringLiteral("Nodes"))), 7);
        Layer *later = net.insertLayer(QStringLiteral("Nodes"), QStringLiteral("Selection"));
        QCOMPARE(net.layer(QStringLiteral("Nodes")), later);
        Layer *layer = net.layers().first();
        QCOMPARE(layer->boundingRect(), QRectF());
        // The upcast makes the check start from a plain item pointer. qgraphicsitem_cast then
        // relies on the type number of Layer agreeing with its type().
        QCOMPARE(qgraphicsitem_cast<Layer *>(static_cast<QGraphicsItem *>(layer)), layer);
    }

    void setScene()
    {
        QGraphicsScene first;
        QGraphicsScene second;
        Networkg net(&first);
        net.setScene(&second);
        QCOMPARE(net.scene(), &second);
        for (Layer *layer : net.layers()) {
            QCOMPARE(layer->scene(), &second);
            // Moving to another scene changes only the graphics side. The first scene stays the
            // QObject parent and would still delete the layers when it is destroyed.
            QCOMPARE(layer->parent(), &first);
        }
        QVERIFY(first.items().isEmpty());
        // A null scene clears only the network's own pointer; the layers remain where they were,
        // in the second scene.
        net.setScene(nullptr);
        QVERIFY(!net.scene());
        QCOMPARE(net.layers().first()->scene(), &second);

        // Without a scene the layers are still created, but have no QObject parent. They enter a
        // scene once setScene() gets one.
        Networkg loose(nullptr);
        QCOMPARE(loose.layers().size(), 18);
        QVERIFY(!loose.layers().first()->parent());
        loose.setScene(&first);
        QCOMPARE(loose.layers().last()->scene(), &first);
    }

    void burstRebuiltOnce()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        TestFactory factory;
        net.registerNetObject(&factory);
        QVector<Kavrela::NetObject *> points;
        for (int i = 0; i < 5; ++i)
            points << addPoint(&net, i, i);
        QElapsedTimer clock;
        clock.start();
        for (Kavrela::NetObject *p : points) {
            // The items can be looked up before the timer has fired; only their first rebuild
            // waits for it.
            TestItem *item = itemOf(net, p);
            QVERIFY(item);
            QCOMPARE(Networkg::layerOf(item), net.layer(Networkg::layerNodes));
            QCOMPARE(net.item2object(item), p);
        }
        settle();
        QVERIFY(itemOf(net, points.last())->changes.isEmpty());
        // QTRY_COMPARE runs the event loop until the value matches, which lets the timer expire.
        // The clock was started after the points were added, so it measures slightly less than the
        // full interval.
        QTRY_COMPARE(itemOf(net, points.last())->changes.size(), 1);
        // The timer fires no earlier than its interval (coarse timers may
        // run up to 5 % early).
        QVERIFY(clock.elapsed() >= 90);
        for (Kavrela::NetObject *p : points)
            QCOMPARE(itemOf(net, p)->changes, QVector<int>{0xFFFF});
        // The wait is longer than the 100 ms interval, so a timer that kept repeating would show
        // up as a second change.
        QTest::qWait(150);
        QCOMPARE(itemOf(net, points.first())->changes.size(), 1);

        // A second registration makes no second item.
        TestItem *item = itemOf(net, points.first());
        net.addItem(points.first(), 0);
        QCOMPARE(itemOf(net, points.first()), item);
        QCOMPARE(factory.calls, 5);
    }

    void changeWhileTimerRuns()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        TestFactory factory;
        net.registerNetObject(&factory);
        Kavrela::NetObject *a = addPoint(&net);
        QTRY_COMPARE(itemOf(net, a)->changes.size(), 1);

        // Without a running timer a change applies at once with its bits.
        a->setProperty("pos", QPointF(5, 5));
        // No event loop runs between the property change and this check, so the update must have
        // happened inside setProperty().
        QCOMPARE(itemOf(net, a)->changes.size(), 2);
        QCOMPARE(itemOf(net, a)->changes.last(), 1);

        // While the timer runs, changes are queued once.
        Kavrela::NetObject *b = addPoint(&net, 1, 1);
        for (int i = 0; i < 3; ++i)
            a->setProperty("pos", QPointF(6 + i, 6));
        // The three changes leave the count at 2 for now. When the timer started by b expires, a
        // is handled in the same pass and gets one call with 0xFFFF, not three calls with bit 1.
        QCOMPARE(itemOf(net, a)->changes.size(), 2);
        QTRY_COMPARE(itemOf(net, b)->changes.size(), 1);
        QCOMPARE(itemOf(net, a)->changes.size(), 3);
        QCOMPARE(itemOf(net, a)->changes.last(), 0xFFFF);
    }

    void expiryWithNothingPendingRebuildsAll()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        TestFactory factory;
        net.registerNetObject(&factory);
        Kavrela::NetObject *a = addPoint(&net);
        QTRY_COMPARE(itemOf(net, a)->changes.size(), 1);
        Kavrela::NetObject *b = addPoint(&net, 1, 1);
        QVERIFY(itemOf(net, b));
        delete b; // leaves the pending list; the timer keeps running
        // Nothing changed on a itself. Its count goes from 1 to 2 because an expiry with an empty
        // pending list is taken as a request to rebuild everything.
        QTRY_COMPARE(itemOf(net, a)->changes.size(), 2);
        QCOMPARE(itemOf(net, a)->changes.last(), 0xFFFF);
    }

    void removalQueuesNeeded()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        TestFactory needyFactory(QStringLiteral("SceneTest::NeedyObject"));
        net.registerNetObject(&needyFactory);
        auto *other = new NeedyObject;
        net.addItem(other, 0);
        auto *needy = new NeedyObject;
        net.addItem(needy, 0);
        QTRY_COMPARE(itemOf(net, other)->changes.size(), 1);
        // The dependency is set after both first rebuilds, so the second change of other can come
        // only from the removal of needy.
        needy->needed.insert(other);
        QVERIFY(net.object2item(needy));
        const int before = TestItem::alive;
        delete needy;
        // The item must go within the delete of its object, not at the next timer expiry.
        QCOMPARE(TestItem::alive, before - 1);
        QVERIFY(!net.object2item(needy));
        QTRY_COMPARE(itemOf(net, other)->changes.size(), 2);

        // An object that never had an item only leaves the list.
        auto *plain = new Kavrela::CustomObject(nullptr);
        net.addItem(plain, 0);
        delete plain;
        QVERIFY(!net.item2object(nullptr));
    }

    void registrationQueuesNeeded()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        TestFactory needyFactory(QStringLiteral("SceneTest::NeedyObject"));
        net.registerNetObject(&needyFactory);
        auto *other = new NeedyObject;
        net.addItem(other, 0);
        QTRY_COMPARE(itemOf(net, other)->changes.size(), 1);
        auto *signalGroupLike = new Kavrela::CustomObject(nullptr);
        net.addItem(signalGroupLike, 0);
        auto *needy = new NeedyObject;
        // The set must be filled before addItem(), because registration is what queues the needed
        // objects. The expiry that builds needy for the first time then takes other from 1 to 2.
        needy->needed.insert(other);
        net.addItem(needy, 0);
        QTRY_COMPARE(itemOf(net, needy)->changes.size(), 1);
        QCOMPARE(itemOf(net, other)->changes.size(), 2);
    }

    void factories()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        // A null factory is ignored, so the point added next still finds no factory and causes the
        // warning.
        net.registerNetObject(nullptr);
        // The expected message must be announced before the call that emits it. The test also
        // fails if the message never comes.
        QTest::ignoreMessage(QtWarningMsg,
                             "Kavrelg::afterObjectAdded: invalid object type Kavrela::PointObject");
        Kavrela::NetObject *a = addPoint(&net);
        QVERIFY(!net.object2item(a));

        TestFactory first(QStringLiteral("Kavrela::PointObject"), QStringLiteral("Nodes"));
        TestFactory second(QStringLiteral("Kavrela::PointObject"), QStringLiteral("Geometries"));
        net.registerNetObject(&first);
        // Registering a second factory for the same class replaces the first. The layer name of
        // the new factory decides the parent, hence Geometries and not Nodes.
        net.registerNetObject(&second);
        Kavrela::NetObject *b = addPoint(&net);
        QCOMPARE(first.calls, 0);
        QCOMPARE(second.calls, 1);
        QCOMPARE(net.object2item(b)->parentItem(), net.layer(Networkg::layerGeometries));

        // This factory is called but returns no item. The network must accept that and keep no
        // entry for the object.
        TestFactory nothing(QStringLiteral("Kavrela::PointObject"), QStringLiteral("Nodes"), true);
        net.registerNetObject(&nothing);
        Kavrela::NetObject *c = addPoint(&net);
        QCOMPARE(nothing.calls, 1);
        QVERIFY(!net.object2item(c));

        // With an unknown layer name the item is still made and can be looked up, but it has no
        // parent and so belongs to no scene.
        TestFactory noLayer(QStringLiteral("Kavrela::PointObject"), QStringLiteral("Nowhere"));
        net.registerNetObject(&noLayer);
        Kavrela::NetObject *d = addPoint(&net);
        QVERIFY(net.object2item(d));
        QVERIFY(!net.object2item(d)->parentItem());
        QVERIFY(!net.object2item(d)->scene());
    }

    void classesWithoutItemGiveNoWarning()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        auto *custom = new Kavrela::CustomObject(nullptr);
        net.addItem(custom, 0); // an unexpected warning fails the test
        QVERIFY(!net.object2item(custom));
    }

    void modesHandedDown()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        TestFactory factory;
        net.registerNetObject(&factory);
        Kavrela::NetObject *a = addPoint(&net);
        QTRY_COMPARE(itemOf(net, a)->changes.size(), 1);

        net.setReadOnly(true);
        QVERIFY(net.isReadOnly());
        QVERIFY(itemOf(net, a)->isReadOnly());
        // The timer is idle here, so the mode change rebuilds the item at once. The flag must be
        // set before that rebuild, which readOnlyAtChange records; setting the same value again
        // does nothing.
        QCOMPARE(itemOf(net, a)->changes.size(), 2);
        QCOMPARE(itemOf(net, a)->readOnlyAtChange.last(), true);
        net.setReadOnly(true);
        QCOMPARE(itemOf(net, a)->changes.size(), 2);

        net.setWireframe(true);
        QVERIFY(itemOf(net, a)->wireframe);
        QVERIFY(!itemOf(net, a)->isVisible());
        // Items made later get both modes before their first rebuild.
        Kavrela::NetObject *b = addPoint(&net, 1, 1);
        QVERIFY(itemOf(net, b)->wireframe);
        QVERIFY(itemOf(net, b)->isReadOnly());
        QTRY_COMPARE(itemOf(net, b)->changes.size(), 1);
        QCOMPARE(itemOf(net, b)->readOnlyAtChange.first(), true);
        net.setWireframe(false);
        QVERIFY(itemOf(net, a)->isVisible());
    }

    void boundingRectOfVisibleItems()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        QVERIFY(net.boundingRect().isNull());
        TestFactory factory;
        net.registerNetObject(&factory);
        Kavrela::NetObject *a = addPoint(&net);
        Kavrela::NetObject *b = addPoint(&net);
        net.object2item(a)->setPos(10, 10);
        net.object2item(b)->setPos(-10, 0);
        // The items reach 1 unit around their positions. (10, 10) covers x 9 to 11 and y 9 to 11,
        // (-10, 0) covers x -11 to -9 and y -1 to 1, which unite to 22 by 12 from (-11, -1).
        QCOMPARE(net.boundingRect(), QRectF(-11, -1, 22, 12));
        // The dirty cache stopped the timer after a full rebuild.
        QCOMPARE(itemOf(net, a)->changes.size(), 1);
        net.object2item(b)->hide();
        a->setProperty("pos", QPointF(1, 1));
        // Only a still counts. The test item stays at (10, 10) when the pos property changes, so
        // the rectangle is 2 by 2 from (9, 9).
        QCOMPARE(net.boundingRect(), QRectF(9, 9, 2, 2));
    }

    void breakLoadWithoutLoad_data()
    {
        QTest::addColumn<bool>("whileReading");
        QTest::newRow("no load running") << false;
        QTest::newRow("load broken while reading") << true;
    }

    void breakLoadWithoutLoad()
    {
        QFETCH(bool, whileReading);
        QGraphicsScene scene;
        Networkg net(&scene);
        const QString file = QStringLiteral(KAV_FIXTURES_DIR "/network-full.xml");
        if (whileReading) {
            QMetaObject::Connection c = connect(&net, &Kavrela::Network::loadProgress, &net,
                                                [&net](qlonglong offset, int, int) {
                                                    // An offset above 0 means that reading has begun, so
                                                    // the break hits a running load, which then returns
                                                    // false.
                                                    if (offset > 0)
                                                        net.breakLoad();
                                                });
            QVERIFY(!net.load(file));
            // Without this the handler would break the second load as well.
            disconnect(c);
        } else {
            net.breakLoad();
        }
        // In both rows the earlier break must leave nothing behind that cancels this load.
        QVERIFY(net.load(file));
        QVERIFY(!net.children().isEmpty());
        QVERIFY(net.findChildren<Kavrela::NetObject *>().size() > 5);
    }

    void sceneDeletedFirst()
    {
        // The scene is on the heap so that it can be deleted while the network lives on. That
        // takes the layers, items and markers with it, and the network must drop its pointers to
        // them.
        auto *scene = new QGraphicsScene;
        Networkg net(scene);
        EditedFactory factory;
        net.registerNetObject(&factory);
        addPoint(&net);
        addPoint(&net, 3, 3);
        for (EditedItem *item : factory.items)
            item->showMarkers();
        QCOMPARE(factory.items.first()->markers().size(), 3);
        QVERIFY(factory.items.first()->markers().first()->scene() == scene);
        delete scene;
        QVERIFY(net.layers().isEmpty());
        QVERIFY(!net.scene());
        QCOMPARE(TestItem::alive, 0);
        // Later registrations and removals find no layer and no scene.
        Kavrela::NetObject *late = addPoint(&net, 5, 5);
        // The object still gets an item, now without a layer to put it in, and deleting the object
        // or clearing the network must cope with that.
        QVERIFY(net.object2item(late));
        delete late;
        net.clear();
    }

    void networkDeletedFirst()
    {
        QGraphicsScene scene;
        {
            // The inner scope ends the network before the scene. Its destructor must take even the
            // 18 empty layers out of the scene, unlike clear(), which leaves them.
            Networkg net(&scene);
            EditedFactory factory;
            net.registerNetObject(&factory);
            addPoint(&net);
            addPoint(&net, 3, 3);
            for (EditedItem *item : factory.items)
                item->showMarkers();
            QVERIFY(scene.items().size() > 18);
        }
        QVERIFY(scene.items().isEmpty());
        QCOMPARE(TestItem::alive, 0);
    }

    void clearWithMarkers()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        EditedFactory factory;
        net.registerNetObject(&factory);
        addPoint(&net);
        for (EditedItem *item : factory.items)
            item->showMarkers();
        net.clear();
        QCOMPARE(TestItem::alive, 0);
        // Only the layers remain: the items and both kinds of markers are gone, and the network
        // can be filled again.
        QCOMPARE(scene.items().size(), 18);
        QVERIFY(net.findChildren<Kavrela::NetObject *>().isEmpty());
    }

    void cursorsUnderCoreApplication_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("core application") << "core" << "layers 18 before 0 after 0";
        QTest::newRow("gui application") << "gui" << "layers 18 before 0 after 24";
    }

    void cursorsUnderCoreApplication()
    {
        QFETCH(QString, mode);
        QFETCH(QString, expected);
        QProcess probe;
        // The probe runs as a separate process because a process can hold only one application
        // object, and the mode selects which kind it creates.
        probe.start(QStringLiteral(KAV_COREAPP_PROBE), {mode});
        // This returns false on a timeout of 60 s and also when the program could not be started.
        QVERIFY(probe.waitForFinished(60000));
        // The exit code means something only after a normal exit, so a crash is ruled out first.
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 0);
        QCOMPARE(QString::fromLatin1(probe.readAllStandardOutput()).trimmed(), expected);
    }
};

// The class with Q_OBJECT is defined in a source file, so the moc output has to be included below,
// after the class definition.
KAV_TEST(TestSceneNetwork)
#include "tst_scenenetwork.moc"
