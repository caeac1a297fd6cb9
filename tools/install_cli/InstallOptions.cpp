/*
 * Turns the install tool's command line into an InstallRequest: the command asked of the folder,
 * and the InstallOptions that run uses. One table of OptionRow drives every step. It registers
 * each option with QCommandLineParser, groups them in --help, says with a bit per Asked which
 * commands accept each, and holds a `take` that writes the option's value into the request.
 * parse_install_request parses the line and returns at once for --help. It then picks the command
 * with asked_of, refuses options meant for other commands through not_for, and loads the site's
 * service settings before the takes run. Each bad value ends as a UsageError.
 */
#include "InstallOptions.h"

#include "HelpText.h"
#include "installer/report/InstallerTexts.h"
#include "installer/shared/InstallDefaults.h"
#include "platform/ExitStatus.h"
#include "platform/ProgramFolder.h"
#include "platform/Terminal.h"
#include "platform/VelmarError.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using Asked = InstallationState::Asked;

// The commands an option is for, a bit for each.
using Commands = unsigned;
// Gives the command's bit. For example, an Asked whose underlying value is 2 gives 1u << 2 = 4.
// OR-ing such bits builds a row's set, and `row.commands & command(asked)` tests it. Every Asked
// value must stay below the bit width of unsigned.
constexpr Commands command(Asked asked)
{
    return 1u << unsigned(asked);
}
// An installation's choices: a new installation's only.
constexpr Commands NewInstallation = command(Asked::Install) | command(Asked::Afresh);
// What asks the service.
constexpr Commands Fetching = NewInstallation | command(Asked::Repair) | command(Asked::Layout);

// The parts of --help, in its order.
enum class Group { General, Installing, Maintenance, SiteCopy, Network };
// Indexed by Group's underlying value in help_of, so these headings must stay in the enum's order.
const QString GroupHeadings[] = {
    QStringLiteral("Options:"),
    QStringLiteral("Installing:"),
    QStringLiteral("Checking, mending, removing:"),
    QStringLiteral("A site's own copy:"),
    QStringLiteral("Network:"),
};

// The command line as it is read.
struct Reading
{
    // Reading only holds references. It lives during the takes in parse_install_request, and takes
    // use it to look at options other than their own.
    const QCommandLineParser &parser;
    InstallRequest &request;

    // Takes write straight into the request that parse_install_request returns.
    InstallOptions &options() const { return request.options; }
    bool isSet(const QString &name) const { return parser.isSet(name); }
    QString value(const QString &name) const { return parser.value(name); }
};

// One option of the command line: its names (the long one last), its value's name in the help
// (none for a switch) and its default there, the part of the help it is told in and what it
// says, the commands it is for, and what it sets from its value; an option with a default is
// taken also when it is not given, an option without a `take` is read by another's.
struct OptionRow
{
    // The last name is the one name() gives. For example, {"h", "help"} is looked up, checked and
    // named in messages as "help".
    QStringList names;
    QString value;
    // A non-empty default makes the parser report it as the value and makes the row's take run
    // even when the option is absent.
    QString default_value;
    Group group;
    QString help;
    // Tested against command(asked) twice: to refuse a given option meant for another command, and
    // to skip a take (with its default) that this command does not use.
    Commands commands;
    // Empty for --help, --afresh, --repair and --uninstall, which only steer asked_of. It is also
    // empty for --server and --database-path, which take_mode reads.
    std::function<void(const Reading &reading, const QString &value)> take;

    const QString &name() const { return names.constLast(); }
};

// The folder as an absolute path ending with a separator, as the suite's files name it.
QString install_folder(const QString &folder)
{
    // A value of only spaces is refused as well as an empty one.
    if (folder.trimmed().isEmpty())
        throw UsageError(QStringLiteral("--folder needs a folder."));
    // A relative folder is resolved against the working directory, then put in native separators,
    // and then given the trailing separator.
    return ProgramFolder::withTrailingSeparator(
        QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath()));
}

QString all_shortcut_names()
{
    return shortcut_names(TActiveShortCuts::fromBits(0xFFFF)).join(u", ");
}

