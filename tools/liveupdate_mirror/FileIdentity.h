#pragma once

#include <QByteArray>

class QFile;

// What an open file is, read from its handle: a path may name another file a moment later, the
// handle is what the reply's bytes come from.
struct FileIdentity
{
    qint64 size = 0;
    qint64 modified_ns = 0; // since 1970
    // A strong HTTP validator (ETag) of the file's size and modification time in nanoseconds, in
    // hex: "<size>-<mtime>". It changes when the file is written to or replaced by another, so a
    // client fetching it in chunks can tell that it must start over, and it is the same on every
    // copy that keeps the time (cp -a, rsync -a, robocopy), so that mirrors over copies of one
    // tree behind one address serve one version of a file whichever answers.
    QByteArray validator;
};

// The identity of the open `file`; raises VelmarError with the system's reason when it will not
// tell it.
FileIdentity fileIdentity(const QFile &file);
