/*
 * Checks made before anything is fetched: whether a file can be created in the target folder, how
 * many bytes the pending jobs still need, and whether the folder's volume holds that plus a fixed
 * margin. The total from room_needed() is what no_room() is given, and each check answers an empty
 * string when nothing stands in the way.
 */
#include "Preflight.h"

#include "installer/fetch/ByteCounts.h"
#include "installer/files/TargetFile.h"
#include "liveupdate/liveUpdateTypes.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <algorithm>

namespace {

// Besides what the files need: the journal, the configuration files, and what the system
// itself wants of a volume that is not to be filled to the last byte.
constexpr qint64 Margin = 64 * 1024 * 1024;

qint64 megabytes(qint64 bytes)
{
    // Rounds up, so 1 byte shows as 1 MB and 1048577 bytes as 2.
    return (bytes + 1024 * 1024 - 1) / (1024 * 1024);
}

} // namespace

QString Preflight::cannot_write(const QString &folder)
{
    // The probe's name is joined to `folder` with no separator added, and the temporary file is
    // removed when `probe` goes out of scope.
    QTemporaryFile probe(folder + QStringLiteral(".velmar-XXXXXX.part"));
    return probe.open() ? QString() : probe.errorString();
}

qint64 Preflight::room_needed(const std::vector<std::unique_ptr<FileJob>> &jobs,
                              bool beside_until_the_end)
{
    qint64 needed = 0;
    qint64 largest = 0;
    for (const std::unique_ptr<FileJob> &job : jobs) {
        if (!job->file || !job->refused.isEmpty() || job->fetched || job->confirm_in_place)
            continue;
        const qint64 length = std::max<qint64>(job->file->length, 0);
        largest = std::max(largest, length);
        qint64 there = 0;
        if (!job->resume_part.isEmpty())
            there = job->resume_at;
        else if (!beside_until_the_end && !job->in_new_folder)
            there = std::max<qint64>(QFileInfo(job->target()).size(), 0);
        needed = add_size(needed, std::max<qint64>(length - there, 0));
    }
    // Example: files of 100 and 300 bytes, with 200 bytes of the second already in place, give 100
    // + 100 plus the largest, 300, which is 500; with `beside_until_the_end` the total is 100 +
    // 300 + 300 = 700.
    return add_size(needed, largest);
}

QString Preflight::no_room(const QString &folder, qint64 needed)
{
    QStorageInfo volume(folder);
    qint64 free = volume.isValid() ? volume.bytesAvailable() : -1;
    // A full disk on demand, for tests, is that much free.
    if (TargetFile::space_left() >= 0)
        free = free < 0 ? TargetFile::space_left() : std::min(free, TargetFile::space_left());
    const qint64 wanted = add_size(needed, Margin);
    // Example: a need of 500 MB makes 564 MB wanted, and with 300 MB free the message says about
    // 564 MB and 300 MB. A free size that stays unknown (-1) never stops the run.
    if (free < 0 || free >= wanted)
        return QString();
    return QStringLiteral("There is not room enough for the installation in %1: it needs about "
                          "%2 MB, and %3 MB are free there. Free some space on that disk, or "
                          "choose a folder on another one.")
        .arg(folder)
        .arg(megabytes(wanted))
        .arg(megabytes(free));
}
