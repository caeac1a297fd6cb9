#include "Relaunch.h"

#include "ProgramFolder.h"
#include "ShellLaunch.h"
#include "SystemInfo.h"

bool relaunch_needed(const QStringList &arguments, quint8 version_class)
{
    return arguments.value(1) != RelaunchArgument && version_class != WindowsXpClass;
}

QString relaunch_program()
{
    // The build system knows the system's program suffix (".exe" on Windows).
    return ProgramFolder::path() + QStringLiteral("velmar_install")
           + QStringLiteral(VELMAR_EXECUTABLE_SUFFIX);
}

bool start_relaunch()
{
    return shell_start(elevation_verb(), relaunch_program(), RelaunchArgument,
                       ProgramFolder::path());
}
