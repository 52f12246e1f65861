// The legacy editor's context menus of the view and the object tree: their
// structure for the typical selections, the host's entries, the panorama
// entry, the data the entries carry to their slots, and a menu run through
// the event entry point.
#include "editorfixture.h"
#include "modalanswerer.h"
#include "dialoganswer.h"
#include "testregistry.h"

#include "legacy/control/granule.h"
#include "legacy/control/signalgroup.h"
#include "legacy/dialogs/signalgroupcontent.h"
#include "legacy/geometry/geopolyline.h"
#include "legacy/model/customobject.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace OperationsTest;

namespace {

// A menu as texts: submenus as "title >", checkable entries with "[x]" or
// "[ ]" after the text.
QStringList shape(const QMenu *m)
{
    // A null menu gives an empty list, so it compares equal to a menu without entries. Callers
    // that must tell the two apart check the pointer first, as structure() does.
    QStringList list;
    if (!m)
        return list;
    // The submenu test comes before the checkable test, so an entry with a submenu gets " >" and
    // no check mark. No action is skipped: a separator without text would turn up as an empty
    // string and break the comparison.
    for (QAction *a : m->actions()) {
        if (a->menu())
            list << a->text() + QStringLiteral(" >");
        else if (a->isCheckable())
            list << a->text() + (a->isChecked() ? QStringLiteral(" [x]") : QStringLiteral(" [ ]"));
        else
            list << a->text();
    }
    return list;
}

// In panoramaEntry() a fetched bool of the same name hides this function, which is why that test
// writes ::entry.
QAction *entry(QMenu *m, const QString &path)
{
    return menuEntry(m, path);
}

// The document without the root's new_item_id: ids count down and are never
// handed out twice, so an undo may leave the counter lower.
QByteArray withoutNewItemId(const QByteArray &doc)
{
    // The leading space belongs to the match, so removing ` new_item_id="-12"` leaves the
    // neighbouring attributes spaced as before. The sign is optional. Every match in the text is
    // removed.
    static const QRegularExpression re(QStringLiteral(" new_item_id=\"-?\\d+\""));
    return QString::fromUtf8(doc).remove(re).toUtf8();
}

// The point halfway along a lane.
QPointF middle(Lane *lane)
{
    // lineAtDistance() takes the distance, a flag for the end it counts from (false is the lane's
    // end) and the point to fill. At half the length both directions meet, so the flag makes no
    // difference here.
    const GeoPolyline &skeleton = lane->fullSkeleton();
    QPointF p;
    skeleton.lineAtDistance(skeleton.length() / 2, true, &p);
    return p;
}

// The fixture of every test here: the editor's net plus the menus built from it. Both viewMenu()
// and treeMenu() begin by deleting the menus of the previous call, so a QMenu or QAction pointer
// must not be used after the next one is built. Texts taken with shape() are copies and stay
// valid.
struct Menus : EditorNet
{
    // Two one-lane edges over each other between two junctions east of E.
    Node *p = nullptr, *r = nullptr;
    // Null, like p and r, until addOverlapping() is called.
    Edge *upper = nullptr, *lower = nullptr;
    // Filled by buildContextMenu() and emptied by drop(). The menus in it belong to this fixture.
    QList<QMenu *> built;

    Menus()
    {
        // Size and zoom are set once, before any test maps a scene point to a viewport position.
        view.resize(800, 600);
        view.setZoom(20);
    }
    // This body runs before the base class is torn down, so the menus go while the editor and the
    // view still exist.
    ~Menus() override { drop(); }

    void addOverlapping()
    {
        // Both edges get the same end nodes and the same arguments, so their lanes cover each
        // other along y = 0 between x = 300 and x = 400. A point such as at(350, 40) is beside
        // them.
        p = addNode(*net, 300, 0);
        r = addNode(*net, 400, 0);
        lower = addEdge(*net, p, r, 1, 0);
        upper = addEdge(*net, p, r, 1, 0);
        settle();
    }

    void drop()
    {
        // The list is cleared after the deletion, so a second drop(), for instance the
        // destructor's, finds nothing to delete again.
        qDeleteAll(built);
        built.clear();
    }
    // The view's menu for a context event at a scene point (shown in the
    // middle of the view).
    QMenu *viewMenu(const QPointF &scenePoint)
    {
        // centerOn() has to come before mapFromScene(), because scrolling changes the mapping. The
        // mapped position is in whole pixels, so a point that comes back from the menu is slightly
        // off the one passed in and needs a tolerance.
        drop();
        view.centerOn(scenePoint);
        return d()->buildContextMenu(view.viewport(), view.mapFromScene(scenePoint), &built);
    }
    // Somewhere no object lies.
    QMenu *viewMenu() { return viewMenu(at(-300, -300)); }
    QMenu *treeMenu()
    {
        // The position is the same for every call, so differences between tree menus come from
        // what the test selected beforehand with selectInTree().
        drop();
        return d()->buildContextMenu(edit->objectsTree()->viewport(), QPoint(5, 5), &built);
    }
};

} // namespace

