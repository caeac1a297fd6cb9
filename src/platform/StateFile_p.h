#pragma once

#include "StateFile.h"

// The platform's part of opening a file that must be a file on disk, never waiting for a writer
// at the other end of a pipe at its name. With `own`, as a state file of the run's own: a link
// at the name is not followed and a file with other names does not count (NotOwn). Without it,
// as a file a site keeps (a settings file): a link is followed, and only a folder, a device or
// a pipe in its place is refused (NotOwn).
StateFileOpen open_checked(QFile &file, const QString &path, StateFileAccess access, bool own,
                           QString *why);

// Creates the state file `path` anew, to read and write, never over anything at the name
// (NotOwn then).
StateFileOpen create_state_file(QFile &file, const QString &path, QString *why);

// Reads the opened `file` whole when it holds at most `maxSize` bytes: what its size says when
// asked, no more, so a file that grows meanwhile cannot take the read past the bound.
StateFileOpen read_opened(QFile &file, qint64 maxSize, QByteArray &bytes, QString *why);
