#pragma once

#include "InstallProgram.h"

#include <QString>
#include <QStringList>

struct TInstallerTexts;

// How an installation ended, read from the worker once it has finished (see TInstallProgram).
struct TInstallEnding
{
    TInstallProgram::Outcome outcome = TInstallProgram::Outcome::Running;
    QString failure;
    QStringList misses;             // the first files or folders not installed, each with why
    qsizetype miss_count = 0;       // how many were not
    bool code_may_run = false;      // TInstallProgram::code_may_run()
    QStringList steps_not_run = {}; // the post-install steps that did not run, each with why
    TInstallProgram::Obstacle obstacle = TInstallProgram::Obstacle::None;

    static TInstallEnding of(const TInstallProgram &worker);
};

// The exit status of the program after an installation that ended so, as the unattended
// installer gives it (ExitStatus).
int exit_status(TInstallProgram::Outcome outcome);

// The install log's last line of a run that ended so, with the program's exit `status`.
QString ending_log_line(const TInstallEnding &ending, int status);

// What the person is told of an installation that did not install everything, in the words of
// `texts`: the files not installed first, then why it ended (the worker's failure, in the
// system's words where it has them). `folder` is the installation folder.
QString ending_report(const TInstallEnding &ending, const TInstallerTexts &texts,
                      const QString &folder);
