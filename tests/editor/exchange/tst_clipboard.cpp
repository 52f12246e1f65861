// Copying network data and geometry texts to the clipboard, and pasting
// network data in place or at a placement chosen with the pointer.
#include "exchangefixture.h"
#include "genericgraphicsitem.h"
#include "netcommands.h"
#include "undoexactness.h"

#include "control/granule.h"
#include "control/taz.h"
#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "geometry/geotext.h"
#include "geometry/geoutil.h"
#include "model/polygonobject.h"
#include "road/lane.h"

#include "propertyeditor/objecteditortree.h"
#include "testregistry.h"

#include <QAction>
#include <QClipboard>
#include <QGraphicsRectItem>
#include <QMimeData>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QUndoStack>
#include <QtTest>

#include <functional>

using namespace Kavrela;
using namespace Kavrelga;
using Exchange::Editor;

namespace {

// A copy that offers its network data under another format name makes clipboardIds() return an
// empty list, so the id checks in copySelection() and copyGranule() fail.
const char mimeType[] = "text/kavrel";

QClipboard *clipboard() { return QGuiApplication::clipboard(); }

// Selects the object's item on the scene, adding to what is already selected, so two calls give a
// selection of two. A failing QVERIFY here leaves only this helper, not the test function that
// called it; callers that run it through a Setup therefore ask QTest::currentTestFailed()
// afterwards.
void select(Editor &e, NetObject *obj)
{
    GenericGraphicsItem *item = e.net->object2item(obj);
    QVERIFY(item);
    item->setSelected(true);
}

// The ids of every object of the clipboard's network document, read into
// a network of its own.
QList<int> clipboardIds(Network &into)
{
    // The caller owns the network that is filled, so it can go on to inspect the loaded objects,
    // as copyGranule() does with the direct children. Missing network data and a document that
    // fails to load both give an empty list.
    const QMimeData *mime = clipboard()->mimeData();
    if (!mime || !mime->hasFormat(QLatin1String(mimeType)))
        return {};
    QXmlStreamReader reader(mime->data(QLatin1String(mimeType)));
    if (!into.load(reader, false))
        return {};
    QList<int> ids;
    // findChildren() descends through the whole object tree, so ids of nested objects are listed
    // along with those of the top-level ones.
    for (NetObject *obj : into.findChildren<NetObject *>())
        ids << obj->id();
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Calls a copy slot as a menu entry of this text (and data) would; an empty
// text calls it without a sending action.
void copyVia(NetEdit *edit, const char *slot, const QString &text, const QString &data = QString())
{
    if (text.isEmpty()) {
        // The slot runs directly, as the editor lives in the calling thread, and sees no action as
        // its sender.
        QMetaObject::invokeMethod(edit, slot);
        return;
    }
    // Going through a real action gives the slot a sender whose text and data it can read, which
    // is how the rows tell the variants of one slot apart.
    QAction action(text, nullptr);
    action.setData(data);
    // Builds at run time what the SLOT() macro would produce from a literal: the code "1", the
    // name and the parentheses, so "copyPosAsWKT" becomes "1copyPosAsWKT()".
    QObject::connect(&action, SIGNAL(triggered()), edit, QByteArray("1").append(slot).append("()"));
    // The slot has returned by the time trigger() does, so the action can live on the stack.
    action.trigger();
}

using Setup = std::function<void(Editor &)>;

} // namespace

// Lets QTest store a Setup in a data column and QFETCH read it back. The macro has to stand at
// global scope, hence outside the unnamed namespace.
Q_DECLARE_METATYPE(Setup)

class ClipboardTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row. The clipboard outlives the Editor of a
    // single test, so network data left by an earlier one would already enable the paste actions
    // that copySelection() expects to be disabled.
    void init() { clipboard()->clear(); }

