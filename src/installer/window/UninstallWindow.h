#pragma once

#include <QString>

class InstallLog;

// velmar_install --uninstall DIR: removes the installation in `folder` (which ends with a
// separator). It asks first, in the language the suite was installed in (Bulgarian when that
// cannot be told), shows the removal's progress with a way to stop it, and tells how it ended:
// what was removed, what was kept and what goes as Windows next starts. The databases always
// stay; the window removes no data. The removal's steps and its end go to `log` when there is
// one. Returns the program's exit status (ExitStatus): Cancelled when the person declines.
int uninstall_with_window(const QString &folder, InstallLog *log);

// The same removal with --quiet, for deployment tools: no window and no box, only the log and
// the exit status.
int uninstall_quietly(const QString &folder, InstallLog *log);
