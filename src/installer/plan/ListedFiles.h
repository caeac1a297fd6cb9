#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct FileJob;

// What the service lists now, held against what the folder has from before.

// The paths in `folder` of the files `jobs` put there, each as the file system here tells
// names apart (path_key): a file listed anew under another case of its name is one on Windows.
QSet<QString> listed_paths(const std::vector<std::unique_ptr<FileJob>> &jobs,
                           const QString &folder);

// Why a listing of `listed` (by listed_paths) is not taken at its word for the files `there`
// (paths relative to the folder, "/" between folders) that it would remove: it leaves out all of
// them, or more than half. That is more likely a service in trouble than a suite that shrank.
// Empty where it may go ahead, as when `there` is empty. `what` names the folder's contents in
// the message ("the copy", "the installation").
QString drops_most(const QSet<QString> &listed, const QStringList &there, const QString &what);
