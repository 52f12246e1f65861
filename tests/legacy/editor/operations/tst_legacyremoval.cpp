// Removal of the selection, the editor keys and granule files of the legacy
// editor.
#include "editorfixture.h"
#include "filesizelimit.h"
#include "testregistry.h"

#include "legacy/editor/undocommands.h"

#include "legacy/control/granule.h"
#include "legacy/control/prioritydetector.h"
#include "legacy/control/route.h"
#include "legacy/control/signalgroup.h"
#include "legacy/road/split.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChildEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace OperationsTest;

namespace {

// A file that cannot be opened and an empty file both give an empty array, so a comparison with
// the expected bytes fails in either case and callers need no check of their own.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Answers the save dialog with a file and a filter.
struct SaveAnswer
{
    // The handler writes to startDir through this, so the object has to stay where it was made.
    // startDir is declared before answer: it exists before the handler can run and outlives it at
    // destruction.
    SaveAnswer(const QString &file, const QString &filter = QString())
        : answer([file, filter, this](QFileDialog *dlg) {
              // Read before selectFile(), which moves the dialog to the directory of an absolute
              // path. Taken later, startDir would hold the test's own directory, not the one the
              // editor opened the dialog in.
              startDir = dlg->directory().absolutePath();
              if (!filter.isEmpty())
                  dlg->selectNameFilter(filter);
              dlg->selectFile(file);
              // QFileDialog::accept() is protected, so it is reached by name through the meta
              // object. Queued, it runs after this handler has returned to the dialog's event
              // loop, when the file is already selected.
              QMetaObject::invokeMethod(dlg, "accept", Qt::QueuedConnection);
          })
    {
    }
    QString startDir;
    DialogAnswer<QFileDialog> answer;
};

// The ids of the objects of a document, by element name.
QMap<QString, QList<int>> documentIds(const QByteArray &xml)
{
    // A malformed document puts the reader in its error state, where atEnd() is true, so the loop
    // ends and the ids found up to there are returned. Ids keep document order within an element
    // name.
    QMap<QString, QList<int>> ids;
    QXmlStreamReader reader(xml);
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            // Depth 1 is the root element, depth 2 an object directly under it. In <Network><Edge
            // id="5"><Lane id="6"/></Edge></Network> the edge is met at depth 2 and gives Edge: 5,
            // while the lane at depth 3 is passed over. A missing id attribute counts as 0.
            if (depth == 2)
                ids[reader.name().toString()].append(reader.attributes().value("id").toInt());
        } else if (reader.isEndElement()) {
            --depth;
        }
    }
    return ids;
}

} // namespace

namespace {

// The children that arrive at and leave an object.
class ChildEvents : public QObject
{
public:
    // The filter has no parent, so it does not turn up among the children it watches, and Qt drops
    // it from the watched object when it is destroyed. Events from before its construction are not
    // recorded.
    explicit ChildEvents(QObject *watched) { watched->installEventFilter(this); }
    // Both lists are for comparing addresses. A child may be half built when it arrives, since
    // QObject's constructor sends the event, and half destroyed when it leaves, so the pointers
    // must not be followed.
    QObjectList added;
    QObjectList removed;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded)
            added << static_cast<QChildEvent *>(event)->child();
        else if (event->type() == QEvent::ChildRemoved)
            removed << static_cast<QChildEvent *>(event)->child();
        // False passes the event on, so the watched object handles its children as it would
        // without the filter.
        return false;
    }
};

} // namespace

// The tests build their own EditorNet, so networks and undo stacks do not carry over from one to
// the next. The settings do: they share m_settingsDir for the whole run, and a saved granule
// leaves its directory there for later tests.
class TestLegacyRemoval : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;

