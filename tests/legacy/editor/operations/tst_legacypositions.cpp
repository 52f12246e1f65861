// Series of edits under a route that no longer joins up: the route works its
// skeleton out again whenever the geometry it runs over changes, so every
// undo and redo must give it the very points the first run worked it out
// from. Each step is undone and redone twice as it is made, then the whole
// series is undone and redone.
#include "editorfixture.h"
#include "legacygrid.h"
#include "testregistry.h"

#include "legacy/control/route.h"
#include "legacy/scene/geometryeditor.h"

#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include <functional>

using namespace OperationsTest;

namespace {

using Settle = std::function<void()>;

// Runs op as one step of the check, then undoes and redoes it twice, each
// time comparing the saved document with the one before and after it.
void stepUndoneAndRedone(Kavrel *net, Check &check, QUndoStack *undo, const Settle &settle,
                         const std::function<void()> &op)
{
    check.step(op);
    if (QTest::currentTestFailed())
        return;
    const int n = check.steps();
    for (int round = 1; round <= 2; ++round) {
        undo->undo();
        settle();
        UndoExactness::compareDocument(net, check.documentAt(n - 1),
                                       QStringLiteral("step %1, undo %2").arg(n).arg(round));
        if (QTest::currentTestFailed())
            return;
        undo->redo();
        settle();
        UndoExactness::compareDocument(net, check.documentAt(n),
                                       QStringLiteral("step %1, redo %2").arg(n).arg(round));
        if (QTest::currentTestFailed())
            return;
    }
}

// The generated grid of 4 x 3 junctions, saved and opened in an editor as
// the host opens a document.
struct GridNet
{
    QGraphicsScene scene;
    std::unique_ptr<Kavrelg> net{new Kavrelg(&scene)};
    TestHostView view{&scene};
    std::unique_ptr<NetEdit> edit;
    QUndoStack *undo = nullptr;
    bool loaded = false;

    GridNet()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("grid.kvl"));
        {
            Kavrel plain;
            LegacyGrid::build(plain, 4, 3);
            // The grid's section that allows nothing lies at the start of a
            // lane the junction had connected before: the document would
            // refuse those connections.
            for (Split *split : plain.findChildren<Split *>()) {
                if (split->allowed() == 0)
                    split->setAllowed(Split::VehicleClasses(Split::defaultClasses));
            }
            RoadFixture::update(plain);
            if (!dir.isValid() || !plain.save(path, false, false))
                return;
        }
        edit.reset(new NetEdit(net.get(), &view));
        undo = edit->createUndoStack();
        loaded = openInEditor(net.get(), edit.get(), path);
        settle();
    }
    ~GridNet()
    {
        edit.reset();
        EditorNet::flush();
    }

    NetEditPrivate *d() const { return LegacyNetEditTestAccess::d(edit.get()); }

    void settle()
    {
        EditorNet::flush();
        net->forceUpdateGeometry();
        EditorNet::flush();
    }

    void removeSelected()
    {
        QMetaObject::invokeMethod(edit.get(), "removeSelectedItems", Qt::DirectConnection);
        EditorNet::flush();
    }

    // Selects the objects' scene items, or their tree entries when their
    // items cannot be selected.
    void select(const QList<NetObject *> &objects)
    {
        scene.clearSelection();
        edit->objectsTree()->clearSelection();
        for (NetObject *obj : objects) {
            GenericGraphicsItem *it = net->object2item(obj);
            if (it && (it->flags() & QGraphicsItem::ItemIsSelectable)) {
                it->setSelected(true);
                continue;
            }
            const QList<QTreeWidgetItem *> entries = d()->objectItems.values(obj);
            QVERIFY2(!entries.isEmpty(),
                     qPrintable(QStringLiteral("no tree entry for %1").arg(obj->printableName())));
            entries.last()->setSelected(true);
        }
    }

    // Insert junction on the edge, clicked at the point, in the wire-frame
    // view where edges are selectable.
    void insertJunction(Edge *edge, const QPointF &point)
    {
        net->setWireframe(true);
        select({edge});
        QAction action;
        action.setData(point);
        QObject::connect(&action, SIGNAL(triggered()), edit.get(), SLOT(insertJunction()));
        action.trigger();
        net->setWireframe(false);
        EditorNet::flush();
    }
};

} // namespace

