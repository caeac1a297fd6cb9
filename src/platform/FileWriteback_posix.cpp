#include "FileWriteback.h"

#include <QFileDevice>

#include <fcntl.h>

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
