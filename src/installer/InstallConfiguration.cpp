/*
 * Sets up an installation once its files are in place. It draws a name for the login database and
 * works out the database a start-up file points at. write_configuration writes the Firebird
 * version into `conf_file`, then the two start-up files in the installation folder: both get the
 * same login keys, and only VelmarStart.ini gets the icon, Show and shortcut keys. Each file is
 * saved on its own. select_language copies the chosen language's information.ini into the Language
 * folder.
 */
#include "InstallConfiguration.h"

#include "InstallFiles.h"
#include "platform/ProfileIni.h"

#include <QRandomGenerator>

QString draw_login_name()
{
    // bounded(low, high) excludes `high`, so the number runs from 1000001 to 9999998 and always
    // has seven digits, as in "Login_1234567.vs".
    const qint64 number = QRandomGenerator::global()->bounded(qint64(1000001), qint64(9999999));
    return QStringLiteral("Login_%1.vs").arg(number);
}

QString login_db(const TInstalation_info &info, const QString &login_name)
{
    const TInstalation_mode_info &mode = info.Instalation_mode_info;
    // A client points at the server's database as server:path; other modes point at the drawn file
    // in the installation's own DataBases folder.
    if (mode.Install_mode == imClient)
        return mode.Server + u':' + mode.Database_path;
    // native_path adds nothing between the two parts, so install_folder must already end with a
    // separator.
    return native_path(info.install_folder, QStringLiteral("DataBases\\")) + login_name;
}

namespace {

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
                         int firebird_version, const QString &login_db, TActiveShortCuts shortcuts)
{
    ProfileIni conf(conf_file);
    conf.writeString(QStringLiteral("Configuration"), QStringLiteral("Firebird_version"),
                     QString::number(firebird_version));
    conf.save();

    ProfileIni start_(native_path(install_folder, QStringLiteral("VelmarStart_.ini")));
    write_login_settings(start_, login_db);
    start_.save();

    ProfileIni start(native_path(install_folder, QStringLiteral("VelmarStart.ini")));
    write_login_settings(start, login_db);
    start.writeString(QStringLiteral("Settings"), QStringLiteral("set_desktop_icons"),
                      QStringLiteral("1"));
    start.writeString(QStringLiteral("Settings"), QStringLiteral("Show"), QStringLiteral("0"));
    // Every known shortcut gets a key, so one not chosen is written as "0" rather than left out.
    for (TActiveShortCut shortcut : installation_shortcuts()) {
        start.writeString(QStringLiteral("installation"), shortcut_name(shortcut),
                          shortcuts.contains(shortcut) ? QStringLiteral("1") : QStringLiteral("0"));
    }
    start.save();
}

void select_language(const QString &install_folder, TLanguage language,
                     const QString &cannot_create_folder)
{
    // Raises VelmarError with `cannot_create_folder` when the Language folder cannot be made; the
    // copy then replaces any information.ini already there.
    make_directory_path(native_path(install_folder, QStringLiteral("Language\\")),
                        cannot_create_folder);
    copy_file_replacing(native_path(install_folder, QStringLiteral("Options\\Languages\\")
                                                        + language_code(language)
                                                        + QStringLiteral("\\information.ini")),
                        native_path(install_folder, QStringLiteral("Language\\information.ini")));
}
