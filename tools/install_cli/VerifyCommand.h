#pragma once

#include <QString>

// velmar_install_cli --verify --folder DIR: compares the installation in `folder` (which ends
// with a separator) with its record and says, on standard output, what is missing or changed.
// Returns the exit status: Installed when nothing is, Damaged when something is,
// NothingInstalled when the folder holds no installation's record, Failed when its record
// cannot be read.
int verify_installation(const QString &folder);
