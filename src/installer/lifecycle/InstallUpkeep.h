#pragma once

#include "installer/files/InstallRecord.h"
#include "installer/report/StepLog.h"

#include <QSet>
#include <QString>

class StopFlag;

// What an update or a repair leaves of the installation it brings up to date, and what an
// update takes away. `folder` ends with a separator; `installed` is the installation's record
// as the run found it.

// The configuration files of the installation that a person edited since: they stay.
QSet<QString> edited_configuration(const QString &folder, const InstallRecord &installed);

// Removes the files of the installation that the service no longer lists (`listed`, the record
// of what it lists now), unless they changed since the installation; the site's data and the
// configuration files stay whatever the service lists. What goes, and what stays, is told to
// `log`; a file that could not be removed is a step that did not run. Raises Stopped between
// files once `stop` is set.
void remove_unlisted(const QString &folder, const InstallRecord &installed,
                     const InstallRecord &listed, const StopFlag &stop, const StepLog &log);
