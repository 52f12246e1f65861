// The legacy editor's undo on the legacy grid: a junction removed with its
// edges and connections, then the removal undone; two neighbouring junctions
// united, then the uniting undone. An undo reads back the objects of the
// step alone, so its time must not grow with the network.
#include "legacyfw.h"

#include "legacy/editor/netedit.h"
#include "legacy/editor/topologycommands.h"
#include "legacy/model/kavrel.h"
#include "legacy/road/edge.h"
#include "legacy/road/node.h"
#include "legacy/scene/genericgraphicsitem.h"
#include "legacy/scene/kavrelg.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QUndoStack>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

void flushDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The median of the times of several undos of the step on top of the
// stack, each after its redo; milliseconds.
double undoMs(QUndoStack *stack, Kavrelg *net)
{
    std::vector<double> times;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        stack->undo();
        flushDeletions();
        net->forceUpdateGeometry();
        times.push_back(double(timer.nsecsElapsed()) * 1e-6);
        stack->redo();
        flushDeletions();
        net->forceUpdateGeometry();
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

struct Grid
{
    QGraphicsScene scene;
    std::unique_ptr<Kavrelg> net{new Kavrelg(&scene)};
    QGraphicsView *view = new QGraphicsView(&scene);
    NetEdit *edit = nullptr;
    QUndoStack *stack = nullptr;
    bool ok = false;

    explicit Grid(int n)
    {
        const QByteArray document = legacyGridDocument(n, true);
        edit = new NetEdit(net.get(), view);
        stack = edit->createUndoStack();
        edit->beforeLoad();
        QXmlStreamReader reader(document);
        ok = net->load(reader, false);
        edit->afterLoad();
        net->forceUpdateGeometry();
        flushDeletions();
    }
    ~Grid()
    {
        delete view; // and the editor with it
        flushDeletions();
        net.reset();
        flushDeletions();
    }

    // A junction in the middle of the grid with four edges.
    Node *middleJunction() const
    {
        const QList<Node *> nodes = net->findChildren<Node *>();
        for (int i = nodes.size() / 2; i < nodes.size(); ++i) {
            if (nodes.at(i)->type() != Node::DeadEnd && nodes.at(i)->edgesCount() == 4)
                return nodes.at(i);
        }
        return nullptr;
    }
};

// The time of undoing one junction's removal; negative when it failed.
double removeJunctionUndo(int n)
{
    Grid grid(n);
    Node *node = grid.ok ? grid.middleJunction() : nullptr;
    GenericGraphicsItem *item = node ? grid.net->object2item(node) : nullptr;
    if (!item)
        return -1;
    item->setSelected(true);
    const int before = grid.stack->count();
    QMetaObject::invokeMethod(grid.edit, "removeSelectedItems", Qt::DirectConnection);
    flushDeletions();
    grid.net->forceUpdateGeometry();
    if (grid.stack->count() != before + 1)
        return -1;
    return undoMs(grid.stack, grid.net.get());
}

// The time of undoing the uniting of two neighbouring junctions.
double uniteUndo(int n)
{
    Grid grid(n);
    Node *node = grid.ok ? grid.middleJunction() : nullptr;
    if (!node)
        return -1;
    Node *other = nullptr;
    for (Edge *edge : node->edges()) {
        Node *far = edge->start() == node ? edge->end() : edge->start();
        if (far && far->type() != Node::DeadEnd) {
            other = far;
            break;
        }
    }
    if (!other)
        return -1;
    grid.stack->push(new UniteNodesCommand(grid.net.get(), {node, other}));
    flushDeletions();
    grid.net->forceUpdateGeometry();
    return undoMs(grid.stack, grid.net.get());
}

QString ms(double value)
{
    return QString::number(value, 'f', 1);
}

} // namespace

bool legacyUndoFigures(const LegacyBenchOutput &out)
{
    const double small = removeJunctionUndo(30);
    const double large = removeJunctionUndo(60);
    const double unite = uniteUndo(60);
    if (small < 0 || large < 0 || unite < 0)
        return false;
    out.figure("legacy_undo_remove_junction_ms_30", ms(small));
    out.figure("legacy_undo_remove_junction_ms_60", ms(large));
    out.figure("legacy_undo_unite_ms_60", ms(unite));
    const double ratio = small > 0 ? large / small : 0;
    out.figure("legacy_undo_remove_junction_ratio", QString::number(ratio, 'f', 2));
    out.figure("target_legacy_undo_within_1_5x", ratio <= 1.5 ? QStringLiteral("yes") : QStringLiteral("no"));
    const bool fast = small < 50 && large < 50 && unite < 50;
    out.figure("target_legacy_undo_under_50_ms", fast ? QStringLiteral("yes") : QStringLiteral("no"));
    return true;
}
