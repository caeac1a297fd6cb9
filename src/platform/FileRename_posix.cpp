#include "FileRename.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

QString rename_no_replace(const QString &from, const QString &to)
{
#ifdef RENAME_NOREPLACE
    // One system call, where Qt's rename looks at both names first.
    if (::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                    QFile::encodeName(to).constData(), RENAME_NOREPLACE)
        == 0)
        return QString();
    if (errno == EEXIST)
        return QStringLiteral("another file of that name appeared while it was downloaded");
    // A file system that cannot rename that way: Qt's rename, which never replaces either.
    if (errno != EINVAL && errno != ENOSYS)
        return QString::fromLocal8Bit(std::strerror(errno));
#endif
    QFile file(from);
    if (QFile::exists(to))
        return QStringLiteral("another file of that name appeared while it was downloaded");
    return file.rename(to) ? QString() : file.errorString();
}

QString rename_replacing(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return QString();
    return QString::fromLocal8Bit(std::strerror(errno));
}