private slots:
    void initTestCase()
    {
        // Qt Test runs this before the other slots, and the path has to be set before the first
        // QSettings object is made. Without it the tests would read and overwrite the settings of
        // the user who runs them.
        QVERIFY(m_settingsDir.isValid());
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
    }

    void exactness_data()
    {
        // The number picks the branch in exactness(). 3 has no case of its own there and lands in
        // default, the selection made in the tree.
        QTest::addColumn<int>("which");
        QTest::newRow("lane and its edge") << 0;
        QTest::newRow("node with its edges") << 1;
        QTest::newRow("stop line") << 2;
        QTest::newRow("detector group and connection from the tree") << 3;
        QTest::newRow("the section after a closed one, with the connection it carried") << 4;
    }

    void exactness()
    {
        QFETCH(int, which);
        EditorNet f;
        // Guarded pointers turn null when their object is deleted, which is how the end of the
        // test tells a deleted section and connection from ones merely taken off the lane. Outside
        // case 4, open stays null from the start.
        QPointer<Split> open;
        QPointer<Connection> straight = f.straight;
        if (which == 4) {
            // The lane's start section lets cars through, the one before it
            // nothing: without the start section the connection into the
            // lane has no line to reach.
            Lane *lane = f.e2->lane(0);
            open = new Split(lane);
            open->setDistance(60);
            lane->addSplit(open);
            f.net->addItem(open, 0);
            auto *closed = new Split(lane);
            closed->setDistance(30);
            closed->setAllowed(Split::vcIgnoring);
            lane->addSplit(closed);
            f.net->addItem(closed, 0);
            f.settle();
            // The connection has to outlive the geometry update with the closed section in place.
            // Were it gone already, the check after the step would pass without the removal having
            // done anything to it.
            QVERIFY(straight);
        }
        auto check = makeCheck(f, f.undo);
        check->step([&] {
            switch (which) {
            case 0:
                // The lane is selected together with the edge that owns it, so the removal meets
                // an object that also goes as part of another one.
                f.select({f.e3->lane(0), f.e3});
                break;
            case 1:
                f.select({f.n});
                break;
            case 2:
                f.select({f.e1->lane(0)->stopline()});
                break;
            case 4:
                f.select({open.data()});
                break;
            default:
                f.selectInTree({f.g2, f.straight});
                break;
            }
            f.call("removeSelectedItems");
        });
        // A failed QVERIFY inside the step returns from its own function, not from this one, so
        // the failure has to be asked for here before going on with a half-made step.
        if (QTest::currentTestFailed())
            return;
        // The section was selected, the connection was not: it has to go because its line went.
        if (which == 4)
            QVERIFY(!straight && !open);
        check->verify();
    }

    // Routes over the edges a step takes away, and a composite detector
    // listing them, come back with undo as they were: one route keeps steps
    // on either side, the other has one step left and goes whole, with its
    // detectors and its priority detector.
    void routesAndCompositesComeBack_data()
    {
        // Cases 0 and 1 take e3 away, directly or with its junction N. Cases 2 and 3 split it at
        // the same point, reached once through its lane and once through the edge itself.
        QTest::addColumn<int>("which");
        QTest::newRow("remove edge") << 0;
        QTest::newRow("remove junction") << 1;
        QTest::newRow("insert junction from the lane's menu") << 2;
        QTest::newRow("insert junction from the edge's menu") << 3;
    }

    void routesAndCompositesComeBack()
    {
        QFETCH(int, which);
        EditorNet f;
        // In the edge removal, taking e3 out of e1, e3, e4 leaves e1 and e4 on either side of the
        // gap, while the route e3, e4 is down to e4 alone. The composite detector lists e3 as
        // well, so its list changes in the same step.
        QPointer<Route> through = f.routeWithDetectors({f.e1, f.e3, f.e4});
        QPointer<Route> shortOne = f.routeWithDetectors({f.e3, f.e4});
        f.composite->setEdges({f.e1, f.e3});
        f.settle();
        // The route must join up before the step; a route already partial at the start would leave
        // nothing for the removal to break and the undo to mend.
        QVERIFY(!through->isPartial());

        auto check = makeCheck(f, f.undo);
        check->step([&] {
            switch (which) {
            case 0:
                f.select({f.e3});
                f.call("removeSelectedItems");
                break;
            case 1:
                f.select({f.n});
                f.call("removeSelectedItems");
                break;
            case 2:
                f.select({f.e3->lane(0)});
                f.trigger(SLOT(insertJunction()), at(0, 40));
                break;
            default:
                // Edges take part in the scene's selection in wireframe.
                f.net->setWireframe(true);
                f.select({f.e3});
                f.trigger(SLOT(insertJunction()), at(0, 40));
                break;
            }
        });
        if (QTest::currentTestFailed())
            return;
        // Document 0 is the one from before the step. If it held no route, the comparisons in
        // verify() would agree without testing routes at all.
        QVERIFY(check->documentAt(0).contains("<Route"));
        check->verify();
    }

    // The undo of a junction's removal puts the objects it brings back in
    // their places among the network's children, and the document is the
    // one before the step; no other child leaves the network's list on the
    // way (taken off and appended again, each would arrive anew, and the
    // next geometry update would take in the whole network).
    void undoLeavesTheOtherChildrenInPlace()
    {
        EditorNet f;
        f.settle();
        const QByteArray before = f.document();
        f.select({f.n});
        f.call("removeSelectedItems");
        f.flush();
        f.settle();
        QVERIFY(f.document() != before);
        // Taken between removal and undo, so the list holds the children that stay and none of
        // those the undo brings back. The watcher is installed after it for the same reason:
        // departures caused by the removal itself must not count.
        const QObjectList staying = f.net->children();
        ChildEvents events(f.net.get());
        f.undo->undo();
        f.flush();
        f.settle();
        QCOMPARE(f.document(), before);
        for (QObject *child : qAsConst(events.removed))
            QVERIFY2(!staying.contains(child), "a child that stays left the list");
        // The undo has to bring objects back, so an empty list would mean the watcher saw nothing
        // and the loops around this line proved nothing.
        QVERIFY(!events.added.isEmpty());
        for (QObject *child : qAsConst(events.added))
            QVERIFY2(!staying.contains(child), "a child that stays arrived again");
    }

    void laneAndEdgeGiveOneCommand()
    {
        EditorNet f;
        // Ids are kept because the removal makes these pointers unusable. After the undo the edge
        // and lane are looked up again by the same ids, which the command has to restore.
        const int laneId = f.e3->lane(0)->id();
        const int edgeId = f.e3->id();
        f.select({f.e3->lane(0), f.e3});
        f.call("removeSelectedItems");
        QCOMPARE(f.undo->count(), 1);
        auto *command = dynamic_cast<const RemoveCommand *>(f.undo->command(0));
        QVERIFY(command);
        // In the order they were made: the edge before its lane.
        QCOMPARE(command->objectIds(), (QList<int>{edgeId, laneId}));
        QVERIFY(!f.net->findObject(edgeId));
        f.undo->undo();
        f.flush();
        QVERIFY(f.find<Edge>(edgeId));
        QVERIFY(f.find<Lane>(laneId));
    }

    void classFilterOfTheContextAction()
    {
        EditorNet f;
        const int nodeId = f.w->id();
        const int edgeId = f.e1->id();
        f.select({f.w, f.e1});
        // The name passed with the action narrows the removal to edges, though the node is
        // selected too. Removing a node takes its edges along, so the missing edge alone would
        // prove little: the node that is still there shows the filter at work.
        f.trigger(SLOT(removeSelectedItems()), QByteArray("Edge"));
        QVERIFY(!f.net->findObject(edgeId));
        QVERIFY(f.find<Node>(nodeId));
        QCOMPARE(f.undo->count(), 1);
    }

    void stopLineIsRecordedButKept()
    {
        EditorNet f;
        Stopline *line = f.e1->lane(0)->stopline();
        const int id = line->id();
        f.select({line});
        f.call("removeSelectedItems");
        QCOMPARE(f.undo->count(), 1);
        auto *command = dynamic_cast<const RemoveCommand *>(f.undo->command(0));
        QCOMPARE(command->objectIds(), QList<int>{id});
        // Pointers are compared here, as the removal must leave the very same object in place.
        // After the undo and redo further down the ids are compared instead, so the test does not
        // depend on the object being the same one then.
        QCOMPARE(f.find<Stopline>(id), line);
        QCOMPARE(f.e1->lane(0)->stopline(), line);
        // Undo and redo leave the line to its lane (a freed line would show
        // under the address sanitizer here).
        f.undo->undo();
        f.flush();
        f.undo->redo();
        f.flush();
        f.settle();
        QVERIFY(f.find<Stopline>(id));
        QCOMPARE(f.e1->lane(0)->stopline()->id(), id);
        // The connection starts at this line, so it too must still lead to a line with the same
        // id.
        QCOMPARE(f.straight->from()->id(), id);
    }

    void firstSplitInTheTreeStays()
    {
        EditorNet f;
        Split *first = f.e2->lane(0)->split(0);
        const int id = first->id();
        f.selectInTree({first});
        f.call("removeSelectedItems");
        QCOMPARE(f.find<Split>(id), first);
        // Nothing was removed, so no command may be pushed, else the user would get an undo step
        // without effect. The stop line differs: it stays as well, but its removal is recorded.
        QCOMPARE(f.undo->count(), 0);
    }

    void withoutUndoStack()
    {
        EditorNet f(false);
        // Without a stack there is no command to carry the removal out, so the edge has to leave
        // the network through the editor's direct path.
        const int id = f.e3->id();
        f.select({f.e3});
        f.call("removeSelectedItems");
        QVERIFY(!f.net->findObject(id));
    }

    void escapeEndsTheMode()
    {
        EditorNet f;
        f.d()->enterMode(NetEditPrivate::AddNodeMode, true);
        QCOMPARE(f.d()->mode, int(NetEditPrivate::AddNodeMode));
        // Override cursors form a stack for the whole application, and overrideCursor() is null
        // when it is empty. The null check after Escape therefore requires the mode to take off as
        // many cursors as it put on; one left over would also show in later tests.
        QVERIFY(QApplication::overrideCursor());
        // Emitting the view's signal hands the key to the editor without needing a shown window or
        // keyboard focus.
        emit f.view.keyPressed(Qt::Key_Escape, 0);
        QCOMPARE(f.d()->mode, 0);
        QVERIFY(!QApplication::overrideCursor());
    }

    void deleteKeyRemovesTheSelection()
    {
        EditorNet f;
        const int id = f.e4->id();
        f.select({f.e4});
        emit f.view.keyPressed(Qt::Key_Delete, 0);
        f.flush();
        QVERIFY(!f.net->findObject(id));
    }

    void controlCursorOnlyWhileEditingGeometry()
    {
        EditorNet f;
        // The first press comes with no geometry being edited and must leave the cursor alone. The
        // same key is pressed again once editEdgeSkeleton has made edit items, so the two results
        // differ by that state alone.
        emit f.view.keyPressed(Qt::Key_Control, 0);
        QVERIFY(!QApplication::overrideCursor());
        f.net->setWireframe(true);
        f.select({f.e1});
        f.call("editEdgeSkeleton");
        QVERIFY(!f.d()->geometryEditItems.isEmpty());
        emit f.view.keyPressed(Qt::Key_Control, 0);
        QVERIFY(QApplication::overrideCursor());
        emit f.view.keyReleased(Qt::Key_Control, 0);
        QVERIFY(!QApplication::overrideCursor());
    }

    // --- granule files --------------------------------------------------

    void granuleObjects()
    {
        // G (junction, the granule's) -- link -- O (junction) -- spur -- X.
        EditorNet f;
        Node *g = addNode(*f.net, 0, -200);
        Node *o = addNode(*f.net, 100, -200);
        Node *x = addNode(*f.net, 200, -200, Node::DeadEnd);
        Edge *link = addEdge(*f.net, g, o, 1, 1);
        Edge *spur = addEdge(*f.net, o, x, 1, 1);
        // Both connections start on the link. The U-turn also ends on it, so it belongs in the
        // file; the onward one ends on the spur, which is left out, and has to stay out with it.
        Connection *uTurn = f.connect(link->lane(0), link->lane(1));
        Connection *onward = f.connect(link->lane(0), spur->lane(0));
        auto crosswalkOn = [&f](Node *junction, Edge *edge) {
            auto *cw = new CrossWalk(f.net.get());
            cw->setJunction(junction);
            cw->setLane1(edge->lane(0));
            cw->setLane2(edge->lane(1));
            cw->setOffset1(2.0);
            cw->setOffset2(2.0);
            f.net->addItem(cw, 0);
            return cw;
        };
        // One crosswalk for each rule: atG stands at the granule's own junction and is written for
        // that, used stands at O but is listed by the granule's signal group, and unused stands at
        // O with no group and must not be written.
        CrossWalk *atG = crosswalkOn(g, link);
        CrossWalk *used = crosswalkOn(o, link);
        CrossWalk *unused = crosswalkOn(o, spur);
        auto *granule = new Granule(QList<Node *>{g}, f.net.get());
        f.net->addItem(granule, 0);
        auto *group = new SignalGroup(granule);
        group->addCrossWalk(used);
        f.net->addItem(group, 0);
        // The granule is selected through the tree below, so the editor has to be told about it
        // first.
        f.edit->objectAdded(granule);
        f.settle();

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("granule.kvl"));
        f.selectInTree({granule});
        {
            // The answer must exist before saveGranule is called, because the call does not return
            // until its dialog is closed. The check of seen then catches a save that showed no
            // dialog.
            SaveAnswer answer(file);
            f.call("saveGranule");
            QVERIFY(answer.answer.seen);
        }
        const QByteArray written = readAll(file);
        const QMap<QString, QList<int>> ids = documentIds(written);
        auto sorted = [](QList<int> list) {
            std::sort(list.begin(), list.end());
            return list;
        };
        // O is not in the granule but is the far end of the link, and an edge needs both its
        // nodes. X hangs on the spur alone and is absent. Lists of two are sorted so that the
        // order in the file does not matter.
        QCOMPARE(sorted(ids.value("Node")), sorted({g->id(), o->id()}));
        QCOMPARE(ids.value("Edge"), QList<int>{link->id()});
        QCOMPARE(ids.value("Connection"), QList<int>{uTurn->id()});
        QCOMPARE(sorted(ids.value("CrossWalk")), sorted({atG->id(), used->id()}));
        QCOMPARE(ids.value("Granule"), QList<int>{granule->id()});
        Q_UNUSED(onward);
        Q_UNUSED(unused);
        QVERIFY(written.contains("version=\"0.9\""));

        // The file reads back with the legacy reader.
        Kavrel back;
        QVERIFY2(back.load(file, false), qPrintable(back.errorString()));
        QVERIFY(qobject_cast<Granule *>(back.findObject(granule->id())));
    }

    // A signal group of the granule with a crosswalk at a junction outside
    // it: the file holds the edge the crosswalk stands on with both its
    // nodes, and reads back with the crosswalk in the group.
    void crosswalkAtAnOutsideJunction()
    {
        EditorNet f;
        Node *o = addNode(*f.net, 100, -200);
        Node *x = addNode(*f.net, 200, -200, Node::DeadEnd);
        Edge *spur = addEdge(*f.net, o, x, 1, 1);
        auto *crosswalk = new CrossWalk(f.net.get());
        crosswalk->setJunction(o);
        crosswalk->setLane1(spur->lane(0));
        crosswalk->setLane2(spur->lane(1));
        crosswalk->setOffset1(2.0);
        crosswalk->setOffset2(2.0);
        f.net->addItem(crosswalk, 0);
        auto *granule = new Granule(QList<Node *>{f.c}, f.net.get());
        f.net->addItem(granule, 0);
        auto *group = new SignalGroup(granule);
        // The order counts: the fixture's crosswalk goes in first and the outside one second,
        // which is why the latter is expected at index 1 after reading back.
        group->addCrossWalk(f.crosswalk);
        group->addCrossWalk(crosswalk);
        f.net->addItem(group, 0);
        f.edit->objectAdded(granule);
        f.settle();

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("granule.kvl"));
        f.selectInTree({granule});
        {
            SaveAnswer answer(file);
            f.call("saveGranule");
            QVERIFY(answer.answer.seen);
        }
        const QMap<QString, QList<int>> ids = documentIds(readAll(file));
        QVERIFY(ids.value("Edge").contains(spur->id()));
        QVERIFY(ids.value("Node").contains(o->id()));
        QVERIFY(ids.value("Node").contains(x->id()));
        Kavrel back;
        QVERIFY2(back.load(file, false), qPrintable(back.errorString()));
        auto *read = qobject_cast<SignalGroup *>(back.findObject(group->id()));
        QVERIFY(read);
        QCOMPARE(read->crossWalks().size(), 2);
        QCOMPARE(read->crossWalks().at(1)->id(), crosswalk->id());
    }

    // A granule file that the disk cannot hold whole (a file size limit):
    // the earlier file stays as it was and the error is reported.
    void fullDiskKeepsTheEarlierFile()
    {
        EditorNet f;
        auto *granule = new Granule(QList<Node *>{f.c}, f.net.get());
        f.net->addItem(granule, 0);
        f.edit->objectAdded(granule);
        f.settle();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("kept.kvl"));
        f.selectInTree({granule});
        {
            SaveAnswer answer(file);
            f.call("saveGranule");
            QVERIFY(answer.answer.seen);
        }
        // A first save that succeeds measures the file. Over 1024 bytes, half of it is a limit of
        // at least 512: too small for the granule, yet well above the 50 bytes of the earlier
        // file. A 3000-byte granule, for instance, would be cut off at 1500.
        const qint64 size = readAll(file).size();
        QVERIFY(size > 1024);
        const QByteArray earlier("<Network version=\"0.9\"><!-- earlier --></Network>\n");
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(out.write(earlier), qint64(earlier.size()));
        }
        const KavTest::LimitedRun run = KavTest::underFileSizeLimit(size / 2, [&](QString *error) {
            QList<QPair<QString, QtMsgType>> log;
            QObject::connect(f.edit.get(), &NetEdit::logMessage,
                             [&log](QString text, QtMsgType type) { log.append({text, type}); });
            SaveAnswer answer(file);
            DialogAnswer<QMessageBox> replace([](QMessageBox *box) {
                // A box without a Yes button is accepted as it is, so that an unexpected message
                // cannot leave the test waiting in a modal dialog.
                if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                    yes->click();
                else
                    box->accept();
            });
            f.selectInTree({granule});
            f.call("saveGranule");
            // True reports the wrong outcome: no message, several, or one that is not critical.
            // With a single critical message its text goes out through error and the result is
            // false, which is what the check on run.result expects.
            if (log.size() != 1 || log.first().second != QtCriticalMsg)
                return true;
            *error = log.first().first;
            return false;
        });
        QVERIFY(run.finished);
        QVERIFY2(!run.result, "no error reported");
        const QString prefix = QStringLiteral("Error saving granule to %1: ").arg(file);
        // The length is compared too, so a message that names the file but gives no reason after
        // the colon fails.
        QVERIFY2(run.error.startsWith(prefix) && run.error.size() > prefix.size(),
                 qPrintable(run.error));
        QCOMPARE(readAll(file), earlier);
        // Hidden files are listed as well, since a temporary file left behind may have a name
        // starting with a dot.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("kept.kvl")});
    }

    void fullGeometryFollowsTheFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("full");
        // The chosen filter decides, not the extension: the file is named part.kvl in all three
        // rows, and the .kvlf filter alone asks for full geometry.
        QTest::newRow("kavrel files") << "kavrel files (*.kvl)" << false;
        QTest::newRow("full geometry") << "Full geometry network files (*.kvlf)" << true;
        QTest::newRow("all files") << "All files (*.*)" << false;
    }

    void fullGeometryFollowsTheFilter()
    {
        QFETCH(QString, filter);
        QFETCH(bool, full);
        EditorNet f;
        auto *granule = new Granule(QList<Node *>{f.c}, f.net.get());
        f.net->addItem(granule, 0);
        f.edit->objectAdded(granule);
        f.settle();
        QTemporaryDir dir;
        // The typed name keeps its extension whatever the filter.
        const QString file = dir.filePath(QStringLiteral("part.kvl"));
        f.selectInTree({granule});
        {
            SaveAnswer answer(file, filter);
            f.call("saveGranule");
            QVERIFY(answer.answer.seen);
        }
        QVERIFY(QFile::exists(file));
        QByteArray expected;
        {
            QXmlStreamWriter writer(&expected);
            writer.setAutoFormatting(true);
            writer.setCodec("utf-8");
            QVERIFY(f.net->save(writer, QList<NetObject *>{f.e1}, full));
        }
        // A full-geometry edge element carries its lanes' geometry: compare
        // the edge's own element with one written each way.
        const QByteArray written = readAll(file);
        // Holds the edge in the form the file must not have. For the .kvlf filter full is true and
        // this is the plain form; for the other two filters it is the full-geometry one.
        QByteArray plain;
        {
            QXmlStreamWriter writer(&plain);
            writer.setAutoFormatting(true);
            writer.setCodec("utf-8");
            QVERIFY(f.net->save(writer, QList<NetObject *>{f.e1}, !full));
        }
        // Cuts from the first "<Edge" up to, but not including, its closing tag. Whole documents
        // cannot be compared, as the granule's file holds more objects than the one edge written
        // here.
        auto edgeElement = [](const QByteArray &doc) {
            const int from = doc.indexOf("<Edge");
            const int to = doc.indexOf("</Edge>", from);
            return doc.mid(from, to - from);
        };
        QVERIFY(written.contains(edgeElement(expected)));
        // Should both forms of the edge come out alike, the file would rightly contain either, so
        // its absence can be asked for only when they differ.
        if (edgeElement(expected) != edgeElement(plain))
            QVERIFY(!written.contains(edgeElement(plain)));
    }

    void vanishedStartDirectory()
    {
        EditorNet f;
        QTemporaryDir dir;
        {
            // The directory "gone" is never created, so the editor finds a remembered path that
            // does not exist. The path is stored as UTF-8 bytes, the form in which it is read back
            // at the end. The block destroys the settings object before the editor makes its own.
            QSettings settings;
            settings.setIniCodec("UTF-8");
            settings.setValue(QStringLiteral("netedit/last_save_dir"),
                              dir.filePath(QStringLiteral("gone")).toUtf8());
        }
        auto *granule = new Granule(QList<Node *>{f.c}, f.net.get());
        f.net->addItem(granule, 0);
        f.edit->objectAdded(granule);
        f.selectInTree({granule});
        const QString file = dir.filePath(QStringLiteral("g.kvl"));
        QString startDir;
        {
            SaveAnswer answer(file);
            f.call("saveGranule");
            QVERIFY(answer.answer.seen);
            // Copied out because answer and its startDir end with this block.
            startDir = answer.startDir;
        }
        // The dialog must have fallen back to the program's directory. Canonical paths on both
        // sides keep a symbolic link in either from failing the comparison. The save then replaces
        // the remembered directory with the one actually used.
        QCOMPARE(QDir(startDir).canonicalPath(),
                 QDir(QCoreApplication::applicationDirPath()).canonicalPath());
        QSettings settings;
        settings.setIniCodec("UTF-8");
        QCOMPARE(QString::fromUtf8(settings.value(QStringLiteral("netedit/last_save_dir")).toByteArray()),
                 QDir(dir.path()).absolutePath());
    }

    void failedWriteKeepsTheEarlierFile()
    {
        EditorNet f;
        auto *granule = new Granule(QList<Node *>{f.c}, f.net.get());
        f.net->addItem(granule, 0);
        f.edit->objectAdded(granule);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("kept.kvl"));
        const QByteArray earlier("<Network version=\"0.9\"><!-- earlier --></Network>\n");
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QCOMPARE(out.write(earlier), qint64(earlier.size()));
        }
        // A property whose name is no XML name cannot be written: the
        // document fails half-way, after the objects before the granule.
        granule->setProperty("no xml name", 1);
        // Connected before the save so that the count covers everything the editor reports about
        // it; one failure must give one message.
        QList<QPair<QString, QtMsgType>> log;
        QObject::connect(f.edit.get(), &NetEdit::logMessage,
                         [&log](QString text, QtMsgType type) { log.append({text, type}); });
        f.selectInTree({granule});
        {
            SaveAnswer answer(file);
            // The file dialog asks before it replaces the earlier file.
            DialogAnswer<QMessageBox> replace([](QMessageBox *box) {
                if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                    yes->click();
                else
                    box->accept();
            });
            f.call("saveGranule");
            QVERIFY(answer.answer.seen);
        }
        QCOMPARE(log.size(), 1);
        // A document that cannot be written is reported with the network's own error text and
        // nothing added, whereas a full disk gives a message that starts with the file's path.
        QCOMPARE(log.first().first, f.net->errorString());
        QVERIFY(!log.first().first.isEmpty());
        QCOMPARE(log.first().second, QtCriticalMsg);
        // The earlier file is untouched and nothing of the failed document
        // is left, not even a temporary file.
        QCOMPARE(readAll(file), earlier);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("kept.kvl")});
    }

    void nothingWithoutASelectedGranule()
    {
        EditorNet f;
        f.selectInTree({f.c});
        // Were a dialog to open after all, it is rejected at once, so the test fails on seen
        // instead of hanging. The short wait lets the event loop run, which catches a dialog that
        // opens late.
        DialogAnswer<QFileDialog> answer([](QFileDialog *dlg) { dlg->reject(); });
        f.call("saveGranule");
        QTest::qWait(20);
        QVERIFY(!answer.seen);
    }
};

KAV_TEST(TestLegacyRemoval)
#include "tst_legacyremoval.moc"