// Each test builds its own Menus, so no selection, undo step or added object passes from one test,
// or from one data row, to the next.
class TestLegacyEditorMenus : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one named like it plus "_data": that one fills the table, and
    // the test then runs once for each row.
    void structure_data();
    void structure();
    void chooserAmongOverlappingLanes();
    void hostEntries();
    void panoramaEntry_data();
    void panoramaEntry();
    void laneSplitSubmenu();
    void entryDataReachesSlots_data();
    void entryDataReachesSlots();
    void matrixEntries();
    void signalGroupContent();
    void runThroughEventEntry();
};

// Placeholders of the expected texts: {Node}, {Lane}, {Edge}, {Granule} the
// class display names, {g} the granule's name, {e1} the first edge's name.
void TestLegacyEditorMenus::structure_data()
{
    // A selection is a comma-separated list of the names known to structure(), in the order to
    // select them. The suffix "+granule" puts that node into a new granule, "+template" makes e1
    // the template edge. An empty submenu column skips the submenu comparison.
    QTest::addColumn<QString>("selection");
    QTest::addColumn<bool>("onTree");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("submenu");
    QTest::addColumn<QStringList>("submenuExpected");

    // Shared by the two rows with a single junction. The dead end below offers just the two
    // position entries.
    const QStringList nodeCopy{QStringLiteral("WKT shape"), QStringLiteral("KML shape"),
                               QStringLiteral("WKT pos"), QStringLiteral("KML placemark")};
    QTest::newRow("junction")
        << "c" << false
        << QStringList{"Create connections", "Select stoplines", "Select connections",
                       "Duplicate junction", "Copy to clipboard as ... >", "Change shape geometry",
                       "Edit measurement data", "Delete", "Copy", "Create granule",
                       "Show selected on tree"}
        << "Copy to clipboard as ..." << nodeCopy;
    // Same as the row above, with "Remove from granule" added in fourth place.
    QTest::newRow("junction in a granule")
        << "c+granule" << false
        << QStringList{"Create connections", "Select stoplines", "Select connections",
                       "Remove from granule", "Duplicate junction", "Copy to clipboard as ... >",
                       "Change shape geometry", "Edit measurement data", "Delete", "Copy",
                       "Create granule", "Show selected on tree"}
        << "Copy to clipboard as ..." << nodeCopy;
    // A node that is no junction: the connection, stop line, duplicate, shape and measurement
    // entries are absent, and so are the shape formats in the submenu.
    QTest::newRow("dead end")
        << "w" << false
        << QStringList{"Copy to clipboard as ... >", "Delete", "Copy", "Create granule",
                       "Show selected on tree"}
        << "Copy to clipboard as ..."
        << QStringList{"WKT pos", "KML placemark"};
    // The view lists the selection in id order: n (made after c) first. The
    // granule of n is the target; the other junction is outside it.
    QTest::newRow("two nodes")
        << "c,n+granule" << false
        << QStringList{"Create connections", "Select stoplines", "Select connections",
                       "Remove from granule", "Add to granule {g}", "Duplicate junction",
                       "Delete", "Unite nodes", "Copy", "Create granule", "Show selected on tree"}
        << QString() << QStringList();
    // The tree lists them in the order selected.
    QTest::newRow("node and lane on the tree")
        << "c,e2/0" << true
        << QStringList{"{Node} >", "{Lane} >", "Copy", "Create granule", "Show selected on map",
                       "Expand all", "Collapse all"}
        << "{Node}"
        << QStringList{"Create connections", "Select stoplines", "Select connections",
                       "Duplicate junction", "Delete"};
    // Alone, w gets no junction entries (row "dead end"), yet together with c and n the menu keeps
    // them. "Unite nodes" is what the third node removes.
    QTest::newRow("three nodes: no unite")
        << "c,n,w" << false
        << QStringList{"Create connections", "Select stoplines", "Select connections",
                       "Duplicate junction", "Delete", "Copy", "Create granule",
                       "Show selected on tree"}
        << QString() << QStringList();
    // The selection of the row before last, now on the view, so the lane comes first. With two
    // classes selected, the class entries move into one submenu per class and the common entries
    // stay at the top level.
    QTest::newRow("node and lane")
        << "c,e2/0" << false
        << QStringList{"{Lane} >", "{Node} >", "Copy", "Create granule", "Show selected on tree"}
        << "{Lane}"
        << QStringList{"Select edge", "Insert lane right from", "Insert lane left from",
                       "Default split >", "Change geometry", "Delete"};
    // One class only, so its entries stand directly in the menu. The lane's first split starts at
    // 0 m, which gives the "(0 m)" in the text.
    QTest::newRow("lane alone")
        << "e1/0" << false
        << QStringList{"Select edge", "Insert lane right from", "Insert lane left from", "Add split",
                       "Split {split} (0 m) >", "Insert junction on edge",
                       "Copy skeleton to clipboard as ... >", "Use edge {e1} as template [ ]",
                       "Change geometry", "Delete", "Copy", "Show selected on tree"}
        << "Copy skeleton to clipboard as ..." << QStringList{"WKT", "KML"};
    // Differs from the row above only in the check mark of the template entry.
    QTest::newRow("template edge's lane")
        << "e1/0+template" << false
        << QStringList{"Select edge", "Insert lane right from", "Insert lane left from", "Add split",
                       "Split {split} (0 m) >", "Insert junction on edge",
                       "Copy skeleton to clipboard as ... >", "Use edge {e1} as template [x]",
                       "Change geometry", "Delete", "Copy", "Show selected on tree"}
        << QString() << QStringList();
    QTest::newRow("template edge on the tree")
        << "e1+template" << true
        << QStringList{"Change geometry", "Use as template [x]", "Copy skeleton to clipboard as ... >",
                       "Delete", "Copy", "Show selected on map", "Expand all", "Collapse all"}
        << "Copy skeleton to clipboard as ..." << QStringList{"WKT", "KML"};
    // The suffix sets e1 as the template whatever name it follows. Here e2 is selected while e1 is
    // the template, so the entry is unchecked.
    QTest::newRow("other edge on the tree")
        << "e2+template" << true
        << QStringList{"Change geometry", "Use as template [ ]", "Copy skeleton to clipboard as ... >",
                       "Delete", "Copy", "Show selected on map", "Expand all", "Collapse all"}
        << QString() << QStringList();
    // A stop line gets no class menu, and so no whole-selection entries.
    QTest::newRow("stop line alone")
        << "e1/0stop" << false << QStringList{"Show selected on tree"} << QString() << QStringList();
    // The menu must exist and have no entries: structure() verifies the pointer before it compares
    // the texts.
    QTest::newRow("empty space") << "" << false << QStringList() << QString() << QStringList();
    QTest::newRow("empty tree")
        << "" << true << QStringList{"Expand all", "Collapse all"} << QString() << QStringList();
    // Here the granule itself is selected. With "c+granule" the node is selected and the granule
    // only surrounds it.
    QTest::newRow("granule on the tree")
        << "granule" << true
        << QStringList{"Save ...", "Delete", "Copy", "Expand all", "Collapse all"} << QString()
        << QStringList();
    QTest::newRow("connection")
        << "straight" << false
        << QStringList{"Edit connection", "Copy skeleton to clipboard as ... >", "Delete", "Copy",
                       "Create signal group", "Show selected on tree"}
        << QString() << QStringList();
    QTest::newRow("crosswalk")
        << "crosswalk" << false
        << QStringList{"Edit crosswalk", "Use as template [ ]", "Delete", "Copy", "Create signal group",
                       "Show selected on tree"}
        << QString() << QStringList();
    // The first detector of g1. The next row selects the group g1 itself.
    QTest::newRow("detector in a group")
        << "g1/0" << false
        << QStringList{"Create group", "Remove from group", "Copy position to clipboard as ... >",
                       "Delete", "Copy", "Show selected on tree"}
        << "Copy position to clipboard as ..." << QStringList{"WKT", "KML"};
    QTest::newRow("detector group: common entries only")
        << "g1" << true
        << QStringList{"Delete", "Copy", "Show selected on map", "Expand all", "Collapse all"}
        << QString() << QStringList();
}

