#pragma once

#include "installer/shared/firebird_metadata.h"

#include <QLocale>
#include <QString>

#include <array>

// The installer's texts in one language: the main form's captions (named after its
// components), its message texts and the shortcut tree's node captions by node id.
// Label4, Label6, ComboBox2 and the tab captions are not translated and have no entry.
// Captions carry their access key after an "&", which shows as an underline, not as a
// character; each is unique on its page.
struct TInstallerTexts
{
    QString Label1;
    QString Label2;
    QString Label3;
    QString Label5;
    QString Label7;
    QString Label8;
    QString Label9;
    QString Label10;
    QString Button1;
    QString Button2;
    QString Button5;
    QString Caption; // the form's
    QString msg_enter_server;
    QString msg_enter_database_path;
    QString msg_confirm_cancel;
    QString msg_downloading;
    QString msg_cannot_create_folder;
    // Told once as the window closes: the tree came over plain http from another machine, so
    // neither the runtime library was registered nor the re-installer started.
    QString msg_downloaded_code_not_run;
    // The box that asks for a proxy's login; the two texts about the proxy take its address.
    QString proxy_login_heading;
    QString proxy_login_needed;
    QString proxy_login_refused;
    QString proxy_user;
    QString proxy_password;
    QString proxy_log_in;
    // Told at the end of an installation that did not install everything (ending_report):
    // the files not installed first (how many, and how many more than are named), then why
    // it ended. The texts about the folder take it, the others the failure.
    QString files_not_installed;
    QString files_not_installed_more;
    QString end_cancelled;
    QString end_busy;
    QString end_tree_not_fetched;
    QString end_tree_incomplete;
    QString end_configuration;
    QString end_language;
    QString end_no_result;
    // What to try when the service could not be reached (the settings file's path is the
    // argument), and when the proxy's login was not given.
    QString try_service_address;
    QString try_proxy_login;
    // The re-installer did not come with the tree (it takes the file), so it was not started.
    QString reinstaller_missing;
    // Where the install log is (InstallLog), under a box that ends an installation.
    QString log_place;
    // Asked when the folder chosen holds an installation: the folder, the version (update_version
    // with it, or nothing when the record names none) and the date it was made. Yes brings it up
    // to date with its own choices; the box's third button, update_afresh, installs anew with the
    // window's.
    QString update_question;
    QString update_version;
    QString update_afresh;
    // The install page's heading, in place of Label5, while an installation is brought up to date.
    QString update_heading;
    // The installation's record in the folder cannot be read: the folder, and why on a line of
    // its own.
    QString record_unreadable;
    // The removal of an installation (velmar_install --uninstall DIR); the texts about the
    // folder take it. The question says that the data stays. The small window that follows it
    // has a title, a line and a bar of the files removed, named for a screen reader, and Button1
    // to stop it, which asks first.
    QString uninstall_nothing;
    QString uninstall_question;
    QString uninstall_heading;
    QString uninstall_removing;
    QString uninstall_bar;
    QString uninstall_confirm_cancel;
    // How it ended (removal_report): done, with the files removed; the files kept under one of
    // two headings, and those in use; stopped, with the files removed; files that could not be
    // removed (listed after it); another failure, with why.
    QString uninstall_done;
    QString uninstall_kept_changed;
    QString uninstall_kept_data;
    QString uninstall_at_restart;
    QString uninstall_stopped;
    QString uninstall_not_removed;
    QString uninstall_failed;
    // The numbers under the progress bars (ProgressNumbers), in the language's number format:
    // megabytes done of all, the rate in kilobytes or megabytes a second, the time left, and
    // for how many seconds nothing has arrived.
    QLocale locale;
    QString progress_megabytes;
    QString progress_rate_kb;
    QString progress_rate_mb;
    QString progress_left;
    QString progress_stalled;
    std::array<QString, 2> ComboBox1; // server, client
    std::array<QString, 14> nodes;    // by node id; 0 is the root
    QString RichEdit2; // the explanation of server and client: two parts joined by CR, space, CR
};

// The texts of a language; any value other than English or Russian gives the Bulgarian ones.
const TInstallerTexts &installer_texts(TLanguage language);
