#pragma once

#include "installer/report/StepLog.h"

#include <QString>
#include <QStringList>

struct InstallRecord;

// An installation's place in the system's list of installed programs (Programs and Features on
// Windows), from which a person or a deployment tool removes it. Where the system keeps no such
// list nothing is written, and nothing is left to remove it with: velmar_install_cli
// --uninstall does it there.

// Leaves the front ends beside the running one (velmar_install, velmar_install_cli), of the
// version that made or last updated the installation, and a copy of its `record`, in the
// installation's trusted folder (trusted_folder(), which only administrators write), and writes
// the folder's entry in the list: the suite's name and version, the folder, the day, the size the
// record names, and the commands that remove it, with a window and without one. Tells `log` that
// it did, or why it could not.
void register_installation(const QString &install_folder, const InstallRecord &record,
                           const StepLog &log);

// The names of the programs register_installation() leaves in the trusted folder.
QStringList uninstaller_file_names();

// Removes the programs that earlier versions left in the UninstallerFolder of the installation
// folder `install_folder` (only they: the folder is everyone's), and it once it is empty.
void remove_legacy_removers(const QString &install_folder);

// The runtime library in the system folder (shared_runtime_library()) is shared by the
// installations on this system: each that put it there counts itself among its users once, and
// its removal counts it out, the last one taking the library away (remove_installation).
// Counts the installation in, now that the library is (`shared`) in the system folder, unless
// it counts already (`counted`); returns whether it counts. A count that fails is told, and the
// installation does not count.
bool count_runtime_library(bool shared, bool counted, const StepLog &log);
