#include "FolderLock.h"

#include "EntryKind_posix_p.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The file goes while the lock is held, so that a run that opened it meanwhile finds, once it
// has the lock, that the name no longer leads to it, and opens the name anew.
void FolderLock::release()
{
    if (m_handle < 0)
        return;
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(int(m_handle));
    m_handle = -1;
}

FolderLock::Result FolderLock::lock()
{
    release();
    const QByteArray name = QFile::encodeName(m_path);
    // A few rounds at most: each is lost only to a run that let its lock go in between.
    for (int round = 0; round < 16; ++round) {
        const int file =
            ::open(name.constData(),
                   O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        if (file < 0) {
            const int error = errno;
            struct stat status = {};
            if (::lstat(name.constData(), &status) == 0 && !S_ISREG(status.st_mode)) {
                m_why = entry_kind(status.st_mode);
                return Result::NotOwn;
            }
            m_why = QString::fromLocal8Bit(std::strerror(error));
            return error == EACCES || error == EROFS || error == EPERM ? Result::CannotWrite
                                                                       : Result::Failed;
        }
        struct stat opened = {};
        if (::fstat(file, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_nlink > 1) {
            m_why = opened.st_mode ? entry_kind(opened.st_mode)
                                   : QString::fromLocal8Bit(std::strerror(errno));
            ::close(file);
            return opened.st_mode ? Result::NotOwn : Result::Failed;
        }
        if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(file);
            if (error == EWOULDBLOCK)
                return Result::Busy;
            m_why = QString::fromLocal8Bit(std::strerror(error));
            return Result::Failed;
        }
        // Still the file of that name, not one its last holder removed as this run opened it.
        struct stat named = {};
        if (::lstat(name.constData(), &named) == 0 && named.st_dev == opened.st_dev
            && named.st_ino == opened.st_ino) {
            m_handle = file;
            return Result::Locked;
        }
        ::close(file);
    }
    m_why = QStringLiteral("it kept changing hands");
    return Result::Failed;
}