// Turns the row's selection into objects, selects them on the view or the tree, and compares the
// menu and, if named, one submenu with the expected texts after their placeholders are filled in.
void TestLegacyEditorMenus::structure()
{
    QFETCH(QString, selection);
    QFETCH(bool, onTree);
    QFETCH(QStringList, expected);
    QFETCH(QString, submenu);
    QFETCH(QStringList, submenuExpected);

    Menus f;
    Granule *granule = nullptr;
    QList<NetObject *> objects;
    // An unknown name yields a null pointer from value(), which the QVERIFY2 below reports
    // together with the name.
    const QMap<QString, NetObject *> named{
        {"c", f.c},
        {"n", f.n},
        {"w", f.w},
        {"e1", f.e1},
        {"e2", f.e2},
        {"e1/0", f.e1->lane(0)},
        {"e2/0", f.e2->lane(0)},
        {"e1/0stop", f.e1->lane(0)->stopline()},
        {"straight", f.straight},
        {"crosswalk", f.crosswalk},
        {"g1", f.g1},
        {"g1/0", f.g1->detectors().value(0)}};
    for (const QString &name : selection.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString key = name;
        // "c,n+granule" gives the names "c" and "n+granule". The second loses its last 8
        // characters, leaving the key "n", and n gets the granule. If both suffixes were used,
        // "+granule" would have to come last, since it is taken off first.
        const bool inGranule = key.endsWith(QLatin1String("+granule"));
        if (inGranule)
            key.chop(8);
        if (key.endsWith(QLatin1String("+template"))) {
            key.chop(9);
            // Set directly in the editor's private object, so no menu entry has to be triggered
            // for it.
            f.d()->templateEdge = f.e1;
        }
        // The plain name "granule" builds one around c and later selects the granule. A suffixed
        // name builds it around the named node, and the cast fails the test if that object is no
        // node.
        if (key == QLatin1String("granule") || inGranule) {
            Node *member = inGranule ? qobject_cast<Node *>(named.value(key)) : f.c;
            QVERIFY(member);
            granule = new Granule(QList<Node *>{member}, f.net.get());
            f.net->addItem(granule, 0);
        }
        NetObject *o = key == QLatin1String("granule") ? granule : named.value(key);
        QVERIFY2(o, qPrintable(key));
        objects << o;
    }
    f.settle();
    if (onTree)
        f.selectInTree(objects);
    else
        f.select(objects);
    QMenu *m = onTree ? f.treeMenu() : f.viewMenu();
    QVERIFY(m);

    // Display names and printable names are known only once the fixture exists, hence the
    // replacement at run time. {g} is replaced only if the row made a granule. The list is passed
    // by value, so the fetched columns stay as they are.
    auto fill = [&](QStringList list) {
        for (QString &t : list) {
            t.replace(QLatin1String("{Node}"), f.edit->dn(QStringLiteral("Node")));
            t.replace(QLatin1String("{Lane}"), f.edit->dn(QStringLiteral("Lane")));
            t.replace(QLatin1String("{e1}"), f.e1->printableName());
            t.replace(QLatin1String("{split}"), f.e1->lane(0)->split(0)->printableName());
            if (granule)
                t.replace(QLatin1String("{g}"), granule->printableName());
        }
        return list;
    };
    QCOMPARE(shape(m), fill(expected));
    if (!submenu.isEmpty()) {
        // The submenu name may itself be a placeholder such as "{Node}", so it goes through fill()
        // too. It is given without the " >" that shape() adds.
        QAction *sub = entry(m, fill({submenu}).first());
        QVERIFY(sub && sub->menu());
        QCOMPARE(shape(sub->menu()), fill(submenuExpected));
    }
    // Every "Delete" carries its class name: only objects of that class go.
    for (QMenu *classMenu : f.built) {
        // The entry's data is the class name, and dn() turns it into the display name that serves
        // as the menu's title. Menus without a "Delete" are passed over.
        if (QAction *del = entry(classMenu, QStringLiteral("Delete")))
            QVERIFY(f.edit->dn(del->data().toString()) == classMenu->title());
    }
}

