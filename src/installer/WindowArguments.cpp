/*
 * Parses the installer's command line into a help flag, at most one log file made absolute with
 * native separators, or the first error found. Parsing stops at that error. options() turns a
 * parsed log file back into arguments, and usage() builds the help text around the default log
 * path.
 */
#include "WindowArguments.h"

#include "platform/Relaunch.h"

#include <QDir>
#include <QFileInfo>

WindowArguments WindowArguments::parse(const QStringList &arguments)
{
    WindowArguments parsed;
    const QString logOption = QStringLiteral("--log");
    // Index 0 is the program itself, and a relaunch marker directly after it is skipped, so
    // ["app", RelaunchArgument, "--log", "a.txt"] starts reading at 2.
    qsizetype i = arguments.value(1) == RelaunchArgument ? 2 : 1;
    for (; i < arguments.size() && parsed.error.isEmpty(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == u"--help" || argument == u"-h" || argument == u"/?") {
            parsed.help = true;
            continue;
        }
        QString file;
        if (argument == logOption) {
            // A trailing "--log" has no file name after it.
            if (++i == arguments.size()) {
                parsed.error = QStringLiteral("--log needs the name of a file.");
                break;
            }
            file = arguments.at(i);
        } else if (argument.startsWith(logOption + u'=')) {
            file = argument.mid(logOption.size() + 1);
        } else {
            parsed.error = QStringLiteral("Unknown argument \"%1\".").arg(argument);
            break;
        }
        // "--log=" yields an empty name, which is refused like a missing one; a second --log is
        // refused rather than replacing the first.
        if (file.isEmpty())
            parsed.error = QStringLiteral("--log needs the name of a file.");
        else if (!parsed.log_file.isEmpty())
            parsed.error = QStringLiteral("--log is given more than once.");
        else
            parsed.log_file = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    }
    return parsed;
}

QStringList WindowArguments::options() const
{
    QStringList options;
    // log_file is already absolute from parse(), so the path repeated here does not depend on the
    // working directory.
    if (!log_file.isEmpty())
        options << QStringLiteral("--log") << log_file;
    return options;
}

QString WindowArguments::usage(const QString &default_log)
{
    return QStringLiteral("The installer takes one option:\n"
                          "--log FILE   append the installation's log to FILE instead of %1")
        .arg(QDir::toNativeSeparators(default_log));
}
