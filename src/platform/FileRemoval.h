#pragma once

#include <QString>

// Removing a file that a running program may hold open. The link itself goes, never what it
// names.
enum class FileRemoval {
    Removed,
    AtRestart, // in use: the system removes it as it next starts (Windows; elsewhere a file in
               // use goes at once)
    Failed,
};

// Removes the file at `path`; `why`, when given, gets the system's reason when it fails.
FileRemoval remove_file(const QString &path, QString *why = nullptr);

// Removes the empty folder at `path`; one that is not empty yet since a file in it goes at the
// next restart goes then too (Windows). `why`, when given, gets the system's reason when it
// fails.
FileRemoval remove_folder(const QString &path, QString *why = nullptr);
