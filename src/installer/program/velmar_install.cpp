// The installer's program entry: either start an elevated copy of the installer and end, or
// show the installer's window until it closes.

#include "installer/InstallDefaults.h"
#include "installer/window/main_velmar_install.h"
#include "platform/Relaunch.h"
#include "platform/SystemInfo.h"
#include "translate/ApplicationMainForm.h"
#include "translate/unGeneralTransferConstant.h"
#include "widgets/FormLook.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (relaunch_needed(arguments, windows_version_class())) {
        // The relauncher creates no window: a core application is enough to find the program.
        QCoreApplication app(argc, argv);
        start_relaunch(InstallDefaults::WindowProgram);
        return 0;
    }

    QApplication app(argc, argv);
    // Every control is drawn the classic, unthemed way, whatever the system's visual style.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    install_font_substitutes();
    GeneralTransferConstants();

    TForm2 form;
    ApplicationMainForm::set(&form);
    form.show();
    // How the installation ended, for whatever started the installer.
    const int status = app.exec();
    return status != 0 ? status : form.exit_status();
}
