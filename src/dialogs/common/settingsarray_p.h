// Arrays of the export dialogs' settings, read as far as they hold entries.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include <QString>

class QSettings;

KAV_EDITOR_BEGIN

// Opens the array name of settings for reading, as
// QSettings::beginReadArray() does, and gives the number of its entries to
// read: the array's size, but no more than up to its last entry that the
// settings hold. The size comes from a file the user can edit; the entries
// it claims past those held would all read as empty.
int beginReadHeldArray(QSettings &settings, const QString &name);

KAV_EDITOR_END
