#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <string>

// A path as the Windows file functions take it with no length limit: absolute, with "\" between
// folders, behind the long-path prefix ("\\?\", or "\\?\UNC\" for a share).
inline std::wstring long_path(const QString &path)
{
    const QString absolute = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    return (absolute.startsWith(QStringLiteral("\\\\"))
                ? QStringLiteral("\\\\?\\UNC\\") + absolute.mid(2)
                : QStringLiteral("\\\\?\\") + absolute)
        .toStdWString();
}
