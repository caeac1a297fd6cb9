#pragma once

#include <QList>
#include <QString>
#include <QStringList>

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
    QString failure;       // why, for NothingInstalled, Busy and a failure without files
    qsizetype removed = 0; // files removed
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
