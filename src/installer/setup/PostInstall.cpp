#include "PostInstall.h"

#include "installer/files/InstallFiles.h"
#include "installer/report/InstallLogLines.h"
#include "installer/shared/StopFlag.h"
#include "platform/ShellLaunch.h"
#include "platform/SystemInfo.h"
#include "platform/VelmarError.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

// The parameters that give everyone modify rights on a folder and what it will hold.
QString grant_everyone(const QString &path)
{
    return u'"' + path + QStringLiteral("\" /grant \"everyone\":(OI)(CI)M");
}

// Nothing runs without a program file under the name as given (see run_and_wait), which keeps
// the grant to everyone inert where no such program is; the step that did not run is said.
void run_post_install_step(const QString &program, const QString &parameters, const StepLog &log)
{
    const RunOutcome ran = run_elevated_and_wait(program, parameters);
    const QString line = InstallLogLines::program(program, parameters, ran);
    if (ran == RunOutcome::Ended)
        log.done(line);
    else
        log.not_run(line);
}

} // namespace

QString shared_runtime_library()
{
    return system_folder() + QStringLiteral("midas.dll");
}

bool post_install(const QString &install_folder, bool code_may_run, const QUrl &service,
                  const StepLog &log, const StopFlag &stop)
{
    if (!has_system_folder()) {
        log.done(InstallLogLines::post_install_not_here());
        return false;
    }
    bool shared = false;
    try {
        if (code_may_run) {
            const QString from = native_path(install_folder, QStringLiteral("midas.dll"));
            const QString midas = shared_runtime_library();
            copy_file_replacing(from, midas);
            shared = true;
            log.done(InstallLogLines::copied(from, midas));
            stop.check();
            run_post_install_step(QStringLiteral("regsvr32"), u' ' + midas, log);
        } else {
            log.not_run(InstallLogLines::untrusted_source(service));
        }
        stop.check();
        const QString folder =
            QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(install_folder).absoluteFilePath()));
        run_post_install_step(QStringLiteral("icacls.exe"), grant_everyone(folder), log);
        stop.check();
        run_post_install_step(QStringLiteral("icacls.exe"),
                              grant_everyone(QStringLiteral("c:\\temp")), log);
    } catch (const std::exception &failure) {
        log.not_run(InstallLogLines::post_install_stopped(message_of(failure)));
    }
    return shared;
}