    // Each row prepares a selection in a fresh editor, names the slot and the menu entry that
    // calls it, and gives the pattern that the whole clipboard text has to match.
    void copyText_data()
    {
        QTest::addColumn<bool>("projected");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<QString>("actionText");
        QTest::addColumn<QString>("actionData");
        QTest::addColumn<QString>("expected"); // regular expression; empty: clipboard unchanged

        const Setup node = [](Editor &e) { select(e, e.addNode(QPointF(12.5, 6.25))); };
        const Setup namedNode = [](Editor &e) { select(e, e.addNode(QPointF(12.5, 6.25), "Main")); };
        // The end node lies half a unit off the x axis, so the expected texts show both a rounded
        // zero and a fraction: 0.00 and 0.50.
        const Setup edge = [](Editor &e) {
            select(e, e.addEdge(e.addNode(QPointF(0, 0)), e.addNode(QPointF(100, 0.5)), "e"));
        };

        QTest::newRow("pos WKT, local") << false << node << QByteArray("copyPosAsWKT") << QString()
                                        << QString() << QStringLiteral("POINT\\(12\\.50 6\\.25\\)");
        // The network has a projection here, yet without WGS84 in the entry's text the scene
        // coordinates are expected.
        QTest::newRow("pos WKT, entry without WGS84")
            << true << node << QByteArray("copyPosAsWKT") << QStringLiteral("WKT pos") << QString()
            << QStringLiteral("POINT\\(12\\.50 6\\.25\\)");
        // The pattern fixes eight decimals but only the first of them, since the node lies a
        // little off the base point 30.3158, 59.9391 set in copyText().
        QTest::newRow("pos WKT, WGS84") << true << node << QByteArray("copyPosAsWKT")
                                        << QStringLiteral("WKT pos WGS84") << QString()
                                        << QStringLiteral("POINT\\(30\\.3\\d{7} 59\\.9\\d{7}\\)");
        // Asking for WGS84 without a projection base point falls back to scene coordinates with
        // two decimals.
        QTest::newRow("pos WKT, WGS84 without projection")
            << false << node << QByteArray("copyPosAsWKT") << QStringLiteral("WKT pos WGS84") << QString()
            << QStringLiteral("POINT\\(12\\.50 6\\.25\\)");
        QTest::newRow("pos KML, nameless") << false << node << QByteArray("copyPosAsKML") << QString()
                                           << QString()
                                           << QStringLiteral("<Placemark><Point><coordinates>12\\.50,6\\.25,0"
                                                             "</coordinates></Point></Placemark>");
        QTest::newRow("pos KML, named") << false << namedNode << QByteArray("copyPosAsKML") << QString()
                                        << QString()
                                        << QStringLiteral("<Placemark><name>Main</name><Point><coordinates>"
                                                          "12\\.50,6\\.25,0</coordinates></Point></Placemark>");
        QTest::newRow("pos KML, WGS84") << true << namedNode << QByteArray("copyPosAsKML")
                                        << QStringLiteral("KML placemark WGS84") << QString()
                                        << QStringLiteral("<Placemark><name>Main</name><Point><coordinates>"
                                                          "30\\.3\\d{7},59\\.9\\d{7},0</coordinates>.*");
        // A position of exactly (0, 0) is expected to leave the clipboard as it was, as do the
        // rows below with an edge, with two objects or with nothing selected.
        QTest::newRow("pos of a node at the origin")
            << false << Setup([](Editor &e) { select(e, e.addNode(QPointF(0, 0))); })
            << QByteArray("copyPosAsWKT") << QString() << QString() << QString();
        QTest::newRow("pos of an edge") << false << edge << QByteArray("copyPosAsWKT") << QString()
                                        << QString() << QString();
        QTest::newRow("pos with two selected")
            << false << Setup([](Editor &e) {
                   select(e, e.addNode(QPointF(1, 1)));
                   select(e, e.addNode(QPointF(2, 2)));
               })
            << QByteArray("copyPosAsWKT") << QString() << QString() << QString();
        QTest::newRow("pos without selection") << false << Setup([](Editor &e) { e.addNode(QPointF(1, 1)); })
                                               << QByteArray("copyPosAsWKT") << QString() << QString()
                                               << QString();
        QTest::newRow("skeleton WKT of an edge")
            << false << edge << QByteArray("copySkeletonAsWKT") << QString() << QString()
            << QStringLiteral("LINESTRING\\(0\\.00 0\\.00,100\\.00 0\\.50\\)");
        QTest::newRow("skeleton KML of an edge")
            << false << edge << QByteArray("copySkeletonAsKML") << QString() << QString()
            << QStringLiteral("<Placemark><name>e</name><LineString><coordinates>0\\.00,0\\.00,0 "
                              "100\\.00,0\\.50,0</coordinates></LineString></Placemark>");
        QTest::newRow("skeleton WKT of an edge, WGS84")
            << true << edge << QByteArray("copySkeletonAsWKT") << QStringLiteral("WKT line WGS84")
            << QString() << QStringLiteral("LINESTRING\\(30\\.3\\d{7} 59\\.9\\d{7},30\\.3\\d{7} 59\\.9\\d{7}\\)");
        QTest::newRow("outline of an edge") << false << edge << QByteArray("copyShapeAsWKT") << QString()
                                            << QString() << QString();
        // The open end of the pattern admits further points after the three given, such as a
        // repeated first point that closes the ring.
        QTest::newRow("outline WKT of a polygon")
            << false << Setup([](Editor &e) {
                   auto *poly = new PolygonObject(nullptr);
                   GeoShape shape;
                   shape << QPointF(0, 0) << QPointF(10, 0) << QPointF(10, 5);
                   poly->setShape(shape);
                   e.net->addItem(poly, 0);
                   select(e, poly);
               })
            << QByteArray("copyShapeAsWKT") << QString() << QString()
            << QStringLiteral("POLYGON\\(\\(0\\.00 0\\.00,10\\.00 0\\.00,10\\.00 5\\.00.*\\)\\)");
    }