void TestLegacyEditorMenus::chooserAmongOverlappingLanes()
{
    Menus f;
    f.addOverlapping();
    // The edge added last is selected, so the other choice is the lane of the edge added first.
    Lane *selected = f.upper->lane(0);
    Lane *other = f.lower->lane(0);
    f.select({selected});
    // The middle of one lane is also the middle of the other, so the context point hits both.
    QMenu *m = f.viewMenu(middle(selected));
    QCOMPARE(shape(m).value(0), QStringLiteral("Select ... >"));
    QMenu *chooser = m->actions().first()->menu();
    QList<QAction *> choices = chooser->actions();
    QCOMPARE(choices.size(), 2);
    QAction *mine = nullptr;
    QAction *theirs = nullptr;
    for (QAction *a : choices) {
        QVERIFY(a->isCheckable());
        // All choices must share one action group, as alternatives of a single selection.
        QVERIFY(a->actionGroup() && a->actionGroup() == choices.first()->actionGroup());
        // A choice carries the id of its object. With exactly two choices and both pointers found,
        // no other object can be offered.
        if (a->data().toInt() == selected->id())
            mine = a;
        else if (a->data().toInt() == other->id())
            theirs = a;
    }
    QVERIFY(mine && theirs);
    QVERIFY(mine->isChecked());
    QVERIFY(!theirs->isChecked());
    QCOMPARE(theirs->text(), other->printableName());
    // Choosing the other lane selects it instead.
    theirs->trigger();
    // The list must hold the other lane alone: the choice replaces the selection and does not add
    // to it.
    QCOMPARE(f.d()->sceneSelectedObjects(), (QList<NetObject *>{other}));

    // Away from the lanes, or with a node selected there, no chooser.
    f.select({selected});
    // Building this menu deletes the chooser, so its actions must not be used from here on. The
    // lane is selected again first because the choice above changed the selection.
    QVERIFY(shape(f.viewMenu(at(350, 40))).value(0) != QStringLiteral("Select ... >"));
    f.select({f.p});
    QVERIFY(shape(f.viewMenu(middle(selected))).value(0) != QStringLiteral("Select ... >"));
}

