// The INI settings files that the dialogs write beside an export
// ("experiment.ini", the simulator's "simul.ini"), written so that a full
// disk never leaves a file cut short in place of the one that was there.
#pragma once

#include <QString>

#include <functional>

class QSettings;

namespace SettingsFile {

// Lets change() edit the INI settings (UTF-8) of the file at path, which
// need not exist, and puts the result in the file's place only when all of
// it was written: the settings are edited in a private copy, read back and
// compared, and then written over the file through a save file. On failure
// the file keeps what it held byte for byte, *reason holds why and false is
// returned. The file keeps its permissions.
bool edit(const QString &path, const std::function<void(QSettings &settings)> &change,
          QString *reason);

} // namespace SettingsFile
