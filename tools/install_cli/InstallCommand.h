#pragma once

#include "InstallOptions.h"

// velmar_install_cli's run into a folder: a new installation, an update of the one there, its
// repair, a new one over it, or a site's layout, as `asked`, with `options`. Shows its progress
// on standard error, says how it ended, and logs its steps where --log says. Ctrl+C stops it.
// Returns the exit status.
int install(InstallationState::Asked asked, InstallOptions &options);
