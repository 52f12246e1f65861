// The item base, layers, the resource tree, cursors and translations.
#include "scenefixtures.h"
#include "shownlabeltext.h"
#include "testregistry.h"

#include "connectionline.h"
#include "dragdropmarker.h"
#include "geometryeditor.h"
#include "layer.h"
#include "toolcursors.h"

#include "geometry/geoutil.h"
#include "road/node.h"

#include <QAction>
#include <QFile>
#include <QGraphicsScene>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

using namespace Kavrelga;
using namespace SceneTest;

namespace {

// The file name that the system locale makes a library look for.
QString localeFileName(const QString &base)
{
    // Only the first UI language counts, with "C" standing in for an empty list. Qt writes these
    // names with dashes, so "ru-RU" becomes "ru_RU" and the base "qkavrelga" gives
    // "qkavrelga_ru_RU.qm".
    const QStringList languages = QLocale::system().uiLanguages();
    QString language = languages.value(0, QStringLiteral("C"));
    language.replace(QLatin1Char('-'), QLatin1Char('_'));
    return base + QStringLiteral("_") + language + QStringLiteral(".qm");
}

// Uninstalls and deletes the translators whose direct parent is the application object; one owned
// by anything else stays installed.
void removeTranslators()
{
    // findChildren() returns a separate list, so deleting the children inside the loop does not
    // disturb the iteration.
    const auto translators = QCoreApplication::instance()->findChildren<QTranslator *>(
        QString(), Qt::FindDirectChildrenOnly);
    for (QTranslator *translator : translators) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot it is named after, which then runs once per row. There are no member fields, so every test
// builds its own network, scene and items; only application-wide state such as installed
// translators can pass from one test to the next.
class TestItemBase : public QObject
{
    Q_OBJECT

private slots:
    // Pins the numeric item types, which lie above QGraphicsItem::UserType (65536): 65547 is 65536
    // + 11. Code that picks items by type(), as qgraphicsitem_cast does, stops matching when one
    // of them shifts.
    void typeIds()
    {
        // The scene is declared before the network, so it is destroyed after it.
        QGraphicsScene scene;
        Networkg net(&scene);
        TestItem item(nullptr, nullptr, nullptr);
        // The qualified call bypasses virtual dispatch and reads the value of the base class even
        // where TestItem overrides type().
        QCOMPARE(item.GenericGraphicsItem::type(), 65547);
        QCOMPARE(net.layers().first()->type(), 65546);
        DragDropMarker marker(QPointF(), QVariantMap(), nullptr);
        QCOMPARE(marker.type(), 65551);
        // The casts give both sides the type int, because QCOMPARE wants operands of the same
        // type.
        QCOMPARE(int(GeometryEditorMarkerType), 65544);
        QCOMPARE(int(MarkingType), 65542);
        QCOMPARE(int(StoplineType), 65555);
        QCOMPARE(int(TazType), 65560);
    }

    void geoAndNetPos_data()
    {
        QTest::addColumn<bool>("projected");
        QTest::addColumn<QPointF>("point");
        QTest::newRow("no projection") << false << QPointF(12.5, -7);
        QTest::newRow("projected origin") << true << QPointF(0, 0);
        QTest::newRow("projected far") << true << QPointF(1500.25, -820.5);
    }

    // Converts a network point to geographic coordinates and back. A null geo helper stands for a
    // network without projection, where both directions must hand the point back unchanged, so
    // (12.5, -7) stays (12.5, -7).
    void geoAndNetPos()
    {
        QFETCH(bool, projected);
        QFETCH(QPointF, point);
        Networkg net(nullptr);
        net.setProjectionBasePoint(37.6, 55.75);
        TestItem item(nullptr, projected ? net.geoUtil() : nullptr, nullptr);
        const QPointF geo = item.geoPos(point);
        if (!projected) {
            QCOMPARE(geo, point);
            QCOMPARE(item.netPos(point), point);
        } else {
            // This only shows that the result lies near the base point, x being compared with 37.6
            // and y with 55.75. Precision is left to the round trip below.
            QVERIFY(qAbs(geo.x() - 37.6) < 0.1 && qAbs(geo.y() - 55.75) < 0.1);
        }
        const QPointF back = item.netPos(geo);
        // An absolute distance also works for the row at (0, 0), where a relative comparison would
        // have no scale.
        QVERIFY2(QLineF(back, point).length() < 1e-6, qPrintable(QString::number(back.x())));
    }

    // An ordinary item at (37.5, 55.5) covers one unit to each side, hence 36.5 to 38.5 across.
    // Once it ignores transformations its size no longer follows the scene scale, and the expected
    // rectangle shrinks to a side of 0.00001 centred on the position.
    void sceneBoundingRectOfPixelItems()
    {
        QGraphicsScene scene;
        auto *item = new TestItem(nullptr, nullptr, nullptr);
        // The scene takes ownership here, which is why the item is on the heap and never deleted
        // by the test.
        scene.addItem(item);
        item->setPos(37.5, 55.5);
        QCOMPARE(item->sceneBoundingRect(), QRectF(36.5, 54.5, 2, 2));
        item->setFlag(QGraphicsItem::ItemIgnoresTransformations);
        // QGraphicsItem::sceneBoundingRect() is not virtual, so the static type of the pointer
        // decides which version runs. Calling through a QGraphicsItem pointer could give a
        // different rectangle.
        const QRectF r = item->sceneBoundingRect();
        // qFuzzyCompare allows a relative error of about 1e-12, roughly 4e-11 here, so the offset
        // of 0.000005 is really checked.
        QVERIFY(qFuzzyCompare(r.left(), 37.5 - 0.000005));
        QVERIFY(qFuzzyCompare(r.top(), 55.5 - 0.000005));
        QVERIFY(qFuzzyCompare(r.width(), 0.00001));
        QVERIFY(qFuzzyCompare(r.height(), 0.00001));
    }

    // The tool tip is the class name followed by the object name, or by the id while the name is
    // empty.
    void tooltip()
    {
        Networkg net(nullptr);
        auto *node = new Kavrela::Node(QPointF(1, 2), &net);
        net.addItem(node, 0);
        const QString className = node->property("className").toString();
        // An unknown property would yield an empty string, and the comparisons below would then
        // lose half their meaning.
        QVERIFY(!className.isEmpty());
        TestItem item(node, nullptr, nullptr);
        item.updateTooltip();
        QCOMPARE(item.toolTip(), className + QLatin1Char(' ') + QString::number(node->id()));
        node->setObjectName(QStringLiteral("A"));
        item.updateTooltip();
        QCOMPARE(item.toolTip(), className + QStringLiteral(" A"));

        // Without a network object, updateTooltip() must leave a tool tip set earlier as it is.
        TestItem empty(nullptr, nullptr, nullptr);
        empty.setToolTip(QStringLiteral("kept"));
        empty.updateTooltip();
        QCOMPARE(empty.toolTip(), QStringLiteral("kept"));
    }

    // A name is shown as the text it is: markup in it is neither read nor
    // does it load anything; a name that looks like no markup is the tool
    // tip itself.
    void tooltipShowsNameAsText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("image") << QStringLiteral("<img src='missing-image.png'>");
        // The double blank matters because rich text collapses runs of white space unless told
        // otherwise.
        QTest::newRow("bold") << QStringLiteral("<b>bold</b> and  two blanks");
        QTest::newRow("entity") << QStringLiteral("&lt;x&gt; &amp;");
        QTest::newRow("style") << QStringLiteral("<style>@import url(missing.css);</style>x");
        // This has "<" and "&" but no closing ">", so Qt::mightBeRichText() does not take it for
        // markup and the row reaches the last comparison of the test.
        QTest::newRow("plain") << QStringLiteral("A < B & C");
    }

    void tooltipShowsNameAsText()
    {
        QFETCH(QString, name);
        Networkg net(nullptr);
        auto *node = new Kavrela::Node(QPointF(1, 2), &net);
        net.addItem(node, 0);
        node->setObjectName(name);
        TestItem item(node, nullptr, nullptr);
        item.updateTooltip();
        const QString expected = node->property("className").toString() + QLatin1Char(' ') + name;
        // The comparison uses the text as displayed, since a tool tip that escapes markup differs
        // from the name as a string.
        const ShownLabelText shown = shownLabelText(item.toolTip());
        QCOMPARE(shown.text, expected);
        QCOMPARE(shown.resources, QStringList());
        if (!Qt::mightBeRichText(expected))
            QCOMPARE(item.toolTip(), expected);
    }

    void layerActionFollowsVisibility()
    {
        QGraphicsScene scene;
        Networkg net(&scene);
        Layer *layer = net.layer(Networkg::layerNodes);
        // The action is a grandchild of the layer, so the layer has to find it below its direct
        // children. Ownership runs the same way: the layer deletes the holder, which deletes the
        // action.
        auto *holder = new QObject(layer);
        auto *action = new QAction(holder);
        action->setCheckable(true);
        action->setChecked(true);
        // The spies start after setChecked(true), so the setup is not counted. Both must stay at
        // zero: the check mark follows the layer without running handlers connected to the action.
        QSignalSpy toggled(action, &QAction::toggled);
        QSignalSpy triggered(action, &QAction::triggered);
        layer->setVisible(false);
        QVERIFY(!action->isChecked());
        layer->setVisible(true);
        QVERIFY(action->isChecked());
        QCOMPARE(toggled.count(), 0);
        QCOMPARE(triggered.count(), 0);
        // A layer without action only changes visibility.
        net.layer(Networkg::layerEdges)->setVisible(false);
        QVERIFY(!net.layer(Networkg::layerEdges)->isVisible());
    }

    // The qualified calls test the base behaviour, which is to hide the item in wireframe mode and
    // show it again afterwards. Switching must not mark the item as changed.
    void baseWireframeHides()
    {
        TestItem item(nullptr, nullptr, nullptr);
        item.GenericGraphicsItem::setWireframe(true);
        QVERIFY(!item.isVisible());
        item.GenericGraphicsItem::setWireframe(false);
        QVERIFY(item.isVisible());
        QVERIFY(!item.isChanged());
        QVERIFY(!item.GenericGraphicsItem::networkObject());
    }

    void cursorsCarryPixmaps()
    {
        Networkg net(nullptr);
        const QCursor *cursors[] = {&nodeCursor,        &junctionCursor, &edgeCursor,
                                    &laneCursor,        &splitCursor,    &stoplineCursor,
                                    &crosswalkCursor,   &connectionCursor, &routeCursor,
                                    &detectorCursor,    &edetectorCursor, &dtGroupCursor,
                                    &compositeDtCursor, &ptStopCursor,   &pdtCursor,
                                    &waCursor,          &tazCursor};
        for (const QCursor *cursor : cursors) {
            // A default QCursor has the arrow shape, so a cursor that was never given its pixmap
            // fails here.
            QCOMPARE(cursor->shape(), Qt::BitmapCursor);
            QVERIFY(!cursor->pixmap().isNull());
            // A pixmap cursor built without an explicit hot spot gets it at the centre; these must
            // point with the top left corner.
            QCOMPARE(cursor->hotSpot(), QPoint(0, 0));
        }
    }

    void resourcePaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("exists");
        const char *const cursors[] = {
            "node_cursor",       "junction_cursor",     "edge_cursor",     "lane_cursor",
            "split_cursor",      "stopline_cursor",     "crosswalk_cursor", "connection_cursor",
            "route_cursor",      "detector_cursor",     "edetector_cursor", "dt_group_cursor",
            "composite_dt_cursor", "pt_stop_cursor",    "pdt_cursor",      "wa_cursor",
            "taz_cursor",        "add_rect_cursor",     "add_route",       "paste_cursor"};
        for (const char *c : cursors) {
            const QString path = QStringLiteral(":/kavrelga/cursors/%1.png").arg(QLatin1String(c));
            QTest::newRow(qPrintable(path)) << path << true;
        }
        // The icon paths are derived from the live layer names in lower case, so adding or
        // renaming a layer requires a matching show_ image. The selection layer is the exception,
        // and a row below asserts that it has none.
        Networkg net(nullptr);
        for (Layer *layer : net.layers()) {
            if (layer->objectName() == Networkg::layerSelection)
                continue;
            const QString path = QStringLiteral(":/kavrelga/images/show_%1.png")
                                     .arg(layer->objectName().toLower());
            QTest::newRow(qPrintable(path)) << path << true;
        }
        QTest::newRow("panorama page") << ":/kavrelga/street_view.html" << true;
        QTest::newRow("turn icon") << ":/kavrelga/images/turn_turnaround.png" << true;
        // Resources must stay under the /kavrelga prefix, so the same page must not be found at
        // the root.
        QTest::newRow("page at the root") << ":/street_view.html" << false;
        QTest::newRow("no selection icon") << ":/kavrelga/images/show_selection.png" << false;
    }