class TestLegacyEditedPositions : public QObject
{
    Q_OBJECT

private slots:
    // On the small fixture: the route W-C-N-F loses the connection e3 -> e4
    // at N; a junction goes into e1 (or e3), then e2 (or the dead end E)
    // goes, which changes C's shape and so the route's skeleton. The steps
    // run one after the other (stepwise: each undone and redone twice
    // first), then the series is undone and redone as a whole.
    void shortenedRouteSeries_data()
    {
        QTest::addColumn<bool>("insertIntoE1");
        QTest::addColumn<bool>("removeDeadEnd");
        QTest::addColumn<bool>("stepwise");
        for (bool stepwise : {false, true}) {
            const char *how = stepwise ? ", stepwise" : "";
            QTest::addRow("junction in e1, e2 removed%s", how) << true << false << stepwise;
            QTest::addRow("junction in e1, dead end E removed%s", how) << true << true << stepwise;
            QTest::addRow("junction in e3, e2 removed%s", how) << false << false << stepwise;
            QTest::addRow("junction in e3, dead end E removed%s", how) << false << true << stepwise;
        }
    }

    void shortenedRouteSeries()
    {
        QFETCH(bool, insertIntoE1);
        QFETCH(bool, removeDeadEnd);
        QFETCH(bool, stepwise);
        EditorNet f;
        // The fixture's nodes where a document opened from a file has them.
        for (Node *node : f.net->findChildren<Node *>())
            node->setPos(documentPoint(node->pos()));
        Route *route = f.routeWithDetectors({f.e1, f.e3, f.e4});
        f.settle();
        QVERIFY(!route->isPartial());
        auto check = makeCheck(f, f.undo);
        const Settle settle = [&f] {
            EditorNet::flush();
            f.settle();
            EditorNet::flush();
        };
        const auto step = [&](const std::function<void()> &op) {
            if (stepwise)
                stepUndoneAndRedone(f.net.get(), *check, f.undo, settle, op);
            else
                check->step(op);
        };
        step([&] {
            f.select({f.onward});
            f.call("removeSelectedItems");
        });
        QVERIFY(check->documentAt(1).contains("partial=\"true\""));
        step([&] {
            f.net->setWireframe(true);
            if (insertIntoE1) {
                f.select({f.e1});
                f.trigger(SLOT(insertJunction()), at(-40, 0));
            } else {
                f.select({f.e3});
                f.trigger(SLOT(insertJunction()), at(0, 37));
            }
            f.net->setWireframe(false);
        });
        step([&] {
            f.select({removeDeadEnd ? static_cast<NetObject *>(f.e) : f.e2});
            f.call("removeSelectedItems");
        });
        if (QTest::currentTestFailed())
            return;
        for (int i = 1; i <= check->steps(); ++i)
            QVERIFY2(check->documentAt(i) != check->documentAt(i - 1),
                     qPrintable(QStringLiteral("step %1 changed nothing").arg(i)));
        check->verify();
        if (QTest::currentTestFailed())
            return;
        documentsLoadBack(*check);
    }

