#include "FileRename.h"

#include "LongPath_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <windows.h>

QString rename_no_replace(const QString &from, const QString &to)
{
    // Qt's rename moves without replacing, with the long paths Windows needs.
    const QFileInfo target(to);
    if (target.exists() || target.isSymLink())
        return QStringLiteral("another file of that name appeared while it was downloaded");
    QFile file(from);
    return file.rename(to) ? QString() : file.errorString();
}

QString rename_replacing(const QString &from, const QString &to)
{
    // MoveFileEx replaces a link itself, not what it names.
    if (MoveFileExW(long_path(from).c_str(), long_path(to).c_str(), MOVEFILE_REPLACE_EXISTING))
        return QString();
    return qt_error_string(int(GetLastError()));
}
