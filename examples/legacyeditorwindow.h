// The main window of the editor host for version 0.9 documents: the legacy
// scene network in a map view with the legacy editor's tool bars, object
// tree, property editor and undo stack.
#pragma once

#include <QMainWindow>
#include <QRectF>
#include <QString>
#include <QtGlobal>

#include <memory>

class QGraphicsScene;
class QProgressBar;
class QPushButton;
class QUndoStack;
class Kavrelg;
class MapView;
class NetEdit;

namespace EditorHost {
class Loading;
} // namespace EditorHost

class LegacyEditorWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit LegacyEditorWindow(QWidget *parent = nullptr);
    ~LegacyEditorWindow() override;

    // Replaces the document shown with a version 0.9 document; false with
    // the reason in errorString() (the legacy reader's message for a
    // document it does not take). The file is read on its own first, its
    // progress and cancel button in the status bar: one that does not read,
    // or whose reading the user cancels, leaves the document shown, its tree
    // and its undo steps as they were.
    bool openDocument(const QString &fileName);
    // The host's start: the window comes up first and the document is read
    // in it, its progress and cancel button in sight. A document that does
    // not open is reported in a message box unless the window is
    // unattended; false then, with the reason in errorString().
    bool showAndOpen(const QString &fileName);
    QString errorString() const { return m_error; }
    QString documentFile() const { return m_file; }

    // The extent of the network's visible items in scene coordinates
    // (items drawn at a fixed size count with their position); null when
    // the network is empty.
    QRectF networkExtent() const;
    void fitNetwork();

    // Writes the network as a version 0.9 document (the earlier file stays
    // whole when the write fails); false with the reason in errorString().
    bool saveDocument(const QString &fileName);
    // "Export to SUMO" run unattended: the export dialog gets the directory
    // in its export field and its Ok pressed; false when no SUMO project file
    // was written there.
    bool exportToSumo(const QString &directory);

    // The status bar's progress of a document being read, and its cancel
    // button; both show only while a document is read.
    QProgressBar *progressBar() const;
    QPushButton *cancelButton() const;

    // When set, closing the window never asks about unsaved changes.
    void setUnattended(bool unattended) { m_unattended = unattended; }

    Kavrelg *network() const { return m_net; }
    NetEdit *editor() const { return m_edit; }
    MapView *view() const { return m_view; }
    QUndoStack *undoStack() const { return m_undo; }

public slots:
    bool save();
    bool saveAs();

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void open();
    // Opens the legacy export dialog; its settings entry is named by the
    // document's path.
    void exportSumo();
    void showLogMessage(QString text, QtMsgType type);
    void updateTitle();

private:
    void createMenus();
    // Asks whether to save unsaved changes; false when the user cancels.
    bool maybeSave();
    bool fail(const QString &text);

private:
    QGraphicsScene *m_scene = nullptr;
    Kavrelg *m_net = nullptr;
    MapView *m_view = nullptr;
    NetEdit *m_edit = nullptr;
    QUndoStack *m_undo = nullptr;
    QString m_file;
    QString m_error;
    bool m_unattended = false;
    std::unique_ptr<EditorHost::Loading> m_loading;
};
