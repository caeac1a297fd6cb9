#pragma once

#include <QByteArray>
#include <QString>

// Reading a file that must be an ordinary file on disk, such as a settings file a site keeps: a
// link is followed, but a folder, a device, a pipe or a socket in its place is refused, and
// opening one never waits for a writer at its other end.

enum class RegularFileRead {
    Read,       // `bytes` holds the file
    Missing,    // there is no such file (nor a folder of that name)
    Unreadable, // it exists but cannot be read: the rights, a failing disk
    NotRegular, // a folder, a device, a pipe or a socket
    TooLarge,   // more than the bytes asked for at most
};

// Reads `fileName` into `bytes` when it is a regular file of at most `maxSize` bytes; `bytes` is
// left empty otherwise.
RegularFileRead read_regular_file(const QString &fileName, qint64 maxSize, QByteArray &bytes);
