#include "RegularFile.h"

#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFileRead read_regular_file(const QString &fileName, qint64 maxSize, QByteArray &bytes)
{
    bytes.clear();
    const QByteArray path = QFile::encodeName(fileName);
    // Without O_NONBLOCK opening a pipe waits for a writer, for ever, deaf to a stop signal; with
    // it the open returns at once and the type is checked on what was opened, so nothing can
    // take the file's place in between.
    const int file = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const auto closing = qScopeGuard([file] {
        if (file >= 0)
            ::close(file);
    });
    struct stat status = {};
    if (file < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return RegularFileRead::Missing;
        // A socket cannot be opened at all; it is still no file to read.
        if (::stat(path.constData(), &status) == 0 && !S_ISREG(status.st_mode))
            return RegularFileRead::NotRegular;
        return RegularFileRead::Unreadable;
    }
    if (::fstat(file, &status) != 0)
        return RegularFileRead::Unreadable;
    if (!S_ISREG(status.st_mode))
        return RegularFileRead::NotRegular;
    if (status.st_size > maxSize)
        return RegularFileRead::TooLarge;

    // What the size said when the file was opened is read, no more: a file that grows meanwhile
    // cannot take the read past the bound.
    bytes.resize(qsizetype(status.st_size));
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t count = ::read(file, bytes.data() + filled, size_t(bytes.size() - filled));
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            bytes.clear();
            return RegularFileRead::Unreadable;
        }
        filled += count;
    }
    bytes.resize(filled);
    return RegularFileRead::Read;
}
