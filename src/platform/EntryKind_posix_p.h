#pragma once

#include <QString>

#include <sys/stat.h>

// What stands at a name where a file of the run's own was wanted, as its messages say it.
inline QString entry_kind(mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("a link");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a pipe");
    if (S_ISREG(mode))
        return QStringLiteral("a file with other names");
    return QStringLiteral("a device or a socket");
}
