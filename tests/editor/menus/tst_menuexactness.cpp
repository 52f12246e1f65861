// Every context-menu operation that records an undo step gives back the
// document before it on undo and the one after it on redo, byte for byte.
#include "menufixture.h"
#include "propertyviewrow.h"

#include "propertyeditor/objecteditortree.h"
#include "road/walkingarea.h"

#include "testregistry.h"

#include <QXmlStreamReader>
#include <QtTest>

using namespace MenuTest;

namespace {

using Scenario = std::function<void(Fixture &, UndoExactness::Check &)>;

// Answers the number dialogs with their proposal.
struct AcceptNumbers
{
    // Accepting without setting a value keeps the number the command proposed. The object has to
    // exist before the command runs, since the dialog is answered while the command is still
    // waiting in it; callers then read first.seen.
    Answer<QInputDialog> first{[](QInputDialog *dlg) { dlg->accept(); }};
};

// Runs one menu command as a user would: select, open the view's menu at a model point, fire the
// entry. A failed check in here returns only from this helper, so the caller has to look at
// QTest::currentTestFailed().
void trigger(Fixture &f, const QList<NetObject *> &sel, const QPointF &model, const QString &path)
{
    f.select(sel);
    // The point goes from model to scene coordinates here, and viewMenu() maps it on to the
    // viewport.
    QMenu *m = f.viewMenu(f.scenePos(model));
    QAction *a = entry(m, path);
    QVERIFY2(a, qPrintable(path + QStringLiteral(" not in ") + texts(m).join(QLatin1Char('|'))));
    a->trigger();
    // Deletes the menu and its actions, so the action must not be used after this.
    f.dropMenus();
}

} // namespace

// QFETCH and addColumn carry values in a QVariant, which needs the function type declared as a
// metatype. The macro specialises a Qt template and so stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Scenario)

class MenuUndoExactnessTest : public QObject
{
    Q_OBJECT

private slots:
    void exactUndo_data();
    void exactUndo();
    void removalTakesEmptiedWalkingAreas_data();
    void removalTakesEmptiedWalkingAreas();
};

