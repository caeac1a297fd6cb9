/*
 * Sets the target's modification time, to the nanosecond, from stat of the source with utimensat.
 * UTIME_OMIT leaves the access time as it is.
 */
#include "TreeCopy.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

bool TestSupport::keepModificationTime(const QString &from, const QString &to)
{
    struct stat status;
    if (stat(QFile::encodeName(from).constData(), &status) != 0)
        return false;
    const struct timespec times[2] = {{0, UTIME_OMIT}, status.st_mtim};
    return utimensat(AT_FDCWD, QFile::encodeName(to).constData(), times, 0) == 0;
}
