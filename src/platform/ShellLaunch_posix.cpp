#include "ShellLaunch_p.h"

#include "CommandLine.h"
#include "ShellLaunch.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

namespace ShellLaunchNative {

bool start(const QString &verb, const QString &file, const QString &parameters,
           const QString &folder, Window window, Wait wait)
{
    // An absolute path keeps QProcess from searching the path for a bare name.
    const LaunchCommand command = posix_launch_command(
        verb, QFileInfo(file).absoluteFilePath(), split_command_line(parameters), geteuid() == 0,
        QStandardPaths::findExecutable(QStringLiteral("pkexec")));
    if (wait == Wait::No)
        return QProcess::startDetached(command.program, command.arguments, folder);

    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.setStandardInputFile(QProcess::nullDevice());
    // A hidden program's output is seen by nobody, as with a hidden window.
    if (window == Window::Hidden) {
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
    } else {
        process.setProcessChannelMode(QProcess::ForwardedChannels);
    }
    process.start();
    if (!process.waitForStarted(-1))
        return false;
    process.waitForFinished(-1);
    return true;
}

} // namespace ShellLaunchNative