// Names are split on commas and trimmed, and empty pieces from ",," or a trailing comma are
// dropped. An empty list gives an empty set, which the help says creates no shortcuts. One unknown
// name refuses the whole list.
TActiveShortCuts shortcuts(const QString &list)
{
    TActiveShortCuts set;
    for (const QString &name : list.split(u',', Qt::SkipEmptyParts)) {
        const std::optional<TActiveShortCut> shortcut = shortcut_from_name(name.trimmed());
        if (!shortcut) {
            throw UsageError(QStringLiteral("\"%1\" is no shortcut. The shortcuts are: %2.")
                                 .arg(name.trimmed(), all_shortcut_names()));
        }
        set.insert(*shortcut);
    }
    return set;
}

// A client's server, as typed, untrimmed, like the form's fields, and its database path; only a
// blank one is refused.
void take_mode(const Reading &reading, const QString &mode)
{
    // A reference into the request's options, so every assignment below lands there directly.
    TInstalation_mode_info &chosen = reading.options().info.Instalation_mode_info;
    const QString server = QStringLiteral("server");
    const QString databasePath = QStringLiteral("database-path");
    // --mode has the default "server", so this runs for every new installation. Given without
    // --mode client, --server db1 reaches the server branch and is refused.
    if (mode == u"client") {
        chosen.Install_mode = imClient;
        chosen.Server = reading.value(server);
        // Without --database-path the client takes InstallDefaults::database_path().
        chosen.Database_path = reading.isSet(databasePath) ? reading.value(databasePath)
                                                           : InstallDefaults::database_path();
        // Values are assigned before they are checked. A failing check throws, so the half-filled
        // request is never returned.
        if (!reading.isSet(server))
            throw UsageError(QStringLiteral("--mode client needs --server ADDR."));
        // Trimming here is only for the test; the stored Server keeps its spaces.
        if (chosen.Server.trimmed().isEmpty())
            throw UsageError(QStringLiteral("--server needs an address."));
        if (chosen.Database_path.trimmed().isEmpty())
            throw UsageError(QStringLiteral("--database-path needs a path."));
    } else if (mode == u"server") {
        if (reading.isSet(server) || reading.isSet(databasePath))
            throw UsageError(QStringLiteral("--server and --database-path are for --mode client."));
    } else {
        throw UsageError(QStringLiteral("--mode is server or client."));
    }
}

// A password file's first line, without its line end: a file of a line, as `echo` writes it, or
// of the password alone.
QString password_from(const QString &path)
{
    // Reading one byte more than the cap tells a file at the cap from a longer one. A file of
    // 65536 bytes passes, while one of 65537 reads 65537 bytes and is refused.
    constexpr qint64 MaxPasswordFile = 64 * 1024;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UsageError(QStringLiteral("Cannot read the proxy password file %1: %2")
                             .arg(QDir::toNativeSeparators(path), file.errorString()));
    const QByteArray bytes = file.read(MaxPasswordFile + 1);
    if (bytes.size() > MaxPasswordFile)
        throw UsageError(QStringLiteral("The proxy password file %1 is no password: it is longer "
                                        "than 64 KiB.")
                             .arg(QDir::toNativeSeparators(path)));
    // A file that ends without a line end holds its password all the same.
    const qsizetype end = bytes.indexOf('\n');
    // The first line only. "secret\r\n" becomes "secret\r" here and "secret" after the chop below,
    // so CRLF and LF files give the same password.
    QByteArray line = end < 0 ? bytes : bytes.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    // An empty first line is refused even when a later line holds text.
    if (line.isEmpty())
        throw UsageError(QStringLiteral("The proxy password file %1 holds no password on its first "
                                        "line.")
                             .arg(QDir::toNativeSeparators(path)));
    // The file's bytes are taken as UTF-8.
    return QString::fromUtf8(line);
}

// Runs only when --proxy-user is given, since the row has no default. The empty-user test is not
// trimmed, so " " passes.
void take_proxy_user(const Reading &reading, const QString &user)
{
    InstallOptions &options = reading.options();
    options.proxy_user = user;
    if (options.proxy_user.isEmpty())
        throw UsageError(QStringLiteral("--proxy-user needs a user."));
    // The file is read before the environment variable. With both present, the file's password is
    // the one used.
    if (reading.isSet(QStringLiteral("proxy-password-file")))
        options.proxy_password =
            password_from(reading.value(QStringLiteral("proxy-password-file")));
    else if (qEnvironmentVariableIsSet(ProxyPasswordVariable))
        options.proxy_password = qEnvironmentVariable(ProxyPasswordVariable);
    else
        throw UsageError(QStringLiteral("--proxy-user needs its password: --proxy-password-file "
                                        "FILE, or the environment variable %1.")
                             .arg(QLatin1String(ProxyPasswordVariable)));
}

