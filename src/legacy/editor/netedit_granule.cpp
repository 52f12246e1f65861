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
#include <QSaveFile>
#include <QSettings>
#include <QTreeWidget>
#include <QXmlStreamWriter>

namespace {

// The granule, its nodes and edges, the edges between its nodes and the
// nodes at the far ends of its edges, and the crosswalks and connections
// that lie within them.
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
    for (SignalGroup *group : granule->findChildren<SignalGroup *>()) {
        for (CrossWalk *crosswalk : group->crossWalks()) {
            if (crosswalk && !objects.contains(crosswalk))
                objects.append(crosswalk);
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

    // The document replaces the file only once it is written whole.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        emit logMessage(tr("Error saving granule to %1: %2").arg(fileName, file.errorString()),
                        QtCriticalMsg);
        return;
    }
    QXmlStreamWriter writer(&file);
    writer.setAutoFormatting(true);
    writer.setCodec("utf-8");
    const bool full = filter.contains(QLatin1String("*.kvlf"));
    if (!d->net->save(writer, granuleObjects(d->net, granule), full) || writer.hasError()) {
        file.cancelWriting();
        emit logMessage(d->net->errorString(), QtCriticalMsg);
        return;
    }
    if (!file.commit()) {
        emit logMessage(tr("Error saving granule to %1: %2").arg(fileName, file.errorString()),
                        QtCriticalMsg);
    }
}
