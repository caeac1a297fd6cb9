#include "FileWriteback.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>

#include <io.h>
#include <windows.h>

namespace {

QString system_error()
{
    return qt_error_string(int(GetLastError()));
}

} // namespace

// Windows has no request to start writing a range without waiting for it; the sync at the
// end writes the whole file.
void start_writeback(QFileDevice &file, qint64, qint64)
{
    file.flush();
}

QString sync_to_disk(QFileDevice &file)
{
    if (!file.flush())
        return file.errorString();
    // A file opened by the system's handle (a state file) has it still; any handle of a file
    // flushes all of it.
    if (file.fileName().isEmpty() && file.handle() >= 0) {
        const auto own = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
        return own != INVALID_HANDLE_VALUE && FlushFileBuffers(own) ? QString() : system_error();
    }
    const QString path = QDir::toNativeSeparators(QFileInfo(file.fileName()).absoluteFilePath());
    const HANDLE handle =
        CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return system_error();
    const bool synced = FlushFileBuffers(handle);
    const QString error = synced ? QString() : system_error();
    CloseHandle(handle);
    return error;
}

FileSystemSync::FileSystemSync(const QString &folder)
    : m_handle(qintptr(INVALID_HANDLE_VALUE))
{
    // The volume is flushed as a whole through a handle of its own ("\\.\C:"), which takes an
    // administrator's rights; a network share has none.
    wchar_t mount[MAX_PATH + 1] = {};
    const QString path = QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath());
    if (!GetVolumePathNameW(reinterpret_cast<const wchar_t *>(path.utf16()), mount, MAX_PATH))
        return;
    const QString root = QString::fromWCharArray(mount);
    if (root.size() != 3 || root.at(1) != u':')
        return;
    const QString device = QStringLiteral("\\\\.\\") + root.left(2);
    const HANDLE volume =
        CreateFileW(reinterpret_cast<const wchar_t *>(device.utf16()), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    // A volume that opens but cannot be flushed (Wine's, some drivers') leaves it to each file:
    // known now, before any file is written unsynced.
    if (volume != INVALID_HANDLE_VALUE && !FlushFileBuffers(volume)) {
        CloseHandle(volume);
        return;
    }
    m_handle = qintptr(volume);
}

FileSystemSync::~FileSystemSync()
{
    if (available())
        CloseHandle(HANDLE(m_handle));
}

bool FileSystemSync::available() const
{
    return HANDLE(m_handle) != INVALID_HANDLE_VALUE;
}

QString FileSystemSync::sync()
{
    return FlushFileBuffers(HANDLE(m_handle)) ? QString() : system_error();
}
