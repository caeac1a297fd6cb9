/*
 * Walks the source tree with QDirIterator, hidden entries included. Each folder is recreated under
 * the same relative path, and each file is copied with its modification time. The first failure
 * ends the walk and names both paths.
 */
#include "TreeCopy.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

QString TestSupport::copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return QStringLiteral("cannot create %1").arg(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString target = to + u'/' + QDir(from).relativeFilePath(entry.filePath());
        // QFile::copy will not overwrite, so a file already at the target counts as a failure.
        if (entry.isDir() ? !QDir().mkpath(target)
                          : !QFile::copy(entry.filePath(), target)
                                || !keepModificationTime(entry.filePath(), target))
            return QStringLiteral("cannot copy %1 to %2").arg(entry.filePath(), target);
    }
    return QString();
}
