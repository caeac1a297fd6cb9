#pragma once

#include <QString>

// How many installations share a file of the system's own folder, in the count the system keeps
// for all programs (Windows's SharedDLLs), so that the last installation to go is the one that
// removes the file. Windows matches the file's path regardless of case. Elsewhere there is no
// such count: both do nothing and give 0.

// Counts one installation more that uses the file at the full path `path`; returns the new
// count. Throws VelmarError with the system's reason where it cannot.
int count_shared_library_up(const QString &path);

// Counts one installation fewer; returns the new count. At 0 the file's count goes, and a file
// with no count stays at 0. Throws VelmarError with the system's reason where it cannot.
int count_shared_library_down(const QString &path);
