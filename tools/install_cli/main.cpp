// velmar_install_cli: the installation of velmar_install without a window, for sites that
// install many workstations. It starts no elevated copy of itself and no re-installer.

#include "ErrorOutput.h"
#include "InstallOptions.h"
#include "TerminalProgress.h"
#include "UninstallCommand.h"
#include "VerifyCommand.h"
#include "installer/lifecycle/InstallRecording.h"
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
#include <QUrl>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// What the run left out of the tree, each with why: said first, whatever failed after it.
void report_misses(const QStringList &misses, qsizetype count)
{
    if (count == 0)
        return;
    print_error(QStringLiteral("Not every file was installed (%1 not):").arg(count));
    for (const QString &miss : misses)
        print_error(QStringLiteral("  ") + miss);
    if (count > misses.size())
        print_error(
            QStringLiteral("  and %1 more, each named in the log.").arg(count - misses.size()));
}

// What a run that did what it was asked says, with "%1" for the folder.
QString done_line(const InstallOptions &options, const std::optional<InstallRecord> &installed)
{
    if (options.layout)
        return QStringLiteral("Laid out into %1");
    if (installed)
        return options.repair ? QStringLiteral("Repaired the installation in %1")
                              : QStringLiteral("Updated the installation in %1");
    return QStringLiteral("Installed into %1");
}