    void resourcePaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, exists);
        QCOMPARE(QFile::exists(path), exists);
    }

    // Searches the page source for the element id, script functions, signal names and
    // placeholders; nothing is executed. Some entries stop after the first parameter, leaving the
    // rest of the signature open.
    void panoramaPage()
    {
        QFile page(QStringLiteral(":/kavrelga/street_view.html"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(page.readAll());
        for (const char *part : {"id=\"pano\"", "qrc:///qtwebchannel/qwebchannel.js",
                                 "function changeView(lat,", "function changePos(lat,",
                                 "function changeAng(heading)", "function initialize()",
                                 "function qt_init(channel)", "position_changed", "pov_changed",
                                 "panoramaPosChanged", "panoramaPovChanged", "key={api_key}",
                                 "callback=initialize", "/maps/api/js"})
            QVERIFY2(text.contains(QLatin1String(part)), part);
    }

    // Checks that loading from one directory installs one translator per file, two or three
    // depending on the build. The count is taken over the application's direct children, so a
    // translator left there beforehand would break it.
    void translationsFromOneDirectory()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QStringList bases = {QStringLiteral("qkavrelga"), QStringLiteral("qt5qkavrela")};
#ifdef KAV_WITH_QPROPVIEW
        bases << QStringLiteral("qpropview");
#endif
        for (const QString &base : bases) {
            const QString source = QStringLiteral(KAVRELGA_QM_DIR "/%1_ru.qm").arg(base);
            // The Russian file is copied under the name of the system locale, so the expected text
            // is the same on every machine. With "de-DE" first, qkavrelga_ru.qm becomes
            // qkavrelga_de_DE.qm.
            QVERIFY2(QFile::copy(source, dir.filePath(localeFileName(base))),
                     qPrintable(source));
        }
        Networkg::loadTranslations(dir.path());
        const int installed = QCoreApplication::instance()
                                  ->findChildren<QTranslator *>(QString(),
                                                                Qt::FindDirectChildrenOnly)
                                  .size();
        QCOMPARE(installed, bases.size());
        DragDropMarker marker(QPointF(), QVariantMap(), nullptr);
        QCOMPARE(marker.toolTip(), QString::fromUtf8("Управляющий маркер"));
        removeTranslators();
        // A second marker is built because the first one already holds its translated tool tip.
        DragDropMarker plain(QPointF(), QVariantMap(), nullptr);
        QCOMPARE(plain.toolTip(), QStringLiteral("Control marker"));

        // A missing file installs nothing of this library.
        Networkg::loadTranslations(dir.filePath(QStringLiteral("nothing_here.qm")));
        QCOMPARE(QCoreApplication::instance()
                     ->findChildren<QTranslator *>(QString(), Qt::FindDirectChildrenOnly)
                     .size(),
                 0);
        // Translators belong to the application, which outlives this test, so none may remain for
        // the tests that follow.
        removeTranslators();
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included after the class
// definition.
KAV_TEST(TestItemBase)
#include "tst_itembase.moc"
