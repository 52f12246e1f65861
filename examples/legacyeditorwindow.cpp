#include "legacyeditorwindow.h"

#include "mapview.h"

#include "legacy/editor/netedit.h"
#include "legacy/model/netobject.h"
#include "legacy/scene/genericgraphicsitem.h"
#include "legacy/scene/kavrelg.h"

#include "propertyeditor/objecteditortree.h"

#include <QDockWidget>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QUndoStack>

#include <cstdio>

LegacyEditorWindow::LegacyEditorWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("LegacyEditorWindow"));
    m_scene = new QGraphicsScene(this);
    m_net = new Kavrelg(m_scene);
    m_view = new MapView(m_scene, this);
    setCentralWidget(m_view);

    // The editor lives as long as the view (its Qt parent).
    m_edit = new NetEdit(m_net, m_view);
    m_edit->setCustomMainWindow(this);
    m_undo = m_edit->createUndoStack();
    connect(m_edit, &NetEdit::logMessage, this, &LegacyEditorWindow::showLogMessage);

    addToolBar(m_edit->createInputToolbar());
    addToolBar(m_edit->createViewToolbar());
    auto *treeDock = new QDockWidget(tr("Objects"), this);
    treeDock->setObjectName(QStringLiteral("objectsDock"));
    treeDock->setWidget(m_edit->objectsTree());
    addDockWidget(Qt::LeftDockWidgetArea, treeDock);
    auto *propertiesDock = new QDockWidget(tr("Properties"), this);
    propertiesDock->setObjectName(QStringLiteral("propertiesDock"));
    propertiesDock->setWidget(m_edit->objectEditor());
    addDockWidget(Qt::RightDockWidgetArea, propertiesDock);

    QMenu *edit = menuBar()->addMenu(tr("&Edit"));
    QAction *undo = m_undo->createUndoAction(this, tr("&Undo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction *redo = m_undo->createRedoAction(this, tr("&Redo"));
    redo->setShortcut(QKeySequence::Redo);
    edit->addAction(undo);
    edit->addAction(redo);
    resize(1200, 800);
    setWindowTitle(tr("Legacy network"));
}

LegacyEditorWindow::~LegacyEditorWindow()
{
    // The view takes the editor (and its tree and property editor) with it;
    // both must go before the scene network they work on.
    delete m_view;
    m_view = nullptr;
    m_edit = nullptr;
    delete m_net;
    m_net = nullptr;
}

bool LegacyEditorWindow::openDocument(const QString &fileName)
{
    m_edit->clear();
    m_edit->beforeLoad();
    const bool loaded = m_net->load(fileName);
    // The tree gets the loaded objects here: the editor fills none in a load.
    if (loaded) {
        const QObjectList children = m_net->children();
        for (QObject *child : children) {
            if (auto *obj = qobject_cast<NetObject *>(child))
                m_edit->objectAdded(obj);
        }
    }
    m_edit->afterLoad();
    if (!loaded) {
        m_error = tr("cannot open %1: %2").arg(fileName, m_net->errorString());
        return false;
    }
    m_undo->clear();
    m_undo->setClean();
    m_file = QFileInfo(fileName).absoluteFilePath();
    setWindowTitle(tr("%1 - legacy network").arg(QFileInfo(fileName).fileName()));
    fitNetwork();
    return true;
}

QRectF LegacyEditorWindow::networkExtent() const
{
    QRectF extent;
    const QList<NetObject *> objects = m_net->findChildren<NetObject *>();
    for (NetObject *obj : objects) {
        const QGraphicsItem *item = m_net->object2item(obj);
        if (!item || !item->isVisible())
            continue;
        const QRectF r = item->flags() & QGraphicsItem::ItemIgnoresTransformations
                             ? QRectF(item->scenePos(), QSizeF(1e-9, 1e-9))
                             : item->sceneBoundingRect();
        extent = extent.isNull() ? r : extent.united(r);
    }
    return extent;
}

void LegacyEditorWindow::fitNetwork()
{
    const QRectF extent = networkExtent();
    if (extent.isNull())
        return;
    // The legacy scene is in degrees of longitude and latitude.
    m_view->setGeographic(true, extent.center().y());
    const double reach = qMax(extent.width(), extent.height()) * 4 + 1e-6;
    m_view->setSceneRect(extent.adjusted(-reach, -reach, reach, reach));
    m_view->fitInView(extent);
}

void LegacyEditorWindow::showLogMessage(QString text, QtMsgType type)
{
    statusBar()->showMessage(text, 10000);
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(text));
}