// Says how the installation ended and gives the exit status for it.
int report(TInstallProgram::Outcome outcome, const QString &failure, const QStringList &misses,
           const QString &folder, const QString &done)
{
    using Outcome = TInstallProgram::Outcome;
    switch (outcome) {
    case Outcome::Installed:
        write_text(stdout, done.arg(folder) + u'\n');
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
        if (!misses.contains(failure))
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
    return exit_status(outcome);
}

// What the person can do about what kept the run from the service, in the options' words.
QString next_step(TInstallProgram::Obstacle obstacle, const InstallOptions &options)
{
    switch (obstacle) {
    case TInstallProgram::Obstacle::None:
        break;
    case TInstallProgram::Obstacle::ProxyLogin:
        return QStringLiteral("The proxy wants a login it accepts: its user with --proxy-user, "
                              "the password in the file --proxy-password-file names (or in %1).")
            .arg(QLatin1String(ProxyPasswordVariable));
    case TInstallProgram::Obstacle::ServiceUnreachable: {
        const QString settings = ProgramFolder::settingsFile();
        if (options.url_given)
            return QStringLiteral("Check the address given with --url.");
        if (options.service.url != LiveUpdateSettings::DefaultUrl)
            return QStringLiteral("Check the address in %1 (url in section [liveupdate]), or "
                                  "name the service with --url.")
                .arg(QDir::toNativeSeparators(settings));
        return QStringLiteral("The address is the built-in default; name the service with --url, "
                              "or with url in section [liveupdate] of %1.")
            .arg(QDir::toNativeSeparators(settings));
    }
    }
    return QString();
}

// The installation's choices for a run into its folder, from its record; raises UsageError when
// the command line gives others, VelmarError when the record's are none of this installer's.
void take_installed_choices(InstallOptions &options, const InstallRecord &installed)
{
    if (!options.choices_given.isEmpty()) {
        throw UsageError(QStringLiteral("%1 holds an installation, which a run brings up to date "
                                        "with the choices it was made with; %2 is for a new one "
                                        "(add --afresh to install anew).")
                             .arg(options.info.install_folder, options.choices_given.constFirst()));
    }
    const InstalledChoices choices =
        installed_choices(installed.choices, options.info.install_folder);
    options.info = choices.info;
    options.shortcuts = choices.shortcuts;
    options.firebird_version = choices.firebird_version;
}

// The log's first lines: what this run was asked to do, and where from.
void log_request(InstallLog &log, const InstallOptions &options,
                 const std::optional<InstallRecord> &installed)
{
    const QString &folder = options.info.install_folder;
    if (options.layout)
        log.write(InstallLogLines::laying_out(folder, options.verify));
    else if (installed && options.repair)
        log.write(InstallLogLines::repairing(folder, installed->version));
    else if (installed)
        log.write(InstallLogLines::updating(folder, installed->version));
    else
        log.write(InstallLogLines::installing(options.info, options.shortcuts));
    log.write(InstallLogLines::service(options.service, options.proxy_user));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmar_install_cli"));

    InstallRequest request;
    try {
        request = parse_install_request(QCoreApplication::arguments());
    } catch (const UsageError &error) {
        print_error(error.message());
        print_error(QStringLiteral("See --help."));
        return ExitStatus::Usage;
    } catch (const VelmarError &error) {
        // The system's defaults or the settings file could not be read.
        print_error(error.message());
        return ExitStatus::Failed;
    }
    if (request.kind == InstallRequest::Kind::Help) {
        write_text(stdout, request.help);
        return ExitStatus::Installed;
    }
    if (request.kind == InstallRequest::Kind::Verify)
        return verify_installation(request.options.info.install_folder);
    if (request.kind == InstallRequest::Kind::Uninstall) {
        std::unique_ptr<InstallLog> log;
        if (!request.options.log_file.isEmpty()) {
            try {
                log = std::make_unique<InstallLog>(request.options.log_file);
            } catch (const VelmarError &error) {
                print_error(error.message());
                return ExitStatus::Failed;
            }
        }
        return uninstall_installation(request.options.info.install_folder,
                                      request.options.remove_data, log.get());
    }

    InstallOptions &options = request.options;
    // An installation in the folder is brought up to date, or repaired, with its own choices.
    std::optional<InstallRecord> installed;
    if (!options.layout && !options.afresh) {
        try {
            installed = InstallRecord::read(options.info.install_folder);
            if (installed)
                take_installed_choices(options, *installed);
        } catch (const UsageError &error) {
            print_error(error.message());
            return ExitStatus::Usage;
        } catch (const VelmarError &error) {
            print_error(error.message());
            return ExitStatus::Failed;
        }
    }
    if (options.repair && !installed) {
        print_error(QStringLiteral("%1 holds no installation to repair: it has no record %2.")
                        .arg(options.info.install_folder, InstallRecord::FileName));
        return ExitStatus::NothingInstalled;
    }
    std::unique_ptr<InstallLog> log;
    if (!options.log_file.isEmpty()) {
        try {
            log = std::make_unique<InstallLog>(options.log_file);
        } catch (const VelmarError &error) {
            print_error(error.message());
            return ExitStatus::Failed;
        }
        log_request(*log, options, installed);
        // A log that takes nothing would leave no trail of the run: nothing is installed.
        if (!log->error().isEmpty()) {
            print_error(log->error());
            return ExitStatus::Failed;
        }
    }
    // The program speaks English throughout, whichever language the suite is installed in:
    // its messages, and the words of the files' lines, are read in a deployment tool's log.
    const TInstallerTexts &texts = installer_texts(lEnglish);
    const auto worker = std::make_unique<TInstallProgram>(
        options.info, options.shortcuts, options.firebird_version, texts.msg_downloading,
        texts.msg_cannot_create_folder, options.service);
    worker->set_give_up_after(options.give_up_after);
    if (options.layout)
        worker->set_layout({options.verify, options.allow_removal});
    if (installed) {
        worker->set_upkeep(options.repair ? TInstallProgram::Upkeep::Repair
                                          : TInstallProgram::Upkeep::Update,
                           *installed);
    }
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
            [&log](const QString &line) { log->write(line); }, Qt::DirectConnection);
    }
    int status = ExitStatus::Failed;
    QObject::connect(
        worker.get(), &QThread::finished, &progress,
        [&status, &progress, &options, &log, &worker, &installed] {
            const TInstallEnding ending = worker->ending();
            progress.finishLine();
            report_misses(ending.misses, ending.miss_count);
            for (const QString &step : ending.steps_not_run)
                print_error(step);
            status = report(ending.outcome, ending.failure, ending.misses,
                            options.info.install_folder, done_line(options, installed));
            if (const QString step = next_step(ending.obstacle, options); !step.isEmpty())
                print_error(step);
            if (log)
                log->write(ending_log_line(ending, status));
            QCoreApplication::quit();
        },
        Qt::QueuedConnection);

    // Ctrl+C or SIGTERM stops the worker, which then ends as stopped.
    StopSignals::watch(&app, [&worker] { worker->stop(); });

    worker->start();
    app.exec();
    return status;
}
