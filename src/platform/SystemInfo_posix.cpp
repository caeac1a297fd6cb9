/*
 * Answers the system questions where there is no Windows: version class 0, never WOW64, "/opt/"
 * for programs, and a system folder only from the site's settings file.
 */
#include "SystemInfo.h"

#include "ProfileIni.h"
#include "ProgramFolder.h"
#include "VelmarError.h"

#include <QDir>

quint8 windows_version_class()
{
    return 0;
}

bool is_wow64()
{
    return false;
}

QString program_files_folder()
{
    return QStringLiteral("/opt/");
}

namespace {

QString system_folder_setting()
{
    return ProfileIni::read(ProgramFolder::settingsFile(), QStringLiteral("installer"),
                            QStringLiteral("system_folder"));
}

} // namespace

bool has_system_folder()
{
    return !system_folder_setting().isEmpty();
}

QString system_folder()
{
    // There is no system folder for Windows libraries here: a site (or a test) names one.
    const QString folder = system_folder_setting();
    // An empty setting counts as none, just as in has_system_folder().
    if (folder.isEmpty()) {
        throw VelmarError(
            QStringLiteral("No system folder is set (\"system_folder\" in section \"installer\" "
                           "of %1).")
                .arg(ProgramFolder::settingsFile()));
    }
    // The setting gets native separators and a trailing separator, so "/srv/sys" becomes
    // "/srv/sys/".
    return ProgramFolder::withTrailingSeparator(QDir::toNativeSeparators(folder));
}
