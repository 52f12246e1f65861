// The context menus of the view and the object tree, read without running
// them: entries, their conditions, data and order.
#include "menufixture.h"

#include "dialoganswer.h"
#include "testregistry.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QTimer>
#include <QDockWidget>
#include <QMainWindow>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

using namespace MenuTest;

// Checks the context menus of the network editor by comparing entry texts, order, check state,
// enabled state and attached data with literal expectations. A test builds its own Fixture,
// selects objects in the scene or the tree, asks for viewMenu() or treeMenu(), and reads the
// returned menu; where behaviour matters it triggers an entry and looks at the result. A menu
// reflects the state at the time it was built, so tests ask for a new one after changing the
// selection, the clipboard or the template edge. The functions ending in _data supply rows to the
// test of the same name. The clipboard is shared by the whole process, so tests that fill it also
// clear it. Only shownAndClosed() takes the path that really pops a menu up.
class ContextMenuTest : public QObject
{
    Q_OBJECT

private slots:
    void junctionAndLane();
    void oneJunction();
    void uniteNodes_data();
    void uniteNodes();
    void createGranuleOffered_data();
    void createGranuleOffered();
    void detectorAddToGroup_data();
    void detectorAddToGroup();
    void laneInTree();
    void selectAmongOverlappingLanes();
    void pasteEnabled_data();
    void pasteEnabled();
    void beforeContextMenuPerSubmenu();
    void panoramaEntry_data();
    void panoramaEntry();
    void vehicleTypesMenu();
    void emptyTreeMenu();
    void copyEntriesReachClipboard();
    void shownAndClosed();
};

// Objects of two types are selected, so the menu holds one submenu per type, followed by the
// entries for the selection as a whole: 2 titles + 3 common entries = 5.
void ContextMenuTest::junctionAndLane()
{
    Fixture f;
    QVERIFY(f.loadSample());
    f.select({f.find<Node>(1), f.find<Lane>(8)});
    QMenu *m = f.viewMenu();
    QVERIFY(m);
    const QStringList t = texts(m);
    QCOMPARE(t.size(), 5);
    // The two submenu titles may come in either order, because the scene does not keep the order
    // of selection. They are therefore looked up in the first two places, while the rest is
    // compared in strict order.
    const QStringList titles{t.at(0), t.at(1)};
    QVERIFY(titles.contains(f.edit->dn(QStringLiteral("Kavrela::Node"))));
    QVERIFY(titles.contains(f.edit->dn(QStringLiteral("Kavrela::Lane"))));
    QVERIFY(m->actions().at(0)->menu());
    QVERIFY(m->actions().at(1)->menu());
    // The junction belongs to a granule: no granule is made of it.
    QCOMPARE(t.mid(2), (QStringList{QStringLiteral("Show selected on tree"),
                                    QStringLiteral("Paste"), QStringLiteral("Paste inplace")}));
}