    void copyText()
    {
        QFETCH(bool, projected);
        QFETCH(Setup, setup);
        QFETCH(QByteArray, slot);
        QFETCH(QString, actionText);
        QFETCH(QString, actionData);
        QFETCH(QString, expected);

        Editor e;
        if (projected)
            e.net->setProjectionBasePoint(30.3158, 59.9391);
        setup(e);
        // A failed check inside setup() returns only from the helper, so without this the test
        // would go on with a wrong selection.
        if (QTest::currentTestFailed())
            return;
        // A known text makes "nothing was copied" distinguishable from "an empty text was copied".
        clipboard()->setText(QStringLiteral("before"));
        copyVia(e.edit, slot.constData(), actionText, actionData);
        const QString text = clipboard()->text();
        if (expected.isEmpty()) {
            QCOMPARE(text, QStringLiteral("before"));
            return;
        }
        // Anchoring makes the pattern cover the whole text, so anything extra before or after the
        // geometry fails the row.
        const QRegularExpression re(QRegularExpression::anchoredPattern(expected));
        QVERIFY2(re.match(text).hasMatch(), qPrintable(text));
    }

    // The entry's data picks the line: "carriageway" for an edge, "full_skeleton" for a lane, and
    // the plain skeleton when it is empty. The expected texts come from the objects themselves, so
    // the test checks the choice of line and not its coordinates.
    void copySkeletonVariants()
    {
        Editor e;
        Edge *edge = e.addEdge(e.addNode(QPointF(0, 0)), e.addNode(QPointF(100, 0)));
        edge->setLanesCount(2);
        select(e, edge);
        copyVia(e.edit, "copySkeletonAsWKT", QStringLiteral("WKT carriageway"), QStringLiteral("carriageway"));
        QCOMPARE(clipboard()->text(), edge->carriagewaySkeleton().toWKT());
        // The edge leaves the scene selection before the lane is picked in the tree, so that the
        // next copies concern the lane.
        e.scene.clearSelection();
        Lane *lane = edge->lane(0);
        e.edit->selectObjectInTree(lane);
        copyVia(e.edit, "copySkeletonAsWKT", QStringLiteral("WKT full"), QStringLiteral("full_skeleton"));
        QCOMPARE(clipboard()->text(), lane->fullSkeleton().toWKT());
        copyVia(e.edit, "copySkeletonAsWKT", QStringLiteral("WKT"), QString());
        QCOMPARE(clipboard()->text(), lane->skeleton().toWKT());
    }

    void copySelection_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QList<int>>("contains");
        QTest::addColumn<bool>("withNeedsOfGranule");

