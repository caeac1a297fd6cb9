#pragma once

#include <QByteArray>

class QFile;

// What an open file is, read from its handle: a path may name another file a moment later, the
// handle is what the reply's bytes come from.
struct FileIdentity
{
    qint64 size = 0;
    // A strong HTTP validator (ETag) of the file's device, inode, size and modification time in
    // nanoseconds, in hex: "<device>-<inode>-<size>-<mtime>". It changes when the file is
    // replaced or written to, so a client fetching it in chunks can tell that it must start over.
    QByteArray validator;
};

// The identity of the open `file`; raises VelmarError with the system's reason when it will not
// tell it.
FileIdentity fileIdentity(const QFile &file);
