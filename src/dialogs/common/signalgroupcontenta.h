// Modeless dialog that lists the connections and crosswalks selected in the
// scene and, on Ok, makes them the content of a signal group through an
// undoable command. It closes without a change when the group goes away
// while it is open.
#pragma once

#include "kavrelga_export.h"

#include <QDialog>
#include <QPointer>

class QDialogButtonBox;
class QLabel;
class QListWidget;
class QUndoStack;

namespace Kavrela {
class NetObject;
class SignalGroup;
} // namespace Kavrela

namespace Kavrelga {
class Networkg;
}

class KAVRELGA_EXPORT SignalGroupContenta : public QDialog
{
    Q_OBJECT

public:
    SignalGroupContenta(Kavrelga::Networkg *network, Kavrela::SignalGroup *group,
                        QWidget *parent = nullptr, QUndoStack *stack = nullptr);
    ~SignalGroupContenta() override;

public slots:
    void accept() override;

private slots:
    void sceneSelectionChanged();
    void groupDestroyed();

private:
    QString lineOf(Kavrela::NetObject *object) const;

    QLabel *label = nullptr;
    QListWidget *objectList = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
    QPointer<Kavrelga::Networkg> network;
    QPointer<Kavrela::SignalGroup> group;
    QPointer<QUndoStack> stack;
};
