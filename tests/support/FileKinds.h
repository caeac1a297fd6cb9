#pragma once

#include <QString>

// What else than a file may stand at a name, made for the tests of code that must not be fooled
// by it. Each returns false where the system here cannot make one (a test then skips).
namespace FileKinds {

// A symbolic link at `link` to `target`, which need not exist.
bool makeSymbolicLink(const QString &target, const QString &link);
// A named pipe.
bool makePipe(const QString &path);
// A second name `link` for the file `existing`.
bool makeHardLink(const QString &existing, const QString &link);

} // namespace FileKinds
