#pragma once

#include "installer/report/RemovalResult.h"

#include <QString>

#include <functional>

class InstallationState;
class StopFlag;

struct RemovalOptions
{
    // The site's data (the login database, everything under DataBases) goes too. Without it the
    // data stays, whatever the removal: it is the one thing a removal could lose for good.
    bool remove_data = false;
    std::function<void(const QString &line)> log; // a line per step, for an install log
    std::function<void(qsizetype done, qsizetype total)> progress; // files dealt with so far
};

// Removes the installation `state` took (InstallationState::Asked::Uninstall): the files its
// record names and nothing else, then the folders that held them once they are empty, the
// record last. A file changed since the installation is kept and named, as is the site's data
// unless `options` says otherwise; a missing file is passed over. Files that could not be
// removed leave the record in place, for a removal that goes on where this one ended. Raises
// nothing: every failure is in the result. Between files it ends once `stop` is set.
RemovalResult remove_installation(InstallationState &state, const RemovalOptions &options,
                                  const StopFlag &stop);