// Each row holds a function instead of values; exactUndo() runs it on a fresh fixture. Edits that
// undo must take back go inside c.step(), while objects built outside it are the ground the steps
// stand on.
void MenuUndoExactnessTest::exactUndo_data()
{
    QTest::addColumn<Scenario>("scenario");
    QTest::newRow("signal group with a new granule")
        << Scenario([](Fixture &f, UndoExactness::Check &c) {
               Node *j = f.node(QPointF(0, 0));
               Node *a = f.node(QPointF(-100, 0), Node::DeadEnd);
               Node *b = f.node(QPointF(100, 0), Node::DeadEnd);
               Edge *in = f.edge(a, j);
               Edge *out = f.edge(j, b);
               Connection *conn = f.connection(in->lane(0), out->lane(0));
               f.select({conn});
               c.step([&] {
                   // The answer lives inside the step so that it covers exactly the dialog this
                   // command opens.
                   AcceptNumbers answers;
                   trigger(f, {conn}, QPointF(0, 0), QStringLiteral("Create signal group"));
                   QVERIFY(answers.first.seen);
               });
               // The network had no granule, so the command has to make one along with the group,
               // whose first number is 1.
               QCOMPARE(f.net->findChildren<Granule *>().size(), 1);
               QCOMPARE(conn->signalGroups().size(), 1);
               QCOMPARE(conn->signalGroups().first()->tlId(), 1);
               // One undo has to take the new granule away together with the group. The redo
               // brings the stack back to its top before exactUndo() calls verify(). The object
               // pointers are not used past this point, as undo may bring objects back as new
               // ones.
               f.stack->undo();
               QCOMPARE(f.net->findChildren<Granule *>().size(), 0);
               f.stack->redo();
           });
    QTest::newRow("signal group in the sample's granule")
        << Scenario([](Fixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               c.step([&] {
                   AcceptNumbers answers;
                   trigger(f, {f.find<Connection>(91), f.find<CrossWalk>(114)}, QPointF(0, 0),
                           QStringLiteral("Create signal group"));
               });
               // The count includes the new group, which got number 5.
               QCOMPARE(f.find<Granule>(122)->findChildren<SignalGroup *>().size(), 5);
               // The crosswalk left its former group for the new one.
               QVERIFY(!f.find<SignalGroup>(126)->crossWalks().contains(f.find<CrossWalk>(114)));
               QCOMPARE(f.find<CrossWalk>(114)->signalGroup()->tlId(), 5);
           });
    QTest::newRow("granule of two junctions, then a third joins it")
        << Scenario([](Fixture &f, UndoExactness::Check &c) {
               Node *a = f.node(QPointF(0, 0));
               Node *b = f.node(QPointF(100, 0));
               Node *x = f.node(QPointF(200, 0));
               c.step([&] {
                   AcceptNumbers answers;
                   f.select({a, b});
                   // The slot is called by name and runs at once, as both sides are in the same
                   // thread. A wrong name would show only at run time, through the checks below.
                   QMetaObject::invokeMethod(f.edit, "createGranule");
               });
               c.step([&] {
                   // No answer object is needed here: a already has a granule, so x joins that one
                   // without a number being asked for.
                   f.select({a, x});
                   QMetaObject::invokeMethod(f.edit, "createGranule");
               });
               QCOMPARE(f.net->findChildren<Granule *>().first()->nodes().size(), 3);
           });
    QTest::newRow("edge added to a group")
        << Scenario([](Fixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               // The extra edge is laid before the step and has no group yet, which the command
               // under test then gives it.
               Edge *e = f.edge(f.find<Node>(1), f.find<Node>(2), 1);
               // Edges that have lanes can be picked only in the wireframe view; without it the
               // check in select() would fail.
               f.net->setWireframe(true);
               c.step([&] {
                   // The submenu bears the editor's display name for edges, and the entry ends
                   // with the printable name of the target group, so both are built here instead
                   // of written out.
                   trigger(f, {e, f.find<EdgeGroup>(3)}, QPointF(75, 0),
                           f.edit->dn(QStringLiteral("Kavrela::Edge")) + QStringLiteral("/Add to group ")
                               + f.find<EdgeGroup>(3)->printableName());
               });
               QCOMPARE(e->group(), f.find<EdgeGroup>(3));
           });
    QTest::newRow("edge taken out of its group")
        << Scenario([](Fixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               c.step([&] {
                   // A lane is selected, but the command acts on the edge it belongs to, edge 4.
                   trigger(f, {f.find<Lane>(8)}, QPointF(75, -5), QStringLiteral("Remove edge from group"));
               });
               QVERIFY(!f.find<Edge>(4)->group());
           });
    QTest::newRow("junction inserted on an edge")
        << Scenario([](Fixture &f, UndoExactness::Check &c) {
               Edge *e = f.edge(f.node(QPointF(0, 0)), f.node(QPointF(100, 0)));
               // Counted after the road is built, so here it is 2 and the command has to make it
               // 3.
               const int nodes = f.net->findChildren<Node *>().size();
               c.step([&] {
                   trigger(f, {e->lane(0)}, QPointF(40, -1.5), QStringLiteral("Insert junction on edge"));
               });
               QCOMPARE(f.net->findChildren<Node *>().size(), nodes + 1);
           });
    QTest::newRow("junction inserted on a group of edges (sample)")
        << Scenario([](Fixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               const int nodes = f.net->findChildren<Node *>().size();
               // However many edges the group has, they share one new junction, so the node count
               // rises by one only.
               c.step([&] {
                   trigger(f, {f.find<Lane>(8)}, QPointF(75, -5),
                           QStringLiteral("Insert junction on group of edges"));
               });
               QCOMPARE(f.net->findChildren<Node *>().size(), nodes + 1);
           });
    QTest::newRow("two nodes united")
        << Scenario([](Fixture &f, UndoExactness::Check &c) {
               Node *a = f.node(QPointF(0, 0), Node::DeadEnd);
               Node *b = f.node(QPointF(5, 0), Node::DeadEnd);
               f.edge(f.node(QPointF(-100, 0), Node::DeadEnd), a);
               f.edge(b, f.node(QPointF(100, 0), Node::DeadEnd));
               // Four nodes are there before; a and b, 5 m apart, become one, which leaves three.
               c.step([&] {
                   f.select({a, b});
                   QMetaObject::invokeMethod(f.edit, "uniteNodes");
               });
               QCOMPARE(f.net->findChildren<Node *>().size(), 3);
           });
    QTest::newRow("junction removed with join")
        << Scenario([](Fixture &f, UndoExactness::Check &c) {
               Node *j = f.node(QPointF(0, 0));
               f.edge(f.node(QPointF(-100, 0), Node::DeadEnd), j);
               f.edge(j, f.node(QPointF(100, 0), Node::DeadEnd));
               // The junction has exactly two edges, one in and one out, which is what the join
               // needs.
               c.step([&] { trigger(f, {j}, QPointF(0, 0), QStringLiteral("Remove with join")); });
           });
    QTest::newRow("connections and stop lines of the sample's junction")
        << Scenario([](Fixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               // Two separate steps, the second working on the result of the first, so that
               // verify() has to undo them in turn.
               c.step([&] { trigger(f, {f.find<Node>(1)}, QPointF(0, 0), QStringLiteral("Create connections")); });
               c.step([&] {
                   trigger(f, {f.find<Node>(1)}, QPointF(0, 0), QStringLiteral("Adjust stoplines offset"));
               });
           });
    QTest::newRow("detector groups made")
        << Scenario([](Fixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               c.step([&] {
                   // Detectors 127 and 128 end up in a common group and 129 in another, all within
                   // a single step.
                   trigger(f, {f.find<Detector>(127), f.find<Detector>(128), f.find<Detector>(129)},
                           QPointF(0, 0), QStringLiteral("Create group"));
               });
               QCOMPARE(f.find<Detector>(127)->group(), f.find<Detector>(128)->group());
               QVERIFY(f.find<Detector>(129)->group() != f.find<Detector>(127)->group());
           });
    // More lanes on an arm in the property editor, then the junction
    // deleted from the view's menu: undone, the junction's shape, its stop
    // lines and what lies on its lanes are those of the sample as opened
    // (the check compares the SUMO files).
    QTest::newRow("lanes of an arm raised, then the junction deleted (sample)")
        << Scenario([](Fixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               c.step([&] {
                   auto *edge = f.find<Edge>(36);
                   // Makes sure that id 36 is still the arm this row means, should the sample be
                   // renumbered.
                   QCOMPARE(edge->objectName(), QStringLiteral("north in"));
                   f.selectInTree({edge});
                   QTreeWidgetItem *row = propertyViewRow(f.edit->objectEditor(), "lanesCount");
                   QVERIFY(row);
                   // Column 1 holds the value; writing it to the row sets the property as typing
                   // would.
                   row->setData(1, Qt::DisplayRole, 4);
                   // Property edits are gathered for a short while before they are recorded.
                   // Closing the run now puts the command on the stack inside this step.
                   f.d->closePropertyBurst();
                   QCOMPARE(edge->lanesCount(), 4);
               });
               c.step([&] { trigger(f, {f.find<Node>(1)}, QPointF(0, 0), QStringLiteral("Delete")); });
               QVERIFY(!f.find<Node>(1));
           });
    QTest::newRow("lane inserted, then its classes set")
        << Scenario([](Fixture &f, UndoExactness::Check &c) {
               QVERIFY(f.loadSample());
               // Lane 8 is looked up by its id in both steps and keeps that id when a lane is put
               // beside it.
               c.step([&] { trigger(f, {f.find<Lane>(8)}, QPointF(75, -5), QStringLiteral("Insert lane left from")); });
               c.step([&] { trigger(f, {f.find<Lane>(8)}, QPointF(75, -5), QStringLiteral("Vehicle types/Default")); });
           });
}