// With a single type selected, the type's entries stand directly in the menu instead of in a
// submenu. This test fixes their complete order, so a new junction entry has to be added to the
// list here too.
void ContextMenuTest::oneJunction()
{
    Fixture f;
    QVERIFY(f.loadSample());
    Node *j = f.find<Node>(1);
    // A second junction under the first one.
    Node *other = f.node(QPointF(0, 0));
    QAction host(QStringLiteral("Host entry"));
    QAction copied(QStringLiteral("Copied name"));
    f.edit->addContextMenuAction(Node::staticMetaObject.className(), &host);
    // QByteArray makes its own copy of the characters, so this key has the same text as
    // className() but another address. The expected list below contains "Host entry" and not
    // "Copied name": a registration through an equal text at another address adds nothing to the
    // menu.
    const QByteArray sameText(Node::staticMetaObject.className());
    f.edit->addContextMenuAction(sameText.constData(), &copied);
    f.select({j});
    QMenu *m = f.viewMenu(f.scenePos(QPointF(0, 0)));
    QStringList t = texts(m);
    // The other junction lies under the click: the chooser comes first.
    QCOMPARE(t.value(0), QStringLiteral("Select ..."));
    QMenu *chooser = m->actions().first()->menu();
    QCOMPARE(chooser->actions().size(), 2);
    t.removeFirst();
    QCOMPARE(t, (QStringList{QStringLiteral("Create connections"), QStringLiteral("Select stoplines"),
                            QStringLiteral("Select connections"), QStringLiteral("Adjust stoplines offset"),
                            QStringLiteral("Remove from granule"), QStringLiteral("Copy granule to clipboard"),
                            QStringLiteral("Remove with join"), QStringLiteral("Copy to clipboard as ..."),
                            QStringLiteral("Change shape geometry"), QStringLiteral("Edit measurement data"),
                            QStringLiteral("Copy"), QStringLiteral("Host entry"), QStringLiteral("Delete"),
                            QStringLiteral("Show selected on tree"),
                            QStringLiteral("Paste"), QStringLiteral("Paste inplace")}));
    QCOMPARE(texts(entry(m, QStringLiteral("Copy to clipboard as ..."))->menu()),
             (QStringList{QStringLiteral("WKT shape"), QStringLiteral("KML shape"),
                          QStringLiteral("WKT shape WGS84"), QStringLiteral("KML shape WGS84"),
                          QStringLiteral("WKT pos"), QStringLiteral("KML placemark"),
                          QStringLiteral("WKT pos WGS84"), QStringLiteral("KML placemark WGS84")}));
    // The entry carries the class name as data, which tells its handler which type of the
    // selection it is meant for.
    QCOMPARE(entry(m, QStringLiteral("Delete"))->data().toString(), QStringLiteral("Kavrela::Node"));
    // The entry carries the granule that junction 1 belongs to, not the junction itself, so its
    // handler need not look it up again.
    QCOMPARE(entry(m, QStringLiteral("Copy granule to clipboard"))->data().value<QObject *>(),
             static_cast<QObject *>(f.find<Granule>(122)));
    // The chooser's entries carry object ids. They are collected in a set because the order of the
    // objects under the click is not part of the expectation.
    QSet<int> ids;
    for (QAction *a : chooser->actions())
        ids << a->data().toInt();
    QCOMPARE(ids, (QSet<int>{j->id(), other->id()}));
    // Away from the other junction there is no chooser.
    m = f.viewMenu(f.scenePos(QPointF(12, 12)));
    QVERIFY(texts(m).value(0) != QStringLiteral("Select ..."));
}

// Uniting needs exactly two nodes: one is too few, and three is already too many.
void ContextMenuTest::uniteNodes_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("unite");
    QTest::newRow("two nodes") << 2 << true;
    QTest::newRow("three nodes") << 3 << false;
    QTest::newRow("one node") << 1 << false;
}

void ContextMenuTest::uniteNodes()
{
    QFETCH(int, count);
    QFETCH(bool, unite);
    Fixture f;
    QList<NetObject *> nodes;
    // The nodes lie 100 apart (0, 100, 200). The first is a dead end and the others are junctions,
    // so the row with two nodes also shows that nodes of different types can be united.
    for (int i = 0; i < count; ++i)
        nodes << f.node(QPointF(100 * i, 0), i == 0 ? Node::DeadEnd : Node::Junction);
    f.select(nodes);
    QMenu *m = f.viewMenu();
    QCOMPARE(texts(m).contains(QStringLiteral("Unite nodes")), unite);
    // Nodes made by the fixture here belong to no granule, so this entry is expected in all three
    // rows, whatever the count.
    QCOMPARE(texts(m).contains(QStringLiteral("Create granule")), true);
    if (unite) {
        // Appended after the node entries.
        QCOMPARE(texts(m).indexOf(QStringLiteral("Unite nodes")),
                 texts(m).indexOf(QStringLiteral("Delete")) + 1);
    }
}

// "Create granule" makes a granule of junctions that belong to none: it is
// not offered while a selected junction belongs to one ("Add to granule"
// is, for the others).
void ContextMenuTest::createGranuleOffered_data()
{
    QTest::addColumn<bool>("freeJunction");
    QTest::addColumn<bool>("granuleJunction");
    QTest::addColumn<bool>("offered");
    QTest::newRow("a free junction") << true << false << true;
    QTest::newRow("a junction of a granule") << false << true << false;
    QTest::newRow("a free one and one of a granule") << true << true << false;
}

void ContextMenuTest::createGranuleOffered()
{
    QFETCH(bool, freeJunction);
    QFETCH(bool, granuleJunction);
    QFETCH(bool, offered);
    Fixture f;
    QVERIFY(f.loadSample());
    QList<NetObject *> selected;
    if (granuleJunction)
        selected << f.find<Node>(1);
    if (freeJunction)
        selected << f.node(QPointF(300, 0));
    f.select(selected);
    QMenu *m = f.viewMenu();
    QVERIFY(m);
    // The entry may stand in the menu itself or one level down in a type's submenu. Both levels
    // are gathered, since looking at the top level only could let the rows that expect no entry
    // pass wrongly.
    QStringList all = texts(m);
    for (QAction *a : m->actions()) {
        if (a->menu())
            all << texts(a->menu());
    }
    QCOMPARE(all.contains(QStringLiteral("Create granule")), offered);
}

