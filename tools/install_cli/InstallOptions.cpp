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

namespace {

QString all_shortcut_names()
{
    return shortcut_names(TActiveShortCuts::fromBits(0xFFFF)).join(u", ");
}

// Every shortcut's name with its caption in the window, in English as the help is.
HelpTable shortcut_table()
{
    HelpTable table{QStringLiteral("Shortcuts of --shortcuts, with their captions in the window:"),
                    {}};
    const TInstallerTexts &texts = installer_texts(lEnglish);
    for (TActiveShortCut shortcut : installation_shortcuts())
        table.rows.append({shortcut_name(shortcut), texts.nodes.at(*node_of_shortcut(shortcut))});
    return table;
}

// The help fits the terminal it is read on, however narrow (a line longer than the terminal is
// broken by it mid-word), and no wider than reads well; a file or a pipe gets 80 columns.
int help_columns()
{
    const int columns = terminal_columns(stdout);
    return columns > 0 ? std::clamp(columns, 20, 100) : 80;
}

// The folder as an absolute path ending with a separator, as the suite's files name it.
QString install_folder(const QString &folder)
{
    if (folder.trimmed().isEmpty())
        throw UsageError(QStringLiteral("--folder needs a folder."));
    return ProgramFolder::withTrailingSeparator(
        QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath()));
}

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

LiveUpdateSettings service(const QString &url, const QString &serviceNamespace, bool urlSet,
                           bool namespaceSet)
{
    LiveUpdateSettings settings = LiveUpdateSettings::load();
    if (urlSet) {
        const QUrl endpoint(url, QUrl::StrictMode);
        if (!endpoint.isValid() || endpoint.host().isEmpty()
            || (endpoint.scheme() != u"http" && endpoint.scheme() != u"https"))
            throw UsageError(QStringLiteral("\"%1\" is not an http or https address.").arg(url));
        settings.url = url;
    }
    if (namespaceSet) {
        if (serviceNamespace.isEmpty())
            throw UsageError(QStringLiteral("--namespace needs a namespace."));
        settings.serviceNamespace = serviceNamespace;
    }
    return settings;
}

// A password file's first line, without its line end: a file of a line, as `echo` writes it, or
// of the password alone.
QString password_from(const QString &path)
{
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
    QByteArray line = end < 0 ? bytes : bytes.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        throw UsageError(QStringLiteral("The proxy password file %1 holds no password on its first "
                                        "line.")
                             .arg(QDir::toNativeSeparators(path)));
    return QString::fromUtf8(line);
}

} // namespace

