/*
 * Decides whether to start an elevated copy of the program and starts it. The copy gets "1" as its
 * first argument, so relaunch_needed is false in it and it never relaunches again.
 */
#include "Relaunch.h"

#include "CommandLine.h"
#include "ProgramFolder.h"
#include "ShellLaunch.h"
#include "SystemInfo.h"

bool relaunch_needed(const QStringList &arguments, quint8 version_class)
{
    // value(1) is empty when only the program name was given; that differs from "1" and asks for a
    // relaunch.
    return arguments.value(1) != RelaunchArgument && version_class != WindowsXpClass;
}

QString relaunch_program(const QString &program_name)
{
    // The build system knows the system's program suffix (".exe" on Windows).
    return ProgramFolder::path() + program_name + QStringLiteral(VELMAR_EXECUTABLE_SUFFIX);
}

bool start_relaunch(const QString &program_name, const QStringList &options)
{
    return shell_start(elevation_verb(), relaunch_program(program_name),
                       join_command_line(QStringList{RelaunchArgument} + options),
                       ProgramFolder::path());
}
