#include "FileTimes.h"

#include "LongPath_p.h"

#include <windows.h>

qint64 modified_ns_of(const QString &path)
{
    // Opened for its attributes alone, which any sharing allows, and through a link, as stat()
    // elsewhere; a folder opens only with backup semantics.
    const HANDLE file = CreateFileW(long_path(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    FILETIME written;
    const bool told = GetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
    if (!told)
        return 0;
    // A FILETIME counts tenths of a microsecond since 1601.
    constexpr quint64 Since1601 = 116444736000000000u;
    const quint64 ticks = (quint64(written.dwHighDateTime) << 32) | written.dwLowDateTime;
    return qint64((ticks - Since1601) * 100u);
}
