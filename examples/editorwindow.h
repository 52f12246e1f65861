// The main window of the editor host: one network document in a map view
// with the editor's tool bars, object tree and property editor.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QtGlobal>

class QAction;
class QGraphicsScene;
class QUndoStack;
class MapView;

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
    // Replaces the document shown; a file that is not a network document is
    // refused before anything is replaced.
    bool openDocument(const QString &fileName);
    bool saveDocument(const QString &fileName);
    // Writes the SUMO file set of the network into the directory.
    bool writeSumoFiles(const QString &directory);
    // "Export to SUMO" run unattended: the export dialog gets the directory
    // in its export field and its Ok pressed; false when no SUMO project file
    // was written there.
    bool exportToSumo(const QString &directory);
    QString errorString() const { return m_error; }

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
};
