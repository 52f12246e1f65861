#include "netcommands.h"
#include "undosnapshot_p.h"

#include "netedit.h"
#include "networkg.h"

#include "model/netobject.h"
#include "model/network.h"
#include "model/network_p.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsView>
#include <QMetaObject>

namespace Kavrelga {

namespace {

// Writes the whole network into the temporary file's name. The file variant
// of save replaces the file only when the whole document was written.
bool saveInto(Kavrela::Network *net, QTemporaryFile &file)
{
    if (!file.open())
        return false;
    const QString name = file.fileName();
    file.close();
    return net->save(name, false, false);
}

// Gives every top-level object of the network its object-tree entry after a
// load that did not report the objects one by one.
void announceChildren(NetEdit *edit, Networkg *net)
{
    const QObjectList children = net->children();
    for (QObject *child : children)
        if (auto *obj = qobject_cast<Kavrela::NetObject *>(child))
            edit->objectAdded(obj);
}

// After the network was read again from the document of its state before a
// step: an object that a document's reading gives up later (a walking area
// of fewer than two items deletes itself) was in the network as it is now,
// and stays.
void keepRestoredObjects(Networkg *net)
{
    const QList<Kavrela::NetObject *> objects = net->findChildren<Kavrela::NetObject *>();
    for (Kavrela::NetObject *obj : objects)
        QCoreApplication::removePostedEvents(obj, QEvent::DeferredDelete);
}

void setViewPath(NetEdit *edit, const char *method, const QPainterPath &path)
{
    if (QGraphicsView *view = edit ? edit->view() : nullptr)
        QMetaObject::invokeMethod(view, method, Qt::AutoConnection, Q_ARG(QPainterPath, path));
}

} // namespace

// --- DownloadNetCommand ------------------------------------------------------

DownloadNetCommand::DownloadNetCommand(NetEdit *edit, const QPainterPath &area, bool join,
                                       const QByteArray &data, QUndoCommand *parent)
    : QUndoCommand(parent), m_edit(edit), m_area(area), m_join(join)
{
    if (QGraphicsView *view = edit ? edit->view() : nullptr) {
        QPainterPath old;
        if (QMetaObject::invokeMethod(view, "enabledPath", Qt::AutoConnection,
                                      Q_RETURN_ARG(QPainterPath, old)))
            m_oldArea = old;
    }
    if (edit && edit->net())
        m_beforeWritten = saveInto(edit->net(), m_beforeFile);
    if (m_downloadedFile.open()) {
        m_downloadedWritten = m_downloadedFile.write(data) == data.size();
        m_downloadedWritten = m_downloadedFile.flush() && m_downloadedWritten;
        m_downloadedFile.close();
    }
    setText(QStringLiteral("Download network"));
}

void DownloadNetCommand::loadState(bool before)
{
    Networkg *net = m_edit ? m_edit->net() : nullptr;
    if (!net)
        return;
    m_edit->beforeLoad();
    const QString file = before ? m_beforeFile.fileName() : m_downloadedFile.fileName();
    m_loadFailed = before ? !Kavrela::NetworkPrivate::loadOwnDocument(net, file)
                          : !net->load(file, m_join);
    if (!m_loadFailed) {
        if (before)
            keepRestoredObjects(net);
        announceChildren(m_edit, net);
        net->setChanged(true);
    }
    m_edit->afterLoad();
}

void DownloadNetCommand::redo()
{
    loadState(false);
    setViewPath(m_edit, m_join ? "uniteEnabledPath" : "setEnabledPath", m_area);
}

void DownloadNetCommand::undo()
{
    loadState(true);
    setViewPath(m_edit, "setEnabledPath", m_oldArea);
}

// --- JoinNetCommand ----------------------------------------------------------

JoinNetCommand::JoinNetCommand(NetEdit *edit, Kavrela::Network *other, QUndoCommand *parent)
    : QUndoCommand(parent), m_edit(edit)
{
    if (edit && edit->net())
        m_beforeWritten = saveInto(edit->net(), m_beforeFile);
    if (other)
        m_otherWritten = saveInto(other, m_otherFile);
    setText(QStringLiteral("Join networks"));
}

void JoinNetCommand::redo()
{
    Networkg *net = m_edit ? m_edit->net() : nullptr;
    if (net && !net->join(m_otherFile.fileName()))
        failStep(net, this, StepAction::Redo);
}

void JoinNetCommand::undo()
{
    Networkg *net = m_edit ? m_edit->net() : nullptr;
    if (!net)
        return;
    m_edit->beforeLoad();
    const bool loaded = Kavrela::NetworkPrivate::loadOwnDocument(net, m_beforeFile.fileName());
    if (loaded) {
        keepRestoredObjects(net);
        announceChildren(m_edit, net);
    }
    m_edit->afterLoad();
    if (!loaded)
        failStep(net, this, StepAction::Undo);
}

} // namespace Kavrelga
