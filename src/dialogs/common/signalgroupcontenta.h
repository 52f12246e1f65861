// Modeless dialog that lists the connections and crosswalks selected in the
// scene and, on Ok, makes them the content of a signal group through an
// undoable command. It closes without a change when the group goes away
// while it is open.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include <QDialog>
#include <QPointer>

class QDialogButtonBox;
class QLabel;
class QListWidget;
class QUndoStack;

// In the global namespace in both generations: the shared types are named
// through KAV_EDITOR_NAMESPACE.
class KAV_EDITOR_EXPORT SignalGroupContenta : public QDialog
{
    Q_OBJECT

public:
    SignalGroupContenta(KAV_EDITOR_NAMESPACE::SceneNetwork *network,
                        KAV_EDITOR_NAMESPACE::SignalGroup *group,
                        QWidget *parent = nullptr, QUndoStack *stack = nullptr);
    ~SignalGroupContenta() override;

public slots:
    void accept() override;

private slots:
    void sceneSelectionChanged();
    void groupDestroyed();

private:
    QString lineOf(KAV_EDITOR_NAMESPACE::NetObject *object) const;

    QLabel *label = nullptr;
    QListWidget *objectList = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
    QPointer<KAV_EDITOR_NAMESPACE::SceneNetwork> network;
    QPointer<KAV_EDITOR_NAMESPACE::SignalGroup> group;
    QPointer<QUndoStack> stack;
};
