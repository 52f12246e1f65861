// The directory fields of the SUMO export dialogs of both editor
// generations: the check that marks a wrong field and the chooser that fills
// one. Their texts are translated in the export dialog's context.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include <QString>

class QLineEdit;
class QWidget;

KAV_EDITOR_BEGIN

// Validates a directory field: an empty text, a text that names no existing
// directory and, for the SUMO root field (sumoRoot), a directory without the
// SUMO GUI program are wrong. The field's tool tip tells what is wrong (empty
// when the field is valid) and a wrong field turns red; true when valid.
bool checkDirectoryField(QLineEdit *field, bool sumoRoot);

// Lets the user choose a directory (directories only) for the field,
// starting at its text, or at start while it is empty; a chosen directory
// replaces the text, cancelling changes nothing.
void chooseDirectoryField(QWidget *parent, QLineEdit *field, const QString &start);

KAV_EDITOR_END