void TestLegacyEditorMenus::hostEntries()
{
    Menus f;
    // Both actions live on the test's stack. A menu may show them, but adding an action to a menu
    // does not hand over ownership.
    QAction registered(QStringLiteral("Registered"));
    QAction copiedName(QStringLiteral("Registered under a copied name"));
    f.edit->addContextMenuAction(Node::staticMetaObject.className(), &registered);
    // QByteArray copies the characters, so the second registration uses an equal text at another
    // address. The expected node menu lists "Registered" but not this action: an entry is found by
    // the address of the class name, not by its text.
    const QByteArray sameText(Node::staticMetaObject.className());
    f.edit->addContextMenuAction(sameText.constData(), &copiedName);

    QList<QPair<int, QString>> calls;
    // The signal comes once for each class menu, while the menu is being built. The selection
    // passed along is the whole one, so both calls report 2 objects. The title is recorded before
    // the handler changes it.
    QObject::connect(f.edit.get(), &NetEdit::beforeContextMenu,
                     [&](QObjectList selection, QMenu *m) {
                         calls.append({selection.size(), m->title()});
                         m->addAction(QStringLiteral("Host entry"));
                         // The title is given back before the registered entries.
                         m->setTitle(QStringLiteral("renamed"));
                     });
    f.select({f.c, f.e2->lane(0)});
    QMenu *m = f.viewMenu();
    const QString node = f.edit->dn(QStringLiteral("Node"));
    const QString lane = f.edit->dn(QStringLiteral("Lane"));
    // In id order: the lane (made after the junction) first.
    QCOMPARE(calls, (QList<QPair<int, QString>>{{2, lane}, {2, node}}));
    // The four entries skipped are the junction's own, as in the submenu of the row "node and lane
    // on the tree". The host's entry comes before the registered one, and "Delete" stays last.
    QCOMPARE(shape(entry(m, node)->menu()).mid(4),
             (QStringList{"Host entry", "Registered", "Delete"}));
    // Without registered entries the host's title stays.
    QCOMPARE(shape(m).mid(0, 2), (QStringList{"renamed >", node + " >"}));
    // The five entries skipped are the lane's own, as in the row "node and lane".
    QCOMPARE(shape(entry(m, QStringLiteral("renamed"))->menu()).mid(5),
             (QStringList{"Host entry", "Delete"}));
}

void TestLegacyEditorMenus::panoramaEntry_data()
{
    // The entry is expected only where there is both a main window and a key. The other two rows
    // each take one of them away.
    QTest::addColumn<bool>("mainWindow");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("entry");
    QTest::newRow("window and key") << true << "k3y" << true;
    QTest::newRow("no key") << true << "" << false;
    QTest::newRow("no window") << false << "k3y" << false;
}