void ContextMenuTest::detectorAddToGroup_data()
{
    QTest::addColumn<int>("groups");
    QTest::addColumn<bool>("grouped");
    QTest::newRow("one group") << 1 << false;
    QTest::newRow("two groups") << 2 << false;
    QTest::newRow("detector already grouped") << 1 << true;
}

// Selects a detector together with one or two groups and reads the detector's submenu. An
// ungrouped detector gets one "Add to group" entry per selected group; one that is already in a
// group gets none of them, but "Remove from group" instead.
void ContextMenuTest::detectorAddToGroup()
{
    QFETCH(int, groups);
    QFETCH(bool, grouped);
    Fixture f;
    Node *a = f.node(QPointF(0, 0));
    Node *b = f.node(QPointF(100, 0));
    Edge *e = f.edge(a, b, 2);
    auto *det = new Detector(e->lane(0));
    det->setDistance(-30);
    f.net->addItem(det, 0);
    QList<NetObject *> sel{det};
    QStringList names;
    for (int i = 0; i < groups; ++i) {
        auto *g = new DetectorGroup(e);
        f.net->addItem(g, 0);
        auto *member = new Detector(e->lane(1));
        // Members sit on lane 1 at -20 and, for a second group, at -25, while the detector under
        // test is on lane 0 at -30, so no two detectors share a place.
        member->setDistance(-20 - 5 * i);
        f.net->addItem(member, 0);
        g->addDetector(member);
        // The detector joins the first group before the menu is built, because membership at that
        // moment decides which entries appear.
        if (grouped && i == 0)
            g->addDetector(det);
        sel << g;
        names << QStringLiteral("Add to group %1").arg(g->printableName());
    }
    f.select(sel);
    QMenu *m = f.viewMenu();
    QMenu *dm = entry(m, f.edit->dn(QStringLiteral("Kavrela::Detector")))->menu();
    QVERIFY(dm);
    QStringList found;
    for (const QString &t : texts(dm)) {
        if (t.startsWith(QStringLiteral("Add to group")))
            found << t;
    }
    // In the order of the selection, which the scene does not keep.
    found.sort();
    names.sort();
    QCOMPARE(found, grouped ? QStringList() : names);
    QCOMPARE(texts(dm).contains(QStringLiteral("Remove from group")), grouped);
    // Creating a group comes first in all rows, even for a detector that is already in one.
    QCOMPARE(texts(dm).value(0), QStringLiteral("Create group"));
}

// The tree's menu for a lane leaves out what needs a position on the map, such as inserting a
// junction, pasting or the panorama, and ends with the tree's own entries.
void ContextMenuTest::laneInTree()
{
    Fixture f;
    QVERIFY(f.loadSample());
    Lane *lane = f.find<Lane>(8);
    f.selectInTree({lane});
    QMenu *m = f.treeMenu();
    const QStringList t = texts(m);
    const QString tpl = QStringLiteral("Use edge %1 as template").arg(lane->edge()->printableName());
    // On failure the message lists all entries found, joined by a bar, so a changed text can be
    // spotted at once.
    QVERIFY2(t.contains(tpl), qPrintable(t.join(QLatin1Char('|'))));
    for (const QString &s : t) {
        QVERIFY2(!s.startsWith(QStringLiteral("Insert junction")), qPrintable(s));
        QVERIFY2(!s.startsWith(QStringLiteral("Copy skeleton")), qPrintable(s));
        QVERIFY2(!s.startsWith(QStringLiteral("Copy shape")), qPrintable(s));
        QVERIFY2(!s.contains(QStringLiteral("panorama")), qPrintable(s));
        QVERIFY2(!s.startsWith(QStringLiteral("Paste")), qPrintable(s));
    }
    QVERIFY(t.contains(QStringLiteral("Insert lane right from")));
    // Both insert entries differ in their data only by 1 for right and 0 for left; swapping the
    // numbers would swap the sides.
    QCOMPARE(entry(m, QStringLiteral("Insert lane right from"))->data(), QVariant(1));
    QCOMPARE(entry(m, QStringLiteral("Insert lane left from"))->data(), QVariant(0));
    QVERIFY(t.contains(QStringLiteral("Select edge group")));
    QVERIFY(t.contains(QStringLiteral("Remove edge from group")));
    QCOMPARE(t.mid(t.size() - 3), (QStringList{QStringLiteral("Show selected on map"),
                                               QStringLiteral("Expand all"), QStringLiteral("Collapse all")}));
    QAction *a = entry(m, tpl);
    QVERIFY(a->isCheckable());
    QVERIFY(!a->isChecked());
    // Triggering stores the lane's edge as the template. The check mark is then read from a newly
    // built menu, which shows that it comes from the stored edge and not from the action that was
    // clicked.
    a->trigger();
    QCOMPARE(f.d->templateEdge.data(), lane->edge());
    m = f.treeMenu();
    QVERIFY(entry(m, tpl)->isChecked());
}