    // A position made while editing is one the document holds: read back
    // from its text it is the same, to the last bit.
    void editedPositionsAreDocumentPositions_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("insert junction") << "insert";
        QTest::newRow("add node tool") << "click";
        QTest::newRow("node dragged") << "drag";
        QTest::newRow("duplicate junction") << "duplicate";
        QTest::newRow("edge skeleton point dragged") << "skeleton";
    }

    void editedPositionsAreDocumentPositions()
    {
        QFETCH(QString, edit);
        EditorNet f;
        const QList<Node *> before = f.net->findChildren<Node *>();
        if (edit == QLatin1String("insert")) {
            f.select({f.e2->lane(0)});
            f.trigger(SLOT(insertJunction()), at(40.3, 0.2));
        } else if (edit == QLatin1String("click")) {
            f.d()->enterMode(NetEditPrivate::AddNodeMode, true);
            f.d()->addNodeAt(at(33.3, 77.7));
            f.d()->enterMode(NetEditPrivate::AddNodeMode, false);
        } else if (edit == QLatin1String("drag")) {
            f.item(f.n)->setPos(at(3.3, 101.1));
        } else if (edit == QLatin1String("duplicate")) {
            f.select({f.c});
            f.call("duplicateJunction");
        } else {
            // The nodes where a document has them; a vertex added to e1's
            // skeleton and its marker dragged.
            for (Node *node : f.net->findChildren<Node *>())
                node->setPos(documentPoint(node->pos()));
            f.settle();
            f.net->setWireframe(true);
            f.select({f.e1});
            f.call("editEdgeSkeleton");
            QCOMPARE(f.d()->geometryEditItems.size(), 1);
            auto *editor = dynamic_cast<GeometryEditor *>(f.d()->geometryEditItems.first());
            QVERIFY(editor);
            editor->addEditPoint(at(-50, 0));
            QCOMPARE(editor->markers().size(), 3);
            editor->markers().at(1)->setPos(at(-50.3, 4.7));
            const QVector<QPointF> points = f.e1->skeleton().points();
            QCOMPARE(points.size(), 3);
            QVERIFY(metres(points.at(1), at(-50.3, 4.7)) < 0.01);
            for (const QPointF &pos : points) {
                const QPointF read = documentPoint(pos);
                QVERIFY2(pos == read && pos.x() == read.x() && pos.y() == read.y(),
                         qPrintable(QStringLiteral("%1,%2").arg(pos.x(), 0, 'g', 17)
                                        .arg(pos.y(), 0, 'g', 17)));
            }
            return;
        }
        f.settle();
        QList<Node *> made;
        for (Node *node : f.net->findChildren<Node *>()) {
            if (!before.contains(node) || (edit == QLatin1String("drag") && node == f.n))
                made.append(node);
        }
        QVERIFY(!made.isEmpty());
        for (Node *node : qAsConst(made)) {
            const QPointF pos = node->pos();
            const QPointF read = documentPoint(pos);
            QVERIFY2(pos.x() == read.x() && pos.y() == read.y(),
                     qPrintable(QStringLiteral("%1,%2 reads back as %3,%4")
                                    .arg(pos.x(), 0, 'g', 17)
                                    .arg(pos.y(), 0, 'g', 17)
                                    .arg(read.x(), 0, 'g', 17)
                                    .arg(read.y(), 0, 'g', 17)));
        }
    }

    // Insert junction, undone and redone: every lane is as long as the first
    // run made it (redo reads the cut back from the document).
    void laneLengthsAfterInsertRedone()
    {
        EditorNet f;
        f.settle();
        f.select({f.e2->lane(0)});
        f.trigger(SLOT(insertJunction()), at(40, 0));
        f.settle();
        QMap<int, QPair<double, double>> lengths;
        for (Lane *lane : f.net->findChildren<Lane *>())
            lengths.insert(lane->id(), {lane->length(), lane->fullLength()});
        for (int round = 0; round < 2; ++round) {
            f.undo->undo();
            f.settle();
            f.undo->redo();
            f.settle();
            for (auto it = lengths.cbegin(); it != lengths.cend(); ++it) {
                Lane *lane = f.find<Lane>(it.key());
                QVERIFY(lane);
                QVERIFY2(lane->length() == it.value().first
                             && lane->fullLength() == it.value().second,
                         qPrintable(QStringLiteral("lane %1: %2 m of %3 m, first %4 m of %5 m")
                                        .arg(it.key())
                                        .arg(lane->length(), 0, 'f', 5)
                                        .arg(lane->fullLength(), 0, 'f', 5)
                                        .arg(it.value().first, 0, 'f', 5)
                                        .arg(it.value().second, 0, 'f', 5)));
            }
        }
    }

    // The same series on the generated grid: the route across the grid
    // loses its connections at the junction after its first turn, a junction
    // goes into the edge before the turn, then the edge that goes on
    // straight from there goes.
    void shortenedRouteSeriesOnAGrid_data()
    {
        QTest::addColumn<bool>("stepwise");
        QTest::newRow("series") << false;
        QTest::newRow("stepwise") << true;
    }

    void shortenedRouteSeriesOnAGrid()
    {
        QFETCH(bool, stepwise);
        GridNet f;
        QVERIFY2(f.loaded, qPrintable(f.net->errorString()));
        Route *route = nullptr;
        for (Route *r : f.net->findChildren<Route *>()) {
            if (!r->isPartial() && r->edgeCount() >= 3)
                route = r;
        }
        QVERIFY(route);
        // The junction X where the route turns from edge A into edge B, and
        // the edge C at X that goes on straight from A and is wider: its
        // removal changes X's shape, and so where the route enters B.
        const auto away = [](Edge *edge, Node *from) {
            Node *other = edge->start() == from ? edge->end() : edge->start();
            const QPointF v = geoToXY(other->pos()) - geoToXY(from->pos());
            return v / std::hypot(v.x(), v.y());
        };
        Edge *a = nullptr;
        Edge *c = nullptr;
        Node *next = nullptr;
        QList<NetObject *> cut;
        for (int i = 0; i + 2 < route->edgeCount() && !c; ++i) {
            Node *x = route->endNode(i);
            const QPointF along = away(route->edge(i), x);
            const QPointF onward = away(route->edge(i + 1), x);
            if (std::fabs(along.x() * onward.y() - along.y() * onward.x()) < 0.5)
                continue;
            // C wider than A: without it the road across B is narrower.
            for (Edge *edge : x->edges()) {
                const QPointF v = away(edge, x);
                if (v.x() * along.x() + v.y() * along.y() < -0.9
                    && edge->lanesCount() > route->edge(i)->lanesCount())
                    c = edge;
            }
            if (!c)
                continue;
            a = route->edge(i);
            next = route->endNode(i + 1);
            for (Connection *connection : next->connections()) {
                if (connection->startLane()->edge() == route->edge(i + 1)
                    && connection->endLane()->edge() == route->edge(i + 2))
                    cut.append(connection);
            }
        }
        QVERIFY(a && c && next);
        QVERIFY(!cut.isEmpty());
        const GeoPolyline skeleton = a->skeleton();
        const QPointF click = (skeleton.constFirst() + skeleton.constLast()) / 2;

        UndoExactness::BasicCheck<Kavrel> check(f.net.get(), f.undo);
        GridNet *net = &f;
        const Settle settle = [net] { net->settle(); };
        check.settleWith(settle);
        const auto step = [&](const std::function<void()> &op) {
            if (stepwise)
                stepUndoneAndRedone(f.net.get(), check, f.undo, settle, op);
            else
                check.step(op);
        };
        step([&] {
            f.select(cut);
            f.removeSelected();
        });
        QVERIFY(check.documentAt(1).contains("partial=\"true\""));
        step([&] { f.insertJunction(a, click); });
        step([&] {
            f.select({c});
            f.removeSelected();
        });
        if (QTest::currentTestFailed())
            return;
        for (int i = 1; i <= check.steps(); ++i)
            QVERIFY2(check.documentAt(i) != check.documentAt(i - 1),
                     qPrintable(QStringLiteral("step %1 changed nothing").arg(i)));
        check.verify();
        if (QTest::currentTestFailed())
            return;
        documentsLoadBack(check);
    }
};

KAV_TEST(TestLegacyEditedPositions)
#include "tst_legacypositions.moc"
