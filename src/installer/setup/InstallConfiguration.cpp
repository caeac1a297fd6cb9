#include "InstallConfiguration.h"

#include "installer/files/InstallFiles.h"
#include "installer/report/InstallLogLines.h"
#include "installer/shared/StopFlag.h"
#include "platform/ProfileIni.h"
#include "platform/ShellLaunch.h"
#include "platform/SystemInfo.h"
#include "platform/VelmarError.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

QString draw_login_name()
{
    const qint64 number = QRandomGenerator::global()->bounded(qint64(1000001), qint64(9999999));
    return QStringLiteral("Login_%1.vs").arg(number);
}

QString login_db(const TInstalation_info &info, const QString &login_name)
{
    const TInstalation_mode_info &mode = info.Instalation_mode_info;
    if (mode.Install_mode == imClient)
        return mode.Server + u':' + mode.Database_path;
    return native_path(info.install_folder, QStringLiteral("DataBases\\")) + login_name;
}

namespace {

// A file or folder of the installation that is a link is refused by name: what it names is
// elsewhere, and nothing is written through it.
void refuse_link(const QString &path)
{
    if (is_link(path))
        throw VelmarError(
            QStringLiteral("%1 is a link, which the installation does not write through.")
                .arg(path));
}

// The keys both start-up files share.
void write_login_settings(ProfileIni &ini, const QString &login_db)
{
    const QString settings = QStringLiteral("Settings");
    ini.writeString(settings, QStringLiteral("LoginDB_1"), login_db);
    ini.writeString(settings, QStringLiteral("LoginDB"), login_db);
    ini.writeString(settings, QStringLiteral("ActiveServer"), QStringLiteral("1"));
}

} // namespace

void write_configuration(const QString &conf_file, const QString &install_folder,
                         int firebird_version, const QString &login_db, TActiveShortCuts shortcuts,
                         const QSet<QString> &kept)
{
    ProfileIni conf(conf_file);
    conf.writeString(QStringLiteral("Configuration"), QStringLiteral("Firebird_version"),
                     QString::number(firebird_version));
    conf.save();

    const QString start_file = native_path(install_folder, QStringLiteral("VelmarStart.ini"));
    const QString start_file_ = native_path(install_folder, QStringLiteral("VelmarStart_.ini"));
    refuse_link(start_file);
    refuse_link(start_file_);

    if (!kept.contains(QStringLiteral("VelmarStart_.ini"))) {
        ProfileIni start_(start_file_);
        write_login_settings(start_, login_db);
        start_.save();
    }
    if (kept.contains(QStringLiteral("VelmarStart.ini")))
        return;
    ProfileIni start(start_file);
    write_login_settings(start, login_db);
    start.writeString(QStringLiteral("Settings"), QStringLiteral("set_desktop_icons"),
                      QStringLiteral("1"));
    start.writeString(QStringLiteral("Settings"), QStringLiteral("Show"), QStringLiteral("0"));
    for (TActiveShortCut shortcut : installation_shortcuts()) {
        start.writeString(QStringLiteral("installation"), shortcut_name(shortcut),
                          shortcuts.contains(shortcut) ? QStringLiteral("1") : QStringLiteral("0"));
    }
    start.save();
}

const QStringList &configuration_files()
{
    static const QStringList files = {QStringLiteral("VelmarStart_.ini"),
                                      QStringLiteral("VelmarStart.ini"), LanguageSelection};
    return files;
}

void select_language(const QString &install_folder, TLanguage language,
                     const QString &cannot_create_folder)
{
    const QString folder = native_path(install_folder, QStringLiteral("Language\\"));
    refuse_link(folder.chopped(1));
    make_directory_path(folder, cannot_create_folder);
    copy_file_replacing(native_path(install_folder, QStringLiteral("Options\\Languages\\")
                                                        + language_code(language)
                                                        + QStringLiteral("\\information.ini")),
                        native_path(install_folder, QStringLiteral("Language\\information.ini")));
}

namespace {

// The parameters that give everyone modify rights on a folder and what it will hold.
QString grant_everyone(const QString &path)
{
    return u'"' + path + QStringLiteral("\" /grant \"everyone\":(OI)(CI)M");
}

// Nothing runs without a program file under the name as given (see run_and_wait), which keeps
// the grant to everyone inert where no such program is; the step that did not run is said.
void run_post_install_step(const QString &program, const QString &parameters,
                           const PostInstallLog &log)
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
                  const PostInstallLog &log, const StopFlag &stop)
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
