// The table headers of the demand-matrix dialogs of both editor generations
// (and of the legacy pedestrian-matrix dialog).
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include <QString>

class QDialog;
class QTableWidget;

KAV_EDITOR_BEGIN

// Sets up both headers of the matrix table: sections that do not react to
// clicks, the actions context menu (of the table and of each header), a
// double click on a section to the dialog's slot (SLOT(...) with an int) and
// a "Show on screen" action (showText: its text) to the slot without
// argument, which shows the current row's or column's object.
void setUpMatrixHeaders(QDialog *dialog, QTableWidget *table, const char *horizontalSlot,
                        const char *horizontalCurrentSlot, const char *verticalSlot,
                        const char *verticalCurrentSlot, const QString &showText);

KAV_EDITOR_END
