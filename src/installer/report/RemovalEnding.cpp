/*
 * Turns a finished removal into what its starter needs and what the person reads. removal_ending
 * maps each outcome to an exit status and a name, which log_line hands to
 * InstallLogLines::finished for the install log's last line. removal_report builds the message
 * line by line for the outcome, and named caps each list of files it shows.
 */
#include "RemovalEnding.h"

#include "InstallLogLines.h"
#include "InstallerTexts.h"
#include "platform/ExitStatus.h"

#include <algorithm>
#include <utility>

namespace {

// `heading`, then the first RemovalNamed of `names` (shown inside `folder` where they are in it)
// and how many more there are.
QStringList named(const QString &heading, const QStringList &names, const QString &folder,
                  const TInstallerTexts &texts)
{
    QStringList lines{heading};
    // first needs a count no greater than the list's size, hence the min; a name inside the folder
    // loses the folder's prefix, so with folder "C:/site/" the name "C:/site/bin/a.dll" shows as
    // "bin/a.dll".
    for (const QString &name : names.first(std::min(names.size(), RemovalNamed)))
        lines << (name.startsWith(folder) ? name.mid(folder.size()) : name);
    // With 13 names, 10 are listed and the last line is given 3.
    if (names.size() > RemovalNamed)
        lines << texts.files_not_installed_more.arg(names.size() - RemovalNamed);
    return lines;
}

} // namespace

QString RemovalResult::Kept::line() const
{
    return site_data ? InstallLogLines::kept_site_data(path) : InstallLogLines::kept_changed(path);
}

QString RemovalEnding::log_line() const
{
    return InstallLogLines::finished(name, status);
}

RemovalEnding removal_ending(RemovalResult::Outcome outcome)
{
    using Outcome = RemovalResult::Outcome;
    switch (outcome) {
    case Outcome::Removed:
        return {ExitStatus::Installed, QStringLiteral("Removed")};
    case Outcome::RestartNeeded:
        return {ExitStatus::RestartNeeded, QStringLiteral("RestartNeeded")};
    case Outcome::NothingInstalled:
        return {ExitStatus::NothingInstalled, QStringLiteral("NothingInstalled")};
    case Outcome::Busy:
        return {ExitStatus::Busy, QStringLiteral("Busy")};
    case Outcome::Stopped:
        return {ExitStatus::Cancelled, QStringLiteral("Stopped")};
    case Outcome::Failed:
        // Failed leaves the switch to share the return below with any value the cases do not name.
        break;
    }
    return {ExitStatus::Failed, QStringLiteral("Failed")};
}

QString removal_report(const RemovalResult &result, const TInstallerTexts &texts,
                       const QString &folder)
{
    using Outcome = RemovalResult::Outcome;
    QStringList lines;
    switch (result.outcome) {
    case Outcome::Removed:
    // Both share one report; the files in use show under the at-restart heading.
    case Outcome::RestartNeeded: {
        lines << texts.uninstall_done.arg(folder, QString::number(result.removed));
        QStringList changed;
        QStringList data;
        for (const RemovalResult::Kept &kept : result.kept)
            (kept.site_data ? data : changed) << kept.path;
        for (const auto &[heading, names] : {std::pair{texts.uninstall_kept_changed, changed},
                                             {texts.uninstall_kept_data, data},
                                             {texts.uninstall_at_restart, result.at_restart}}) {
            // An empty list gets no heading; each other one follows an empty string, which the
            // join turns into a blank line.
            if (!names.isEmpty())
                lines << QString() << named(heading, names, folder, texts);
        }
        break;
    }
    case Outcome::Stopped:
        lines << texts.uninstall_stopped.arg(folder, QString::number(result.removed));
        break;
    case Outcome::NothingInstalled:
        lines << texts.uninstall_nothing.arg(folder);
        break;
    case Outcome::Busy:
        lines << texts.end_busy.arg(folder);
        break;
    case Outcome::Failed:
        // result.failure is shown only when no files are named; otherwise the files not removed
        // are listed instead.
        if (result.not_removed.isEmpty())
            lines << texts.uninstall_failed.arg(folder, result.failure);
        else
            lines << named(texts.uninstall_not_removed.arg(folder), result.not_removed, folder,
                           texts);
        break;
    }
    return lines.join(u'\n');
}
