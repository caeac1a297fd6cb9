#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <string>

// A path as the Windows file functions take it with no length limit: absolute, with one "\"
// between folders and none at the end, behind the long-path prefix ("\\?\", or "\\?\UNC\"
// for a share), after which the system takes every character as it stands.
inline std::wstring long_path(const QString &path)
{
    const QString absolute =
        QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    return (absolute.startsWith(QStringLiteral("\\\\"))
                ? QStringLiteral("\\\\?\\UNC\\") + absolute.mid(2)
                : QStringLiteral("\\\\?\\") + absolute)
        .toStdWString();
}
