#include "InstallCommand.h"

#include "ErrorOutput.h"
#include "TerminalProgress.h"
#include "installer/report/InstallEnding.h"
#include "installer/report/InstallLog.h"
#include "installer/report/InstallLogLines.h"
#include "installer/report/InstallerTexts.h"
#include "installer/run/InstallProgram.h"
#include "platform/ExitStatus.h"
#include "platform/ProgramFolder.h"
#include "platform/StopSignals.h"
#include "platform/Terminal.h"
#include "platform/VelmarError.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <memory>

namespace {

using Kind = InstallationState::Kind;
using Outcome = TInstallEnding::Outcome;

// What the run left out of the tree, each with why: said first, whatever failed after it.
void report_misses(const TInstallEnding &ending)
{
    if (ending.miss_count == 0)
        return;
    print_error(QStringLiteral("Not every file was installed (%1 not):").arg(ending.miss_count));
    for (const QString &miss : ending.misses)
        print_error(QStringLiteral("  ") + miss);
    if (ending.miss_count > ending.misses.size())
        print_error(QStringLiteral("  and %1 more, each named in the log.")
                        .arg(ending.miss_count - ending.misses.size()));
}

// What a run that did what it was asked says, with "%1" for the folder.
QString done_line(Kind kind)
{
    switch (kind) {
    case Kind::Layout:
        return QStringLiteral("Laid out into %1");
    case Kind::Repair:
        return QStringLiteral("Repaired the installation in %1");
    case Kind::Update:
        return QStringLiteral("Updated the installation in %1");
    default:
        return QStringLiteral("Installed into %1");
    }
}

// Says how the installation ended and gives the exit status for it.
int report(const TInstallEnding &ending, const QString &folder, Kind kind)
{
    const QString &failure = ending.failure;
    switch (ending.outcome) {
    case Outcome::Installed:
        write_text(stdout, done_line(kind).arg(folder) + u'\n');
        break;
    case Outcome::Stopped:
        print_error(QStringLiteral("Interrupted; the installation in %1 is incomplete. Running "
                                   "the same command again takes it up where it stopped.")
                        .arg(folder));
        break;
    case Outcome::FolderBusy:
        print_error(failure);
        break;
    case Outcome::FolderNotCreated:
        break; // its error has been shown as the worker reported it
    case Outcome::TreeNotFetched:
        print_error(
            QStringLiteral("The list of the suite's files could not be fetched: %1").arg(failure));
        break;
    case Outcome::TreeIncomplete:
        // A failure that ended the tree early, not one of the files left out.
        if (!ending.misses.contains(failure))
            print_error(QStringLiteral("Not every file was installed: %1").arg(failure));
        break;
    case Outcome::ConfigurationNotWritten:
        print_error(QStringLiteral("The configuration could not be written: %1").arg(failure));
        break;
    case Outcome::LanguageNotWritten:
        print_error(QStringLiteral("The language file could not be selected: %1").arg(failure));
        break;
    case Outcome::Running:
        print_error(QStringLiteral("The installation ended without a result."));
        break;
    }
    return exit_status(ending.outcome);
}

// What the person can do about what kept the run from the service, in the options' words.
QString next_step(TInstallEnding::Obstacle obstacle, const InstallOptions &options)
{
    switch (obstacle) {
    case TInstallEnding::Obstacle::None:
        break;
    case TInstallEnding::Obstacle::ProxyLogin:
        return QStringLiteral("The proxy wants a login it accepts: its user with --proxy-user, "
                              "the password in the file --proxy-password-file names (or in %1).")
            .arg(QLatin1String(ProxyPasswordVariable));
    case TInstallEnding::Obstacle::ServiceUnreachable: {
        const QString settings = QDir::toNativeSeparators(ProgramFolder::settingsFile());
        if (options.url_given)
            return QStringLiteral("Check the address given with --url.");
        if (options.service.url != LiveUpdateSettings::DefaultUrl)
            return QStringLiteral("Check the address in %1 (url in section [liveupdate]), or "
                                  "name the service with --url.")
                .arg(settings);
        return QStringLiteral("The address is the built-in default; name the service with --url, "
                              "or with url in section [liveupdate] of %1.")
            .arg(settings);
    }
    }
    return QString();
}

// The installation's choices for a run into its folder, from its record; raises UsageError when
// the command line gives others, VelmarError when the record's are none of this installer's.
void take_installed_choices(InstallOptions &options, const InstallationState &state)
{
    if (!options.choices_given.isEmpty()) {
        throw UsageError(QStringLiteral("%1 holds an installation, which a run brings up to date "
                                        "with the choices it was made with; %2 is for a new one "
                                        "(add --afresh to install anew).")
                             .arg(options.info.install_folder, options.choices_given.constFirst()));
    }
    const InstalledChoices choices = state.installed_choices();
    options.info = choices.info;
    options.shortcuts = choices.shortcuts;
    options.firebird_version = choices.firebird_version;
}

// The log's first line: what this run was asked to do.
QString request_line(const InstallationState &state, const InstallOptions &options)
{
    const QString &folder = options.info.install_folder;
    switch (state.kind()) {
    case Kind::Layout:
        return InstallLogLines::laying_out(folder, options.verify);
    case Kind::Repair:
        return InstallLogLines::repairing(folder, state.installed()->version);
    case Kind::Update:
        return InstallLogLines::updating(folder, state.installed()->version);
    default:
        return InstallLogLines::installing(options.info, options.shortcuts);
    }
}

// Starts the run and waits for its end: returns the exit status.
int run(InstallationState state, const InstallOptions &options, InstallLog *log)
{
    const Kind kind = state.kind();
    // The program speaks English throughout, whichever language the suite is installed in:
    // its messages, and the words of the files' lines, are read in a deployment tool's log.
    const TInstallerTexts &texts = installer_texts(lEnglish);
    const auto worker = std::make_unique<TInstallProgram>(
        options.info, options.shortcuts, options.firebird_version, texts.msg_downloading,
        texts.msg_cannot_create_folder, options.service);
    worker->set_give_up_after(options.give_up_after);
    if (kind == Kind::Layout)
        worker->set_layout({options.verify, options.allow_removal});
    worker->set_allow_removal(options.allow_removal);
    worker->set_installation(std::move(state));
    if (!options.proxy_user.isEmpty())
        worker->set_proxy_login({options.proxy_user, options.proxy_password});

    TerminalProgress progress(stderr);
    QObject::connect(worker.get(), &TInstallProgram::progress, &progress, &TerminalProgress::show,
                     Qt::DirectConnection);
    QObject::connect(worker.get(), &TInstallProgram::received, &progress,
                     &TerminalProgress::showReceived, Qt::QueuedConnection);
    if (log) {
        QObject::connect(
            worker.get(), &TInstallProgram::logged, worker.get(),
            [log](const QString &line) { log->write(line); }, Qt::DirectConnection);
    }
    int status = ExitStatus::Failed;
    QObject::connect(
        worker.get(), &QThread::finished, &progress,
        [&] {
            const TInstallEnding ending = worker->ending();
            progress.finishLine();
            report_misses(ending);
            for (const QString &step : ending.steps_not_run)
                print_error(step);
            status = report(ending, options.info.install_folder, kind);
            if (const QString step = next_step(ending.obstacle, options); !step.isEmpty())
                print_error(step);
            if (log)
                log->write(ending_log_line(ending, status));
            QCoreApplication::quit();
        },
        Qt::QueuedConnection);

    // Ctrl+C or SIGTERM stops the worker, which then ends as stopped.
    StopSignals::watch(qApp, [&worker] { worker->stop(); });
    worker->start();
    QCoreApplication::exec();
    return status;
}

} // namespace

