#pragma once

#include <QString>

// The time the file at `path` (through a link, what it names) was last written, in nanoseconds
// since 1970 as the file system keeps it, to the nanosecond where it keeps that many; 0 when it
// cannot be told. Two files written apart almost never share it to the nanosecond, so it tells
// a file still as it was seen from one written since, without reading it.
qint64 modified_ns_of(const QString &path);
