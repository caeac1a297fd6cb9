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

// Opens with `flags`, which never follow a link at the name nor wait on a pipe, and hands the
// descriptor to `file` once it is seen to be a regular file with one name.
StateFileOpen open_own(QFile &file, const QString &path, int flags, QIODevice::OpenMode mode,
                       QString *why)
{
    const QByteArray name = QFile::encodeName(path);
    const int descriptor =
        ::open(name.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        const int error = errno;
        if (error == ENOENT && !(flags & O_CREAT))
            return StateFileOpen::Missing;
        // What stands at the name is told by a look at the name itself, never through it.
        struct stat status = {};
        if (::lstat(name.constData(), &status) == 0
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
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1) {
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

StateFileOpen open_state_file(QFile &file, const QString &path, StateFileAccess access,
                              QString *why)
{
    switch (access) {
    case StateFileAccess::Read:
        return open_own(file, path, O_RDONLY, QIODevice::ReadOnly, why);
    case StateFileAccess::Update:
        return open_own(file, path, O_RDWR, QIODevice::ReadWrite, why);
    case StateFileAccess::Append:
        return open_own(file, path, O_WRONLY | O_APPEND, QIODevice::WriteOnly | QIODevice::Append,
                        why);
    }
    return StateFileOpen::Failed;
}

StateFileOpen create_state_file(QFile &file, const QString &path, QString *why)
{
    return open_own(file, path, O_RDWR | O_CREAT | O_EXCL, QIODevice::ReadWrite, why);
}