void TestLegacyEditorMenus::panoramaEntry()
{
    QFETCH(bool, mainWindow);
    QFETCH(QString, key);
    QFETCH(bool, entry);
    ModalTest::SettingsSandbox sandbox;
    // The sandbox is in place before the setting is written. In the row "no key" nothing is
    // written, so the setting is absent rather than empty.
    if (!key.isEmpty())
        QSettings().setValue(QStringLiteral("NeteditPanorama/api_key"), key);
    // Created before the editor and never handed to it. As it is declared before the fixture, it
    // also outlives it.
    QScopedPointer<QMainWindow> window(mainWindow ? new QMainWindow : nullptr);
    Menus f;

    // Empty space: the entry alone, with the point and no lane.
    const QPointF empty = at(-300, -300);
    QMenu *m = f.viewMenu(empty);
    QCOMPARE(shape(m), entry ? QStringList{"Show panorama"} : QStringList());
    if (entry) {
        // The entry's data is a list of two values: the point, then the lane.
        const QVariantList data = m->actions().first()->data().toList();
        QCOMPARE(data.size(), 2);
        QCOMPARE(data.at(0).userType(), int(QMetaType::QPointF));
        // The point went through a whole-pixel position in viewMenu(), hence a tolerance in place
        // of an exact comparison.
        QVERIFY(qAbs(data.at(0).toPointF().x() - empty.x()) < 1e-5);
        QVERIFY(qAbs(data.at(0).toPointF().y() - empty.y()) < 1e-5);
        // Without a lane the second value is an invalid variant, not a null pointer.
        QVERIFY(!data.at(1).isValid());
    }

    // One lane on the view: the entry in the lane's menu, with the lane.
    Lane *lane = f.e1->lane(0);
    f.select({lane});
    const QPointF point = middle(lane);
    m = f.viewMenu(point);
    QAction *panorama = ::entry(m, QStringLiteral("Show panorama"));
    QCOMPARE(panorama != nullptr, entry);
    if (panorama) {
        const QVariantList data = panorama->data().toList();
        QCOMPARE(data.size(), 2);
        QVERIFY(qAbs(data.at(0).toPointF().x() - point.x()) < 1e-5);
        // The lane is read back as a QObject pointer, so the expected value is cast to the same
        // type.
        QCOMPARE(data.at(1).value<QObject *>(), static_cast<QObject *>(lane));
        // The entry must come directly after the copy submenu.
        QCOMPARE(shape(m).indexOf(QStringLiteral("Show panorama")),
                 shape(m).indexOf(QStringLiteral("Copy skeleton to clipboard as ... >")) + 1);
    }
    // Not on the tree.
    f.selectInTree({lane});
    QVERIFY(!::entry(f.treeMenu(), QStringLiteral("Show panorama")));
}

void TestLegacyEditorMenus::laneSplitSubmenu()
{
    Menus f;
    Lane *lane = f.e1->lane(0);
    // The lane keeps its split at 0 m, so the new one divides it into a section from 0 to 60 m and
    // one from 60 m on.
    auto *split = new Split(lane);
    split->setDistance(60);
    lane->addSplit(split);
    f.net->addItem(split, 0);
    f.settle();
    f.select({lane});
    const GeoPolyline &skeleton = lane->fullSkeleton();
    // With the flag false, 30 m lies in the first section (0 to 60) and 80 m in the second.
    QPointF before, after;
    // Section distances count from the lane's end.
    skeleton.lineAtDistance(30, false, &before);
    skeleton.lineAtDistance(80, false, &after);

    // Texts are compared here, not actions, since the next viewMenu() deletes this menu.
    QStringList t = shape(f.viewMenu(before));
    const QString first = QStringLiteral("Split %1 (0 m) >").arg(lane->split(0)->printableName());
    QVERIFY2(t.contains(first), qPrintable(t.join(QLatin1String(" | "))));
    t = shape(f.viewMenu(after));
    const QString second = QStringLiteral("Split %1 (60 m) >").arg(split->printableName());
    QVERIFY2(t.contains(second), qPrintable(t.join(QLatin1String(" | "))));
    // The section's vehicle classes, bound to that section.
    QMenu *m = entry(f.viewMenu(after), second.chopped(2))->menu();
    // `second` ends in the " >" that shape() adds, so chopped(2) gives back the plain entry text
    // for the lookup.
    QCOMPARE(shape(m).mid(0, 3), (QStringList{"Allow >", "Allow only >", "Disallow only >"}));
    // The vehicle class entries carry their split as a property. It must be the new split, not the
    // one at 0 m.
    QCOMPARE(m->actions().at(0)->menu()->actions().first()->property("split").value<Split *>(), split);
    // The split's own class menu: its vehicle classes and copy entries.
    f.selectInTree({split});
    QCOMPARE(shape(f.treeMenu()).mid(3),
             (QStringList{"Disallow all", "Default", "Copy position to clipboard as ... >", "Delete",
                          "Copy", "Show selected on map", "Expand all", "Collapse all"}));
}

void TestLegacyEditorMenus::entryDataReachesSlots_data()
{
    // The type is compared with userType() of the entry's data, so an entry that carries nothing,
    // or the wrong kind of value, fails before it is triggered.
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("dataType");
    // Right and left share one data type. The value tells them apart: true for right, false for
    // left.
    QTest::newRow("insert lane right") << "Insert lane right from" << int(QMetaType::Bool);
    QTest::newRow("insert lane left") << "Insert lane left from" << int(QMetaType::Bool);
    QTest::newRow("add split") << "Add split" << int(QMetaType::QPointF);
    QTest::newRow("insert junction") << "Insert junction on edge" << int(QMetaType::QPointF);
    QTest::newRow("delete") << "Delete" << int(QMetaType::QString);
}

