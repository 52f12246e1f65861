// The demand-matrix dialog of the legacy editor on the legacy grid, whose
// 4n dead-end stubs are the matrix edges: a new matrix opened and accepted,
// then reopened with its stored content and accepted again.
#include "legacyfw.h"

#include "legacy/dialogs/odmatrixdlg.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/model/customobject.h"
#include "legacy/scene/kavrelg.h"

#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QLineEdit>

#include <memory>

namespace {

const QPointF base(30.5, 50.4);

// Opens the dialog on the matrix (null: a new one) and accepts it; the
// accepted matrix, registered with the network.
CustomObject *openAndAccept(Kavrelg *net, CustomObject *matrix)
{
    ODMatrixDlg dialog(net, matrix);
    dialog.findChild<QLineEdit *>(QStringLiteral("name"))->setText(QStringLiteral("bench"));
    dialog.accept();
    CustomObject *accepted = dialog.matrix();
    if (accepted && !matrix) {
        accepted->setParent(net);
        net->addItem(accepted, 0);
    }
    return accepted;
}

} // namespace

bool legacyMatrixDialogFigures(const LegacyBenchOutput &out)
{
    bool ok = true;
    double previousMs = 0;
    for (int n : {25, 50}) {
        clearProjection();
        initProjection(base.x(), base.y());
        QGraphicsScene scene;
        auto net = std::make_unique<Kavrelg>(&scene);
        buildLegacyGrid(net.get(), n, false);
        net->forceUpdateGeometry();

        QElapsedTimer timer;
        timer.start();
        CustomObject *matrix = openAndAccept(net.get(), nullptr);
        ok = ok && matrix && openAndAccept(net.get(), matrix) == matrix;
        const double ms = double(timer.nsecsElapsed()) * 1e-6;
        const int edges = matrix ? matrix->findChild<CustomObject *>(QStringLiteral("EdgeList"))
                                           ->extended()
                                           .count(QLatin1Char(' '))
                                       + 1
                                 : 0;
        ok = ok && edges == 4 * n;
        out.figure("legacy_odmatrix_grid", QStringLiteral("%1x%1").arg(n));
        out.figure("legacy_odmatrix_edges", QString::number(edges));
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
