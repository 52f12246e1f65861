// The demand-matrix dialog of the legacy editor on the legacy grid, whose
// 4n dead-end stubs are the matrix edges: a new matrix opened and accepted,
// then reopened with its stored content and accepted again.
#include "legacyfw.h"

#include "legacy/dialogs/odmatrixdlg.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/model/customobject.h"
#include "legacy/road/node.h"
#include "legacy/scene/kavrelg.h"

#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QLineEdit>

#include <algorithm>
#include <memory>

namespace {

const QPointF base(30.5, 50.4);

// Opens the dialog on the matrix (null: a new one) and accepts it; the time
// it took. A new matrix is registered with the network when keep is
// set, else it goes with the dialog.
double openAndAccept(Kavrelg *net, CustomObject **matrix, bool keep)
{
    QElapsedTimer timer;
    timer.start();
    ODMatrixDlg dialog(net, *matrix);
    dialog.findChild<QLineEdit *>(QStringLiteral("name"))->setText(QStringLiteral("bench"));
    dialog.accept();
    const double ms = double(timer.nsecsElapsed()) * 1e-6;
    if (!*matrix && keep && dialog.matrix()) {
        *matrix = dialog.matrix();
        (*matrix)->setParent(net);
        net->addItem(*matrix, 0);
    }
    return ms;
}

} // namespace

bool legacyMatrixDialogFigures(const LegacyBenchOutput &out)
{
    bool ok = true;
    double previousMs = 0;
    bool warm = false;
    for (int n : {25, 50}) {
        clearProjection();
        initProjection(base.x(), base.y());
        QGraphicsScene scene;
        auto net = std::make_unique<Kavrelg>(&scene);
        buildLegacyGrid(net.get(), n, false);
        net->forceUpdateGeometry();
        int stubs = 0;
        for (Node *node : net->findChildren<Node *>())
            stubs += node->type() == Node::DeadEnd ? 1 : 0;

        // The first dialog of the process pays for the style and the fonts.
        CustomObject *matrix = nullptr;
        if (!warm) {
            openAndAccept(net.get(), &matrix, false);
            warm = true;
        }
        // The best of three: a new matrix, then the stored one reopened.
        const int runs = 3;
        double newMs = 0;
        double reopenMs = 0;
        for (int i = 0; i < runs; ++i) {
            CustomObject *fresh = nullptr;
            const double ms = openAndAccept(net.get(), &fresh, !matrix);
            newMs = i == 0 ? ms : std::min(newMs, ms);
            if (!matrix)
                matrix = fresh;
        }
        for (int i = 0; i < runs && matrix; ++i) {
            const double ms = openAndAccept(net.get(), &matrix, true);
            reopenMs = i == 0 ? ms : std::min(reopenMs, ms);
        }
        const double ms = newMs + reopenMs;
        const int edges = matrix ? matrix->findChild<CustomObject *>(QStringLiteral("EdgeList"))
                                           ->extended()
                                           .count(QLatin1Char(' '))
                                       + 1
                                 : 0;
        ok = ok && edges == stubs;
        out.figure("legacy_odmatrix_grid", QStringLiteral("%1x%1").arg(n));
        out.figure("legacy_odmatrix_edges", QString::number(edges));
        out.figure("legacy_odmatrix_new_ms", QString::number(newMs, 'f', 1));
        out.figure("legacy_odmatrix_reopen_ms", QString::number(reopenMs, 'f', 1));
        out.figure("legacy_odmatrix_dialog_ms", QString::number(ms, 'f', 1));
        if (previousMs > 0)
            out.figure("legacy_odmatrix_dialog_growth",
                       QStringLiteral("%1 (target <= 4.5 for 4 times the cells)")
                           .arg(ms / previousMs, 0, 'f', 2));
        previousMs = ms;
        net.reset();
    }
    return ok;
}
