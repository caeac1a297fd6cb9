#include "Relaunch.h"

#include "ProgramFolder.h"
#include "ShellLaunch.h"
#include "SystemInfo.h"

bool relaunch_needed(const QStringList &arguments, quint8 version_class)
{
    return arguments.value(1) != RelaunchArgument && version_class != WindowsXpClass;
}

QString relaunch_program(const QString &program_name)
{
    // The build system knows the system's program suffix (".exe" on Windows).
    return ProgramFolder::path() + program_name + QStringLiteral(VELMAR_EXECUTABLE_SUFFIX);
}

bool start_relaunch(const QString &program_name)
{
    return shell_start(elevation_verb(), relaunch_program(program_name), RelaunchArgument,
                       ProgramFolder::path());
}