// A value that a setting of the system may refuse, said as a mistake of the command line.
template <typename Take> void as_usage(Take take)
{
    // Errors the system raises for a value, such as a proxy ProxySetting::parse refuses, leave as
    // UsageError, so they end with the usage exit status like other bad options.
    try {
        take();
    } catch (const VelmarError &error) {
        throw UsageError(error.message());
    }
}

// What the program does, and its exit statuses.
QString description()
{
    // The .arg calls fill %1 to %7 in the order of the statuses listed in the text.
    return QStringLiteral(
               "Installs the Velmar suite from the live-update service without a window: the same "
               "installation as velmar_install, with the choices given as options.\n"
               "Run again into a folder that holds an installation, it brings that up to date "
               "with the choices it was made with: it fetches only the files the service changed "
               "since, and removes those it no longer lists.\n"
               "Exit status: %1 when the files, the configuration and the language file were all "
               "written (with --verify: when the installation is intact); %2 when the "
               "installation failed; %3 for a bad command line; %4 when interrupted; %5 when "
               "another installation into the same folder is running; %6 when the folder holds "
               "no installation to verify, repair or remove; %7 when --verify finds files "
               "missing or changed.")
               .arg(ExitStatus::Installed)
               .arg(ExitStatus::Failed)
               .arg(ExitStatus::Usage)
               .arg(ExitStatus::Cancelled)
               .arg(ExitStatus::Busy)
               .arg(ExitStatus::NothingInstalled)
               .arg(ExitStatus::Damaged)
           + (ExitStatus::RestartNeeded == ExitStatus::Installed
                  ? QString()
                  : QStringLiteral(" With --uninstall: %1 when files in use go as Windows next "
                                   "starts.")
                        .arg(ExitStatus::RestartNeeded));
}

