/*
 * Resolves the folder beside the program. An override set by setOverride wins over the
 * executable's folder, and either way the result ends with a separator, so that file names can be
 * appended directly.
 */
#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString &overrideFolder()
{
    // Shared by every caller; an empty string means no override.
    static QString folder;
    return folder;
}
} // namespace

namespace ProgramFolder {

QString path()
{
    const QString &forced = overrideFolder();
    if (!forced.isEmpty())
        return withTrailingSeparator(forced);
    return withTrailingSeparator(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
}

QString settingsFile()
{
    return path() + QStringLiteral("velmar_install.ini");
}

void setOverride(const QString &folder)
{
    overrideFolder() = folder;
}

QString withTrailingSeparator(const QString &folder)
{
    // Example: "/tmp/x/" stays as it is, while "/tmp/x" gains the native separator.
    if (folder.endsWith(u'/') || folder.endsWith(QDir::separator()))
        return folder;
    return folder + QDir::separator();
}

} // namespace ProgramFolder
