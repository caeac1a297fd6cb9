/*
 * Builds the English sentences the installer writes to its install log, one function per kind of
 * step, from a run's start through fetching, keeping and removing files to its ending. Each
 * returns a finished line with no timestamp; InstallLog::write() adds that. A URL shown here
 * passes through address(), so a user name or password in it stays out of the log. An empty
 * version, user or list drops its part of a sentence instead of leaving a gap.
 */
#include "InstallLogLines.h"

#include "installer/files/InstallFiles.h"
#include "liveupdate/LiveUpdateSettings.h"

#include <QDir>
#include <QUrl>

namespace InstallLogLines {

QString installing(const TInstalation_info &info, const TActiveShortCuts &shortcuts)
{
    // A client installation names the server and database path it uses, as "client of
    // server:path"; any other mode is logged as the server, and no shortcuts give "none".
    const TInstalation_mode_info &mode = info.Instalation_mode_info;
    const QStringList names = shortcut_names(shortcuts);
    return QStringLiteral("Installing into %1: language %2, %3, shortcuts: %4.")
        .arg(info.install_folder, language_code(info.Language),
             mode.Install_mode == imClient
                 ? QStringLiteral("client of %1:%2").arg(mode.Server, mode.Database_path)
                 : QStringLiteral("server"),
             names.isEmpty() ? QStringLiteral("none") : names.join(u", "));
}

QString laying_out(const QString &folder, bool verify)
{
    // The ", every file verified" suffix appears only when `verify` is set.
    return QStringLiteral("Laying the service's tree out in %1%2.")
        .arg(folder, verify ? QStringLiteral(", every file verified") : QString());
}

QString updating(const QString &folder, const QString &version)
{
    // An empty `version` drops the whole " of version ..." clause, leaving "Updating the
    // installation in <folder> ...".
    return QStringLiteral("Updating the installation%1 in %2 with the choices it was made with.")
        .arg(version.isEmpty() ? QString() : QStringLiteral(" of version %1").arg(version), folder);
}

QString repairing(const QString &folder, const QString &version)
{
    return QStringLiteral("Repairing the installation%1 in %2: fetching again what is missing or "
                          "changed.")
        .arg(version.isEmpty() ? QString() : QStringLiteral(" of version %1").arg(version), folder);
}

QString service(const LiveUpdateSettings &service, const QString &proxy_user)
{
    // The address goes through address(), so a login embedded in the service's URL is not written.
    return QStringLiteral("Service: %1 (namespace %2). %3")
        .arg(address(QUrl(service.url)), service.serviceNamespace,
             proxy(service.proxy.shown(), proxy_user));
}

QString address(const QUrl &url)
{
    // QUrl::RemoveUserInfo leaves out the user name and password and keeps the rest of the URL.
    return url.toDisplayString(QUrl::RemoveUserInfo);
}

QString proxy(const QString &proxy, const QString &user)
{
    // With no `user` the line only names the proxy.
    return QStringLiteral("Proxy: %1%2.")
        .arg(proxy, user.isEmpty() ? QString() : QStringLiteral(", login of %1").arg(user));
}

QString proxy_login(const QString &proxy, const QString &user)
{
    return QStringLiteral("The proxy %1 asked for a login; trying the login of %2.")
        .arg(proxy, user);
}

QString listing_asked_again(const QString &why)
{
    return QStringLiteral("Asking again for the list of the suite's files: %1").arg(why);
}

QString tree(qint64 files, qint64 bytes)
{
    return QStringLiteral("The service lists %1 files, %2 bytes in all.").arg(files).arg(bytes);
}

QString file(const QString &target, qint64 bytes, int retries, bool kept)
{
    // A `kept` of false marks a file that was received but dropped, and the sentence names it as
    // the other Firebird version's login database.
    const QString line =
        QStringLiteral("Received %1: %2 bytes, %3 retries").arg(target).arg(bytes).arg(retries);
    return line
           + (kept ? QStringLiteral(".")
                   : QStringLiteral("; not kept (the other Firebird version's login database)."));
}

QString not_installed(const QString &why)
{
    return QStringLiteral("Skipped: ") + why;
}

QString kept(const QString &target, qint64 bytes)
{
    return QStringLiteral("Kept %1: %2 bytes, in place from an interrupted run.")
        .arg(target)
        .arg(bytes);
}

QString resumed(const QString &target, qint64 bytes)
{
    return QStringLiteral("Resumed %1 at %2 bytes, where an interrupted run left it.")
        .arg(target)
        .arg(bytes);
}

// Three sentences cover a file that is fetched anew: a partial file that does not match
// (started_over), the service's file changing mid-fetch (changed_while_fetched), and a file in
// place that is not the service's (changed_since).
QString started_over(const QString &target)
{
    return QStringLiteral("Started %1 over: the partial file an interrupted run left does not "
                          "match the service's file.")
        .arg(target);
}

QString changed_while_fetched(const QString &target)
{
    return QStringLiteral("Started %1 over: the service's file changed while it was fetched.")
        .arg(target);
}

QString changed_since(const QString &target)
{
    return QStringLiteral("Fetching %1 again: the service's file is not the one in place.")
        .arg(target);
}

QString kept_data(const QString &target)
{
    return QStringLiteral("Kept %1 as it is: the site's data is never replaced.").arg(target);
}

QString kept_edited(const QString &target)
{
    return QStringLiteral("Kept %1 as it is: a configuration file edited since the installation "
                          "is not replaced.")
        .arg(target);
}

QString intact(const QString &target)
{
    return QStringLiteral("Intact: %1.").arg(target);
}

QString fetching_everything()
{
    return QStringLiteral("The service named no versions of its files when this installation was "
                          "made: every file is fetched again.");
}

QString kept_unlisted(const QString &target)
{
    return QStringLiteral("Kept %1: the service no longer lists it, but it changed since the "
                          "installation.")
        .arg(target);
}

QString suite_version(const QString &version, const QString &why)
{
    // With no version the line gives `why` instead; with a version, `why` is not used.
    return version.isEmpty()
               ? QStringLiteral("The service named no version of the suite: %1").arg(why)
               : QStringLiteral("The suite's version: %1.").arg(version);
}

QString shared_library_counted(const QString &path, int users)
{
    // Unlike shared_library_uncounted(), the sentence says this installation is counted among the
    // `users` that share `path`.
    return QStringLiteral("Counted among the %1 installations that share %2.").arg(users).arg(path);
}

QString shared_library_uncounted(const QString &path, int users)
{
    return QStringLiteral("%1 installations share %2 now.").arg(users).arg(path);
}

QString listed(const QString &key)
{
    return QStringLiteral("Listed among the installed programs as %1.").arg(key);
}

QString not_listed(const QString &why)
{
    return QStringLiteral("The installation is not listed among the installed programs: %1")
        .arg(why);
}

QString unlisted(const QString &key)
{
    return QStringLiteral("Removed %1 from the installed programs.").arg(key);
}

QString removing(const QString &folder, const QString &version, bool remove_data)
{
    // The version clause and the site-data clause each vanish when not wanted: an empty version
    // with `remove_data` false gives "Removing the installation in <folder>.".
    return QStringLiteral("Removing the installation%1 in %2%3.")
        .arg(version.isEmpty() ? QString() : QStringLiteral(" of version %1").arg(version), folder,
             remove_data ? QStringLiteral(", the site's data too") : QString());
}

QString removed(const QString &path)
{
    return QStringLiteral("Removed %1.").arg(path);
}

QString kept_changed(const QString &path)
{
    return QStringLiteral("Kept %1: it changed since the installation.").arg(path);
}

QString kept_site_data(const QString &path)
{
    return QStringLiteral("Kept %1: the site's data stays.").arg(path);
}

QString removed_at_restart(const QString &path)
{
    return QStringLiteral("%1 is in use: it is removed when Windows next starts.").arg(path);
}

QString not_removed(const QString &path, const QString &why)
{
    return QStringLiteral("Cannot remove %1: %2").arg(path, why);
}

QString removed_installation(const QString &folder, qsizetype files)
{
    return QStringLiteral("Removed the installation in %1: %2 files.").arg(folder).arg(files);
}

QString finished(const QString &outcome, int status)
{
    // The two-argument arg() fills both places in one pass, so a '%' sequence inside `outcome` is
    // not taken for the status's place.
    return QStringLiteral("Finished: %1; exit status %2.").arg(outcome, QString::number(status));
}

QString up_to_date(const QString &target)
{
    return QStringLiteral("Up to date: %1.").arg(target);
}

QString switched_in(const QString &folder, qsizetype files)
{
    return QStringLiteral("Put %1 new or changed files in their places in %2 at once.")
        .arg(files)
        .arg(folder);
}

QString differs_from_manifest(const QString &target)
{
    return QStringLiteral("%1 differs from the manifest's SHA-256: fetched again.").arg(target);
}

QString no_longer_listed(const QString &target)
{
    return QStringLiteral("Removed %1: the service no longer lists it.").arg(target);
}

QString manifest_ignored(const QString &why)
{
    // The consequence is appended to `why` after one space, so `why` stands whole as the line's
    // first sentence.
    return why + QStringLiteral(" Every file is fetched again, and none is removed.");
}

QString manifest_written(const QString &manifest, qsizetype files)
{
    return QStringLiteral("Manifest written: %1, %2 files.").arg(manifest).arg(files);
}

QString recorded(const QString &record_file, qsizetype files)
{
    // The record file's path is shown with native separators, while most paths here are shown as
    // given.
    return QStringLiteral("Recorded the installation's %1 files in %2.")
        .arg(files)
        .arg(QDir::toNativeSeparators(record_file));
}

QString configuration(const QString &conf_file, const QString &install_folder,
                      const QSet<QString> &kept)
{
    // The configuration file is always named, and each of the two start files is added under
    // `install_folder` only when `kept` does not hold its name: a kept VelmarStart.ini leaves
    // conf_file and VelmarStart_.ini.
    QStringList written{conf_file};
    for (const QString &name :
         {QStringLiteral("VelmarStart_.ini"), QStringLiteral("VelmarStart.ini")}) {
        if (!kept.contains(name))
            written << install_folder + name;
    }
    return QStringLiteral("Configuration written: %1.").arg(written.join(u", "));
}

QString language(const QString &install_folder)
{
    // The path is built by native_path() from the folder and a backslash-separated relative path.
    return QStringLiteral("Language file written: %1.")
        .arg(native_path(install_folder, QStringLiteral("Language\\information.ini")));
}

QString copied(const QString &from, const QString &to)
{
    return QStringLiteral("Copied %1 to %2.").arg(from, to);
}

QString untrusted_source(const QUrl &endpoint)
{
    return QStringLiteral("The runtime library (midas.dll) was not copied to the system folder "
                          "nor registered: the suite's files came over plain http from another "
                          "machine (%1). velmar_install.ini [liveupdate] allow_insecure=1 allows "
                          "it.")
        .arg(address(endpoint));
}

QString program(const QString &name, const QString &parameters, RunOutcome outcome)
{
    // trimmed() drops the outer spaces of the parameters, but empty parameters still leave a space
    // after `name`.
    const QString command = name + u' ' + parameters.trimmed();
    switch (outcome) {
    case RunOutcome::Ended:
        return QStringLiteral("Ran: %1").arg(command);
    case RunOutcome::NotStarted:
        return QStringLiteral("Did not run: %1 (it could not be started)").arg(command);
    // NoProgramFile breaks out to the last return, which names the current folder, in native form,
    // where the file was looked for.
    case RunOutcome::NoProgramFile:
        break;
    }
    return QStringLiteral("Did not run: %1 (there is no file \"%2\" in the current folder, %3)")
        .arg(command, name, QDir::toNativeSeparators(QDir::currentPath()));
}

QString handed_over(const QString &reinstaller, const QString &parameters, bool started)
{
    // `started` picks between the two sentences, and both show the re-installer and its parameters
    // as given.
    return started ? QStringLiteral("Started %1 %2.").arg(reinstaller, parameters)
                   : QStringLiteral("%1 %2 could not be started.").arg(reinstaller, parameters);
}

QString reinstaller_missing(const QString &reinstaller)
{
    return QStringLiteral("The re-installer %1 did not come with the tree: not started.")
        .arg(reinstaller);
}

QString post_install_stopped(const QString &why)
{
    return QStringLiteral("The post-install steps stopped, the later ones did not run: ") + why;
}

QString post_install_not_here()
{
    return QStringLiteral("Skipped the post-install steps (the runtime library in the system "
                          "folder, the folders' rights): they are Windows's, and no system folder "
                          "is set here.");
}

} // namespace InstallLogLines
