// The main window of the editor host for version 0.9 documents: the legacy
// scene network in a map view with the legacy editor's tool bars, object
// tree, property editor and undo stack.
#pragma once

#include <QMainWindow>
#include <QRectF>
#include <QString>
#include <QtGlobal>

class QGraphicsScene;
class QUndoStack;
class Kavrelg;
class MapView;
class NetEdit;

class LegacyEditorWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit LegacyEditorWindow(QWidget *parent = nullptr);
    ~LegacyEditorWindow() override;

    // Reads a version 0.9 document into the window; false with the reason
    // in errorString() (the legacy reader's message for a document it does
    // not take).
    bool openDocument(const QString &fileName);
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
    void showLogMessage(QString text, QtMsgType type);

private:
    // Asks whether to save unsaved changes; false when the user cancels.
    bool maybeSave();

private:
    QGraphicsScene *m_scene = nullptr;
    Kavrelg *m_net = nullptr;
    MapView *m_view = nullptr;
    NetEdit *m_edit = nullptr;
    QUndoStack *m_undo = nullptr;
    QString m_file;
    QString m_error;
};
