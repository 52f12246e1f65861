// The main window of the editor host: one network document in a map view
// with the editor's tool bars, object tree and property editor.
#pragma once

#include <QMainWindow>
#include <QRectF>
#include <QString>
#include <QtGlobal>

#include <memory>

class QAction;
class QGraphicsScene;
class QProgressBar;
class QPushButton;
class QUndoStack;
class MapView;

namespace Kavrela {
class Network;
} // namespace Kavrela

namespace EditorHost {
class Loading;
} // namespace EditorHost

namespace Kavrelga {
class NetEdit;
class Networkg;
} // namespace Kavrelga

class EditorWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit EditorWindow(QWidget *parent = nullptr);
    ~EditorWindow() override;

    // Each returns false with the reason in errorString().
    // Replaces the document shown. The file is read on its own first: one
    // that is no network document, does not read or whose reading the user
    // cancels leaves the document shown, its tree and its undo steps as
    // they were. The reading shows its progress in the status bar.
    bool openDocument(const QString &fileName);
    // The host's start: the window comes up first and the document is read
    // in it, its progress and cancel button in sight. A document that does
    // not open is reported in a message box unless the window is
    // unattended; false then, with the reason in errorString().
    bool showAndOpen(const QString &fileName);
    bool saveDocument(const QString &fileName);
    // Writes the SUMO file set of the network into the directory.
    bool writeSumoFiles(const QString &directory);
    // "Export to SUMO" run unattended: the export dialog gets the directory
    // in its export field and its Ok pressed; false when no SUMO project file
    // was written there.
    bool exportToSumo(const QString &directory);
    QString errorString() const { return m_error; }

    // The extent of the network in scene coordinates: what its roads,
    // areas and markers cover (markers drawn at a fixed size count with
    // their position); null when the network is empty.
    QRectF networkExtent() const;
    // Shows the whole network in the view.
    void fitNetwork();

    // The status bar's progress of a document being read, and its cancel
    // button; both show only while a document is read.
    QProgressBar *progressBar() const;
    QPushButton *cancelButton() const;

    // The file of the document shown; empty when there is none.
    QString documentFile() const { return m_file; }

    // When set, closing the window never asks about unsaved changes.
    void setUnattended(bool unattended) { m_unattended = unattended; }

    Kavrelga::Networkg *network() const { return m_net; }
    Kavrelga::NetEdit *editor() const { return m_edit; }
    MapView *view() const { return m_view; }
    QUndoStack *undoStack() const { return m_undo; }

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void open();
    bool save();
    bool saveAs();
    void writeSumo();
    void exportSumo();
    void showLogMessage(QString text, QtMsgType type);
    void updateTitle();

private:
    void createMenus();
    bool maybeSave();
    bool fail(const QString &text);

    QGraphicsScene *m_scene = nullptr;
    Kavrelga::Networkg *m_net = nullptr;
    MapView *m_view = nullptr;
    Kavrelga::NetEdit *m_edit = nullptr;
    QUndoStack *m_undo = nullptr;
    QString m_file;
    QString m_sumoDirectory;
    QString m_error;
    bool m_unattended = false;
    std::unique_ptr<EditorHost::Loading> m_loading;
};
