#include "FileWriteback.h"

#include <QFileDevice>

// Windows has no request to start writing a range without waiting for it; the sync at the
// end writes the whole file.
void start_writeback(QFileDevice &file, qint64, qint64)
{
    file.flush();
}