InstallRequest parse_install_request(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QString description =
        QStringLiteral(
            "Installs the Velmar suite from the live-update service without a window: the same "
            "installation as velmar_install, with the choices given as options.\n"
            "Run again into a folder that holds an installation, it brings that up to date "
            "with the choices it was made with: it fetches only the files the service changed "
            "since, and removes those it no longer lists.\n"
            "Exit status: %1 when the files, the configuration and the language file were all "
            "written (with --verify: when the installation is intact); %2 when the installation "
            "failed; %3 for a bad command line; %4 when interrupted; %5 when another "
            "installation into the same folder is running; %6 when the folder holds no "
            "installation to verify, repair or remove; %7 when --verify finds files missing or "
            "changed.")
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
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help."));
    const QCommandLineOption folder(QStringLiteral("folder"),
                                    QStringLiteral("The installation folder (default: %1).")
                                        .arg(unbroken(default_install_folder())),
                                    QStringLiteral("DIR"));
    const QCommandLineOption language(QStringLiteral("language"),
                                      QStringLiteral("The suite's language: bg, en or ru "
                                                     "(default: bg)."),
                                      QStringLiteral("bg|en|ru"), QStringLiteral("bg"));
    const QCommandLineOption mode(QStringLiteral("mode"),
                                  QStringLiteral("server: the login database is installed "
                                                 "here; client: the suite uses the one on "
                                                 "--server (default: server)."),
                                  QStringLiteral("server|client"), QStringLiteral("server"));
    const QCommandLineOption server(QStringLiteral("server"),
                                    QStringLiteral("Client only: the server's address."),
                                    QStringLiteral("ADDR"));
    const QCommandLineOption databasePath(
        QStringLiteral("database-path"),
        QStringLiteral("Client only: the login database's path on the server (default: %1).")
            .arg(unbroken(InstallDefaults::database_path())),
        QStringLiteral("PATH"));
    const QCommandLineOption shortcutList(
        QStringLiteral("shortcuts"),
        QStringLiteral("The desktop shortcuts to create, separated by commas, from the list "
                       "below (default: %1; an empty list creates none).")
            .arg(shortcut_names(default_active_shortcuts()).join(u", ")),
        QStringLiteral("NAME,..."));
    const QCommandLineOption firebirdVersion(
        QStringLiteral("firebird-version"),
        QStringLiteral("The Firebird version of the suite's login database: 2 keeps the "
                       "service's LOGIN.GDB, 4 its LOGIN.FB4 (default: %1, as velmar_install "
                       "installs).")
            .arg(InstallDefaults::FirebirdVersion),
        QStringLiteral("2|4"), QString::number(InstallDefaults::FirebirdVersion));
    const QCommandLineOption url(QStringLiteral("url"),
                                 QStringLiteral("The live-update service's address (default: "
                                                "the setting in velmar_install.ini, else %1).")
                                     .arg(LiveUpdateSettings::DefaultUrl),
                                 QStringLiteral("URL"));
    const QCommandLineOption serviceNamespace(
        QStringLiteral("namespace"),
        QStringLiteral("The service's namespace (default: the setting, else %1).")
            .arg(LiveUpdateSettings::DefaultNamespace),
        QStringLiteral("NS"));
    const QCommandLineOption log(
        QStringLiteral("log"),
        QStringLiteral("Appends a line per step, with its time, to FILE (UTF-8)."),
        QStringLiteral("FILE"));
    const QCommandLineOption giveUpAfter(
        QStringLiteral("give-up-after"),
        QStringLiteral("Ends the installation as failed after this many seconds without a byte "
                       "received; 0 retries for ever (default: 900)."),
        QStringLiteral("SECONDS"), QStringLiteral("900"));
    const QCommandLineOption connections(
        QStringLiteral("connections"),
        QStringLiteral("Requests in flight at once while the files download, 1 to %1; 1 fetches "
                       "one file after the other (default: the setting, else %2).")
            .arg(LiveUpdateSettings::MaxConnections)
            .arg(LiveUpdateSettings::DefaultConnections),
        QStringLiteral("N"));
    const QCommandLineOption layout(
        QStringLiteral("layout"),
        QStringLiteral("Instead of installing, fetches the tree exactly as the service lists it "
                       "into DIR, a site's own copy for velmar_liveupdate_mirror --root DIR, with "
                       "a manifest of every file's SHA-256 (DIR/.velmar-layout.json). Run again, "
                       "it brings DIR up to date: it fetches what changed and removes what is no "
                       "longer listed."),
        QStringLiteral("DIR"));
    const QCommandLineOption verify(
        QStringLiteral("verify"),
        QStringLiteral("With --folder: compares the installation there with its record "
                       "(.velmar_install.record) and says what is missing or changed, without "
                       "the service. With --layout: checks every file against the manifest and "
                       "fetches what differs."));
    const QCommandLineOption repair(
        QStringLiteral("repair"),
        QStringLiteral("With --folder: fetches again the files of the installation there that "
                       "are missing or changed, with the choices it was made with. The site's "
                       "data, and configuration files edited since, stay as they are."));
    const QCommandLineOption uninstall(
        QStringLiteral("uninstall"),
        QStringLiteral("With --folder: removes the installation there, the files its record "
                       "names and nothing else. A file changed since the installation stays, "
                       "and so do the login database and everything under DataBases."));
    const QCommandLineOption removeData(
        QStringLiteral("remove-data"),
        QStringLiteral("With --uninstall: removes the login database and everything under "
                       "DataBases that the installation put there too, changed or not."));
    const QCommandLineOption afresh(
        QStringLiteral("afresh"),
        QStringLiteral("Installs into a folder that holds an installation as into a new one, "
                       "with the choices given: every file is fetched again."));
    const QCommandLineOption allowRemoval(
        QStringLiteral("allow-removal"),
        QStringLiteral("With --layout: lets a listing that leaves out most of the copy, or all "
                       "of it, remove those files; without it such a listing is taken for a fault "
                       "of the service and the copy is left as it was."));
    const QCommandLineOption limitRate(
        QStringLiteral("limit-rate"),
        QStringLiteral("Receives at most RATE bytes a second from the network, all "
                       "connections together, averaged over a few seconds (the files travel "
                       "base64-encoded, a third larger than on disk): a number, or with K, M or G "
                       "for KiB, MiB or GiB (4M); 0 for no cap (default: max_rate in the "
                       "settings, else none)."),
        QStringLiteral("RATE"));
    const QCommandLineOption proxy(
        QStringLiteral("proxy"),
        QStringLiteral("The proxy to go through: [http://]host:port, or socks5h://host:port "
                       "(default: the setting, else the system's proxy settings)."),
        QStringLiteral("URL"));
    const QCommandLineOption noProxy(QStringLiteral("no-proxy"),
                                     QStringLiteral("Goes to the service without a proxy."));
    const QCommandLineOption proxyUser(
        QStringLiteral("proxy-user"),
        QStringLiteral("The user of the proxy's login, with its password from "
                       "--proxy-password-file or the environment variable %1. Without it, a "
                       "proxy that asks for a login gets the signed-in user's own where it takes "
                       "it (NTLM or Negotiate).")
            .arg(QLatin1String(ProxyPasswordVariable)),
        QStringLiteral("USER"));
    const QCommandLineOption proxyPasswordFile(
        QStringLiteral("proxy-password-file"),
        QStringLiteral("The file whose first line is the password of --proxy-user."),
        QStringLiteral("FILE"));
    const QList<QCommandLineOption> all{
        help,         folder,
        language,     mode,
        server,       databasePath,
        shortcutList, firebirdVersion,
        url,          serviceNamespace,
        giveUpAfter,  connections,
        limitRate,    proxy,
        noProxy,      layout,
        verify,       repair,
        afresh,       uninstall,
        removeData,   allowRemoval,
        proxyUser,    proxyPasswordFile,
        log,
    };
    parser.addOptions(all);

    if (!parser.parse(arguments))
        throw UsageError(parser.errorText());
    InstallRequest request;
    if (parser.isSet(help)) {
        request.kind = InstallRequest::Kind::Help;
        request.help = help_text(
            QStringLiteral("Usage: %1 [options]").arg(QFileInfo(arguments.value(0)).fileName()),
            description, {{QStringLiteral("Options:"), option_rows(all)}, shortcut_table()},
            help_columns());
        return request;
    }
    if (!parser.positionalArguments().isEmpty()) {
        throw UsageError(QStringLiteral("Unexpected argument \"%1\".")
                             .arg(parser.positionalArguments().constFirst()));
    }

    InstallOptions &options = request.options;
    TInstalation_info &info = options.info;
    options.layout = parser.isSet(layout);
    options.verify = parser.isSet(verify);
    options.repair = parser.isSet(repair);
    options.afresh = parser.isSet(afresh);
    const QList<const QCommandLineOption *> choices{&language,     &mode,         &server,
                                                    &databasePath, &shortcutList, &firebirdVersion};
    for (const QCommandLineOption *choice : choices) {
        if (parser.isSet(*choice))
            options.choices_given << QStringLiteral("--") + choice->names().constFirst();
    }
    options.remove_data = parser.isSet(removeData);
    if (options.remove_data && !parser.isSet(uninstall))
        throw UsageError(QStringLiteral("--remove-data is for --uninstall."));
    // A look at the folder's installation, or its removal: only what is said of them applies.
    if ((options.verify && !options.layout) || parser.isSet(uninstall)) {
        const QCommandLineOption &action = options.verify ? verify : uninstall;
        for (const QCommandLineOption &other : all) {
            const QStringList &names = other.names();
            const bool applies =
                names == action.names() || names == folder.names()
                || (!options.verify && (names == removeData.names() || names == log.names()));
            if (!applies && parser.isSet(other))
                throw UsageError(QStringLiteral("--%1 is not for --%2 of an installation.")
                                     .arg(names.constLast(), action.names().constFirst()));
        }
        request.kind =
            options.verify ? InstallRequest::Kind::Verify : InstallRequest::Kind::Uninstall;
        options.info.install_folder =
            install_folder(parser.isSet(folder) ? parser.value(folder) : default_install_folder());
        if (parser.isSet(log) && parser.value(log).trimmed().isEmpty())
            throw UsageError(QStringLiteral("--log needs a file."));
        options.log_file = QDir::toNativeSeparators(parser.value(log));
        return request;
    }
    if (options.repair && options.afresh)
        throw UsageError(QStringLiteral("--repair and --afresh exclude each other."));
    if (options.repair && !options.choices_given.isEmpty())
        throw UsageError(QStringLiteral("%1 is for a new installation: a repair keeps the "
                                        "choices the installation was made with.")
                             .arg(options.choices_given.constFirst()));
    if ((options.repair || options.afresh) && options.layout)
        throw UsageError(QStringLiteral("--%1 is for an installation, not for --layout.")
                             .arg(options.repair ? u"repair" : u"afresh"));
    options.allow_removal = parser.isSet(allowRemoval);
    if (options.allow_removal && !options.layout)
        throw UsageError(QStringLiteral("--allow-removal is for --layout."));
    if (options.layout) {
        // A copy of the tree has no installation's choices.
        for (const QCommandLineOption *installing :
             {&folder, &language, &mode, &server, &databasePath, &shortcutList, &firebirdVersion}) {
            if (parser.isSet(*installing)) {
                throw UsageError(QStringLiteral("--%1 is for an installation, not for --layout.")
                                     .arg(installing->names().constFirst()));
            }
        }
        if (parser.value(layout).trimmed().isEmpty())
            throw UsageError(QStringLiteral("--layout needs a folder."));
    }
    info.install_folder = install_folder(options.layout         ? parser.value(layout)
                                         : parser.isSet(folder) ? parser.value(folder)
                                                                : default_install_folder());
    const std::optional<TLanguage> chosen = language_from_code(parser.value(language));
    if (!chosen)
        throw UsageError(QStringLiteral("--language is bg, en or ru."));
    info.Language = *chosen;

    if (parser.value(mode) == u"client") {
        // As typed, untrimmed, like the form's fields; only a blank one is refused.
        TInstalation_mode_info &client = info.Instalation_mode_info;
        client.Install_mode = imClient;
        client.Server = parser.value(server);
        client.Database_path = parser.isSet(databasePath) ? parser.value(databasePath)
                                                          : InstallDefaults::database_path();
        if (!parser.isSet(server))
            throw UsageError(QStringLiteral("--mode client needs --server ADDR."));
        if (client.Server.trimmed().isEmpty())
            throw UsageError(QStringLiteral("--server needs an address."));
        if (client.Database_path.trimmed().isEmpty())
            throw UsageError(QStringLiteral("--database-path needs a path."));
    } else if (parser.value(mode) == u"server") {
        if (parser.isSet(server) || parser.isSet(databasePath))
            throw UsageError(QStringLiteral("--server and --database-path are for --mode client."));
    } else {
        throw UsageError(QStringLiteral("--mode is server or client."));
    }

    options.shortcuts = parser.isSet(shortcutList) ? shortcuts(parser.value(shortcutList))
                                                   : default_active_shortcuts();
    if (parser.value(firebirdVersion) != u"2" && parser.value(firebirdVersion) != u"4")
        throw UsageError(QStringLiteral("--firebird-version is 2 or 4."));
    options.firebird_version = parser.value(firebirdVersion).toInt();
    bool secondsOk = false;
    options.give_up_after = std::chrono::seconds(parser.value(giveUpAfter).toUInt(&secondsOk));
    if (!secondsOk)
        throw UsageError(QStringLiteral("--give-up-after takes a number of seconds."));
    options.service = service(parser.value(url), parser.value(serviceNamespace), parser.isSet(url),
                              parser.isSet(serviceNamespace));
    options.url_given = parser.isSet(url);
    if (parser.isSet(connections)) {
        bool countOk = false;
        const int count = parser.value(connections).toInt(&countOk);
        if (!countOk || count < 1 || count > LiveUpdateSettings::MaxConnections) {
            throw UsageError(QStringLiteral("--connections takes a number from 1 to %1.")
                                 .arg(LiveUpdateSettings::MaxConnections));
        }
        options.service.connections = count;
    }
    if (parser.isSet(limitRate)) {
        const std::optional<qint64> rate = LiveUpdateSettings::parseRate(parser.value(limitRate));
        if (!rate) {
            throw UsageError(QStringLiteral("--limit-rate takes bytes a second, or a number with "
                                            "K, M or G (4M)."));
        }
        options.service.maxRate = *rate;
    }
    if (parser.isSet(proxy) && parser.isSet(noProxy))
        throw UsageError(QStringLiteral("--proxy and --no-proxy exclude each other."));
    try {
        if (parser.isSet(proxy)) {
            if (parser.value(proxy).trimmed().isEmpty())
                throw UsageError(QStringLiteral("--proxy needs an address."));
            options.service.proxy = ProxySetting::parse(parser.value(proxy));
        } else if (parser.isSet(noProxy)) {
            options.service.proxy = ProxySetting::parse(QStringLiteral("none"));
        }
    } catch (const VelmarError &error) {
        throw UsageError(error.message());
    }
    if (parser.isSet(proxyUser)) {
        options.proxy_user = parser.value(proxyUser);
        if (options.proxy_user.isEmpty())
            throw UsageError(QStringLiteral("--proxy-user needs a user."));
        if (parser.isSet(proxyPasswordFile)) {
            options.proxy_password = password_from(parser.value(proxyPasswordFile));
        } else if (qEnvironmentVariableIsSet(ProxyPasswordVariable)) {
            options.proxy_password = qEnvironmentVariable(ProxyPasswordVariable);
        } else {
            throw UsageError(QStringLiteral("--proxy-user needs its password: "
                                            "--proxy-password-file FILE, or the environment "
                                            "variable %1.")
                                 .arg(QLatin1String(ProxyPasswordVariable)));
        }
    } else if (parser.isSet(proxyPasswordFile)) {
        throw UsageError(QStringLiteral("--proxy-password-file is the password of --proxy-user."));
    }
    if (parser.isSet(log) && parser.value(log).trimmed().isEmpty())
        throw UsageError(QStringLiteral("--log needs a file."));
    // Said with the platform's separators wherever the run names it.
    options.log_file = QDir::toNativeSeparators(parser.value(log));
    return request;
}
