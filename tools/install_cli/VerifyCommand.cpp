/*
 * Compares an installed folder with its record. It first turns away a folder another installation
 * is busy in, one whose record cannot be read and one with no record; it then checks the files,
 * gathers one line per finding and a summary into one string, and writes it at once. The exit
 * status is Installed when no file is damaged, Damaged otherwise.
 */
#include "VerifyCommand.h"

#include "ErrorOutput.h"
#include "installer/lifecycle/InstallCheck.h"
#include "installer/lifecycle/InstallationState.h"
#include "installer/shared/StopFlag.h"
#include "platform/ExitStatus.h"
#include "platform/Terminal.h"

#include <QDir>

#include <cstdio>

namespace {

QString shown(const InstallCheck::Finding &finding)
{
    const QString path = QDir::toNativeSeparators(finding.path);
    // Tested in this order, so a finding marked as both data and configuration is shown as data.
    if (finding.state == InstallCheck::State::Missing)
        return QStringLiteral("Missing: %1").arg(path);
    if (finding.data)
        return QStringLiteral("Changed by the suite, the site's data: %1").arg(path);
    if (finding.configuration)
        return QStringLiteral("Edited since the installation, a configuration file: %1").arg(path);
    return QStringLiteral("Changed: %1").arg(path);
}

} // namespace

int verify_installation(const QString &folder)
{
    const InstallationState state =
        InstallationState::take(folder, InstallationState::Asked::Verify);
    // Checked first, so a folder that another run holds reports Busy whatever its record's state.
    if (state.busy()) {
        print_error(QStringLiteral("Another installation into %1 is running; check the folder "
                                   "once it has ended.")
                        .arg(folder));
        return ExitStatus::Busy;
    }
    if (state.kind() == InstallationState::Kind::Unreadable) {
        print_error(state.why());
        return ExitStatus::Failed;
    }
    if (state.kind() == InstallationState::Kind::NothingInstalled) {
        print_error(InstallRecord::none_in(folder));
        return ExitStatus::NothingInstalled;
    }
    // Past the checks above the record is taken to be present, and it is dereferenced below
    // without a test.
    const std::optional<InstallRecord> &record = state.installed();
    // A temporary StopFlag that nothing else holds, so nothing here can stop the check early.
    const InstallCheck check = check_installation(folder, *record, StopFlag());
    QString report;
    for (const InstallCheck::Finding &finding : check.findings)
        report += shown(finding) + u'\n';
    const qsizetype damaged = check.damaged();
    // An empty version is left out of the sentence entirely rather than shown as " of version ".
    const QString version = record->version.isEmpty()
                                ? QString()
                                : QStringLiteral(" of version %1").arg(record->version);
    if (damaged == 0) {
        report += QStringLiteral("The installation%1 in %2 is intact: %3 files as installed.\n")
                      .arg(version, folder)
                      .arg(check.checked);
    } else {
        // arg(version, folder) fills %1 and %2 together, both uses of %2 included, before the
        // counts take %3 and %4.
        report += QStringLiteral("The installation%1 in %2 has %3 of its %4 files missing or "
                                 "changed; velmar_install_cli --repair --folder \"%2\" fetches "
                                 "them again.\n")
                      .arg(version, folder)
                      .arg(damaged)
                      .arg(check.checked);
    }
    write_text(stdout, report);
    return damaged == 0 ? ExitStatus::Installed : ExitStatus::Damaged;
}
