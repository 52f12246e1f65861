// The legacy scene network: layers, the class table, the deferred geometry
// pass, the bounding rectangle, cursors, resources and translations.
#include "legacyscenefixture.h"
#include "testregistry.h"

#include "legacy/scene/itemcursors.h"
#include "legacy/scene/layer.h"

#include "legacy/control/compositedetector.h"
#include "legacy/control/detector.h"
#include "legacy/control/detectorgroup.h"
#include "legacy/control/emergencydetector.h"
#include "legacy/control/granule.h"
#include "legacy/control/prioritydetector.h"
#include "legacy/control/ptstop.h"
#include "legacy/control/route.h"
#include "legacy/control/signalgroup.h"
#include "legacy/geometry/geoshape.h"
#include "legacy/model/customobject.h"
#include "legacy/model/polygonobject.h"
#include "legacy/road/crosswalk.h"
#include "legacy/road/walkingarea.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLocale>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

using namespace LegacySceneTest;

namespace {

// Records when the geometry pass reports each object.
class TimedNet : public Kavrelg
{
public:
    // The clock starts with the network, so the times stored here and the values a test reads from
    // clock share one zero and can be subtracted directly.
    explicit TimedNet(QGraphicsScene *scene) : Kavrelg(scene) { clock.start(); }
    QElapsedTimer clock;
    // Filled together with reportPasses and reported, one entry a report, so the same index in the
    // three lists speaks of the same report. A test that clears only reported gives up that match.
    QList<qint64> reportTimes;
    // The timer event (counted from 1) of each report; 0 outside one.
    QList<int> reportPasses;
    QList<NetObject *> reported;
    int timerEvents = 0;

protected:
    // The number is set before the base class runs its pass, because the reports arrive through
    // objectChanged during that call. Setting it back to 0 afterwards lets a report made outside a
    // timer event be told apart. The first event gives 1.
    void timerEvent(QTimerEvent *event) override
    {
        m_pass = ++timerEvents;
        Kavrelg::timerEvent(event);
        m_pass = 0;
    }

private:
    // Called through the virtual function of Kavrelg, so being private here does not hinder it. It
    // only records and does not pass the call on to the base class.
    void objectChanged(NetObject *obj) override
    {
        reportTimes.append(clock.elapsed());
        reportPasses.append(m_pass);
        reported.append(obj);
    }
    int m_pass = 0;
};

// Items of the grouped layers whose place is not within every group that
// holds them (an item drawn in device pixels: its position; one of no size
// is never found anyway). A group's rectangle is gathered in other steps
// than an item's: a nanodegree of rounding is allowed.
int itemsOutsideTheirGroups(const Kavrelg &net)
{
    const double e = 1e-9;
    int outside = 0;
    for (Layer *layer : net.layers()) {
        for (QGraphicsItem *item : layer->items()) {
            // The children count as part of the item's place, so their rectangle is the start and
            // the item's own is joined to it below. An item in device pixels has no fixed size in
            // the scene, so for it both are replaced by a bare point.
            QRectF r = item->mapRectToScene(item->childrenBoundingRect());
            if (item->flags() & QGraphicsItem::ItemIgnoresTransformations)
                r = QRectF(item->scenePos(), QSizeF(0, 0));
            else
                r |= item->mapRectToScene(item->boundingRect());
            // A rectangle without width and height is skipped, except for a device-pixel item: its
            // size was set to zero just above, and its position still has to be checked.
            if (r.isNull() && !(item->flags() & QGraphicsItem::ItemIgnoresTransformations))
                continue;
            r = r.normalized();
            // Groups can be nested, so the walk goes up parent by parent and stops at the first
            // one that is no group. The count is one for each group that fails: an item outside
            // two of its three groups adds 2. Zero therefore means that every checked item fits,
            // while another value is not a number of items.
            for (QGraphicsItem *p = item->parentItem(); p && p->type() == LayerGroup::Type;
                 p = p->parentItem()) {
                const QRectF g = p->mapRectToScene(p->boundingRect()).normalized();
                if (r.left() < g.left() - e || r.right() > g.right() + e || r.top() < g.top() - e
                    || r.bottom() > g.bottom() + e)
                    ++outside;
            }
        }
    }
    return outside;
}

// Builds the file name for the first user interface language of the system, with underscores for
// hyphens: "qkavrelg" and "ru-RU" give "qkavrelg_ru_RU.qm". If the system names no language, "C"
// takes its place.
QString localeFileName(const QString &base)
{
    QString language = QLocale::system().uiLanguages().value(0, QStringLiteral("C"));
    language.replace(QLatin1Char('-'), QLatin1Char('_'));
    return base + QStringLiteral("_") + language + QStringLiteral(".qm");
}

void removeTranslators()
{
    // Only translators that are direct children of the application are found, the same search by
    // which translations() counts them. The list is a copy, so deleting its members during the
    // loop does not disturb it.
    const QList<QTranslator *> all = QCoreApplication::instance()->findChildren<QTranslator *>(
        QString(), Qt::FindDirectChildrenOnly);
    for (QTranslator *t : all) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

// A version 0.9 document with an object of every legacy class.
QString everyClassDocument()
{
    // Returned empty if saving fails. The callers check for that first, since an empty document
    // would otherwise show up as a puzzling load error.
    QString text;
    Kavrel source;
    Node *j = addNode(source, 0, 0, Node::Controlled);
    Node *west = addNode(source, -80, 0, Node::DeadEnd);
    Node *east = addNode(source, 80, 0, Node::DeadEnd);
    Node *north = addNode(source, 0, 80, Node::DeadEnd);
    Edge *in = addEdge(source, west, j, 1, 1);
    Edge *out = addEdge(source, j, east, 1, 1);
    addEdge(source, j, north, 1, 1);
    // Done once all three edges meet at the node, and before the signal group below takes
    // connections().first(), which needs a list that is not empty.
    j->makeConnections();
    auto *route = new Route();
    route->addEdge(in, true);
    route->addEdge(out, true);
    source.addItem(route, 0);
    // Two groups are built, one on the edge into the junction and one on the edge out of it,
    // because the composite detector takes one as its start and the other as its end.
    auto *first = new DetectorGroup(in);
    auto *loop = new Detector(in->lane(0));
    loop->setDistance(20);
    source.addItem(loop, 0);
    first->addDetector(loop);
    source.addItem(first, 0);
    auto *second = new DetectorGroup(out);
    auto *loop2 = new Detector(out->lane(0));
    loop2->setDistance(20);
    source.addItem(loop2, 0);
    second->addDetector(loop2);
    source.addItem(second, 0);
    auto *composite = new CompositeDetector(&source);
    composite->setStart(first);
    composite->setEnd(second);
    source.addItem(composite, 0);
    auto *emergency = new EmergencyDetector(j);
    emergency->setPos(j->pos());
    source.addItem(emergency, 0);
    source.addItem(new PtStop(out->lane(0)), 0);
    auto *crosswalk = new CrossWalk();
    source.addItem(crosswalk, 0);
    crosswalk->setJunction(j);
    // Both lanes belong to one edge. Lane 1 exists because addEdge was asked for one lane each
    // way; with 1 and 0 there would be lane 0 only.
    crosswalk->setLane1(in->lane(0));
    crosswalk->setLane2(in->lane(1));
    auto *area = new WalkingArea(&source);
    source.addItem(area, 0);
    area->addCrossWalk(crosswalk, in->lane(0), true);
    auto *polygon = new PolygonObject(&source);
    // The outline is closed by repeating its first point, so these four points are a triangle.
    polygon->setShape(GeoShape({at(10, 10), at(20, 10), at(20, 20), at(10, 10)}));
    source.addItem(polygon, 0);
    auto *granule = new Granule(&source);
    granule->addNode(j);
    // The signal group is built on the granule and is not passed to addItem itself. classToLayer
    // still requires one among the loaded objects, so it has to be saved along with its granule.
    auto *group = new SignalGroup(granule);
    source.addItem(granule, 0);
    group->addConnection(j->connections().first());
    auto *custom = new CustomObject(&source);
    custom->setObjectName(QStringLiteral("Note"));
    custom->setProperty("text", QStringLiteral("kept"));
    source.addItem(custom, 0);
    QXmlStreamWriter writer(&text);
    if (!source.save(writer, false, true))
        return QString();
    return text;
}

// Whether the scene network draws objects of the class of obj.
bool isDrawn(const QObject *obj)
{
    // Compares the exact class name, so an object of a derived class with its own meta object
    // would not count. loadMakesEveryItem holds the same fifteen names in a list of its own: a
    // newly drawn class has to be added to both.
    static const QByteArrayList drawn = {
        "Node",   "Edge",     "Lane",          "Split",         "Stopline",
        "Connection", "Route", "Detector",     "PtStop",        "EmergencyDetector",
        "DetectorGroup", "CompositeDetector", "CrossWalk", "WalkingArea", "PolygonObject"};
    return drawn.contains(obj->metaObject()->className());
}

// The items of the scene network's layers that stand for an object (not the
// markings, markers or child items).
int objectItemCount(const Kavrelg &net)
{
    int count = 0;
    for (Layer *layer : net.layers()) {
        for (QGraphicsItem *item : layer->items())
            count += net.item2object(item) ? 1 : 0;
    }
    return count;
}

// The items of a network by object id: their rectangles and visibility.
QMap<int, QPair<QRectF, bool>> itemsById(Kavrelg &net)
{
    // Keyed by id, so that two networks holding different object pointers can be compared, and
    // sorted, so that their key lists match in order. Objects without an item are left out.
    QMap<int, QPair<QRectF, bool>> out;
    for (NetObject *obj : net.findChildren<NetObject *>()) {
        if (GenericGraphicsItem *item = net.object2item(obj))
            out.insert(obj->id(), qMakePair(item->sceneBoundingRect(), item->isVisible()));
    }
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one named before the suffix. The tests build their own scenes and networks, so they do not
// depend on each other's order. What they do share is the application: translators installed there
// outlive a test unless it removes them.
class TestLegacySceneNetwork : public QObject
{
    Q_OBJECT

private slots:
    void layersInOrder()
    {
        SceneNet s;
        const QStringList names = {"Geometries",  "Edges",          "Lanes",
                                   "PtStops",     "Marking",        "Nodes",
                                   "Connections", "Crosswalks",     "Stoplines",
                                   "Splits",      "Routes",         "EmergencyDetectors",
                                   "Detectors",   "DetectorGroups", "CompositeDetectors",
                                   "Markers"};
        const QList<Layer *> layers = s.net->layers();
        QCOMPARE(layers.size(), 16);
        for (int i = 0; i < layers.size(); ++i) {
            QCOMPARE(layers.at(i)->objectName(), names.at(i));
            // Compared with a tolerance because 0.1 has no exact binary form: 0.1 * 3 already
            // differs from 0.3 in the last digits.
            QVERIFY(qAbs(layers.at(i)->zValue() - 0.1 * i) < 1e-9);
            QCOMPARE(layers.at(i)->scene(), &s.scene);
            QCOMPARE(layers.at(i)->type(), int(QGraphicsItem::UserType + 10));
            QCOMPARE(s.net->layer(names.at(i)), layers.at(i));
        }
        QVERIFY(!s.net->layer(QStringLiteral("EdgeGroups")));
    }

    // The sixteen standard layers have z values from 0 to 1.5. Appending adds a step of 0.1 to the
    // last one: 1.5 + 0.1 = 1.6 at index 16. In between, the new layer gets the mean of its
    // neighbours: "Nodes" at 0.5 and "Connections" at 0.6 give 0.55, "Geometries" at 0 and "Edges"
    // at 0.1 give 0.05. No other layer has to move.
    void insertLayer_data()
    {
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("z");
        QTest::newRow("no predecessor: appended") << QString() << 16 << 1.6;
        QTest::newRow("unknown predecessor: appended") << "Zones" << 16 << 1.6;
        QTest::newRow("after a middle layer: halfway") << "Nodes" << 6 << 0.55;
        QTest::newRow("after the first layer") << "Geometries" << 1 << 0.05;
        QTest::newRow("after the last layer") << "Markers" << 16 << 1.6;
    }

    void insertLayer()
    {
        QFETCH(QString, after);
        QFETCH(int, index);
        QFETCH(double, z);
        SceneNet s;
        Layer *layer = s.net->insertLayer(QStringLiteral("Extra"), after);
        QCOMPARE(s.net->layers().indexOf(layer), index);
        QVERIFY2(qAbs(layer->zValue() - z) < 1e-9, qPrintable(QString::number(layer->zValue())));
        QCOMPARE(layer->scene(), &s.scene);
        QCOMPARE(layer->objectName(), QStringLiteral("Extra"));
        QCOMPARE(s.net->layers().size(), 17);
    }

    void classToLayer()
    {
        const QString text = everyClassDocument();
        QVERIFY(!text.isEmpty());
        SceneNet s;
        QXmlStreamReader reader(text);
        QVERIFY2(s.net->load(reader, false), qPrintable(s.net->errorString()));

        // An empty layer name marks a class that is held by the network but has no item. The names
        // must be spelled as the meta object gives them, since they are compared as text.
        const struct
        {
            const char *className;
            QString layer;
        } expected[] = {{"Node", Kavrelg::layerNodes},
                        {"Edge", Kavrelg::layerEdges},
                        {"PtStop", Kavrelg::layerPtStops},
                        {"Lane", Kavrelg::layerLanes},
                        {"Stopline", Kavrelg::layerStoplines},
                        {"CrossWalk", Kavrelg::layerCrosswalks},
                        {"Connection", Kavrelg::layerConnections},
                        {"Detector", Kavrelg::layerDetectors},
                        {"EmergencyDetector", Kavrelg::layerEmergencyDetectors},
                        {"DetectorGroup", Kavrelg::layerDetectorGroups},
                        {"CompositeDetector", Kavrelg::layerCompostiteDetectors},
                        {"Split", Kavrelg::layerSplits},
                        {"PolygonObject", Kavrelg::layerGeometries},
                        {"WalkingArea", Kavrelg::layerCrosswalks},
                        {"SignalGroup", QString()},
                        {"Granule", QString()},
                        {"CustomObject", QString()},
                        {"Route", Kavrelg::layerRoutes}};
        const QList<NetObject *> objects = s.net->findChildren<NetObject *>();
        QSet<QByteArray> classes;
        for (NetObject *obj : objects)
            classes.insert(obj->metaObject()->className());
        // The document must contain the class at all. Without this check a class lost in saving or
        // loading would pass, as the inner loop would then find nothing to test.
        for (const auto &row : expected) {
            QVERIFY2(classes.contains(row.className), row.className);
            for (NetObject *obj : objects) {
                if (qstrcmp(obj->metaObject()->className(), row.className) != 0)
                    continue;
                GenericGraphicsItem *item = s.net->object2item(obj);
                if (row.layer.isEmpty()) {
                    QVERIFY2(!item, row.className);
                    continue;
                }
                QVERIFY2(item, row.className);
                QCOMPARE(s.net->item2object(item), obj);
                // The parent of an item can be a group inside the layer, so the layer is asked for
                // with Layer::fromParent and not compared with the parent itself.
                QCOMPARE(Layer::fromParent(item->parentItem()), s.net->layer(row.layer));
                QCOMPARE(item->networkObject(), obj);
                QVERIFY(item->toolTip().startsWith(QLatin1String(row.className) + " "));
                // Built by the load's geometry pass.
                if (item->isVisible())
                    QVERIFY2(!item->boundingRect().isEmpty(), row.className);
            }
        }
        // Neither lookup may fail on input that stands for nothing: a null object has no item, and
        // a layer, though a graphics item too, has no object.
        QVERIFY(!s.net->object2item(nullptr));
        QVERIFY(!s.net->item2object(s.net->layer(Kavrelg::layerNodes)));
        // The markings of an edge lie on their own layer.
        Edgeg *edge = s.item<Edgeg>(s.net->findChildren<Edge *>().first());
        QVERIFY(edge && edge->marking());
        QCOMPARE(Layer::fromParent(edge->marking()->parentItem()),
                 s.net->layer(Kavrelg::layerMarking));
        // Every item draws without a message, plain, selected and edited.
        {
            // The log lives in this block only, so that just the messages of drawing are judged
            // and not those of the node added afterwards.
            MessageLog log;
            for (NetObject *obj : objects) {
                GenericGraphicsItem *item = s.net->object2item(obj);
                if (!item)
                    continue;
                // Drawn twice, because selection and editing can take other paths through the
                // painting code. Edit mode is left again before the next item; the selection is
                // not undone.
                renderItem(item);
                item->setSelected(true);
                item->setEdit(true);
                renderItem(item);
                item->setEdit(false);
            }
            QVERIFY2(log.messages().isEmpty(), qPrintable(log.messages().join('\n')));
        }
        // An object added afterwards gets its item on the same layer.
        Node *extra = addNode(*s.net, 200, 200, Node::DeadEnd);
        QCOMPARE(Layer::fromParent(s.net->object2item(extra)->parentItem()),
                 s.net->layer(Kavrelg::layerNodes));
    }

    void loadMakesEveryItem()
    {
        SceneNet s;
        QVERIFY2(s.net->load(QStringLiteral(KAV_FIXTURES_DIR "/legacy/four-arms.kvl")),
                 qPrintable(s.net->errorString()));
        const QList<NetObject *> objects = s.net->findChildren<NetObject *>();
        int items = 0;
        for (NetObject *obj : objects) {
            const QByteArray cls = obj->metaObject()->className();
            const bool drawn = QByteArrayList{"Node",          "Edge",
                                              "Lane",          "Split",
                                              "Stopline",      "Connection",
                                              "Route",         "Detector",
                                              "PtStop",        "EmergencyDetector",
                                              "DetectorGroup", "CompositeDetector",
                                              "CrossWalk",     "WalkingArea",
                                              "PolygonObject"}
                                   .contains(cls);
            if (!drawn)
                continue;
            QVERIFY2(s.net->object2item(obj), cls.constData());
            // On the scene, below its layer.
            QCOMPARE(s.net->object2item(obj)->scene(), &s.scene);
            ++items;
        }
        // Guards the loop above, which would pass without testing anything if the file had loaded
        // with hardly any drawn objects.
        QVERIFY(items > 20);
        // The layers stay on the scene in their order.
        const QList<Layer *> layers = s.net->layers();
        for (int i = 0; i < layers.size(); ++i) {
            QCOMPARE(layers.at(i)->scene(), &s.scene);
            QVERIFY(qAbs(layers.at(i)->zValue() - 0.1 * i) < 1e-9);
        }
        QVERIFY(!s.net->boundingRect().isEmpty());
        // The load's rectangle is that of every shown item.
        const auto shownItemsRect = [&s]() {
            QRectF rect;
            for (NetObject *obj : s.net->findChildren<NetObject *>()) {
                GenericGraphicsItem *item = s.net->object2item(obj);
                if (item && item->isVisible())
                    rect |= item->sceneBoundingRect();
            }
            return rect;
        };
        QCOMPARE(s.net->boundingRect(), shownItemsRect());
        // A load in a network that had items replaces them.
        QVERIFY(s.net->load(QStringLiteral(KAV_FIXTURES_DIR "/legacy/t-junction.kvl")));
        // The second load went into a network that was already full. An item left from the first
        // document would show itself here by naming another object than the one it was found
        // through.
        for (NetObject *obj : s.net->findChildren<NetObject *>()) {
            if (GenericGraphicsItem *item = s.net->object2item(obj))
                QCOMPARE(item->networkObject(), obj);
        }
        QCOMPARE(s.net->boundingRect(), shownItemsRect());
    }

    // An empty "open" means that the network starts without a document. fromFile chooses the way
    // in: join() with a file name, or load() from a reader with its second argument true, which
    // adds to what is there where false replaces it. Joining four-arms to itself makes the ids of
    // both sides collide.
    void joiningLoadMakesItems_data()
    {
        QTest::addColumn<QString>("open");
        QTest::addColumn<QByteArray>("joined");
        QTest::addColumn<bool>("fromFile");
        QFile file(QStringLiteral(KAV_FIXTURES_DIR "/legacy/four-arms.kvl"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray fourArms = file.readAll();
        const QByteArray everyClass = everyClassDocument().toUtf8();
        const QString tJunction = QStringLiteral(KAV_FIXTURES_DIR "/legacy/t-junction.kvl");
        const QString fourArmsFile = file.fileName();
        QTest::newRow("document into an empty network") << QString() << fourArms << false;
        QTest::newRow("every class into an empty network") << QString() << everyClass << false;
        QTest::newRow("document into itself") << fourArmsFile << fourArms << false;
        QTest::newRow("file with new ids") << tJunction << fourArms << true;
        QTest::newRow("every class from a file") << fourArmsFile << everyClass << true;
    }

    // Checks the result of a join in three steps: each drawn object has its item, the layers hold
    // no further object items, and a network loaded afresh from the saved result shows the same
    // items at the same places.
    void joiningLoadMakesItems()
    {
        QFETCH(QString, open);
        QFETCH(QByteArray, joined);
        QFETCH(bool, fromFile);
        QVERIFY(!joined.isEmpty());
        SceneNet s;
        if (!open.isEmpty())
            QVERIFY2(s.net->load(open), qPrintable(s.net->errorString()));
        bool ok = false;
        if (fromFile) {
            // The directory is deleted at the end of this block, so the join has to happen inside
            // it. The file is closed first, since data still in its buffer would be missing when
            // join() reads it.
            QTemporaryDir dir;
            QFile file(dir.filePath(QStringLiteral("joined.kvl")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(joined);
            file.close();
            ok = s.net->join(file.fileName());
        } else {
            QXmlStreamReader reader(joined);
            ok = s.net->load(reader, true);
        }
        QVERIFY2(ok, qPrintable(s.net->errorString()));

        // Every object drawn has its own item, and only one.
        int drawn = 0;
        for (NetObject *obj : s.net->findChildren<NetObject *>()) {
            if (!isDrawn(obj))
                continue;
            ++drawn;
            GenericGraphicsItem *item = s.net->object2item(obj);
            QVERIFY2(item, obj->metaObject()->className());
            QCOMPARE(item->networkObject(), obj);
            QCOMPARE(s.net->item2object(item), obj);
        }
        // The loop above starts from the objects and sees one item for each. Counting from the
        // layers' side also finds a second item made for the same object, which would make this
        // number the larger one.
        QCOMPARE(objectItemCount(*s.net), drawn);

        // The items are those a plain load of the same network makes.
        QByteArray text;
        {
            // The writer ends with its block, before the text is read back below.
            QXmlStreamWriter writer(&text);
            QVERIFY(s.net->save(writer, false, true));
        }
        SceneNet plain;
        QXmlStreamReader reader(text);
        QVERIFY2(plain.net->load(reader, false), qPrintable(plain.net->errorString()));
        const auto expected = itemsById(*plain.net);
        const auto actual = itemsById(*s.net);
        // Compared before the values, because value() answers a missing id with an empty rectangle
        // and findObject() in the message needs an object to exist. After this line each id of the
        // one side is known to the other.
        QCOMPARE(actual.keys(), expected.keys());
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
            const QPair<QRectF, bool> got = actual.value(it.key());
            QVERIFY2(got.second == it.value().second, qPrintable(QString::number(it.key())));
            const QRectF a = got.first;
            const QRectF b = it.value().first;
            // The document holds coordinates to a few millimetres.
            const double eps = 1e-7;
            QVERIFY2(qAbs(a.left() - b.left()) < eps && qAbs(a.top() - b.top()) < eps
                         && qAbs(a.right() - b.right()) < eps
                         && qAbs(a.bottom() - b.bottom()) < eps,
                     qPrintable(QStringLiteral("%1 %2: %3,%4 %5x%6 / %7,%8 %9x%10")
                                    .arg(it.key())
                                    .arg(s.net->findObject(it.key())->metaObject()->className())
                                    .arg(a.x(), 0, 'g', 12).arg(a.y(), 0, 'g', 12)
                                    .arg(a.width()).arg(a.height())
                                    .arg(b.x(), 0, 'g', 12).arg(b.y(), 0, 'g', 12)
                                    .arg(b.width()).arg(b.height())));
        }
        const QRectF a = s.net->boundingRect();
        const QRectF b = plain.net->boundingRect();
        QVERIFY(!a.isEmpty());
        // Only the sizes are compared here. The edges of the single items have been compared one
        // by one above.
        QVERIFY(qAbs(a.width() - b.width()) < 1e-7 && qAbs(a.height() - b.height()) < 1e-7);
    }

    // The detectors are made as children of the route and reach the network with it, without an
    // addItem of their own. Each gives one message, hence two. The log is set up before addItem,
    // as the messages come during that call.
    void priorityDetectorsGetNoItem()
    {
        SceneNet s;
        auto *route = new Route();
        new PriorityDetector(route);
        new PriorityDetector(route);
        MessageLog log;
        s.net->addItem(route, 0);
        QCOMPARE(log.count(QStringLiteral("Kavrelg::afterObjectAdded: invalid object type "
                                          "PriorityDetector")),
                 2);
        for (PriorityDetector *pd : route->findChildren<PriorityDetector *>())
            QVERIFY(!s.net->object2item(pd));
    }

    void itemTypes()
    {
        // Qt leaves the type numbers above UserType to the program's own items, and
        // qgraphicsitem_cast trusts them: two classes with one number could be taken for each
        // other. The casts to int give both sides of QCOMPARE the same type, which it requires.
        QCOMPARE(int(CompositeDetectorType), QGraphicsItem::UserType + 1);
        QCOMPARE(int(Connectiong::Type), QGraphicsItem::UserType + 2);
        QCOMPARE(int(CrossWalkType), QGraphicsItem::UserType + 3);
        QCOMPARE(int(DetectorType), QGraphicsItem::UserType + 4);
        QCOMPARE(int(DetectorGroupType), QGraphicsItem::UserType + 5);
        QCOMPARE(int(MarkingType), QGraphicsItem::UserType + 6);
        QCOMPARE(int(Edgeg::Type), QGraphicsItem::UserType + 7);
        QCOMPARE(int(GeometryEditorMarker::Type), QGraphicsItem::UserType + 8);
        QCOMPARE(int(Laneg::Type), QGraphicsItem::UserType + 9);
        QCOMPARE(int(Layer::Type), QGraphicsItem::UserType + 10);
        QCOMPARE(int(GenericGraphicsItem::Type), QGraphicsItem::UserType + 11);
        QCOMPARE(int(Nodeg::Type), QGraphicsItem::UserType + 12);
        QCOMPARE(int(PolygonObjectType), QGraphicsItem::UserType + 13);
        QCOMPARE(int(PtStopType), QGraphicsItem::UserType + 14);
        QCOMPARE(int(DragDropMarker::Type), QGraphicsItem::UserType + 15);
        QCOMPARE(int(RouteType), QGraphicsItem::UserType + 16);
        QCOMPARE(int(SignalGroupType), QGraphicsItem::UserType + 17);
        QCOMPARE(int(Splitg::Type), QGraphicsItem::UserType + 18);
        QCOMPARE(int(Stoplineg::Type), QGraphicsItem::UserType + 19);
        QCOMPARE(int(PriorityDetectorType), QGraphicsItem::UserType + 20);
        QCOMPARE(int(EmergencyDetectorType), QGraphicsItem::UserType + 21);
        QCOMPARE(int(WalkingAreaType), QGraphicsItem::UserType + 22);

        // The items report their type.
        SceneNet s;
        Node *a = addNode(*s.net, 0, 0, Node::Controlled);
        Node *b = addNode(*s.net, 50, 0, Node::DeadEnd);
        // A single lane, running from the dead end to the controlled node, so that the lane can be
        // asked for both a split and a stop line below.
        Edge *e = addEdge(*s.net, b, a, 1, 0);
        s.net->forceUpdateGeometry();
        Lane *lane = e->lane(0);
        QCOMPARE(s.net->object2item(a)->type(), int(Nodeg::Type));
        QCOMPARE(s.net->object2item(e)->type(), int(Edgeg::Type));
        QCOMPARE(s.item<Edgeg>(e)->marking()->type(), int(MarkingType));
        QCOMPARE(s.net->object2item(lane)->type(), int(Laneg::Type));
        QCOMPARE(s.net->object2item(lane->split(0))->type(), int(Splitg::Type));
        QCOMPARE(s.net->object2item(lane->stopline())->type(), int(Stoplineg::Type));
    }

    void colours()
    {
        // The numbers are written as 0xAARRGGBB. 0x7F as the first byte is 127 of 255, about half
        // transparent, and 0xFF is opaque.
        const struct
        {
            const char *name;
            QColor colour;
            QRgb argb;
        } table[] = {
            {"Nodeg::nodeColor", Nodeg::nodeColor, 0xFFA0A0A4},
            {"Nodeg::nodeSelectedColor", Nodeg::nodeSelectedColor, 0xFF00FF00},
            {"Nodeg::junctionColor", Nodeg::junctionColor, 0x7FA0A0A4},
            {"Nodeg::junctionSelectedColor", Nodeg::junctionSelectedColor, 0x7F00FF00},
            {"Nodeg::markerColor", Nodeg::markerColor, 0xFFFF0000},
            {"Edgeg::markerColor", Edgeg::markerColor, 0xFFFF0000},
            {"Laneg::markerColor", Laneg::markerColor, 0xFFFF0000},
            {"Laneg::roadColor", Laneg::roadColor, 0x7F000000},
            {"Laneg::sidewalkColor", Laneg::sidewalkColor, 0x7FC0C0C0},
        };
        // rgba() is used because rgb() would report each colour as opaque and hide a wrong
        // transparency.
        for (const auto &row : table)
            QVERIFY2(row.colour.rgba() == row.argb, row.name);
    }

    void cursorsFromResources()
    {
        // The pictures are checked by path first, so that a missing resource is reported as such
        // and not as a cursor with an empty pixmap.
        for (const ItemCursor &c : itemCursors) {
            const QString path = QString::fromLatin1(c.path);
            QVERIFY2(path.startsWith(QLatin1String(":/cursors/")), c.path);
            QVERIFY2(!QPixmap(path).isNull(), c.path);
        }
        SceneNet s;
        for (const ItemCursor &c : itemCursors) {
            QCOMPARE(c.cursor->shape(), Qt::BitmapCursor);
            QVERIFY2(!c.cursor->pixmap().isNull(), c.path);
            // The hot spot has to be given when such a cursor is made: left out, Qt puts it in the
            // middle of the pixmap, and the click would land beside the pointer's corner.
            QCOMPARE(c.cursor->hotSpot(), QPoint(0, 0));
        }
        Node *dead = addNode(*s.net, 0, 0, Node::DeadEnd);
        Node *junction = addNode(*s.net, 10, 0, Node::Junction);
        // Copies of a pixmap share their cache key, so equal keys show that the item uses this
        // very cursor and not merely one of the same shape. The node's type decides between the
        // two.
        QCOMPARE(s.net->object2item(dead)->cursor().pixmap().cacheKey(),
                 nodeCursor.pixmap().cacheKey());
        QCOMPARE(s.net->object2item(junction)->cursor().pixmap().cacheKey(),
                 junctionCursor.pixmap().cacheKey());
    }

    void resourceTree_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("exists");
        for (const char *name :
             {"add_node_cursor.png", "add_junction_cursor.png", "add_edge_cursor.png",
              "add_conn_cursor.png", "add_dt_cursor.png", "add_edt_cursor.png",
              "join_dt_groups_cursor.png", "add_crosswalk_cursor.png", "add_wa_cursor.png",
              "join_nodes_cursor.png", "add_route.png", "add_polygon_cursor.png",
              "add_pt_stop_cursor.png", "add_mid_point_cursor.png"}) {
            const QString path = QStringLiteral(":/cursors/") + QLatin1String(name);
            QTest::newRow(qPrintable(path)) << path << true;
        }
        for (const char *name :
             {"create_od_matrix", "create_ped_od_matrix", "add_node", "add_edge", "wireframe",
              "add_junction", "add_conn", "add_dt", "add_edt", "nodes_join", "add_crosswalk",
              "add_wa", "add_polygon", "add_pt_stop", "full_connections_view", "show_nodes",
              "show_splits", "show_markers"}) {
            const QString path = QStringLiteral(":/images/%1.png").arg(QLatin1String(name));
            QTest::newRow(qPrintable(path)) << path << true;
        }
        QTest::newRow("panorama page") << ":/street_view.html" << true;
        // The one row that expects nothing to be found: the resources lie directly under the root,
        // so a path with the library's name in front must not work as well.
        QTest::newRow("no library prefix") << ":/kavrelg/cursors/node_cursor.png" << false;
    }

    void resourceTree()
    {
        QFETCH(QString, path);
        QFETCH(bool, exists);
        QCOMPARE(QFile::exists(path), exists);
    }

    // Shows that each addition starts the wait anew. The last node comes some 9 * 8 = 72 ms after
    // the first. A timer running from the first addition would fire at about 100 ms, only some 28
    // ms after the last, and fail the demand for at least 100 ms below.
    void tenAdditionsOnePass()
    {
        QGraphicsScene scene;
        TimedNet net(&scene);
        QList<Node *> nodes;
        qint64 last = 0;
        for (int i = 0; i < 10; ++i) {
            nodes.append(addNode(net, 10.0 * i, 0, Node::DeadEnd));
            last = net.clock.elapsed();
            QTest::qWait(8);
        }
        QTest::qWait(40);
        // On a busy machine the 40 ms can stretch beyond the delay of the pass. Reports that are
        // already there are accepted in that case, if 100 ms have really gone by.
        QVERIFY(net.reported.isEmpty() || net.clock.elapsed() - last >= 100);
        QTRY_COMPARE_WITH_TIMEOUT(net.reported.size(), 10, 2000);
        // Time enough for a second pass, if one were wrongly started, to add its reports before
        // they are counted again.
        QTest::qWait(200);
        QCOMPARE(net.reported.size(), 10);
        for (Node *node : nodes)
            QCOMPARE(net.reported.count(node), 1);
        QVERIFY2(net.reportTimes.first() - last >= 100,
                 qPrintable(QString::number(net.reportTimes.first() - last)));
        // One timer event made every report.
        QCOMPARE(net.timerEvents, 1);
        // Ten reports with the number 1 also rule out reports made outside a timer event, which
        // would carry 0.
        QCOMPARE(net.reportPasses.count(1), 10);
    }

    void removalWithoutItemKeepsTimerStopped()
    {
        QGraphicsScene scene;
        TimedNet net(&scene);
        Node *node = addNode(net, 0, 0, Node::DeadEnd);
        auto *custom = new CustomObject(&net);
        net.addItem(custom, 0);
        // The first pass has to be over before the real test starts. While it was still pending,
        // it would report the moved node by itself and the result would say nothing about the
        // removal.
        QTRY_VERIFY_WITH_TIMEOUT(net.reported.contains(node), 2000);
        net.reported.clear();
        // Stale, but nothing asks for a pass yet.
        node->setPos(at(5, 5));
        delete custom;
        // Well above the delay of 100 ms, so a pass started by the deletion would have shown
        // itself by now.
        QTest::qWait(250);
        QVERIFY(net.reported.isEmpty());
        // Removing an object with an item does restart it.
        Node *other = addNode(net, 20, 0, Node::DeadEnd);
        // The added node asks for a pass, and that pass also reports the first node, whose move
        // was still waiting. The list is then cleared, so the last wait can be satisfied only by
        // the pass that follows the deletion.
        QTRY_VERIFY_WITH_TIMEOUT(net.reported.contains(node), 2000);
        net.reported.clear();
        node->setPos(at(6, 6));
        delete other;
        QTRY_VERIFY_WITH_TIMEOUT(net.reported.contains(node), 2000);
    }

    void boundingRectSkipsHiddenItems()
    {
        SceneNet s;
        Node *a = addNode(*s.net, 0, 0, Node::DeadEnd);
        Node *b = addNode(*s.net, 500, 0, Node::DeadEnd);
        s.net->forceUpdateGeometry();
        const QRectF both = s.net->boundingRect();
        QVERIFY(both.contains(a->pos()) && both.contains(b->pos()));
        s.net->object2item(b)->setVisible(false);
        // Any item change makes the next call recompute.
        a->setPos(at(1, 0));
        s.net->forceUpdateGeometry();
        const QRectF one = s.net->boundingRect();
        QVERIFY(one.contains(a->pos()));
        QVERIFY(!one.contains(b->pos()));
        // With b hidden, a is the only node left to show, so the rectangles have to be equal.
        // Merely containing a's position would also be true of one that is too large.
        QCOMPARE(one, s.net->object2item(a)->sceneBoundingRect());
    }

    // The network's rectangle is that of what its items show: the same
    // without a view, in a view that is not zoomed (a degree a pixel) and in
    // one at street zoom, though a junction's repaint area holds its marker
    // in pixels.
    void boundingRectIndependentOfZoom_data()
    {
        QTest::addColumn<double>("pixelsPerDegree"); // 0: no view
        QTest::newRow("no view") << 0.0;
        QTest::newRow("unzoomed view") << 1.0;
        // A million pixels a degree is about 9 pixels a metre, at some 111 km a degree of
        // latitude.
        QTest::newRow("street zoom") << 1e6;
    }

    void boundingRectIndependentOfZoom()
    {
        QFETCH(double, pixelsPerDegree);
        // A node with arms of 50 m to the west, the east and the north, each with one lane either
        // way. Its ends lie 100 m apart, so the limit of 110 m below leaves 10 m for what lies
        // beside the edges.
        const auto build = [](SceneNet &s) {
            Node *j = addNode(*s.net, 0, 0);
            for (const QPointF &far : {QPointF(-50, 0), QPointF(50, 0), QPointF(0, 50)})
                addEdge(*s.net, addNode(*s.net, far.x(), far.y(), Node::DeadEnd), j, 1, 1);
            s.net->forceUpdateGeometry();
            return j;
        };
        SceneNet plain;
        build(plain);
        const QRectF expected = plain.net->boundingRect();
        // About 100 m across, the lanes beside the edges included.
        QVERIFY2(RoadFixture::metres(expected.topLeft(), expected.topRight()) < 110,
                 qPrintable(QString::number(RoadFixture::metres(expected.topLeft(),
                                                                expected.topRight()))));

        SceneNet s;
        // Declared after the network, so it is destroyed before the scene it shows. It stays null
        // in the row without a view.
        std::unique_ptr<QGraphicsView> view;
        if (pixelsPerDegree > 0) {
            view.reset(new QGraphicsView(&s.scene));
            // The y axis of a view points down while latitude grows upwards, hence the negative
            // factor, which puts north at the top.
            view->setTransform(QTransform::fromScale(pixelsPerDegree, -pixelsPerDegree));
        }
        // Built only now, so that the items are made and measured with the view already in place;
        // the zoom can then influence the result if anything lets it.
        Node *j = build(s);
        GenericGraphicsItem *junction = s.net->object2item(j);
        QVERIFY(junction);
        // An item in device pixels would have no fixed extent in the scene, and its part of the
        // rectangle would depend on the zoom.
        QVERIFY(!(junction->flags() & QGraphicsItem::ItemIgnoresTransformations));
        const QRectF bound = s.net->boundingRect();
        QVERIFY2(qAbs(bound.left() - expected.left()) < 1e-9
                     && qAbs(bound.right() - expected.right()) < 1e-9
                     && qAbs(bound.top() - expected.top()) < 1e-9
                     && qAbs(bound.bottom() - expected.bottom()) < 1e-9,
                 qPrintable(QStringLiteral("%1 %2 %3 %4")
                                .arg(bound.left(), 0, 'g', 12)
                                .arg(bound.top(), 0, 'g', 12)
                                .arg(bound.width(), 0, 'g', 12)
                                .arg(bound.height(), 0, 'g', 12)));
        // The outline is within the repaint area.
        QVERIFY(junction->sceneBoundingRect().contains(junction->sceneOutlineRect()));
    }

    void setSceneWithCurrentScene()
    {
        SceneNet s;
        addNode(*s.net, 0, 0, Node::DeadEnd);
        const QList<QGraphicsItem *> before = s.scene.items();
        s.net->setScene(&s.scene);
        // The lists are compared with their order, so layers that were taken out and put back in
        // another stacking order would be noticed too.
        QCOMPARE(s.scene.items(), before);
        QCOMPARE(s.net->scene(), &s.scene);
        // Another scene takes the layers; the old one keeps nothing of them.
        QGraphicsScene other;
        s.net->setScene(&other);
        QCOMPARE(s.net->scene(), &other);
        for (Layer *layer : s.net->layers())
            QCOMPARE(layer->scene(), &other);
    }

    void readOnlyAndWireframe()
    {
        SceneNet s;
        Node *a = addNode(*s.net, 0, 0, Node::DeadEnd);
        Nodeg *item = s.item<Nodeg>(a);
        QVERIFY(item->flags() & QGraphicsItem::ItemIsMovable);
        // The switch has to reach the items that exist already as well as those made while it is
        // on, which is why b is added only afterwards.
        s.net->setReadOnly(true);
        QVERIFY(s.net->isReadOnly());
        QVERIFY(item->isReadOnly());
        QVERIFY(!(item->flags() & QGraphicsItem::ItemIsMovable));
        Node *b = addNode(*s.net, 10, 0, Node::DeadEnd);
        QVERIFY(s.net->object2item(b)->isReadOnly());
        s.net->setReadOnly(false);
        QVERIFY(item->flags() & QGraphicsItem::ItemIsMovable);
    }

    // item2object answers for the network's own items only: not for those of
    // another network in the same scene, nor for an item whose object the
    // network no longer holds.
    void itemLookupStaysWithinNetwork()
    {
        QGraphicsScene scene;
        Kavrelg first(&scene);
        Kavrelg second(&scene);
        QVERIFY(first.load(QStringLiteral(KAV_FIXTURES_DIR "/legacy/four-arms.kvl")));
        // Both networks load the same document and hold like objects. A lookup that went by an
        // object's id or class alone would find a partner in the second network, so it has to go
        // by the item itself.
        QVERIFY(second.load(QStringLiteral(KAV_FIXTURES_DIR "/legacy/four-arms.kvl")));
        int checked = 0;
        for (NetObject *obj : first.findChildren<NetObject *>()) {
            GenericGraphicsItem *item = first.object2item(obj);
            if (!item)
                continue;
            QCOMPARE(first.item2object(item), obj);
            QVERIFY(!second.item2object(item));
            ++checked;
        }
        QVERIFY(checked > 0);
        // A plain item and a marking child are no network items.
        QGraphicsRectItem plain;
        // Not an item of the library's own classes and not in a scene, so the lookup may not
        // assume either before it has found the item.
        QVERIFY(!first.item2object(&plain));
        Edgeg *edge = static_cast<Edgeg *>(first.object2item(first.findChildren<Edge *>().first()));
        QVERIFY(!first.item2object(edge->marking()));
        // Removed: the object's item goes, the other items still answer.
        Lane *lane = first.findChildren<Lane *>().first();
        // Taken as a base class pointer while the lane is alive. After the deletion the test uses
        // it only as a key for object2item and reads nothing through it.
        NetObject *removed = lane;
        QVERIFY(first.object2item(removed));
        delete lane;
        // The children are searched for again, since a list fetched earlier would still hold the
        // deleted lane.
        for (NetObject *obj : first.findChildren<NetObject *>()) {
            if (GenericGraphicsItem *item = first.object2item(obj))
                QCOMPARE(first.item2object(item), obj);
        }
        QVERIFY(!first.object2item(removed));
    }

    // The grouped layers' items report their changes, so their groups look
    // at an item's area again only then: after moves, edits and wireframe
    // switches every item still lies within its groups (one item per group
    // here, so that the groups stack several levels deep) and is found
    // where it is.
    void groupsFollowTheItems()
    {
        QGraphicsScene scene;
        Kavrelg net(&scene);
        for (Layer *layer : net.layers()) {
            // A group size above zero marks a grouped layer; the others are left alone. The size
            // is set before the load, so that the groups are formed with it from the first item
            // on.
            if (layer->groupSize() > 0) {
                QVERIFY(layer->reportsChanges());
                layer->setGroupSize(1);
            }
        }
        QVERIFY(net.load(QStringLiteral(KAV_FIXTURES_DIR "/legacy/four-arms.kvl")));
        // And a street of eleven blocks beside it, four lanes each.
        Node *previous = addNode(net, 500, 0);
        // The nodes stand at 500, 600 and so on up to 1600, and each new block hangs on the end of
        // the last. Eleven edges with two lanes each way give 44 lanes, which fill the groups
        // further.
        for (int i = 1; i <= 11; ++i) {
            Node *next = addNode(net, 500 + 100 * i, 0);
            addEdge(net, previous, next, 2, 2);
            previous = next;
        }
        net.forceUpdateGeometry();
        int deepest = 0;
        for (QGraphicsItem *group : scene.items()) {
            if (group->type() == LayerGroup::Type)
                deepest = std::max(deepest, static_cast<LayerGroup *>(group)->level());
        }
        // Without nested groups the checks that follow would say little about changes being passed
        // upwards, so their presence is made sure of first.
        QVERIFY(deepest >= 2);
        QCOMPARE(itemsOutsideTheirGroups(net), 0);

        // A junction dragged far off takes its lanes, stop lines and
        // markings with it after the pass.
        Node *node = nullptr;
        // Any node that is not a dead end will do. The loop has no break and keeps the last one
        // found.
        for (Node *n : net.findChildren<Node *>()) {
            if (n->type() != Node::DeadEnd)
                node = n;
        }
        QVERIFY(node);
        GenericGraphicsItem *nodeItem = net.object2item(node);
        // In degrees: 0.03 of latitude is about 3.3 km, so the node cannot stay within its old
        // groups by chance.
        const QPointF far = node->pos() + QPointF(0.05, -0.03);
        auto around = [](const QPointF &p) {
            return QRectF(p - QPointF(1e-5, 1e-5), QSizeF(2e-5, 2e-5));
        };
        // The cast picks the setPos of QGraphicsItem. The move thus starts at the item, as in
        // dragging, and the node has to take over the position from it, which is checked after the
        // pass.
        static_cast<QGraphicsItem *>(nodeItem)->setPos(far);
        net.forceUpdateGeometry();
        // Where the document puts it.
        QCOMPARE(node->pos(), documentPoint(far));
        QCOMPARE(itemsOutsideTheirGroups(net), 0);
        // Searches by bounding rectangle and not by exact shape, as only the place matters. The
        // square is 2e-5 degrees wide, about 2 m from north to south.
        QVERIFY(scene.items(around(far), Qt::IntersectsItemBoundingRect).contains(nodeItem));
        // Here the lanes grow without the nodes moving, so the groups have to notice a change of
        // size as well as one of place.
        for (Lane *lane : net.findChildren<Lane *>())
            lane->setWidth(lane->width() * 3);
        net.forceUpdateGeometry();
        QCOMPARE(itemsOutsideTheirGroups(net), 0);
        net.setWireframe(true);
        // No geometry pass comes between the switch and this check, so turning wireframe on has to
        // leave the groups right at once. Turning it off is checked after a pass.
        QCOMPARE(itemsOutsideTheirGroups(net), 0);
        net.setWireframe(false);
        net.forceUpdateGeometry();
        QCOMPARE(itemsOutsideTheirGroups(net), 0);
        QVERIFY(scene.items(around(far), Qt::IntersectsItemBoundingRect).contains(nodeItem));
    }

    void clearAndDestroy()
    {
        // Held by pointers so that the test itself decides which goes first, the scene or the
        // network.
        auto scene = std::make_unique<QGraphicsScene>();
        auto net = std::make_unique<Kavrelg>(scene.get());
        QVERIFY(net->load(QStringLiteral(KAV_FIXTURES_DIR "/legacy/four-arms.kvl")));
        const int layerCount = net->layers().size();
        // More items than layers means that the load has really put something there for clear() to
        // remove.
        QVERIFY(scene->items().size() > layerCount);
        // The items leave the scene with their layers (see deleteItems); the
        // layers come back as they were, a hidden one hidden.
        Layer *hidden = net->layers().at(3);
        hidden->setVisible(false);
        QVector<qreal> zs;
        for (Layer *layer : net->layers())
            zs.append(layer->zValue());
        net->clear();
        QVERIFY(net->findChildren<NetObject *>().isEmpty());
        int left = 0;
        for (int i = 0; i < net->layers().size(); ++i) {
            // The layer is fetched again after clear(). The comparison with hidden below also
            // shows that it is still the same object, since only that one may be invisible.
            Layer *layer = net->layers().at(i);
            left += layer->items().size();
            QCOMPARE(layer->scene(), scene.get());
            QCOMPARE(layer->zValue(), zs.at(i));
            QCOMPARE(layer->isVisible(), layer != hidden);
        }
        QCOMPARE(left, 0);
        // Stricter than empty: both width and height must be zero, so no rectangle of the old
        // items is left.
        QVERIFY(net->boundingRect().isNull());
        hidden->setVisible(true);
        // Load again, remove objects one by one, then the scene goes first.
        QVERIFY(net->load(QStringLiteral(KAV_FIXTURES_DIR "/legacy/t-junction.kvl")));
        const QList<Node *> nodes = net->findChildren<Node *>();
        // Deleting a node can take other objects with it, so the loop asks the network for its
        // children anew and does not go on with the old list.
        delete nodes.first();
        for (NetObject *obj : net->findChildren<NetObject *>()) {
            if (GenericGraphicsItem *item = net->object2item(obj))
                QCOMPARE(net->item2object(item), obj);
        }
        // A scene deletes the items it holds, the layers included. The network must forget them at
        // that moment, or its own destruction in the last step would reach for deleted layers.
        scene.reset();
        QVERIFY(net->layers().isEmpty());
        net.reset();
    }

    void translations()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const struct
        {
            const char *source;
            const char *base;
        } files[] = {
            {"qkavrelg", "qkavrelg"}, {"qpropview", "qpropview"}, {"qt5qkavrel", "qt5qkavrel"}};
        for (const auto &f : files) {
            // The Russian files are copied under the name of the system's own language, so the
            // test does not depend on the machine: with "en-US", qkavrelg_ru.qm becomes
            // qkavrelg_en_US.qm and is still loaded.
            const QString source = QStringLiteral(KAV_QM_DIR "/%1_ru.qm").arg(f.source);
            QVERIFY2(QFile::copy(source, dir.filePath(localeFileName(f.base))), qPrintable(source));
        }
        // Translators from before would be counted with the three expected below and could answer
        // in their place.
        removeTranslators();
        Kavrelg::loadTranslations(dir.path());
        QCOMPARE(QCoreApplication::instance()
                     ->findChildren<QTranslator *>(QString(), Qt::FindDirectChildrenOnly)
                     .size(),
                 3);
        DragDropMarker marker(QPointF(), QVariantMap(), nullptr);
        QCOMPARE(marker.toolTip(), QString::fromUtf8("Управляющий маркер"));
        QCOMPARE(Kavrel::tr("Loading breaked"), QString::fromUtf8("Загрузка прервана"));
        // Translators act on the whole application, so they would go on translating in other tests
        // of the same process. A new marker is built afterwards to show the text without them.
        removeTranslators();
        DragDropMarker plain(QPointF(), QVariantMap(), nullptr);
        QCOMPARE(plain.toolTip(), QStringLiteral("Control marker"));
    }
};

// The class with Q_OBJECT is defined in a source file and not in a header, so the moc output has
// to be included after it, as the next line does.
KAV_TEST(TestLegacySceneNetwork)
#include "tst_legacyscenenetwork.moc"