int install(InstallationState::Asked asked, InstallOptions &options)
{
    const QString &folder = options.info.install_folder;
    // An installation in the folder is brought up to date, or repaired, with its own choices.
    InstallationState state = InstallationState::take(folder, asked);
    switch (state.kind()) {
    case Kind::Unreadable:
        print_error(state.why());
        return ExitStatus::Failed;
    case Kind::NothingInstalled:
        print_error(QStringLiteral("%1 holds no installation to repair: it has no record %2.")
                        .arg(folder, InstallRecord::FileName));
        return ExitStatus::NothingInstalled;
    case Kind::Update:
    case Kind::Repair:
        try {
            take_installed_choices(options, state);
        } catch (const UsageError &error) {
            print_error(error.message());
            return ExitStatus::Usage;
        } catch (const VelmarError &error) {
            print_error(error.message());
            return ExitStatus::Failed;
        }
        break;
    default:
        break;
    }
    std::unique_ptr<InstallLog> log;
    if (!options.log_file.isEmpty()) {
        try {
            log = std::make_unique<InstallLog>(options.log_file);
        } catch (const VelmarError &error) {
            print_error(error.message());
            return ExitStatus::Failed;
        }
        log->write(request_line(state, options));
        log->write(InstallLogLines::service(options.service, options.proxy_user));
        // A log that takes nothing would leave no trail of the run: nothing is installed.
        if (!log->error().isEmpty()) {
            print_error(log->error());
            return ExitStatus::Failed;
        }
    }
    return run(std::move(state), options, log.get());
}