// Every option, in the order of the help and in the order their values are taken.
QList<OptionRow> option_table()
{
    // Every command accepts --help.
    const Commands any = Fetching | command(Asked::Verify) | command(Asked::Uninstall);
    const Commands installation = NewInstallation | command(Asked::Repair);
    // Builds a take that sets the given bool member of InstallOptions to true and ignores the
    // value; switches have none.
    const auto flag = [](bool InstallOptions::*member) {
        return [member](const Reading &reading, const QString &) {
            reading.options().*member = true;
        };
    };
    return {
        {{QStringLiteral("h"), QStringLiteral("help")},
         {},
         {},
         Group::General,
         QStringLiteral("Shows this help."),
         any,
         {}},
        {{QStringLiteral("log")},
         QStringLiteral("FILE"),
         {},
         Group::General,
         QStringLiteral("Appends a line per step, with its time, to FILE (UTF-8)."),
         Fetching | command(Asked::Uninstall),
         [](const Reading &reading, const QString &file) {
             // --log is accepted for the fetching commands and --uninstall, not for --verify.
             if (file.trimmed().isEmpty())
                 throw UsageError(QStringLiteral("--log needs a file."));
             // Said with the platform's separators wherever the run names it.
             reading.options().log_file = QDir::toNativeSeparators(file);
         }},

        {{QStringLiteral("folder")},
         QStringLiteral("DIR"),
         {},
         Group::Installing,
         QStringLiteral("The installation folder (default: %1).")
             .arg(unbroken(default_install_folder())),
         installation | command(Asked::Verify) | command(Asked::Uninstall),
         [](const Reading &reading, const QString &folder) {
             reading.options().info.install_folder = install_folder(folder);
         }},
        {{QStringLiteral("language")},
         QStringLiteral("bg|en|ru"),
         QStringLiteral("bg"),
         Group::Installing,
         QStringLiteral("The suite's language: bg, en or ru (default: bg)."),
         NewInstallation,
         [](const Reading &reading, const QString &code) {
             // An unknown code gives no language and is refused.
             const std::optional<TLanguage> language = language_from_code(code);
             if (!language)
                 throw UsageError(QStringLiteral("--language is bg, en or ru."));
             reading.options().info.Language = *language;
         }},
        {{QStringLiteral("mode")},
         QStringLiteral("server|client"),
         QStringLiteral("server"),
         Group::Installing,
         QStringLiteral("server: the login database is installed here; client: the suite uses "
                        "the one on --server (default: server)."),
         NewInstallation,
         take_mode},
        {{QStringLiteral("server")},
         QStringLiteral("ADDR"),
         {},
         Group::Installing,
         QStringLiteral("Client only: the server's address."),
         NewInstallation,
         {}},
        {{QStringLiteral("database-path")},
         QStringLiteral("PATH"),
         {},
         Group::Installing,
         QStringLiteral("Client only: the login database's path on the server (default: %1).")
             .arg(unbroken(InstallDefaults::database_path())),
         NewInstallation,
         {}},
        {{QStringLiteral("shortcuts")},
         QStringLiteral("NAME,..."),
         {},
         Group::Installing,
         QStringLiteral("The desktop shortcuts to create, separated by commas, from the list "
                        "below (default: %1; an empty list creates none).")
             .arg(shortcut_names(default_active_shortcuts()).join(u", ")),
         NewInstallation,
         [](const Reading &reading, const QString &list) {
             reading.options().shortcuts = shortcuts(list);
         }},
        {{QStringLiteral("firebird-version")},
         QStringLiteral("2|4"),
         QString::number(InstallDefaults::FirebirdVersion),
         Group::Installing,
         QStringLiteral("The Firebird version of the suite's login database: 2 keeps the "
                        "service's LOGIN.GDB, 4 its LOGIN.FB4 (default: %1, as velmar_install "
                        "installs).")
             .arg(InstallDefaults::FirebirdVersion),
         NewInstallation,
         [](const Reading &reading, const QString &version) {
             if (version != u"2" && version != u"4")
                 throw UsageError(QStringLiteral("--firebird-version is 2 or 4."));
             reading.options().firebird_version = version.toInt();
         }},
        {{QStringLiteral("afresh")},
         {},
         {},
         Group::Installing,
         QStringLiteral("Installs into a folder that holds an installation as into a new one, "
                        "with the choices given: every file is fetched again."),
         command(Asked::Afresh),
         {}},

        {{QStringLiteral("verify")},
         {},
         {},
         Group::Maintenance,
         QStringLiteral("With --folder: compares the installation there with its record "
                        "(.velmar_install.record) and says what is missing or changed, without "
                        "the service. With --layout: checks every file against the manifest and "
                        "fetches what differs."),
         command(Asked::Verify) | command(Asked::Layout),
         flag(&InstallOptions::verify)},
        {{QStringLiteral("repair")},
         {},
         {},
         Group::Maintenance,
         QStringLiteral("With --folder: fetches again the files of the installation there that "
                        "are missing or changed, with the choices it was made with. The site's "
                        "data, and configuration files edited since, stay as they are."),
         command(Asked::Repair),
         {}},
        {{QStringLiteral("uninstall")},
         {},
         {},
         Group::Maintenance,
         QStringLiteral("With --folder: removes the installation there, the files its record "
                        "names and nothing else. A file changed since the installation stays, "
                        "and so do the login database and everything under DataBases."),
         command(Asked::Uninstall),
         {}},
        {{QStringLiteral("remove-data")},
         {},
         {},
         Group::Maintenance,
         QStringLiteral("With --uninstall: removes the login database and everything under "
                        "DataBases that the installation put there too, changed or not."),
         command(Asked::Uninstall),
         flag(&InstallOptions::remove_data)},

        {{QStringLiteral("layout")},
         QStringLiteral("DIR"),
         {},
         Group::SiteCopy,
         QStringLiteral("Instead of installing, fetches the tree exactly as the service lists it "
                        "into DIR, a site's own copy for velmar_liveupdate_mirror --root DIR, "
                        "with a manifest of every file's SHA-256 (DIR/.velmar-layout.json). Run "
                        "again, it brings DIR up to date: it fetches what changed and removes "
                        "what is no longer listed."),
         command(Asked::Layout),
         [](const Reading &reading, const QString &folder) {
             if (folder.trimmed().isEmpty())
                 throw UsageError(QStringLiteral("--layout needs a folder."));
             reading.options().info.install_folder = install_folder(folder);
         }},
        {{QStringLiteral("allow-removal")},
         {},
         {},
         Group::SiteCopy,
         QStringLiteral("With --layout or an update: lets a listing that leaves out most of the "
                        "copy or the installation, or all of it, remove those files; without it "
                        "such a listing is taken for a fault of the service and the folder is "
                        "left as it was."),
         command(Asked::Install) | command(Asked::Layout),
         flag(&InstallOptions::allow_removal)},

        {{QStringLiteral("url")},
         QStringLiteral("URL"),
         {},
         Group::Network,
         QStringLiteral("The live-update service's address (default: the setting in "
                        "velmar_install.ini, else %1).")
             .arg(LiveUpdateSettings::DefaultUrl),
         Fetching,
         [](const Reading &reading, const QString &url) {
             const QUrl endpoint(url, QUrl::StrictMode);
             if (!endpoint.isValid() || endpoint.host().isEmpty()
                 || (endpoint.scheme() != u"http" && endpoint.scheme() != u"https"))
                 throw UsageError(
                     QStringLiteral("\"%1\" is not an http or https address.").arg(url));
             reading.options().service.url = url;
             // Kept apart from the value, so the run can tell a typed address from one that came
             // from the settings.
             reading.options().url_given = true;
         }},
        {{QStringLiteral("namespace")},
         QStringLiteral("NS"),
         {},
         Group::Network,
         QStringLiteral("The service's namespace (default: the setting, else %1).")
             .arg(LiveUpdateSettings::DefaultNamespace),
         Fetching,
         [](const Reading &reading, const QString &serviceNamespace) {
             if (serviceNamespace.isEmpty())
                 throw UsageError(QStringLiteral("--namespace needs a namespace."));
             reading.options().service.serviceNamespace = serviceNamespace;
         }},
        {{QStringLiteral("give-up-after")},
         QStringLiteral("SECONDS"),
         QStringLiteral("900"),
         Group::Network,
         QStringLiteral("Ends the installation as failed after this many seconds without a byte "
                        "received; 0 retries for ever (default: 900)."),
         Fetching,
         [](const Reading &reading, const QString &seconds) {
             // toUInt fails on "-5", "1.5" or "" and passes "0", which the help reads as retrying
             // for ever. The value is written before the test, and a failed test throws.
             bool ok = false;
             reading.options().give_up_after = std::chrono::seconds(seconds.toUInt(&ok));
             if (!ok)
                 throw UsageError(QStringLiteral("--give-up-after takes a number of seconds."));
         }},
        {{QStringLiteral("connections")},
         QStringLiteral("N"),
         {},
         Group::Network,
         QStringLiteral("Requests in flight at once while the files download, 1 to %1; 1 "
                        "fetches one file after the other (default: the setting, else %2).")
             .arg(LiveUpdateSettings::MaxConnections)
             .arg(LiveUpdateSettings::DefaultConnections),
         Fetching,
         [](const Reading &reading, const QString &number) {
             bool ok = false;
             const int count = number.toInt(&ok);
             // The count must be from 1 to LiveUpdateSettings::MaxConnections, both ends included.
             if (!ok || count < 1 || count > LiveUpdateSettings::MaxConnections)
                 throw UsageError(QStringLiteral("--connections takes a number from 1 to %1.")
                                      .arg(LiveUpdateSettings::MaxConnections));
             reading.options().service.connections = count;
         }},
        {{QStringLiteral("limit-rate")},
         QStringLiteral("RATE"),
         {},
         Group::Network,
         QStringLiteral("Receives at most RATE bytes a second from the network, all connections "
                        "together, averaged over a few seconds (the files travel base64-encoded, "
                        "a third larger than on disk): a number, or with K, M or G for KiB, MiB "
                        "or GiB (4M); 0 for no cap (default: max_rate in the settings, else "
                        "none)."),
         Fetching,
         [](const Reading &reading, const QString &text) {
             // An empty optional from parseRate is the only case refused here.
             const std::optional<qint64> rate = LiveUpdateSettings::parseRate(text);
             if (!rate)
                 throw UsageError(QStringLiteral("--limit-rate takes bytes a second, or a number "
                                                 "with K, M or G (4M)."));
             reading.options().service.maxRate = *rate;
         }},
        {{QStringLiteral("proxy")},
         QStringLiteral("URL"),
         {},
         Group::Network,
         QStringLiteral("The proxy to go through: [http://]host:port, or socks5h://host:port "
                        "(default: the setting, else the system's proxy settings)."),
         Fetching,
         [](const Reading &reading, const QString &proxy) {
             // --proxy comes before --no-proxy in the table, so the conflict of the two is caught
             // in this take.
             if (reading.isSet(QStringLiteral("no-proxy")))
                 throw UsageError(QStringLiteral("--proxy and --no-proxy exclude each other."));
             if (proxy.trimmed().isEmpty())
                 throw UsageError(QStringLiteral("--proxy needs an address."));
             // Whatever ProxySetting::parse throws as VelmarError becomes a usage error through
             // as_usage.
             as_usage([&] { reading.options().service.proxy = ProxySetting::parse(proxy); });
         }},
        {{QStringLiteral("no-proxy")},
         {},
         {},
         Group::Network,
         QStringLiteral("Goes to the service without a proxy."),
         Fetching,
         [](const Reading &reading, const QString &) {
             reading.options().service.proxy = ProxySetting::parse(QStringLiteral("none"));
         }},
        {{QStringLiteral("proxy-user")},
         QStringLiteral("USER"),
         {},
         Group::Network,
         QStringLiteral("The user of the proxy's login, with its password from "
                        "--proxy-password-file or the environment variable %1. Without it, a "
                        "proxy that asks for a login gets the signed-in user's own where it "
                        "takes it (NTLM or Negotiate).")
             .arg(QLatin1String(ProxyPasswordVariable)),
         Fetching,
         take_proxy_user},
        {{QStringLiteral("proxy-password-file")},
         QStringLiteral("FILE"),
         {},
         Group::Network,
         QStringLiteral("The file whose first line is the password of --proxy-user."),
         Fetching,
         [](const Reading &reading, const QString &) {
             // Checks only that --proxy-user is there. The file itself is read by take_proxy_user,
             // which runs earlier in table order.
             if (!reading.isSet(QStringLiteral("proxy-user")))
                 throw UsageError(
                     QStringLiteral("--proxy-password-file is the password of --proxy-user."));
         }},
    };
}

