#include "FileRemoval.h"

#include <QFile>

FileRemoval remove_file(const QString &path, QString *why)
{
    QFile file(path);
    if (file.remove())
        return FileRemoval::Removed;
    *why = file.errorString();
    return FileRemoval::Failed;
}
