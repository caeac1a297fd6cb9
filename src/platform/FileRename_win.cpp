#include "FileRename.h"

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
    // MoveFileEx replaces a link itself, not what it names; the long-path prefix lets names
    // past MAX_PATH through.
    const auto native = [](const QString &path) {
        const QString absolute = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
        if (absolute.startsWith(QStringLiteral("\\\\")))
            return QStringLiteral("\\\\?\\UNC\\") + absolute.mid(2);
        return QStringLiteral("\\\\?\\") + absolute;
    };
    if (MoveFileExW(reinterpret_cast<const wchar_t *>(native(from).utf16()),
                    reinterpret_cast<const wchar_t *>(native(to).utf16()),
                    MOVEFILE_REPLACE_EXISTING))
        return QString();
    return qt_error_string(int(GetLastError()));
}
