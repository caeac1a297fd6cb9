#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class StopFlag;

// What became of the removal of an installation.
struct RemovalResult
{
    enum class Outcome {
        Removed,          // everything it was to remove is gone
        RestartNeeded,    // but files in use, which go as the system next starts
        NothingInstalled, // the folder holds no installation's record
        Busy,             // another installation or removal into the folder runs
        Stopped,          // stopped part way: what was removed stays removed
        Failed,           // files that could not be removed, or no record to go by
    };
    Outcome outcome = Outcome::Failed;
    QString failure;         // why, for NothingInstalled, Busy and a failure without files
    qsizetype removed = 0;   // files removed
    // A file kept: the site's data, or one that changed since the installation.
    struct Kept
    {
        QString path;
        bool site_data = false;
        QString line() const; // in the install log's words
    };
    QList<Kept> kept;
    QStringList at_restart;  // files in use, removed as the system next starts
    QStringList not_removed; // files that could not be removed, each with why
};

struct RemovalOptions
{
    // The site's data (the login database, everything under DataBases) goes too. Without it the
    // data stays, whatever the removal: it is the one thing a removal could lose for good.
    bool remove_data = false;
    std::function<void(const QString &line)> log; // a line per step, for an install log
    std::function<void(qsizetype done, qsizetype total)> progress; // files dealt with so far
};

// Removes the installation in `folder` (which ends with a separator): the files its record
// names and nothing else, then the folders that held them once they are empty, the record last.
// A file changed since the installation is kept and named, as is the site's data unless
// `options` says otherwise; a missing file is passed over. Files that could not be removed
// leave the record in place, for a removal that goes on where this one ended. Raises nothing:
// every failure is in the result. Between files it ends once `stop` is set.
RemovalResult remove_installation(const QString &folder, const RemovalOptions &options,
                                  const StopFlag &stop);
