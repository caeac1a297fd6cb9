#pragma once

#include "installer/report/StepLog.h"

#include <QString>

class QUrl;
class StopFlag;

// The steps after the suite's files and configuration: copies the runtime library "midas.dll"
// into the system folder and registers it (only when `code_may_run`, since registering runs
// code that came with the tree from `service`), then gives everyone modify rights on the
// installation folder and on "c:\temp". Each step done is told to `log` (or that this system
// has no such steps), and each that did not run, with why. A step that fails skips the steps
// after it, and nothing else: the suite is in place. Raises Stopped between steps once `stop`
// is set. Returns whether the runtime library was put in the system folder.
bool post_install(const QString &install_folder, bool code_may_run, const QUrl &service,
                  const StepLog &log, const StopFlag &stop);

// The runtime library as the installations on this system share it: in the system folder.
QString shared_runtime_library();
