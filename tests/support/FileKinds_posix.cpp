/*
 * The POSIX makers, each one system call on paths encoded with QFile::encodeName, true only when
 * the call returns 0. The named pipe is readable and writable by its owner alone (0600).
 */
#include "FileKinds.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace FileKinds {

bool makeSymbolicLink(const QString &target, const QString &link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData())
           == 0;
}

bool makePipe(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool makeHardLink(const QString &existing, const QString &link)
{
    return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(link).constData())
           == 0;
}

} // namespace FileKinds