void MenuUndoExactnessTest::exactUndo()
{
    QFETCH(Scenario, scenario);
    // The fixture is declared before the check, so the check, which works on its network and
    // stack, is destroyed first.
    Fixture f;
    UndoExactness::Check check(f.net, f.stack);
    scenario(f, check);
    // A failed check in the scenario leaves only the innermost function, so the failure has to be
    // asked for here before the steps are verified.
    if (QTest::currentTestFailed())
        return;
    check.verify();
}

// Delete from the view's or the tree's menu on the sample, whose junction has
// four walking areas of four items each (118: crosswalks 114 and 115, the
// lines 16 and 29 of the roads 14 and 26; 121: crosswalks 117 and 114, the
// lines 82 and 7): an area that a removal leaves with fewer than two items
// goes with it, the others stay; every document of the steps opens as it
// is, and undo gives every area back.
void MenuUndoExactnessTest::removalTakesEmptiedWalkingAreas_data()
{
    QTest::addColumn<QList<int>>("removed"); // one step each
    QTest::addColumn<bool>("fromTree");
    QTest::addColumn<QList<int>>("areasGone");
    QTest::newRow("the junction, from the view") << QList<int>{1} << false
                                                 << QList<int>{118, 119, 120, 121};
    QTest::newRow("the junction, from the tree") << QList<int>{1} << true
                                                 << QList<int>{118, 119, 120, 121};
    // Removing road 14 leaves area 118 with two items, as the next row shows; removing road 26
    // then takes it below two, and it goes.
    QTest::newRow("the two roads at one corner, one after the other")
        << QList<int>{14, 26} << false << QList<int>{118};
    // Two items are the limit at which an area still stays.
    QTest::newRow("one road: two items left") << QList<int>{14} << false << QList<int>{};
    // Crosswalk 114 is in areas 118 and 121, and both go from four items to three.
    QTest::newRow("one crosswalk: three items left") << QList<int>{114} << true << QList<int>{};
}