// What is said of `row` given for the command `asked`, which it is not for.
QString not_for(const OptionRow &row, Asked asked)
{
    // The tests go from the narrowest case to the broadest, and the first that matches gives the
    // message. --remove-data on an update says it is for --uninstall. --language with --verify
    // says it is not for --verify of an installation. --allow-removal with --repair says it is for
    // an update or --layout. --language with --repair falls through to the last message.
    const QString option = QStringLiteral("--") + row.name();
    if (row.commands == command(Asked::Uninstall))
        return QStringLiteral("%1 is for --uninstall.").arg(option);
    if (asked == Asked::Verify || asked == Asked::Uninstall)
        return QStringLiteral("%1 is not for --%2 of an installation.")
            .arg(option, asked == Asked::Verify ? u"verify" : u"uninstall");
    if (row.commands == command(Asked::Layout))
        return QStringLiteral("%1 is for --layout.").arg(option);
    if (asked == Asked::Layout)
        return QStringLiteral("%1 is for an installation, not for --layout.").arg(option);
    if (row.commands == (command(Asked::Install) | command(Asked::Layout)))
        return QStringLiteral("%1 is for an update or --layout.").arg(option);
    // Afresh is refused only when Repair was chosen, since asked_of picks Repair over Afresh.
    if (row.commands == command(Asked::Afresh))
        return QStringLiteral("--repair and --afresh exclude each other.");
    return QStringLiteral("%1 is for a new installation: a repair keeps the choices the "
                          "installation was made with.")
        .arg(option);
}

