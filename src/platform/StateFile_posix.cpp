#include "StateFile.h"

#include "EntryKind_posix_p.h"
#include "StateFile_p.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString system_error(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Opens with `flags`, which never wait on a pipe (nor, for the run's own, follow a link at the
// name), and hands the descriptor to `file` once it is seen to be a regular file (with one name,
// for the run's own).
StateFileOpen open_with(QFile &file, const QString &path, int flags, QIODevice::OpenMode mode,
                        bool own, QString *why)
{
    const QByteArray name = QFile::encodeName(path);
    const int descriptor = ::open(
        name.constData(), flags | (own ? O_NOFOLLOW : 0) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        const int error = errno;
        if ((error == ENOENT || error == ENOTDIR) && !(flags & O_CREAT))
            return StateFileOpen::Missing;
        // What stands at the name is told by a look at the name (for the run's own, the name
        // itself, never through it). A socket cannot be opened at all; it is no file either.
        struct stat status = {};
        if ((own ? ::lstat(name.constData(), &status) : ::stat(name.constData(), &status)) == 0
            && (error == ELOOP || error == EISDIR || error == ENXIO || error == EEXIST
                || error == EWOULDBLOCK || !S_ISREG(status.st_mode))) {
            if (why)
                *why = entry_kind(status.st_mode);
            return StateFileOpen::NotOwn;
        }
        if (why)
            *why = system_error(error);
        return StateFileOpen::Failed;
    }
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)
        || (own && status.st_nlink != 1)) {
        const int error = errno;
        if (why)
            *why = status.st_mode ? entry_kind(status.st_mode) : system_error(error);
        ::close(descriptor);
        return status.st_mode ? StateFileOpen::NotOwn : StateFileOpen::Failed;
    }
    if (!file.open(descriptor, mode | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        if (why)
            *why = file.errorString();
        ::close(descriptor);
        return StateFileOpen::Failed;
    }
    return StateFileOpen::Opened;
}

} // namespace

StateFileOpen open_checked(QFile &file, const QString &path, StateFileAccess access, bool own,
                           QString *why)
{
    switch (access) {
    case StateFileAccess::Read:
        return open_with(file, path, O_RDONLY, QIODevice::ReadOnly, own, why);
    case StateFileAccess::Update:
        return open_with(file, path, O_RDWR, QIODevice::ReadWrite, own, why);
    case StateFileAccess::Append:
        return open_with(file, path, O_WRONLY | O_APPEND, QIODevice::WriteOnly | QIODevice::Append,
                         own, why);
    }
    return StateFileOpen::Failed;
}

StateFileOpen create_state_file(QFile &file, const QString &path, QString *why)
{
    return open_with(file, path, O_RDWR | O_CREAT | O_EXCL, QIODevice::ReadWrite, true, why);
}