void ContextMenuTest::selectAmongOverlappingLanes()
{
    Fixture f;
    // Three one-lane edges crossing near the origin.
    Edge *e1 = f.edge(f.node(QPointF(-60, 0)), f.node(QPointF(60, 0)));
    Edge *e2 = f.edge(f.node(QPointF(0, -60)), f.node(QPointF(0, 60)));
    Edge *e3 = f.edge(f.node(QPointF(-60, -60)), f.node(QPointF(60, 60)));
    Lane *picked = e2->lane(0);
    f.select({picked});
    // The click is slightly off the crossing: 0.8 from the axes of the first two edges and about
    // 1.13 (0.8 times the root of 2) from the diagonal. It lies on the same side of all three
    // directions, where their lanes overlap.
    QMenu *m = f.viewMenu(f.scenePos(QPointF(0.8, -0.8)));
    QAction *first = m->actions().value(0);
    QVERIFY(first);
    QCOMPARE(first->text(), QStringLiteral("Select ..."));
    QMenu *sel = first->menu();
    QCOMPARE(sel->actions().size(), 3);
    QSet<int> ids;
    for (QAction *a : sel->actions()) {
        QVERIFY(a->isCheckable());
        // Only the lane that is selected now is checked. The id in the data links an entry to its
        // object, whose printable name has to match the text.
        QCOMPARE(a->isChecked(), a->data().toInt() == picked->id());
        QCOMPARE(a->text(), f.net->findObject(a->data().toInt())->printableName());
        ids << a->data().toInt();
    }
    QCOMPARE(ids, (QSet<int>{e1->lane(0)->id(), e2->lane(0)->id(), e3->lane(0)->id()}));
    QVERIFY(sel->actions().first()->actionGroup());
    // An exclusive group makes the entries behave like radio buttons, so at most one lane is
    // checked.
    QVERIFY(sel->actions().first()->actionGroup()->isExclusive());
    // Choosing another lane selects it alone.
    for (QAction *a : sel->actions()) {
        if (a->data().toInt() == e3->lane(0)->id())
            a->trigger();
    }
    QCOMPARE(f.scene.selectedItems(), QList<QGraphicsItem *>{f.item(e3->lane(0))});
}

void ContextMenuTest::pasteEnabled_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("network data") << QStringLiteral("text/kavrel") << true;
    QTest::newRow("plain text") << QStringLiteral("text/plain") << false;
}

void ContextMenuTest::pasteEnabled()
{
    QFETCH(QString, format);
    QFETCH(bool, enabled);
    Fixture f;
    auto *mime = new QMimeData;
    // The bytes are the same in both rows and only the format name differs, so the rows show that
    // the format decides whether pasting is enabled.
    mime->setData(format, QByteArrayLiteral("<Network/>"));
    // The clipboard takes ownership of the mime data, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(mime);
    f.node(QPointF(0, 0));
    QMenu *m = f.viewMenu();
    QCOMPARE(entry(m, QStringLiteral("Paste"))->isEnabled(), enabled);
    QCOMPARE(entry(m, QStringLiteral("Paste inplace"))->isEnabled(), enabled);
    QGuiApplication::clipboard()->clear();
    m = f.viewMenu();
    QVERIFY(!entry(m, QStringLiteral("Paste"))->isEnabled());
}

