#pragma once

#include "RemovalResult.h"

#include <QString>

struct TInstallerTexts;

// How the removal of an installation ended, for whatever started it: the program's exit status
// (ExitStatus) and the outcome's name, which the install log's last line gives.
struct RemovalEnding
{
    int status;
    QString name;

    QString log_line() const;
};
RemovalEnding removal_ending(RemovalResult::Outcome outcome);

// What the person is told of a removal of the installation in `folder`, in the words of `texts`:
// done, with the files removed, those kept (changed since the installation; the databases) and
// those that go as Windows next starts; stopped part way; the files that could not be removed;
// or why it failed. Of each list the first RemovalNamed files are named, by their paths in the
// folder, and how many more there are.
constexpr qsizetype RemovalNamed = 10;
QString removal_report(const RemovalResult &result, const TInstallerTexts &texts,
                       const QString &folder);
