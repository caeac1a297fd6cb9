#include "FileTimes.h"

#include <QFile>

#include <sys/stat.h>

qint64 modified_ns_of(const QString &path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    // Counted as the mirror counts an open file's time (FileIdentity), so that both agree for
    // every time a file system can hold.
    return qint64(quint64(status.st_mtim.tv_sec) * 1000000000u + quint64(status.st_mtim.tv_nsec));
}