void ContextMenuTest::beforeContextMenuPerSubmenu()
{
    Fixture f;
    QVERIFY(f.loadSample());
    // QSignalSpy can record arguments only of types known to the meta-object system by the names
    // used in the signal, so both are registered before the spy is created.
    qRegisterMetaType<QObjectList>("QObjectList");
    qRegisterMetaType<QMenu *>("QMenu*");
    QSignalSpy spy(f.edit, &Kavrelga::NetEdit::beforeContextMenu);
    QList<QMenu *> menus;
    // The handler adds its entry while the signal is being emitted, as a host program would. Where
    // that entry ends up shows at which point of building the menu the signal is sent.
    QObject::connect(f.edit, &Kavrelga::NetEdit::beforeContextMenu, [&menus](QObjectList, QMenu *m) {
        menus << m;
        m->addAction(QStringLiteral("From host"));
    });
    QAction host(QStringLiteral("Registered"));
    f.edit->addContextMenuAction(Lane::staticMetaObject.className(), &host);
    f.select({f.find<Node>(1), f.find<Lane>(8), f.find<Lane>(11)});
    QMenu *m = f.viewMenu();
    // Three objects of two types give two submenus and so two signals. Each signal carries the
    // whole selection of 3 objects, not just those of the submenu's type.
    QCOMPARE(spy.count(), 2);
    for (const QList<QVariant> &args : qAsConst(spy))
        QCOMPARE(args.at(0).value<QObjectList>().size(), 3);
    QMenu *laneMenu = entry(m, f.edit->dn(QStringLiteral("Kavrela::Lane")))->menu();
    QVERIFY(menus.contains(laneMenu));
    const QStringList t = texts(laneMenu);
    // The order at the end is fixed: first what the signal's handler added, then the registered
    // actions, and "Delete" last.
    QCOMPARE(t.mid(t.size() - 3), (QStringList{QStringLiteral("From host"), QStringLiteral("Registered"),
                                               QStringLiteral("Delete")}));
}

// The entry needs both a key and a main window. An empty text in the last column means that no
// entry is expected, and an existing dock changes "Show" to "Update".
void ContextMenuTest::panoramaEntry_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("mainWindow");
    QTest::addColumn<bool>("dock");
    QTest::addColumn<QString>("text");
    QTest::newRow("key and window") << QStringLiteral("k") << true << false << QStringLiteral("Show panorama");
    QTest::newRow("open dock") << QStringLiteral("k") << true << true << QStringLiteral("Update panorama");
    QTest::newRow("no key") << QString() << true << false << QString();
    QTest::newRow("no window") << QStringLiteral("k") << false << false << QString();
}

void ContextMenuTest::panoramaEntry()
{
    QFETCH(QString, key);
    QFETCH(bool, mainWindow);
    QFETCH(bool, dock);
    QFETCH(QString, text);
    Fixture f;
    f.d->apiKey = key;
    // The window is not handed to the editor: its mere existence has to be enough. Being declared
    // after the fixture, it is destroyed before it, and takes the dock along as its child.
    QScopedPointer<QMainWindow> window(mainWindow ? new QMainWindow : nullptr);
    if (dock) {
        auto *w = new QDockWidget(window.data());
        // The object name is what marks this dock as the panorama's; the dock has no content here.
        w->setObjectName(QStringLiteral("panorama"));
    }
    const QPointF click = f.scenePos(QPointF(10, 10));
    QMenu *m = f.viewMenu(click);
    QAction *a = nullptr;
    for (QAction *x : m->actions()) {
        if (x->text().contains(QStringLiteral("panorama")))
            a = x;
    }
    QCOMPARE(a ? a->text() : QString(), text);
    if (a) {
        const QVariantList data = a->data().toList();
        // The data is a list of two values, the clicked scene position and the object. The second
        // stays invalid when nothing is selected, but it must still be there.
        QCOMPARE(data.size(), 2);
        QVERIFY(qAbs(data.at(0).toPointF().x() - click.x()) < 1e-4);
        QVERIFY(!data.at(1).isValid());
    }
    // A selected lane carries itself along.
    Node *n1 = f.node(QPointF(0, 0));
    Node *n2 = f.node(QPointF(100, 0));
    Edge *e = f.edge(n1, n2);
    f.select({e->lane(0)});
    m = f.viewMenu(f.scenePos(QPointF(50, 0)));
    QMenu *laneMenu = m;
    QAction *p = nullptr;
    for (QAction *x : laneMenu->actions()) {
        if (x->text().contains(QStringLiteral("panorama")))
            p = x;
    }
    QCOMPARE(p ? p->text() : QString(), text);
    if (p)
        QCOMPARE(p->data().toList().value(1).value<QObject *>(), static_cast<QObject *>(e->lane(0)));
    f.dropMenus();
}

