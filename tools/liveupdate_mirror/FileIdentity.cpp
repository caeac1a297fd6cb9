/*
 * Reads size and modification time with fstat on the open handle, not the path, and builds the
 * validator from both in hex.
 */
#include "FileIdentity.h"

#include "platform/VelmarError.h"

#include <QFile>

#include <sys/stat.h>

#include <cerrno>

FileIdentity fileIdentity(const QFile &file)
{
    struct stat status;
    if (fstat(file.handle(), &status) != 0)
        throw VelmarError(qt_error_string(errno));
    // Seconds times a billion plus nanoseconds, computed unsigned, gives the time in nanoseconds.
    const quint64 modified =
        quint64(status.st_mtim.tv_sec) * 1000000000u + quint64(status.st_mtim.tv_nsec);
    FileIdentity identity;
    identity.size = status.st_size;
    identity.modified_ns = qint64(modified);
    identity.validator = '"' + QByteArray::number(quint64(status.st_size), 16) + '-'
                         + QByteArray::number(modified, 16) + '"';
    return identity;
}
