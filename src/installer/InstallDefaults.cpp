/*
 * Picks the default login database path by whether is_wow64 holds.
 */
#include "InstallDefaults.h"

#include "platform/SystemInfo.h"

namespace InstallDefaults {

QString database_path()
{
    return is_wow64() ? DatabasePathX86 : DatabasePath;
}

} // namespace InstallDefaults
