#include "FileWriteback.h"

#include <QFile>
#include <QFileDevice>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString system_error()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

void start_writeback(QFileDevice &file, qint64 from, qint64 length)
{
    if (!file.flush())
        return;
#ifdef __linux__
    // Only a request: a write that fails shows again, and is reported, when the file is synced.
    ::sync_file_range(file.handle(), from, length, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(from);
    Q_UNUSED(length);
#endif
}

QString sync_to_disk(QFileDevice &file)
{
    if (!file.flush())
        return file.errorString();
    return ::fsync(file.handle()) == 0 ? QString() : system_error();
}

FileSystemSync::FileSystemSync(const QString &folder)
    : m_handle(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
}

FileSystemSync::~FileSystemSync()
{
    if (m_handle >= 0)
        ::close(int(m_handle));
}

bool FileSystemSync::available() const
{
    return m_handle >= 0;
}

QString FileSystemSync::sync()
{
#ifdef __linux__
    return ::syncfs(int(m_handle)) == 0 ? QString() : system_error();
#else
    // Elsewhere only every file system at once, and without a failure to tell.
    ::sync();
    return QString();
#endif
}
