#include "InstallDefaults.h"

#include "platform/SystemInfo.h"

namespace InstallDefaults {

QString database_path()
{
    return is_wow64() ? DatabasePathX86 : DatabasePath;
}

} // namespace InstallDefaults

QString default_install_folder()
{
    // Joined with the separator the system's folder ends with: native on either system.
    const QString programs = program_files_folder();
    const QChar separator = programs.back();
    return programs + QStringLiteral("Velmar Soft") + separator + QStringLiteral("Velmar 6")
           + separator;
}
