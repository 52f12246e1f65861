// What both editor host windows (the current and the legacy editor's) build
// alike: the scene network in a map view with the editor, its undo stack and
// its docks, the view fitted to the network, and the status line.
#pragma once

#include "mapview.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QFileDialog>
#include <QGraphicsScene>
#include <QMainWindow>
#include <QMessageBox>
#include <QRectF>
#include <QStatusBar>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QWidget>
#include <QtGlobal>

#include <cstdio>

namespace EditorHost {

// Builds the window's scene network in a map view (in the central widget), the
// editor of the network with its undo stack, and the docks of the editor's
// object tree and property editor.
template <class Network, class Editor>
void build(QMainWindow *window, QGraphicsScene *&scene, Network *&net, MapView *&view,
           Editor *&edit, QUndoStack *&undo)
{
    scene = new QGraphicsScene(window);
    net = new Network(scene);
    view = new MapView(scene);
    // The view sits in a frame of its own, the central widget: the editor
    // hides the view while a document loads, and the docks keep their
    // places meanwhile instead of taking the window.
    auto *frame = new QWidget(window);
    frame->setObjectName(QStringLiteral("mapFrame"));
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(view);
    window->setCentralWidget(frame);

    // The editor lives as long as the view (its Qt parent).
    edit = new Editor(net, view);
    edit->setCustomMainWindow(window);
    undo = edit->createUndoStack();

    auto *treeDock =
        new QDockWidget(QCoreApplication::translate("EditorHost", "Objects"), window);
    treeDock->setObjectName(QStringLiteral("objectsDock"));
    treeDock->setWidget(edit->objectsTree());
    window->addDockWidget(Qt::LeftDockWidgetArea, treeDock);
    auto *propertiesDock =
        new QDockWidget(QCoreApplication::translate("EditorHost", "Properties"), window);
    propertiesDock->setObjectName(QStringLiteral("propertiesDock"));
    propertiesDock->setWidget(edit->objectEditor());
    window->addDockWidget(Qt::RightDockWidgetArea, propertiesDock);
}

// The view takes the editor (and its tree and property editor) with it;
// both must go before the scene network they work on.
template <class Network, class Editor>
void tearDown(MapView *&view, Editor *&edit, Network *&net)
{
    delete view;
    view = nullptr;
    edit = nullptr;
    delete net;
    net = nullptr;
}

// Shows the network's extent (not null) with room to scroll a good way past
// it on every side; pad keeps the room above nothing for a point.
inline void fit(MapView *view, const QRectF &extent, bool geographic, double pad)
{
    view->setGeographic(geographic, extent.center().y());
    const double reach = qMax(extent.width(), extent.height()) * 4 + pad;
    view->setSceneRect(extent.adjusted(-reach, -reach, reach, reach));
    view->fitInView(extent);
}

// An editor's message in the status line; warnings and errors also on the
// error output, after prefix.
inline void showMessage(QStatusBar *bar, const QString &text, QtMsgType type, const char *prefix)
{
    bar->showMessage(text, 10000);
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s%s\n", prefix, qPrintable(text));
}

// Save and Save as of a host window: window->saveDocument(name) writes,
// window->errorString() says why it did not; a failure is shown in a
// warning.
template <class Window>
bool saveTo(Window *window, const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    if (window->saveDocument(fileName))
        return true;
    QMessageBox::warning(window, QCoreApplication::translate("EditorHost", "Save network"),
                         window->errorString());
    return false;
}

template <class Window>
bool saveAs(Window *window, const QString &current, const QString &filter)
{
    return saveTo(window, QFileDialog::getSaveFileName(
                              window, QCoreApplication::translate("EditorHost", "Save network as"),
                              current, filter));
}

// Asks whether to save the unsaved changes of window: true when they were
// saved (through save) or may go, false when the user cancels.
template <class Window, class Save>
bool maybeSave(Window *window, Save save)
{
    const auto answer = QMessageBox::question(
        window, QCoreApplication::translate("EditorHost", "Unsaved changes"),
        QCoreApplication::translate("EditorHost", "The network has unsaved changes. Save them?"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save)
        return save();
    return answer == QMessageBox::Discard;
}

} // namespace EditorHost