// Each entry runs its operation with the data it carries; one undo gives
// back the document as it was.
void TestLegacyEditorMenus::entryDataReachesSlots()
{
    QFETCH(QString, path);
    QFETCH(int, dataType);
    Menus f;
    Lane *lane = f.e2->lane(1);
    f.select({lane});
    // 40 m before the lane's end, where section distances count from.
    QPointF point;
    lane->fullSkeleton().lineAtDistance(40, false, &point);
    // Taken after selecting and before the menu is built, as the state that one undo has to
    // restore.
    const QByteArray before = withoutNewItemId(f.document());
    const int lanes = f.e2->lanes().size();
    const int splits = lane->splitCount();
    const int nodes = f.net->findChildren<Node *>().size();

    QAction *a = entry(f.viewMenu(point), path);
    QVERIFY(a);
    QCOMPARE(a->data().userType(), dataType);
    // The action stays usable after the trigger because no other menu is built before the end of
    // the test.
    a->trigger();
    f.flush();
    f.settle();
    if (path.startsWith(QLatin1String("Insert lane"))) {
        QCOMPARE(a->data().toBool(), path.contains(QLatin1String("right")));
        QCOMPARE(f.e2->lanes().size(), lanes + 1);
    } else if (path == QLatin1String("Add split")) {
        QCOMPARE(lane->splitCount(), splits + 1);
        // The new split follows the one at 0 m and so has index 1. The 1 m tolerance allows for
        // the whole-pixel click position.
        QVERIFY(qAbs(lane->split(1)->distance() - 40) < 1.0);
    } else if (path == QLatin1String("Insert junction on edge")) {
        QCOMPARE(f.net->findChildren<Node *>().size(), nodes + 1);
    } else {
        // The lane is only compared as a pointer, never dereferenced, as it has been deleted from
        // the edge by now. The edge itself must survive the loss of one lane.
        QVERIFY(!f.e2->lanes().contains(lane));
        QVERIFY(f.net->findChildren<Edge *>().contains(f.e2));
    }
    // Exactly one step, however much the operation changed, so that a single undo brings
    // everything back.
    QCOMPARE(f.undo->count(), 1);
    f.undo->undo();
    f.flush();
    f.settle();
    QCOMPARE(withoutNewItemId(f.document()), before);
}

void TestLegacyEditorMenus::matrixEntries()
{
    ModalTest::SettingsSandbox sandbox;
    QMainWindow window;
    Menus f;
    // The dialogs are looked up below as children of this window. It is declared before the
    // fixture and so outlives it.
    f.edit->setCustomMainWindow(&window);
    // All three objects are of the same class. The object name decides which entry they get, and
    // "Other" gets none.
    auto *od = new CustomObject(f.net.get());
    od->setObjectName(QStringLiteral("ODMatrix"));
    f.net->addItem(od, 0);
    auto *ped = new CustomObject(f.net.get());
    ped->setObjectName(QStringLiteral("PedestrianMatrix"));
    f.net->addItem(ped, 0);
    auto *other = new CustomObject(f.net.get());
    other->setObjectName(QStringLiteral("Other"));
    f.net->addItem(other, 0);

    // Selected in the reverse of the menu's order: the entries keep their own fixed order, and
    // each must still carry its own matrix.
    f.selectInTree({other, ped, od});
    QMenu *m = f.treeMenu();
    QCOMPARE(shape(m), (QStringList{"Change matrix", "Change pedestrian matrix", "Delete", "Copy",
                                    "Expand all", "Collapse all"}));
    QAction *change = entry(m, QStringLiteral("Change matrix"));
    QAction *changePed = entry(m, QStringLiteral("Change pedestrian matrix"));
    QCOMPARE(change->data().userType(), qMetaTypeId<CustomObject *>());
    QCOMPARE(change->data().value<CustomObject *>(), od);
    QCOMPARE(changePed->data().value<CustomObject *>(), ped);
    QVERIFY(change->shortcut().isEmpty());

    // The slot opens the dialog on the matrix the entry carries, and none
    // without it.
    QStringList opened;
    // The test runs no event loop of its own here, so the timer can fire only inside the loop of
    // an open dialog. It notes the dialog's class and rejects it, which lets trigger() return.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QDialog *dialog : window.findChildren<QDialog *>()) {
            // A rejected dialog is hidden, so a later tick does not record it again even if it
            // still exists.
            if (dialog->isVisible()) {
                opened << QString::fromLatin1(dialog->metaObject()->className());
                dialog->reject();
            }
        }
    });
    closer.start(10);
    change->trigger();
    changePed->trigger();
    // The third trigger has no matrix to work on. If it opened a dialog, the list below would hold
    // a third name.
    change->setData(QVariant());
    change->trigger();
    QCOMPARE(opened, (QStringList{"ODMatrixDlg", "PedestrianMatrixDlg"}));

    // Without such a matrix selected there is no entry.
    f.selectInTree({other});
    // The matrix entries would come before "Delete", so "Delete" in first place shows that there
    // are none.
    QCOMPARE(shape(f.treeMenu()).mid(0, 1), QStringList{"Delete"});
}

