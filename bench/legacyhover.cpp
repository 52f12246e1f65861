// The legacy editor's hover feedback on the legacy grid: one pointer move
// over the view in the add-edges tool (the node under the pointer looked up,
// the snapping marker moved) on grids of two sizes. A pick looks in a small
// square through the scene's index, so the time of a move must not grow
// with the network.
#include "legacyfw.h"

#include "legacy/editor/netedit.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/model/kavrel.h"
#include "legacy/road/node.h"
#include "legacy/scene/kavrelg.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QXmlStreamReader>

#include <cmath>
#include <memory>

namespace {

// A street-level view: 2^19 * 256 / 360 pixels per degree, north up.
void streetZoom(QGraphicsView *view)
{
    const double k = std::pow(2.0, 19) * 256.0 / 360.0;
    view->setTransform(QTransform::fromScale(k, -k));
}

void pointerTo(QGraphicsView *view, const QPoint &p)
{
    QMouseEvent ev(QEvent::MouseMove, p, view->viewport()->mapToGlobal(p), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &ev);
}

// The timed moves, in a function of their own so that an instruction count
// can be limited to them (valgrind --tool=callgrind --collect-atstart=no
// --toggle-collect='*legacyHoverMoves*' kavrela-bench --legacy-hover-only
// --size N; the count over 400 moves).
Q_NEVER_INLINE void legacyHoverMoves(QGraphicsView *view, const QList<QPoint> &path, int moves)
{
    for (int i = 0; i < moves; ++i)
        pointerTo(view, path.at(i % path.size()));
}

} // namespace

bool legacyHoverFigures(const LegacyBenchOutput &out, const QList<int> &sizes)
{
    bool ok = true;
    double first = 0;
    for (int n : sizes) {
        const QByteArray document = legacyGridDocument(n);
        QGraphicsScene scene;
        auto net = std::make_unique<Kavrelg>(&scene);
        auto *view = new QGraphicsView(&scene);
        view->resize(800, 600);
        auto *edit = new NetEdit(net.get(), view);
        edit->beforeLoad();
        QXmlStreamReader reader(document);
        ok = net->load(reader, false) && ok;
        edit->afterLoad();
        net->forceUpdateGeometry();

        // The pointer goes to and fro over a junction in the middle of the
        // grid: on the node, beside it, and between two nodes.
        const QList<Node *> nodes = net->findChildren<Node *>();
        Node *middle = nodes.isEmpty() ? nullptr : nodes.at(nodes.size() / 2);
        QAction *tool = edit->findChild<QAction *>(QStringLiteral("addEdge"));
        ok = ok && middle && tool;
        if (!middle || !tool) {
            delete view;
            continue;
        }
        streetZoom(view);
        view->centerOn(middle->pos());
        tool->trigger();
        const QPoint centre = view->mapFromScene(middle->pos());
        const QList<QPoint> path = {centre, centre + QPoint(8, 5), centre + QPoint(150, 90),
                                    centre + QPoint(-120, -60)};
        for (int i = 0; i < 20; ++i)
            pointerTo(view, path.at(i % path.size()));
        const int moves = 400;
        QElapsedTimer timer;
        timer.start();
        legacyHoverMoves(view, path, moves);
        const double us = double(timer.nsecsElapsed()) * 1e-3 / moves;

        out.figure("legacy_hover_grid", QStringLiteral("%1x%1").arg(n));
        out.figure("legacy_hover_move_us", QString::number(us, 'f', 1));
        if (first <= 0) {
            first = us;
        } else {
            const double ratio = us / first;
            out.figure("legacy_hover_move_ratio", QString::number(ratio, 'f', 2));
            out.figure("target_legacy_hover_move_within_1_5x",
                       ratio <= 1.5 ? QStringLiteral("yes") : QStringLiteral("no"));
        }
        delete view; // and the editor with it
        net.reset();
    }
    return ok;
}
