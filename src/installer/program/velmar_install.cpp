// The installer's program entry: either start an elevated copy of the installer and end, or
// show the installer's window until it closes, or remove an installation (--uninstall).

#include "installer/report/InstallLog.h"
#include "installer/shared/InstallDefaults.h"
#include "installer/window/BoxLanguage.h"
#include "installer/window/UninstallWindow.h"
#include "installer/window/WindowArguments.h"
#include "installer/window/main_velmar_install.h"
#include "msgbox/MsgBUnit.h"
#include "platform/ExitStatus.h"
#include "platform/Relaunch.h"
#include "platform/SystemInfo.h"
#include "platform/VelmarError.h"
#include "translate/ApplicationMainForm.h"
#include "translate/unGeneralTransferConstant.h"
#include "widgets/FormLook.h"

#include <QApplication>
#include <QStyleFactory>

namespace {

// Tells what the command line asked for or got wrong, in English as its options are, and gives
// the program's exit status.
int answer_command_line(const WindowArguments &given, const QString &default_log)
{
    if (given.quiet)
        return given.error.isEmpty() ? ExitStatus::Installed : ExitStatus::Usage;
    BoxLanguage boxes;
    boxes.use(lEnglish);
    const QString usage = WindowArguments::usage(default_log);
    if (!given.error.isEmpty()) {
        show_error_message(given.error + QStringLiteral("\n\n") + usage, QStringLiteral("ГРЕШКА"));
        return ExitStatus::Usage;
    }
    show_info_message(usage, QStringLiteral("ИНФОРМАЦИЯ"), false);
    return ExitStatus::Installed;
}

} // namespace

int main(int argc, char *argv[])
{
    // The application object first: it reads the command line as the system gave it, so a log
    // file's name keeps every character.
    QApplication app(argc, argv);
    const WindowArguments given = WindowArguments::parse(QCoreApplication::arguments());
    const bool answer = given.help || !given.error.isEmpty();
    // A quiet removal runs as started: a deployment tool starts it with the rights it needs and
    // waits for its exit status, which a relaunched copy would not hand back.
    if (!answer && !given.quiet
        && relaunch_needed(QCoreApplication::arguments(), windows_version_class())) {
        start_relaunch(InstallDefaults::WindowProgram, given.options());
        return 0;
    }

    // Every control is drawn the classic, unthemed way, whatever the system's visual style.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    install_font_substitutes();
    GeneralTransferConstants();
    const QString default_log = InstallLog::window_log_file();
    if (answer)
        return answer_command_line(given, default_log);

    // A log the person named must be kept; the window's own is kept where it can be.
    std::unique_ptr<InstallLog> log;
    try {
        log = given.log_file.isEmpty() ? InstallLog::open_window_log(default_log)
                                       : std::make_unique<InstallLog>(given.log_file);
    } catch (const VelmarError &error) {
        if (!given.log_file.isEmpty()) {
            if (!given.quiet)
                show_error_message(error.message(), QStringLiteral("ГРЕШКА"));
            return ExitStatus::Failed;
        }
    }
    if (!given.uninstall_folder.isEmpty()) {
        return given.quiet ? uninstall_quietly(given.uninstall_folder, log.get())
                           : uninstall_with_window(given.uninstall_folder, log.get());
    }

    TForm2 form;
    form.set_log(std::move(log));
    ApplicationMainForm::set(&form);
    form.show();
    // How the installation ended, for whatever started the installer.
    const int status = app.exec();
    return status != 0 ? status : form.exit_status();
}