// "Change content" only while the view shows no content dialog.
void TestLegacyEditorMenus::signalGroupContent()
{
    Menus f;
    auto *granule = new Granule(QList<Node *>{f.c}, f.net.get());
    f.net->addItem(granule, 0);
    auto *group = new SignalGroup(granule);
    group->addCrossWalk(f.crosswalk);
    f.net->addItem(group, 0);
    // The editor is told about the granule, not the group, and only after the group has been put
    // into it. The same is done for the second group below.
    f.edit->objectAdded(granule);
    f.settle();
    f.selectInTree({group});
    // value(0) gives an empty text for an empty menu, so the comparison fails instead of reading
    // past the end.
    QCOMPARE(shape(f.treeMenu()).value(0), QStringLiteral("Change content"));
    // One crosswalk alone, in that group: its signal-group entries.
    f.select({f.crosswalk});
    // The first entry, "Edit crosswalk", is skipped. For a crosswalk in no group, structure()
    // expects "Create signal group" instead of the last two.
    QCOMPARE(shape(f.viewMenu()).mid(1, 3),
             (QStringList{"Use as template [ ]", "Change signal group content", "Select signal group"}));

    // The dialog is only constructed, never shown. That it exists on the view is enough to remove
    // the entry.
    auto *dialog = new SignalGroupContent(f.net.get(), group, &f.view);
    f.selectInTree({group});
    QCOMPARE(shape(f.treeMenu()).value(0), QStringLiteral("Delete"));
    // Deleted before the next check, so that only the number of groups can be the reason for the
    // missing entry.
    delete dialog;
    // Two groups: no entry.
    auto *second = new SignalGroup(granule);
    f.net->addItem(second, 0);
    f.edit->objectAdded(granule);
    f.selectInTree({group, second});
    QCOMPARE(shape(f.treeMenu()).value(0), QStringLiteral("Delete"));
}

void TestLegacyEditorMenus::runThroughEventEntry()
{
    Menus f;
    f.select({f.c});
    QStringList shown;
    // Must exist before the menu runs, because its callback reads the popup's texts while the menu
    // is open. The same object serves all the runs below.
    PopupAnswer answer([&](QMenu *popup) { shown = shape(popup); });
    const QPoint pos(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, f.view.viewport()->mapToGlobal(pos));
    // contextMenu() returns false here and also for the foreign widget below, so the result does
    // not tell whether a menu ran. Only `shown` does.
    QVERIFY(!f.d()->contextMenu(f.view.viewport(), &event));
    QVERIFY(shown.contains(QStringLiteral("Create granule")));
    f.flush();
    // After flush() no menu may be left among the top-level widgets: the event entry point cleans
    // up what it built.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<QMenu *>(w));

    // A right click on the view reaches the menu through the editor's event
    // filter.
    shown.clear();
    // Sent through QApplication, so that event filters see it. The call above went straight to
    // contextMenu().
    QContextMenuEvent click(QContextMenuEvent::Mouse, pos, f.view.viewport()->mapToGlobal(pos));
    QApplication::sendEvent(f.view.viewport(), &click);
    QVERIFY(shown.contains(QStringLiteral("Create granule")));

    // On the tree the menu runs too; another widget gets none.
    shown.clear();
    // The event is the one made for the view. The widget passed along decides which menu is built.
    QVERIFY(!f.d()->contextMenu(f.edit->objectsTree()->viewport(), &event));
    QVERIFY(shown.contains(QStringLiteral("Expand all")));
    shown.clear();
    QWidget other;
    // `shown` was cleared just before, so it stays empty only if no popup was opened.
    QVERIFY(!f.d()->contextMenu(&other, &event));
    QVERIFY(shown.isEmpty());
}

// The class uses Q_OBJECT inside a source file, so its moc file has to be included after it.
KAV_TEST(TestLegacyEditorMenus)
#include "tst_legacyeditormenus.moc"
