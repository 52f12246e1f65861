// Arrays of the export dialogs' settings, read as far as they hold entries.
#pragma once

#ifndef KAV_EDITOR_BEGIN
#include "editorgeneration.h"
#endif

#include <QList>
#include <QString>

class QSettings;

KAV_EDITOR_BEGIN

// Opens the array name of settings for reading, as
// QSettings::beginReadArray() does, and gives the indices (for
// QSettings::setArrayIndex(), ascending) of the entries the settings hold
// within the array's size. The size and the entries' numbers come from a
// file the user can edit: what is read is bounded by the entries the file
// holds, never by the size it claims or by the number of an entry.
QList<int> beginReadHeldArray(QSettings &settings, const QString &name);

KAV_EDITOR_END
