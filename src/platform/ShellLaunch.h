#pragma once

#include <QString>
#include <QStringList>

// Starting other programs as the installer does: with a shell verb that may ask for
// administrator rights (see elevation_verb()), never through a command interpreter. On
// Windows the shell's execute operation does it; elsewhere the parameter text is split with
// the Windows rules (split_command_line) and "runas" has the meaning posix_launch_command()
// gives it.

// Starts `file` with `verb` ("runas", or a null string for the default verb), the parameter
// text and the working folder (empty: the current one) in a normal window, and does not wait
// for it. Returns whether it started; the installer ignores that, as a refused elevation or a
// missing file is not reported to anybody.
bool shell_start(const QString &verb, const QString &file, const QString &parameters,
                 const QString &folder);

// What became of a program run_and_wait was asked to run. Nothing is shown to anybody; the
// caller may say in a log or on a terminal which step did not run.
enum class RunOutcome {
    Ended,         // it started and has ended (whatever its exit code)
    NotStarted,    // the file exists but did not start (a refused elevation, no rights)
    NoProgramFile, // no file exists under the name as passed, so nothing was started
};

// Runs `program` hidden with `verb` and waits without a time limit until it ends. Nothing
// runs unless a file exists under `program` exactly as passed: a name without a folder means
// the current folder; there is no search along the path and no extension is added. The
// program's exit code is not looked at.
RunOutcome run_and_wait(const QString &verb, const QString &program, const QString &parameters,
                        const QString &folder = QString());

// run_and_wait with the system's elevation_verb().
RunOutcome run_elevated_and_wait(const QString &program, const QString &parameters,
                                 const QString &folder = QString());

// The program and arguments that a launch starts on systems other than Windows. "runas"
// means: run directly when already root, else through pkexec when there is one (`pkexec` is
// its path, empty when there is none), else run directly as the default verb does.
// `program` is an absolute path.
struct LaunchCommand
{
    QString program;
    QStringList arguments;

    bool operator==(const LaunchCommand &) const = default;
};
LaunchCommand posix_launch_command(const QString &verb, const QString &program,
                                   const QStringList &arguments, bool running_as_root,
                                   const QString &pkexec);
