#pragma once

#include "installer/lifecycle/InstallationState.h"
#include "installer/shared/firebird_metadata.h"
#include "liveupdate/LiveUpdateSettings.h"

#include <QStringList>

#include <chrono>
#include <stdexcept>

// The unattended installation's choices, taken from the command line with the main form's
// defaults for what it leaves out.
struct InstallOptions
{
    TInstalation_info info; // the folder: --folder, or the copy of --layout
    TActiveShortCuts shortcuts = default_active_shortcuts();
    int firebird_version = 2; // --firebird-version: which login database is kept, 2 or 4
    LiveUpdateSettings service;
    bool url_given = false;     // --url named the service, not the setting or the default
    QString proxy_user;         // --proxy-user; empty: none given
    QString proxy_password;     // from --proxy-password-file or VELMAR_PROXY_PASSWORD
    QString log_file;           // --log: where the steps are recorded; empty: nowhere
    bool verify = false;        // --verify: a layout checks every file against its manifest
    bool allow_removal = false; // --allow-removal: a layout may remove most of the copy
    bool remove_data = false;   // --remove-data: an uninstall removes the site's data too
    QStringList choices_given;  // the options of an installation's choices given, "--language"…
    std::chrono::seconds give_up_after{900}; // without progress; zero never gives up
};

// What the command line asks for: --help, or what to do with the folder (an installation, which
// brings one that is there up to date; --repair, --afresh, --layout, --verify, --uninstall).
struct InstallRequest
{
    bool help = false;
    QString help_text;
    InstallationState::Asked asked = InstallationState::Asked::Install;
    InstallOptions options;
};

// A command line that cannot be followed; its message says why.
class UsageError : public std::runtime_error
{
public:
    explicit UsageError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The environment variable that may hold the password of --proxy-user, which never goes on the
// command line, where other users of the machine can read it.
inline constexpr char ProxyPasswordVariable[] = "VELMAR_PROXY_PASSWORD";

// Reads the command line (`arguments` with the program first). Raises UsageError, and
// VelmarError when the system's defaults or the settings file cannot be read.
InstallRequest parse_install_request(const QStringList &arguments);
