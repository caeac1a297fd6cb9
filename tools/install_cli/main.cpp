// velmar_install_cli: the installation of velmar_install without a window, for sites that
// install many workstations. It starts no elevated copy of itself and no re-installer.

#include "ErrorOutput.h"
#include "InstallCommand.h"
#include "InstallOptions.h"
#include "UninstallCommand.h"
#include "VerifyCommand.h"
#include "platform/ExitStatus.h"
#include "platform/Terminal.h"
#include "platform/VelmarError.h"

#include <QCoreApplication>

#include <cstdio>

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
    if (request.help) {
        write_text(stdout, request.help_text);
        return ExitStatus::Installed;
    }
    InstallOptions &options = request.options;
    switch (request.asked) {
    case InstallationState::Asked::Verify:
        return verify_installation(options.info.install_folder);
    case InstallationState::Asked::Uninstall:
        return uninstall_installation(options.info.install_folder, options.remove_data,
                                      options.log_file);
    default:
        return install(request.asked, options);
    }
}