        QTest::newRow("edge with its nodes") << Setup([](Editor &e) { e.edit->selectObjectInTree(e.find<Edge>(4)); })
                                             << QList<int>{1, 2, 4} << false;
        QTest::newRow("node of a granule brings the granule and its needs")
            << Setup([](Editor &e) { select(e, e.find<Node>(1)); }) << QList<int>{1, 122} << true;
        // The same node is reachable through both selections; the count in copySelection() checks
        // that it is still written once.
        QTest::newRow("selected on the scene and in the tree")
            << Setup([](Editor &e) {
                   select(e, e.find<Node>(2));
                   e.edit->selectObjectInTree(e.find<Node>(2));
               })
            << QList<int>{2} << false;
    }

    void copySelection()
    {
        QFETCH(Setup, setup);
        QFETCH(QList<int>, contains);
        QFETCH(bool, withNeedsOfGranule);

        Editor e;
        // Loading this way also gives the objects the tree entries that selectObjectInTree() works
        // with.
        QVERIFY(e.loadSample());
        setup(e);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!e.d->pasteAction->isEnabled());
        QMetaObject::invokeMethod(e.edit, "copySelection");
        Network copy;
        const QList<int> ids = clipboardIds(copy);
        for (int id : contains)
            QVERIFY2(ids.contains(id), qPrintable(QString::number(id)));
        if (withNeedsOfGranule)
            for (NetObject *needed : e.find<Granule>(122)->neededToplevelObjects())
                QVERIFY2(ids.contains(needed->id()), qPrintable(QString::number(needed->id())));
        // Every object once.
        const QString doc = QString::fromUtf8(clipboard()->mimeData()->data(QLatin1String(mimeType)));
        for (int id : contains) {
            // Counts start tags at the beginning of a line that carry the id. The closing quote is
            // part of the pattern, so id="12" is not taken for id 1.
            const QRegularExpression re(QStringLiteral("^\\s*<\\w+ [^>]*\\bid=\"%1\"").arg(id),
                                        QRegularExpression::MultilineOption);
            int n = 0;
            for (auto it = re.globalMatch(doc); it.hasNext(); it.next())
                ++n;
            QCOMPARE(n, 1);
        }
        // The paste actions follow the clipboard.
        QVERIFY(e.d->pasteAction->isEnabled());
        QVERIFY(e.d->pasteInplaceAction->isEnabled());
        // Plain text replaces the network data. No event loop runs before the checks, so the
        // actions must be disabled by the time setText() returns.
        clipboard()->setText(QStringLiteral("plain text"));
        QVERIFY(!e.d->pasteAction->isEnabled());
        QVERIFY(!e.d->pasteInplaceAction->isEnabled());
    }

    void copyGranule()
    {
        Editor e;
        QVERIFY(e.loadSample());
        auto *granule = e.find<Granule>(122);
        QVERIFY(granule);
        QAction entry(QStringLiteral("Copy granule to clipboard"), nullptr);
        // The explicit QObject * stores the granule under the same variant type as the node used
        // at the end.
        entry.setData(QVariant::fromValue<QObject *>(granule));
        connect(&entry, SIGNAL(triggered()), e.edit, SLOT(copyGranuleToClipboard()));
        entry.trigger();
        // The granule and its needs, and no further top-level object.
        QList<int> expectedTop{122};
        // A needed object may be nested, so it is mapped to its top-level object and added once:
        // two needed objects under one parent add a single id.
        for (NetObject *needed : granule->neededToplevelObjects())
            if (!expectedTop.contains(needed->topLevelObject()->id()))
                expectedTop << needed->topLevelObject()->id();
        std::sort(expectedTop.begin(), expectedTop.end());
        Network copy;
        const QList<int> ids = clipboardIds(copy);
        for (NetObject *needed : granule->neededToplevelObjects())
            QVERIFY(ids.contains(needed->id()));
        QList<int> top;
        // children() gives direct children only, unlike the ids from clipboardIds(). Comparing the
        // sorted lists for equality also catches a top-level object that the granule does not
        // need.
        for (QObject *child : copy.children())
            if (auto *obj = qobject_cast<NetObject *>(child))
                top << obj->id();
        std::sort(top.begin(), top.end());
        QCOMPARE(top, expectedTop);
        // Without a granule in the entry's data nothing is copied.
        clipboard()->setText(QStringLiteral("before"));
        // The entry stays connected, so the second trigger reaches the same slot with a node in
        // place of a granule.
        entry.setData(QVariant::fromValue<QObject *>(e.find<Node>(1)));
        entry.trigger();
        QCOMPARE(clipboard()->text(), QStringLiteral("before"));
    }
};

KAV_TEST(ClipboardTest)
#include "tst_clipboard.moc"
