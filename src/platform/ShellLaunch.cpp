/*
 * Starts programs in the installer's three ways: without waiting, hidden while waiting for the
 * end, and elevated while waiting. It also maps a verb onto the program and arguments started on
 * systems other than Windows.
 */
#include "ShellLaunch.h"

#include "ShellLaunch_p.h"
#include "SystemInfo.h"

#include <QFileInfo>

bool shell_start(const QString &verb, const QString &file, const QString &parameters,
                 const QString &folder)
{
    return ShellLaunchNative::start(verb, file, parameters, folder,
                                    ShellLaunchNative::Window::Normal, ShellLaunchNative::Wait::No);
}

RunOutcome run_and_wait(const QString &verb, const QString &program, const QString &parameters,
                        const QString &folder)
{
    // QFileInfo resolves a relative name against the current folder only, as the rule wants.
    if (!QFileInfo(program).isFile())
        return RunOutcome::NoProgramFile;
    // Reached only when the file exists, so a failed start here is NotStarted rather than
    // NoProgramFile.
    const bool started = ShellLaunchNative::start(verb, program, parameters, folder,
                                                  ShellLaunchNative::Window::Hidden,
                                                  ShellLaunchNative::Wait::UntilEnded);
    // Ended says nothing of the program's exit code.
    return started ? RunOutcome::Ended : RunOutcome::NotStarted;
}

RunOutcome run_elevated_and_wait(const QString &program, const QString &parameters,
                                 const QString &folder)
{
    return run_and_wait(elevation_verb(), program, parameters, folder);
}

LaunchCommand posix_launch_command(const QString &verb, const QString &program,
                                   const QStringList &arguments, bool running_as_root,
                                   const QString &pkexec)
{
    // Only the exact verb "runas" goes through pkexec. Example: "runas" as a normal user with
    // pkexec at /usr/bin/pkexec starts /usr/bin/pkexec with the program first, then its arguments.
    // Any other verb, root, or no pkexec runs the program directly.
    if (verb != u"runas" || running_as_root || pkexec.isEmpty())
        return {program, arguments};
    return {pkexec, QStringList{program} + arguments};
}
