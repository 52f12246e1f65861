/*
 * Shows one line per connection or crosswalk, at first from the group itself and, once the
 * selection in the scene changes, from the selected items. The list is for display: accept() reads
 * the scene's selection afresh and hands it to a ChangeSgContentCommand. Network, group and undo
 * stack are held as QPointers, so the methods that use them after construction test them first.
 */
#include KAV_EDITOR_GENERATION_HEADER
#include "signalgroupcontenta.h"

#include "editor/common/contentcommands.h"

#include <QDialogButtonBox>
#include <QGraphicsScene>
#include <QLabel>
#include <QListWidget>
#include <QUndoStack>
#include <QVBoxLayout>

namespace {

// Where the last dialog was; the next one opens there.
QRect lastGeometry;

} // namespace

#if !KAV_EDITOR_LEGACY
using namespace Kavrelga;
#endif

SignalGroupContenta::SignalGroupContenta(SceneNetwork *network, SignalGroup *group,
                                         QWidget *parent, QUndoStack *stack)
    : QDialog(parent), network(network), group(group), stack(stack)
{
    setObjectName(QStringLiteral(KAV_EDITOR_NAME(SignalGroupContenta)));
    resize(400, 300);
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    label = new QLabel(tr("Object list:"), this);
    label->setObjectName(QStringLiteral("label"));
    verticalLayout->addWidget(label);
    objectList = new QListWidget(this);
    objectList->setObjectName(QStringLiteral("objectList"));
    verticalLayout->addWidget(objectList);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                     Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    verticalLayout->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &SignalGroupContenta::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Closing deletes the dialog, so it has to be created with new, and a caller that keeps a
    // pointer needs one that notices the deletion.
    setAttribute(Qt::WA_DeleteOnClose);
    if (!lastGeometry.isEmpty())
        setGeometry(lastGeometry);

    // Without a group the dialog opens with an empty list and no link to the scene, and accept()
    // then ends as a cancel.
    if (!group) {
        setWindowTitle(tr("Content of signal group %1").arg(QString()));
        return;
    }
    setWindowTitle(tr("Content of signal group %1").arg(group->objectName()));
    for (int i = 0; i < group->connectionCount(); ++i)
        if (NetObject *object = group->connection(i))
            objectList->addItem(lineOf(object));
    for (int i = 0; i < group->crossWalkCount(); ++i)
        if (NetObject *object = group->crossWalk(i))
            objectList->addItem(lineOf(object));
    // The user keeps editing while the dialog is open: an undo or a removal
    // may take the group away, and then there is nothing left to change.
    connect(group, &QObject::destroyed, this, &SignalGroupContenta::groupDestroyed);
    if (network && network->scene())
        connect(network->scene(), &QGraphicsScene::selectionChanged, this,
                &SignalGroupContenta::sceneSelectionChanged);
}

SignalGroupContenta::~SignalGroupContenta()
{
    // Taken on destruction, so of several open dialogs the one destroyed last decides where the
    // next one opens.
    lastGeometry = geometry();
}

// An empty result marks an object that does not belong in the list, null included, since
// qobject_cast of null gives null; sceneSelectionChanged() filters by it. Untranslated, a
// connection with the printable name "7" gives "7 (Connection)".
QString SignalGroupContenta::lineOf(NetObject *object) const
{
    QString kind;
    if (qobject_cast<Connection *>(object))
        kind = tr("Connection");
    else if (qobject_cast<CrossWalk *>(object))
        kind = tr("CrossWalk");
    else
        return QString();
    return object->printableName() + QStringLiteral(" (") + kind + QLatin1Char(')');
}

void SignalGroupContenta::sceneSelectionChanged()
{
    // Cleared before the check, so a network that has gone leaves an empty list rather than stale
    // lines.
    objectList->clear();
    if (!network || !network->scene())
        return;
    const QList<QGraphicsItem *> selected = network->scene()->selectedItems();
    for (QGraphicsItem *item : selected) {
        const QString line = lineOf(network->item2object(item));
        if (!line.isEmpty())
            objectList->addItem(line);
    }
}

void SignalGroupContenta::groupDestroyed()
{
    // Nothing to change any more: leave without a command.
    QDialog::reject();
}

void SignalGroupContenta::accept()
{
    if (!group || !network) {
        QDialog::reject();
        return;
    }
    QList<Connection *> connections;
    QList<CrossWalk *> crosswalks;
    if (QGraphicsScene *scene = network->scene()) {
        const QList<QGraphicsItem *> selected = scene->selectedItems();
        for (QGraphicsItem *item : selected) {
            NetObject *object = network->item2object(item);
            if (auto *connection = qobject_cast<Connection *>(object))
                connections.append(connection);
            else if (auto *crosswalk = qobject_cast<CrossWalk *>(object))
                crosswalks.append(crosswalk);
        }
    }
    auto *command =
        new ChangeSgContentCommand(network, group, connections, crosswalks, nullptr);
    // push() runs redo() itself and takes ownership of the command. Without a stack both duties
    // fall to this method, and the change cannot be undone.
    if (stack) {
        stack->push(command);
    } else {
        command->redo();
        delete command;
    }
    QDialog::accept();
}
