// The exec() of the editors' dialogs that stay modeless while they run.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

class QDialog;

KAV_EDITOR_BEGIN

// Shows, raises and activates the dialog and runs a local event loop until
// the dialog is accepted or rejected; the dialog's result, or
// QDialog::Rejected when the dialog was destroyed meanwhile.
int execModeless(QDialog *dialog);

KAV_EDITOR_END