// What the folder is asked for: looking at an installation, or removing it, comes before any
// run that fetches.
Asked asked_of(const QCommandLineParser &parser)
{
    // The order of the tests sets the precedence: verify without layout, then uninstall, layout,
    // repair and afresh, and install when none is set. With --uninstall --repair the command is
    // Uninstall, and --repair is then refused by not_for.
    const bool layout = parser.isSet(QStringLiteral("layout"));
    if (parser.isSet(QStringLiteral("verify")) && !layout)
        return Asked::Verify;
    if (parser.isSet(QStringLiteral("uninstall")))
        return Asked::Uninstall;
    if (layout)
        return Asked::Layout;
    if (parser.isSet(QStringLiteral("repair")))
        return Asked::Repair;
    return parser.isSet(QStringLiteral("afresh")) ? Asked::Afresh : Asked::Install;
}

// The help fits the terminal it is read on, however narrow (a line longer than the terminal is
// broken by it mid-word), and no wider than reads well; a file or a pipe gets 80 columns.
int help_columns()
{
    // A positive count means a terminal. For example, 150 columns give 100 and 12 give 20, while a
    // file or pipe gives 80.
    const int columns = terminal_columns(stdout);
    return columns > 0 ? std::clamp(columns, 20, 100) : 80;
}

