/*
 * Removes files and empty folders at once through Qt; nothing here is put off to a restart, so
 * only Removed or Failed come back.
 */
#include "FileRemoval.h"

#include <QDir>
#include <QFile>

FileRemoval remove_file(const QString &path, QString *why)
{
    QFile file(path);
    if (file.remove())
        return FileRemoval::Removed;
    if (why)
        *why = file.errorString();
    return FileRemoval::Failed;
}

FileRemoval remove_folder(const QString &path, QString *why)
{
    if (QDir().rmdir(path))
        return FileRemoval::Removed;
    // QDir::rmdir reports no reason, so this fixed text is given instead.
    if (why)
        *why = QStringLiteral("it is not empty, or cannot be removed");
    return FileRemoval::Failed;
}