void MenuUndoExactnessTest::removalTakesEmptiedWalkingAreas()
{
    QFETCH(QList<int>, removed);
    QFETCH(bool, fromTree);
    QFETCH(QList<int>, areasGone);
    Fixture f;
    QVERIFY(f.loadSample());
    QCOMPARE(f.net->findChildren<WalkingArea *>().size(), 4);
    // Roads are picked on the map in the wireframe view.
    f.net->setWireframe(true);
    UndoExactness::Check check(f.net, f.stack);
    for (int id : removed) {
        check.step([&] {
            NetObject *obj = f.find<NetObject>(id);
            QVERIFY(obj);
            QMenu *m = nullptr;
            // The tree's menu acts on the tree selection and opens at a fixed spot; the view's
            // menu acts on the scene selection.
            if (fromTree) {
                f.selectInTree({obj});
                m = f.treeMenu();
            } else {
                f.select({obj});
                m = f.viewMenu(f.scenePos(QPointF(0, 0)));
            }
            QAction *del = entry(m, QStringLiteral("Delete"));
            QVERIFY2(del, qPrintable(texts(m).join(QLatin1Char('|'))));
            del->trigger();
            f.dropMenus();
        });
        if (QTest::currentTestFailed())
            return;
    }
    // Filled in ascending order of id, so the rows must list their expected areas in that order as
    // well.
    QList<int> gone;
    for (int id : {118, 119, 120, 121}) {
        auto *area = f.find<WalkingArea>(id);
        if (!area)
            gone.append(id);
        else
            QVERIFY2(area->items().size() >= 2, qPrintable(QString::number(id)));
    }
    QCOMPARE(gone, areasGone);
    // The saved documents open as they are.
    for (int i = 1; i <= check.steps(); ++i) {
        // Steps count from 1. Each document is read into a plain network with no editor and
        // written again; a difference would mean that loading had to drop or mend something.
        Network opened;
        QXmlStreamReader reader(check.documentAt(i));
        QVERIFY2(opened.load(reader, false), qPrintable(opened.errorString()));
        QCOMPARE(UndoExactness::document(&opened), check.documentAt(i));
    }
    // Comes last because it moves through the undo stack, whereas the checks above need the state
    // after the last step.
    check.verify();
}

KAV_TEST(MenuUndoExactnessTest)
#include "tst_menuexactness.moc"
