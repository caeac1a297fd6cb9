#pragma once

#include "installer/fetch/FileJob.h"

#include <QString>

#include <memory>
#include <vector>

// What a run checks before its first byte, so that what cannot work is said at once, with what
// to do, instead of after a download that was all for nothing.
namespace Preflight {

// Why no file can be made in `folder` (a read-only share or stick, no rights to it), or an
// empty string. It makes one and removes it: only the system knows for sure.
QString cannot_write(const QString &folder);

// The bytes the planned files still need on the volume: each one's length less what is there of
// it already (the file it replaces, the part a partial file holds; a file to be confirmed in
// place needs none), or all of it where the new files wait beside the old ones until the end
// (`beside_until_the_end`, a layout), and room for the largest file to be written beside the one
// it replaces.
qint64 room_needed(const std::vector<std::unique_ptr<FileJob>> &jobs, bool beside_until_the_end);

// Why `needed` bytes do not fit on the volume of `folder`, with a margin, or an empty string
// (also when the system does not tell how much is free).
QString no_room(const QString &folder, qint64 needed);

} // namespace Preflight
