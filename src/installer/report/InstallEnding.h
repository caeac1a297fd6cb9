#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

struct TInstallerTexts;

// How an installation ended: its verdict, taken once after its last step (TInstallProgram).
struct TInstallEnding
{
    Q_GADGET

public:
    enum class Outcome {
        Running,                 // not finished yet
        Installed,               // tree, configuration and language file all written
        Stopped,                 // stopped part way
        FolderNotCreated,        // the installation folder could not be created
        TreeNotFetched,          // the service gave no tree: nothing was downloaded
        TreeIncomplete,          // a file or folder could not be written, was refused, came
                                 // with another length than listed, or gave no progress
        ConfigurationNotWritten, // a configuration file could not be written
        LanguageNotWritten,      // the language file is missing or could not be copied
        FolderBusy,              // another installation into the folder was running
    };
    Q_ENUM(Outcome)

    // What kept a run from the service, when one ended so (TreeNotFetched), for a front end to
    // say what to do about it.
    enum class Obstacle {
        None,
        ProxyLogin,         // the proxy wants a login that was not given, or not accepted
        ServiceUnreachable, // no connection to the service
    };

    Outcome outcome = Outcome::Running;
    QString failure;                // what went wrong, for the outcomes but Installed and Stopped
    QStringList misses;             // the first files or folders not installed, each with why
    qsizetype miss_count = 0;       // how many were not
    bool code_may_run = false;      // code that came with the tree may run (DownloadTrust)
    QStringList steps_not_run = {}; // the post-install steps that did not run, each with why
    Obstacle obstacle = Obstacle::None;
};

// The exit status of the program after an installation that ended so, as the unattended
// installer gives it (ExitStatus).
int exit_status(TInstallEnding::Outcome outcome);

// The install log's last line of a run that ended so, with the program's exit `status`.
QString ending_log_line(const TInstallEnding &ending, int status);

// What the person is told of an installation that did not install everything, in the words of
// `texts`: the files not installed first, then why it ended (the worker's failure, in the
// system's words where it has them). `folder` is the installation folder.
QString ending_report(const TInstallEnding &ending, const TInstallerTexts &texts,
                      const QString &folder);
