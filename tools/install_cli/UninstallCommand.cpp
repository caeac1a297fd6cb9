/*
 * Removes the installation on a worker thread while the main thread runs Qt's event loop, so that
 * a stop signal can set the StopFlag the removal is handed, and the loop quits when the thread
 * finishes. Afterwards it lists what was kept, what waits for the next restart and what could not
 * be removed, prints a message chosen by the outcome, writes the ending to the log when one was
 * opened, and returns the ending's status.
 */
#include "UninstallCommand.h"

#include "ErrorOutput.h"
#include "installer/lifecycle/InstallRemoval.h"
#include "installer/lifecycle/InstallationState.h"
#include "installer/report/InstallLog.h"
#include "installer/report/RemovalEnding.h"
#include "installer/shared/StopFlag.h"
#include "platform/ExitStatus.h"
#include "platform/StopSignals.h"
#include "platform/Terminal.h"
#include "platform/VelmarError.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <memory>

int uninstall_installation(const QString &folder, bool remove_data, const QString &log_file)
{
    std::unique_ptr<InstallLog> log;
    // The log is opened before anything is removed: a path that cannot be opened ends the command
    // with Failed, with nothing touched.
    if (!log_file.isEmpty()) {
        try {
            log = std::make_unique<InstallLog>(log_file);
        } catch (const VelmarError &error) {
            print_error(error.message());
            return ExitStatus::Failed;
        }
    }
    StopFlag stop;
    RemovalOptions options;
    options.remove_data = remove_data;
    if (log)
        options.log = [&log](const QString &line) {
            log->write(line);
        };
    InstallationState state = InstallationState::take(folder, InstallationState::Asked::Uninstall);
    RemovalResult result;
    // On a thread of its own, so that Ctrl+C is heard while it removes.
    const std::unique_ptr<QThread> removal(
        QThread::create([&] { result = remove_installation(state, options, stop); }));
    // Queued, so quit is delivered to the main thread's loop; a thread that ends before exec()
    // starts leaves the call in the queue, and it ends the loop once exec() runs.
    QObject::connect(removal.get(), &QThread::finished, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    StopSignals::watch(qApp, [&stop] { stop.stop(); });
    removal->start();
    QCoreApplication::exec();
    removal->wait();

    for (const RemovalResult::Kept &kept : std::as_const(result.kept))
        write_text(stdout, kept.line() + u'\n');
    for (const QString &path : std::as_const(result.at_restart))
        write_text(stdout,
                   QStringLiteral("In use, removed when Windows next starts: %1\n").arg(path));
    for (const QString &why : std::as_const(result.not_removed))
        print_error(QStringLiteral("Cannot remove %1").arg(why));
    // Taken once, so that the log line and the returned status follow the same outcome as the
    // message below.
    const RemovalEnding ending = removal_ending(result.outcome);
    switch (result.outcome) {
    case RemovalResult::Outcome::Removed:
    case RemovalResult::Outcome::RestartNeeded:
        write_text(stdout, QStringLiteral("Removed the installation in %1: %2 files%3.\n")
                               .arg(folder)
                               .arg(result.removed)
                               .arg(result.at_restart.isEmpty()
                                        ? QString()
                                        : QStringLiteral("; the rest as Windows next starts")));
        break;
    case RemovalResult::Outcome::Stopped:
        print_error(QStringLiteral("Interrupted; part of the installation in %1 is removed. "
                                   "Running the same command again removes the rest.")
                        .arg(folder));
        break;
    case RemovalResult::Outcome::Failed:
        // With no failure text of its own, the general message says that the record stays, so the
        // same command can remove the rest.
        print_error(result.failure.isEmpty()
                        ? QStringLiteral("Not every file of the installation in %1 could be "
                                         "removed; its record stays for a removal of the rest.")
                              .arg(folder)
                        : result.failure);
        break;
    case RemovalResult::Outcome::NothingInstalled:
    case RemovalResult::Outcome::Busy:
        print_error(result.failure);
        break;
    }
    if (log)
        log->write(ending.log_line());
    return ending.status;
}
