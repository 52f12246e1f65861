/*
 * Waits for a dialog in a nested event loop that its accepted and rejected signals end.
 */
#include KAV_EDITOR_GENERATION_HEADER
#include "modelessexec_p.h"

#include <QDialog>
#include <QEventLoop>
#include <QPointer>

KAV_EDITOR_BEGIN

int execModeless(QDialog *dialog)
{
    QEventLoop loop;
    QObject::connect(dialog, &QDialog::accepted, &loop, &QEventLoop::quit);
    QObject::connect(dialog, &QDialog::rejected, &loop, &QEventLoop::quit);
    // Turns null if the dialog is deleted while the loop runs.
    QPointer<QDialog> self(dialog);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    loop.exec();
    return self ? self->result() : int(QDialog::Rejected);
}

KAV_EDITOR_END
