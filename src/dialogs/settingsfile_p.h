// The INI settings files that the dialogs write beside an export
// ("experiment.ini", the simulator's "simul.ini"), written so that a full
// disk never leaves a file cut short in place of the one that was there, and
// a link at their names is never followed.
#pragma once

#include <QString>

#include <functional>

class QSettings;

namespace SettingsFile {

// Lets change() edit the INI settings (UTF-8) of the file at path, which
// need not exist, and puts the result in the file's place only when all of
// it was written: the settings are edited in a private copy, read back and
// compared, and then written as a new file beside path, renamed over it
// (Platform::replaceFile). The folder's content is not the program's to
// trust: only a regular file at path is read, and a symbolic link there is
// replaced, never read or written through. The new file has the
// permissions of the regular file it replaces, or those new files get; with
// ownerOnly it is readable and writable by its owner alone. On failure the
// file keeps what it held byte for byte, *reason holds why and false is
// returned.
bool edit(const QString &path, const std::function<void(QSettings &settings)> &change,
          QString *reason, bool ownerOnly = false);

// Lets use() read the INI settings (UTF-8) of the file at path when a
// regular file stands there, as edit() writes them: a symbolic link there is
// not followed and a pipe or a device is not read (reading a pipe would
// wait for a writer for ever). The settings are read from a private copy.
// False, with use() not called, when no regular file stands at path or it
// cannot be read.
bool read(const QString &path, const std::function<void(QSettings &settings)> &use);

// Whether a regular file (not a link, a directory, a pipe or a device)
// stands at path.
bool isRegularFile(const QString &path);

} // namespace SettingsFile
