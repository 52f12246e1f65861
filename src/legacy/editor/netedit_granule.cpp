// Saving one granule with everything it needs into a file of its own: a
// partial legacy network document.
#include "legacy/editor/netedit.h"
#include "legacy/editor/netedit_p.h"

#include "legacy/control/granule.h"
#include "legacy/control/signalgroup.h"
#include "legacy/road/connection.h"
#include "legacy/road/crosswalk.h"
#include "legacy/road/edge.h"
#include "legacy/road/lane.h"
#include "legacy/road/node.h"
#include "legacy/scene/kavrelg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QTreeWidget>

namespace {

// The granule, its nodes and edges, the edges between its nodes and the
// nodes at the far ends of its edges, and the crosswalks and connections
// that lie within them. A crosswalk of a signal group at a junction outside
// the granule comes with the edges it stands on and their nodes, so that
// the file reads back.
QList<NetObject *> granuleObjects(Kavrel *network, Granule *granule)
{
    QList<NetObject *> objects;
    QList<Node *> nodes = granule->nodes();
    QList<Edge *> edges = granule->edges();

    const QList<CrossWalk *> crosswalks = network->findChildren<CrossWalk *>();
    for (int i = crosswalks.size() - 1; i >= 0; --i) {
        if (nodes.contains(crosswalks.at(i)->junction()))
            objects.append(crosswalks.at(i));
    }
    QList<Edge *> outside;
    for (SignalGroup *group : granule->findChildren<SignalGroup *>()) {
        for (CrossWalk *crosswalk : group->crossWalks()) {
            if (!crosswalk || objects.contains(crosswalk))
                continue;
            objects.append(crosswalk);
            for (Lane *lane : {crosswalk->lane1(), crosswalk->lane2()}) {
                Edge *edge = lane ? lane->edge() : nullptr;
                if (edge && !edges.contains(edge) && !outside.contains(edge))
                    outside.append(edge);
            }
        }
    }
    for (Edge *edge : qAsConst(edges)) {
        if (!nodes.contains(edge->start()))
            nodes.append(edge->start());
        else if (!nodes.contains(edge->end()))
            nodes.append(edge->end());
        objects.append(edge);
    }
    for (int i = 0; i < nodes.size(); ++i) {
        Node *node = nodes.at(i);
        for (Edge *edge : node->edges()) {
            if (!edges.contains(edge) && nodes.contains(edge->start())
                && nodes.contains(edge->end())) {
                edges.append(edge);
                objects.append(edge);
            }
        }
        objects.append(node);
    }
    for (Edge *edge : qAsConst(outside)) {
        if (edges.contains(edge) || !edge->start() || !edge->end())
            continue;
        for (Node *node : {edge->start(), edge->end()}) {
            if (!nodes.contains(node)) {
                nodes.append(node);
                objects.append(node);
            }
        }
        edges.append(edge);
        objects.append(edge);
    }
    const QList<Connection *> connections = network->findChildren<Connection *>();
    for (int i = connections.size() - 1; i >= 0; --i) {
        Connection *connection = connections.at(i);
        Node *junction = connection->junction();
        Lane *start = connection->startLane();
        Lane *end = connection->endLane();
        if (junction && junction->edgesCount() > 1 && nodes.contains(junction) && start && end
            && edges.contains(start->edge()) && edges.contains(end->edge()))
            objects.append(connection);
    }
    objects.append(granule);
    return objects;
}

} // namespace

void NetEdit::saveGranule()
{
    Granule *granule = nullptr;
    for (QTreeWidgetItem *item : d->objectsTree->selectedItems()) {
        granule = qobject_cast<Granule *>(d->treeItemObjects.value(item));
        if (granule)
            break;
    }
    if (!granule || !d->net)
        return;

    QSettings settings;
    settings.setIniCodec("UTF-8");
    settings.beginGroup(QStringLiteral("netedit"));
    const QVariant last = settings.value(QStringLiteral("last_save_dir"),
                                         QCoreApplication::applicationDirPath());
    QString startDir = last.type() == QVariant::ByteArray ? QString::fromUtf8(last.toByteArray())
                                                          : last.toString();
    if (!QDir(startDir).exists())
        startDir = QCoreApplication::applicationDirPath();

    QString filter;
    const QString fileName = QFileDialog::getSaveFileName(
        d->view, tr("Save granule"), startDir,
        tr("kavrel files (*.kvl);;Full geometry network files (*.kvlf);;All files (*.*)"), &filter);
    if (fileName.isEmpty())
        return;
    settings.setValue(QStringLiteral("last_save_dir"),
                      QFileInfo(fileName).absoluteDir().absolutePath().toUtf8());

    // The document replaces the file only once all of it is written; a
    // file that could not be written keeps what it held.
    const bool full = filter.contains(QLatin1String("*.kvlf"));
    if (!d->net->save(fileName, granuleObjects(d->net, granule), full,
                      tr("Error saving granule to %1: %2")))
        emit logMessage(d->net->errorString(), QtCriticalMsg);
}
