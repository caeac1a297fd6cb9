#pragma once

#include <QString>

// velmar_install_cli --uninstall --folder DIR: removes the installation in `folder` (which ends
// with a separator), the site's data too with `remove_data`, and says what it kept and what is
// left for the next restart; the steps go to the log `log_file` names, when it names one. Ctrl+C
// stops it between files. Returns the exit status, as Windows Installer's: Installed when
// everything is removed, RestartNeeded when files in use go at the next restart, NothingInstalled,
// Busy, Cancelled or Failed.
int uninstall_installation(const QString &folder, bool remove_data, const QString &log_file);
