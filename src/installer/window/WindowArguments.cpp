/*
 * Parses the installer's command line into a WindowArguments. The --log file and the --uninstall
 * folder become absolute native paths, and options() gives them back for a new command line.
 * usage() gives the help text naming the default log file.
 */
#include "WindowArguments.h"

#include "platform/ProgramFolder.h"
#include "platform/Relaunch.h"

#include <QDir>

namespace {

const QString LogOption = QStringLiteral("--log");
const QString UninstallOption = QStringLiteral("--uninstall");
const QString QuietOption = QStringLiteral("--quiet");

} // namespace

WindowArguments WindowArguments::parse(const QStringList &arguments)
{
    WindowArguments parsed;
    // Index 0 is the program; when RelaunchArgument comes first it is skipped, so parsing starts
    // at 2.
    qsizetype i = arguments.value(1) == RelaunchArgument ? 2 : 1;
    // A deployment tool that asks for quiet is never kept waiting by a box, not even for a
    // command line it got wrong.
    parsed.quiet = arguments.indexOf(QuietOption, i) >= 0;
    // The loop stops at the first error, so only the first wrong argument is reported.
    for (; i < arguments.size() && parsed.error.isEmpty(); ++i) {
        const QString &argument = arguments.at(i);
        // Help doesn't end parsing: the arguments after it are still checked.
        if (argument == u"--help" || argument == u"-h" || argument == u"/?") {
            parsed.help = true;
            continue;
        }
        if (argument == QuietOption)
            continue;
        // The text before the first '=': "--log=a.txt" gives the option "--log".
        const QString option = argument.section(u'=', 0, 0);
        if (option != LogOption && option != UninstallOption) {
            parsed.error = QStringLiteral("Unknown argument \"%1\".").arg(argument);
            break;
        }
        QString value;
        // Either "--log=a.txt" or "--log a.txt"; in the second form the next argument is used up
        // as the value.
        if (argument.size() > option.size())
            value = argument.mid(option.size() + 1);
        else if (++i < arguments.size())
            value = arguments.at(i);
        const bool log = option == LogOption;
        QString &given = log ? parsed.log_file : parsed.uninstall_folder;
        // An empty value, from "--log=" or an option with nothing after it, is an error.
        if (value.isEmpty()) {
            parsed.error = log ? QStringLiteral("--log needs the name of a file.")
                               : QStringLiteral("--uninstall needs a folder.");
        } else if (!given.isEmpty()) {
            parsed.error = QStringLiteral("%1 is given more than once.").arg(option);
        } else {
            // Taken from the current folder: with C:\work current, "..\logs\a.txt" becomes
            // C:\logs\a.txt.
            given =
                QDir::toNativeSeparators(QDir::cleanPath(QDir::current().absoluteFilePath(value)));
            // Only the folder ends with a separator, as uninstall_with_window expects.
            if (!log)
                given = ProgramFolder::withTrailingSeparator(given);
        }
    }
    // This is checked after the loop, because --quiet may come before --uninstall.
    if (parsed.error.isEmpty() && parsed.quiet && parsed.uninstall_folder.isEmpty())
        parsed.error = QStringLiteral("--quiet goes with --uninstall only.");
    return parsed;
}

// Each value follows its option as a separate argument, which parse reads back the same way.
QStringList WindowArguments::options() const
{
    QStringList options;
    if (!log_file.isEmpty())
        options << LogOption << log_file;
    if (!uninstall_folder.isEmpty())
        options << UninstallOption << uninstall_folder;
    if (quiet)
        options << QuietOption;
    return options;
}

QString WindowArguments::usage(const QString &default_log)
{
    return QStringLiteral(
               "The installer takes these options:\n"
               "--log FILE   append the installation's log to FILE instead of %1\n"
               "--uninstall DIR   remove the installation in DIR; its databases stay\n"
               "--quiet   with --uninstall: no window and no questions, the exit status tells "
               "how it ended")
        .arg(QDir::toNativeSeparators(default_log));
}
