/*
 * Opens the target for writing and sets its modification time to the one QFileInfo reports for the
 * source.
 */
#include "TreeCopy.h"

#include <QFile>
#include <QFileInfo>

bool TestSupport::keepModificationTime(const QString &from, const QString &to)
{
    QFile file(to);
    return file.open(QIODevice::ReadWrite)
           && file.setFileTime(QFileInfo(from).lastModified(), QFileDevice::FileModificationTime);
}
