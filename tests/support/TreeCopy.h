#pragma once

#include <QString>

namespace TestSupport {

// Copies the folder `from` with all it holds, hidden entries too, into `to` (made if need be),
// each file with its modification time, as `cp -a` does: a copy that a server's validators take
// for the same version of each file. Returns what could not be copied, or an empty string.
QString copyTree(const QString &from, const QString &to);

// Gives the file `to` the modification time of `from`, to the nanosecond where the system keeps
// it.
bool keepModificationTime(const QString &from, const QString &to);

} // namespace TestSupport
