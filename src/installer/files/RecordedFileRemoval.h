#pragma once

#include "installer/files/InstallRecord.h"

#include <QString>

// What became of a file of an installation that a removal or an update went to remove.
struct RecordedRemoval
{
    enum class Result {
        Missing,    // nothing has its name: nothing to do
        Kept,       // there, and left as asked
        Changed,    // there, but no longer as the record has it: left as it is
        Removed,    // gone
        AtRestart,  // in use: it goes as the system next starts
        NotRemoved, // still there, for `why`
    };
    Result result = Result::Missing;
    QString why;
};

// What is done with a file of the installation that is there: removed whatever it holds now,
// removed only while it is still as recorded, or kept (the site's data a removal leaves).
enum class WhenThere { Remove, RemoveUnlessChanged, Keep };

// Removes, or keeps as `when` says, the file the record of the installation in `folder` (which
// ends with a separator) names at `relative` ("/" between folders) with `recorded`. The record
// is no more to be trusted than the folder it is in: nothing is reached through a link or
// junction on the way, and a file behind one is not removed.
RecordedRemoval remove_recorded_file(const QString &folder, const QString &relative,
                                     const InstallRecord::File &recorded, WhenThere when);

// Whether a folder on the way from `folder` to `relative` is a link or junction.
bool is_through_link(const QString &folder, const QString &relative);
