#pragma once

#include "installer/files/InstallRecord.h"

#include <QList>
#include <QString>

class StopFlag;

// How the files of an installation stand against its record: each file the record names is in
// its place with the length and SHA-256 recorded, or missing, or changed since. A link or
// anything else but a file of its own at a file's name counts as changed: it is not what was
// installed there.
struct InstallCheck
{
    enum class State { Missing, Changed };
    struct Finding
    {
        QString path; // relative to the folder, "/" between folders
        State state;
        // A configuration or language file the installer wrote, which a person may have edited.
        bool configuration = false;
        // The site's data (the login database, the databases): the suite changes it as it runs.
        bool data = false;
    };
    QList<Finding> findings; // the files that are not as recorded, by path
    qsizetype checked = 0;   // the files compared

    // What is wrong with the installation: missing files, and changed files that are neither
    // the site's data nor its configuration.
    qsizetype damaged() const;
};

// Compares the files of the installation in `folder` (which ends with a separator) with
// `record`. Raises Stopped between files once `stop` is set.
InstallCheck check_installation(const QString &folder, const InstallRecord &record,
                                const StopFlag &stop);