// The class names are untranslated in the data and translated in the text, in the order of
// VehicleClassesStringList(). Only the entries under "Allow" can be checked, and on a newly made
// lane none of them is.
void ContextMenuTest::vehicleTypesMenu()
{
    Fixture f;
    Edge *e = f.edge(f.node(QPointF(0, 0)), f.node(QPointF(100, 0)));
    f.select({e->lane(0)});
    QMenu *m = f.viewMenu();
    QMenu *types = entry(m, QStringLiteral("Vehicle types"))->menu();
    QCOMPARE(texts(types), (QStringList{QStringLiteral("Allow"), QStringLiteral("Allow only"),
                                        QStringLiteral("Disallow only"), QStringLiteral("Disallow all"),
                                        QStringLiteral("Default")}));
    const QStringList names = Lane::VehicleClassesStringList();
    for (const QString &sub : {QStringLiteral("Allow"), QStringLiteral("Allow only"),
                               QStringLiteral("Disallow only")}) {
        QMenu *s = entry(types, sub)->menu();
        QCOMPARE(s->actions().size(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            QAction *a = s->actions().at(i);
            QCOMPARE(a->data().toString(), names.at(i));
            QCOMPARE(a->text(), f.edit->dn(names.at(i)));
            QCOMPARE(a->isCheckable(), sub == QStringLiteral("Allow"));
            QVERIFY(!a->isChecked());
        }
    }
}

// With nothing selected, both menus shrink to the entries that need no object, and "Show selected"
// is missing from each.
void ContextMenuTest::emptyTreeMenu()
{
    Fixture f;
    QMenu *m = f.treeMenu();
    QCOMPARE(texts(m), (QStringList{QStringLiteral("Expand all"), QStringLiteral("Collapse all")}));
    m = f.viewMenu();
    QCOMPARE(texts(m), (QStringList{QStringLiteral("Paste"), QStringLiteral("Paste inplace")}));
}

void ContextMenuTest::copyEntriesReachClipboard()
{
    Fixture f;
    QVERIFY(f.loadSample());
    f.select({f.find<Node>(2)});
    QMenu *m = f.viewMenu();
    // Cleared after the menu is built and before the entry is triggered, so the text read next can
    // only come from that entry.
    QGuiApplication::clipboard()->clear();
    entry(m, QStringLiteral("Copy to clipboard as .../WKT pos"))->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("POINT(150.00 0.00)"));
    f.select({f.find<Node>(1)});
    m = f.viewMenu();
    // Junction 1 stands for its granule here: the entry puts network data on the clipboard, in the
    // format that enables pasting.
    entry(m, QStringLiteral("Copy granule to clipboard"))->trigger();
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("text/kavrel")));
    // Paste is offered now.
    m = f.viewMenu();
    QVERIFY(entry(m, QStringLiteral("Paste"))->isEnabled());
    QGuiApplication::clipboard()->clear();
}

void ContextMenuTest::shownAndClosed()
{
    Fixture f;
    Node *n = f.node(QPointF(0, 0));
    f.select({n});
    QStringList shown;
    // The answer has to exist before the menu is opened, as it reads the entries while the popup
    // is up. The texts are checked right after the call returns.
    PopupAnswer answer([&](QMenu *popup) { shown = texts(popup); });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), f.view->mapToGlobal(QPoint(10, 10)));
    f.d->showContextMenu(f.view->viewport(), &event);
    QVERIFY(shown.contains(QStringLiteral("Create granule")));
    // The popup must not stay behind as a child of the view, or menus would pile up with each
    // right click.
    QVERIFY(f.view->findChildren<QMenu *>().isEmpty());
    // A right click on the view reaches the menu through the editor's
    // event filter.
    shown.clear();
    // The event needs the position in viewport pixels, so the scene point is mapped back through
    // the view, and the global position is derived from the same pixel.
    const QPoint at = f.view->mapFromScene(f.scenePos(QPointF(0, 0)));
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, f.view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(f.view->viewport(), &click);
    QVERIFY(shown.contains(QStringLiteral("Create granule")));
    // Another widget gets no menu.
    QWidget other;
    // Emptied first, since texts left from the click before would make the check below fail even
    // though no menu appeared.
    shown.clear();
    f.d->showContextMenu(&other, &event);
    QVERIFY(shown.isEmpty());
}

KAV_TEST(ContextMenuTest)
#include "tst_menus.moc"
