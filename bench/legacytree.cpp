// The legacy editor's object tree on the legacy grid: after a load, every
// top-level object of the network is put into the tree, as a host does.
#include "legacyfw.h"

#include "legacy/editor/netedit.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/model/kavrel.h"
#include "legacy/model/netobject.h"
#include "legacy/scene/kavrelg.h"

#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include <memory>

// Each size gets a network, view and editor of its own, and only the loop of objectAdded calls is
// timed. The result is false when any load fails or any size leaves the tree empty.
bool legacyTreeFigures(const LegacyBenchOutput &out, const QList<int> &sizes)
{
    bool ok = true;
    double first = 0;
    int firstObjects = 0;
    for (int n : sizes) {
        const QByteArray document = legacyGridDocument(n);
        QGraphicsScene scene;
        auto net = std::make_unique<Kavrelg>(&scene);
        auto *view = new QGraphicsView(&scene);
        auto *edit = new NetEdit(net.get(), view);
        edit->beforeLoad();
        QXmlStreamReader reader(document);
        // The load stands before ok, so a failure at one size does not skip the loads of the later
        // ones.
        ok = net->load(reader, false) && ok;
        edit->afterLoad();

        QElapsedTimer timer;
        timer.start();
        int objects = 0;
        // Direct children only; the list is a copy, so the loop holds even if a call changes the
        // network's children.
        const QObjectList children = net->children();
        for (QObject *child : children) {
            if (auto *obj = qobject_cast<NetObject *>(child)) {
                edit->objectAdded(obj);
                ++objects;
            }
        }
        const double ms = double(timer.nsecsElapsed()) * 1e-6;
        ok = ok && objects > 0 && edit->objectsTree()->topLevelItemCount() > 0;
        out.figure("legacy_tree_grid", QStringLiteral("%1x%1").arg(n));
        out.figure("legacy_tree_objects", QString::number(objects));
        out.figure("legacy_tree_fill_ms", QString::number(ms, 'f', 1));
        // The first size is the base: 10 ms for 100 objects, then 44 ms for 400, gives "4.40 for
        // 4.00 times the objects"; near-equal numbers mean linear filling.
        if (first <= 0) {
            first = ms;
            firstObjects = objects;
        } else if (firstObjects > 0) {
            out.figure("legacy_tree_fill_growth",
                       QStringLiteral("%1 for %2 times the objects")
                           .arg(ms / first, 0, 'f', 2)
                           .arg(double(objects) / firstObjects, 0, 'f', 2));
        }
        // The editor works on the network, so it goes first.
        delete view; // and the editor with it
        net.reset();
    }
    return ok;
}
