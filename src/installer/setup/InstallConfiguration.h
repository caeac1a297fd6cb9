#pragma once

#include "installer/shared/firebird_metadata.h"

#include <QSet>
#include <QString>

// The suite's configuration as an installation leaves it: which login database the suite
// opens, the Firebird version, the desktop shortcuts to create, and the selected language.

// "Login_" followed by a random number from 1000001 to 9999998 (always seven digits) and
// ".vs": the name the downloaded login database is stored under.
QString draw_login_name();

// Where the suite finds its login database: for a server installation the installation
// folder + "DataBases\" + the login name; for a client the server address, ":" and the
// database path, both as typed.
QString login_db(const TInstalation_info &info, const QString &login_name);

// Writes, key by key and in this order, "velmarsoft.conf" (`conf_file`), then
// "VelmarStart_.ini" and "VelmarStart.ini" in the installation folder, but for those of them
// `kept` names (as configuration_files() does: files a person edited since the installation).
// Keys already in the files stay unless written here. Raises VelmarError at the first file that
// cannot be written; the later ones are then left alone.
void write_configuration(const QString &conf_file, const QString &install_folder,
                         int firebird_version, const QString &login_db, TActiveShortCuts shortcuts,
                         const QSet<QString> &kept = {});

// Selects the suite's language: copies "Options\Languages\<bg|en|ru>\information.ini" of the
// installation folder to "Language\information.ini", creating the folder (whose failure is
// reported with `cannot_create_folder`, a space and the folder). Raises VelmarError.
void select_language(const QString &install_folder, TLanguage language,
                     const QString &cannot_create_folder);

// The files of the installation folder that write_configuration() and select_language() write,
// relative to it with "/" between folders: files a person may edit afterwards.
const QStringList &configuration_files();
// The language's selection, of configuration_files().
inline const QString LanguageSelection = QStringLiteral("Language/information.ini");
