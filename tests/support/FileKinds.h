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

// Puts `kind` at `path`: "link" (to `target`), "dangling-link" (to a name beside `target` that
// nothing has), "hard-link" (a second name of `target`), "pipe" or "folder". False where the
// system here makes no such thing, and for another kind.
bool make(const QString &kind, const QString &path, const QString &target);

} // namespace FileKinds