QString help_of(const QList<OptionRow> &rows, const QString &program)
{
    QList<HelpTable> tables;
    // One table per heading, even if no row falls in it, with rows kept in the option table's
    // order.
    for (qsizetype group = 0; group < qsizetype(std::size(GroupHeadings)); ++group) {
        HelpTable table{GroupHeadings[group], {}};
        for (const OptionRow &row : rows) {
            if (row.group != Group(group))
                continue;
            QStringList names;
            for (const QString &name : row.names)
                names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
            const QString value =
                row.value.isEmpty() ? QString() : QStringLiteral(" <") + row.value + u'>';
            table.rows.append({names.join(u", ") + value, row.help});
        }
        tables << table;
    }
    // Every shortcut's name with its caption in the window, in English as the help is.
    HelpTable shortcuts{
        QStringLiteral("Shortcuts of --shortcuts, with their captions in the window:"), {}};
    // The captions come from the English texts so the help stays in one language.
    const TInstallerTexts &texts = installer_texts(lEnglish);
    for (TActiveShortCut shortcut : installation_shortcuts())
        shortcuts.rows.append(
            {shortcut_name(shortcut), texts.nodes.at(*node_of_shortcut(shortcut))});
    tables << shortcuts;
    return help_text(QStringLiteral("Usage: %1 [options]").arg(program), description(), tables,
                     help_columns());
}

} // namespace

InstallRequest parse_install_request(const QStringList &arguments)
{
    // The table is built once and serves registration, checking, the help and the takes.
    const QList<OptionRow> rows = option_table();
    QCommandLineParser parser;
    for (const OptionRow &row : rows)
        parser.addOption(QCommandLineOption(row.names, row.help, row.value, row.default_value));
    // Unknown options or a missing value stop here with the parser's own message.
    if (!parser.parse(arguments))
        throw UsageError(parser.errorText());
    InstallRequest request;
    // --help returns before any other check, so other options beside it are neither checked nor
    // taken. The program's name in the usage line is the file name of the first argument.
    if (parser.isSet(QStringLiteral("help"))) {
        request.help = true;
        request.help_text = help_of(rows, QFileInfo(arguments.value(0)).fileName());
        return request;
    }
    if (!parser.positionalArguments().isEmpty())
        throw UsageError(QStringLiteral("Unexpected argument \"%1\".")
                             .arg(parser.positionalArguments().constFirst()));

    // Every given option is checked against the command before any take runs, so an option meant
    // for another command is reported before a bad value.
    request.asked = asked_of(parser);
    const Commands asked = command(request.asked);
    InstallOptions &options = request.options;
    for (const OptionRow &row : rows) {
        if (!parser.isSet(row.name()))
            continue;
        if (!(row.commands & asked))
            throw UsageError(not_for(row, request.asked));
        // Records only options whose set is exactly NewInstallation: --language, --mode, --server,
        // --database-path, --shortcuts and --firebird-version.
        if (row.commands == NewInstallation)
            options.choices_given << QStringLiteral("--") + row.name();
    }
    // The site's settings, which the options about the service change.
    if (asked & Fetching)
        options.service = LiveUpdateSettings::load();
    const Reading reading{parser, request};
    for (const OptionRow &row : rows) {
        // An option counts as given when typed or when it has a default. For example, with
        // --verify the --language default is skipped because its commands lack Verify.
        const bool given = parser.isSet(row.name()) || !row.default_value.isEmpty();
        if (row.take && given && (row.commands & asked))
            row.take(reading, parser.value(row.name()));
    }
    // Without --folder or --layout, every command, --verify and --uninstall included, uses the
    // default folder, resolved as a typed one would be.
    if (options.info.install_folder.isEmpty())
        options.info.install_folder = install_folder(default_install_folder());
    return request;
}
