/*
 * Puts an installation into the system's list of installed programs. It copies the front ends
 * found beside the running program, and the record, into the trusted folder, then writes an
 * uninstall entry whose commands run those copies. Alongside this it clears removers left in the
 * installation folder, names the copied programs, and counts the installation among the users of
 * the shared runtime library.
 */
#include "InstallRegistration.h"

#include "installer/files/InstallFiles.h"
#include "installer/files/InstallRecord.h"
#include "installer/report/InstallLogLines.h"
#include "installer/setup/PostInstall.h"
#include "installer/shared/InstallDefaults.h"
#include "platform/CommandLine.h"
#include "platform/FileInside.h"
#include "platform/Relaunch.h"
#include "platform/SharedLibraryCount.h"
#include "platform/TrustedFolder.h"
#include "platform/UninstallEntry.h"
#include "platform/VelmarError.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString CliProgram = QStringLiteral("velmar_install_cli");

// The command that runs `program` with `arguments`, as the list runs it.
QString command(const QString &program, const QStringList &arguments)
{
    return join_command_line(QStringList{program} + arguments);
}

// Writes the entry; returns an empty string, or why it could not.
QString write_entry(const QString &install_folder, const InstallRecord &record)
{
    // Where there is no list, success is returned with nothing written, and register_installation
    // logs nothing.
    if (!system_lists_installations())
        return QString();
    // The programs that remove the installation, and the record they go by, where only
    // administrators write: a deployment tool runs them as an administrator.
    if (const QString why = make_trusted_folder(install_folder); !why.isEmpty())
        return why;
    const QString removers = trusted_folder(install_folder);
    QString window;
    QString cli;
    try {
        // Each front end is copied only when it stands beside the running program; the pointer in
        // its pair leaves window or cli empty otherwise.
        for (const auto &[name, copy] :
             {std::pair{InstallDefaults::WindowProgram, &window}, std::pair{CliProgram, &cli}}) {
            const QString program = relaunch_program(name);
            if (!QFileInfo(program).isFile())
                continue;
            *copy = removers + QFileInfo(program).fileName();
            copy_file_replacing(program, *copy);
        }
        // The record goes in after the copies. A VelmarError from either step becomes the returned
        // reason, and no entry is written.
        record.write(removers);
    } catch (const VelmarError &error) {
        return error.message();
    }
    // Removers in the installation folder are cleared even when neither front end was found.
    remove_legacy_removers(install_folder);
    if (window.isEmpty() && cli.isEmpty())
        return QStringLiteral("Neither %1 nor %2 is beside the running program, to remove the "
                              "installation with.")
            .arg(relaunch_program(InstallDefaults::WindowProgram), relaunch_program(CliProgram));
    // The folder without its last separator: "C:\Velmar\" would end its quoted argument with
    // an escaped quote.
    const QString folder = QDir::toNativeSeparators(QDir::cleanPath(install_folder));
    UninstallEntry entry;
    entry.display_name = QStringLiteral("Velmar (%1)").arg(folder);
    entry.display_version = record.version;
    entry.publisher = QStringLiteral("Velmar Soft");
    entry.install_location = folder;
    entry.install_date = record.written.toLocalTime().date();
    qint64 bytes = 0;
    for (const InstallRecord::File &file : record.files)
        bytes += file.length;
    // Rounded up to whole kilobytes: 1025 bytes gives 2.
    entry.estimated_size_kb = (bytes + 1023) / 1024;
    // The window program is preferred for the icon and the ordinary uninstall. The quiet uninstall
    // prefers the CLI and falls back to the window program with --quiet.
    const QString remover = window.isEmpty() ? cli : window;
    entry.display_icon = QDir::toNativeSeparators(remover) + QStringLiteral(",0");
    const QString windowCommand =
        command(QDir::toNativeSeparators(window), {QStringLiteral("--uninstall"), folder});
    const QString cliCommand =
        command(QDir::toNativeSeparators(cli),
                {QStringLiteral("--uninstall"), QStringLiteral("--folder"), folder});
    entry.uninstall_string = window.isEmpty() ? cliCommand : windowCommand;
    entry.quiet_uninstall_string =
        cli.isEmpty() ? windowCommand + QStringLiteral(" --quiet") : cliCommand;
    return write_uninstall_entry(install_folder, entry);
}

} // namespace

void register_installation(const QString &install_folder, const InstallRecord &record,
                           const StepLog &log)
{
    if (const QString why = write_entry(install_folder, record); !why.isEmpty())
        log.not_run(InstallLogLines::not_listed(why));
    else if (system_lists_installations())
        log.done(InstallLogLines::listed(uninstall_entry_key(install_folder)));
}

QStringList uninstaller_file_names()
{
    // Bare file names, with no folder, as they stand once copied into the trusted folder.
    return {QFileInfo(relaunch_program(InstallDefaults::WindowProgram)).fileName(),
            QFileInfo(relaunch_program(CliProgram)).fileName()};
}

void remove_legacy_removers(const QString &install_folder)
{
    for (const QString &program : uninstaller_file_names())
        remove_inside(install_folder, UninstallerFolder + u'/' + program);
    // rmdir only takes an empty folder, so anything else left in UninstallerFolder keeps it in
    // place.
    QDir().rmdir(install_folder + UninstallerFolder);
}

bool count_runtime_library(bool shared, bool counted, const StepLog &log)
{
    // When the library is not shared nothing is counted, and a count already made is returned as
    // it is, so one installation is never counted twice.
    if (!shared || counted)
        return counted;
    try {
        const int users = count_shared_library_up(shared_runtime_library());
        if (users == 0)
            return false; // the system keeps no count
        log.done(InstallLogLines::shared_library_counted(shared_runtime_library(), users));
        return true;
    } catch (const VelmarError &error) {
        log.not_run(error.message());
        return false;
    }
}
