#pragma once

#include "InstallRecord.h"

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

// Whether `path` (relative to the installation folder, "/" between folders) is the site's data:
// everything under DataBases, the login database included. An installation's upkeep and removal
// leave it as the suite made it.
bool is_site_data(QStringView path);

// Compares the files of the installation in `folder` (which ends with a separator) with
// `record`. Raises Stopped between files once `stop` is set.
InstallCheck check_installation(const QString &folder, const InstallRecord &record,
                                const StopFlag &stop);

// Whether the file at `path` is the one `recorded`: a file, not a link, of the recorded length
// and SHA-256.
bool is_as_recorded(const QString &path, const InstallRecord::File &recorded);
