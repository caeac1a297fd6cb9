/*
 * Produces the login database's name and place, writes the suite's configuration files, and copies
 * the chosen language's file into place. write_configuration writes the conf file first, then each
 * start file that `kept` does not name, refusing any that is a link; select_language likewise
 * refuses a linked Language folder before creating it and copying.
 */
#include "InstallConfiguration.h"

#include "installer/files/InstallFiles.h"
#include "platform/ProfileIni.h"
#include "platform/VelmarError.h"

#include <QRandomGenerator>

QString draw_login_name()
{
    const qint64 number = QRandomGenerator::global()->bounded(qint64(1000001), qint64(9999999));
    return QStringLiteral("Login_%1.vs").arg(number);
}

QString login_db(const TInstalation_info &info, const QString &login_name)
{
    const TInstalation_mode_info &mode = info.Instalation_mode_info;
    // A client points at the server's database as server:path; a server keeps the login database
    // under DataBases in the installation folder.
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
    // The conf file is saved before the start files are checked, so a link refused below leaves it
    // already written.
    ProfileIni conf(conf_file);
    conf.writeString(QStringLiteral("Configuration"), QStringLiteral("Firebird_version"),
                     QString::number(firebird_version));
    conf.save();

    const QString start_file = native_path(install_folder, QStringLiteral("VelmarStart.ini"));
    const QString start_file_ = native_path(install_folder, QStringLiteral("VelmarStart_.ini"));
    // Both are tested before either is written, so a link in place of one leaves both untouched.
    refuse_link(start_file);
    refuse_link(start_file_);

    // VelmarStart_.ini gets only the shared login keys; VelmarStart.ini also gets the desktop and
    // show flags and one key per shortcut.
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
    // Every listed shortcut is written, "1" when chosen and "0" otherwise, so one not chosen this
    // time is switched off rather than left as the file had it.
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
    // chopped(1) drops the trailing separator, so the link test is of the folder itself.
    refuse_link(folder.chopped(1));
    make_directory_path(folder, cannot_create_folder);
    copy_file_replacing(native_path(install_folder, QStringLiteral("Options\\Languages\\")
                                                        + language_code(language)
                                                        + QStringLiteral("\\information.ini")),
                        native_path(install_folder, QStringLiteral("Language\\information.ini")));
}
