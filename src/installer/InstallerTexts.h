#pragma once

#include "firebird_metadata.h"

#include <QString>

#include <array>

// The installer's texts in one language: the main form's captions (named after its
// components), its message texts and the shortcut tree's node captions by node id.
// Label4, Label6, ComboBox2 and the tab captions are not translated and have no entry.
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
    std::array<QString, 2> ComboBox1; // server, client
    std::array<QString, 14> nodes;    // by node id; 0 is the root
    QString RichEdit2; // the explanation of server and client: two parts joined by CR, space, CR
};

// The texts of a language; any value other than English or Russian gives the Bulgarian ones.
const TInstallerTexts &installer_texts(TLanguage language);
