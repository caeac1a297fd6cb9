/*
 * Turns an installation's final TInstallEnding into three forms: the program's exit status, the
 * install log's closing line, and the text shown to the person. Only Installed, Stopped and
 * FolderBusy have statuses of their own; every other outcome, Running included, ends as Failed.
 * The report names the files not installed before it gives the reason the run ended, and it is
 * empty for a run that installed everything.
 */
#include "InstallEnding.h"

#include "InstallLogLines.h"
#include "InstallerTexts.h"
#include "platform/ExitStatus.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QMetaEnum>

int exit_status(TInstallEnding::Outcome outcome)
{
    using Outcome = TInstallEnding::Outcome;
    switch (outcome) {
    case Outcome::Installed:
        return ExitStatus::Installed;
    case Outcome::Stopped:
        return ExitStatus::Cancelled;
    case Outcome::FolderBusy:
        return ExitStatus::Busy;
    case Outcome::Running:
    case Outcome::FolderNotCreated:
    case Outcome::TreeNotFetched:
    case Outcome::TreeIncomplete:
    case Outcome::ConfigurationNotWritten:
    case Outcome::LanguageNotWritten:
        break;
    }
    return ExitStatus::Failed;
}

QString ending_log_line(const TInstallEnding &ending, int status)
{
    // The enumerator's own name is read through Q_ENUM's metadata, so the line names the outcome
    // as the code does, e.g. "TreeIncomplete (the reason)"; the bracketed failure is added only
    // when there is one.
    const char *name =
        QMetaEnum::fromType<TInstallEnding::Outcome>().valueToKey(int(ending.outcome));
    return InstallLogLines::finished(
        QLatin1String(name)
            + (ending.failure.isEmpty() ? QString() : QStringLiteral(" (") + ending.failure + u')'),
        status);
}

QString ending_report(const TInstallEnding &ending, const TInstallerTexts &texts,
                      const QString &folder)
{
    using Outcome = TInstallEnding::Outcome;
    QStringList lines;
    if (ending.miss_count > 0) {
        lines << texts.files_not_installed.arg(ending.miss_count) << ending.misses;
        // Only the first misses are named: with miss_count 12 and 10 names, this adds one line for
        // the other 2.
        if (ending.miss_count > ending.misses.size())
            lines << texts.files_not_installed_more.arg(ending.miss_count - ending.misses.size());
        lines << QString();
    }
    switch (ending.outcome) {
    case Outcome::Installed:
        break;
    case Outcome::Stopped:
        lines << texts.end_cancelled.arg(folder);
        break;
    case Outcome::FolderBusy:
        lines << texts.end_busy.arg(folder);
        break;
    case Outcome::FolderNotCreated:
        lines << ending.failure; // said in the person's words already
        break;
    case Outcome::TreeNotFetched:
        lines << texts.end_tree_not_fetched.arg(ending.failure);
        // Only a run that never reached the service suggests what to change: the proxy login, or
        // the service address in the settings file, shown with native separators.
        if (ending.obstacle == TInstallEnding::Obstacle::ProxyLogin)
            lines << QString() << texts.try_proxy_login;
        else if (ending.obstacle == TInstallEnding::Obstacle::ServiceUnreachable)
            lines << QString()
                  << texts.try_service_address.arg(
                         QDir::toNativeSeparators(ProgramFolder::settingsFile()));
        break;
    case Outcome::TreeIncomplete:
        // A failure that ended the tree early, not one of the files already named.
        if (!ending.misses.contains(ending.failure))
            lines << texts.end_tree_incomplete.arg(ending.failure);
        break;
    case Outcome::ConfigurationNotWritten:
        lines << texts.end_configuration.arg(ending.failure);
        break;
    case Outcome::LanguageNotWritten:
        lines << texts.end_language.arg(ending.failure);
        break;
    case Outcome::Running:
        lines << texts.end_no_result;
        break;
    }
    // Drops the blank line left after the misses when the outcome adds nothing, as Installed does,
    // so the report never ends on an empty line.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}
