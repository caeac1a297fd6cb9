#pragma once

#include "installer/shared/firebird_metadata.h"
#include "platform/ShellLaunch.h"

#include <QSet>
#include <QString>

class QUrl;
struct LiveUpdateSettings;

// The lines an installation's steps leave in an install log (InstallLog), and the notes on
// post-install steps that did not run, which a person installing should read. They name files
// and programs as the system sees them, so they are in English like the system's own errors.
namespace InstallLogLines {

// A run's first lines: what it was asked to do (install with these choices, or lay the
// service's tree out as a site's copy), and the service and proxy it asks, with the user of the
// proxy's login when one was given.
QString installing(const TInstalation_info &info, const TActiveShortCuts &shortcuts);
QString laying_out(const QString &folder, bool verify);
// Instead: bring the installation in `folder` up to date, or mend it, with the choices it was
// made with.
QString updating(const QString &folder, const QString &version);
QString repairing(const QString &folder, const QString &version);
QString service(const LiveUpdateSettings &service, const QString &proxy_user);

// An address as it is logged, shown or stored: without the user and password it may hold.
QString address(const QUrl &url);
// The proxy the requests go through ("system", "none" or its address) and the user of its
// login, if one was given (never the password).
QString proxy(const QString &proxy, const QString &user);
// The person gave a login for the proxy, which asked for one.
QString proxy_login(const QString &proxy, const QString &user);
QString tree(qint64 files, qint64 bytes);
// The list of the suite's files did not come, for a reason that may pass: asked for again.
QString listing_asked_again(const QString &why);
// A file of the tree, received whole in `bytes` after `retries` repeated requests; `kept` is
// false for the login database of the Firebird version not installed.
QString file(const QString &target, qint64 bytes, int retries, bool kept);
QString not_installed(const QString &why);
// A file an interrupted run put in place, still the service's: not fetched again.
QString kept(const QString &target, qint64 bytes);
// A partial file an interrupted run left, taken up at `bytes` once the bytes before matched;
// or started over, since they did not.
QString resumed(const QString &target, qint64 bytes);
QString started_over(const QString &target);
// The service's file changed between two chunks of it: fetched again from its start.
QString changed_while_fetched(const QString &target);
// A file an earlier run put in place is not the version the service serves now: fetched again.
QString changed_since(const QString &target);
// An update or a repair keeps a file as it is: the site's data; a configuration file a person
// edited since the installation; a file still as installed (a repair).
QString kept_data(const QString &target);
QString kept_edited(const QString &target);
QString intact(const QString &target);
// An update found no validators in the installation's record: every file is fetched again.
QString fetching_everything();
// A file of the installation that the service no longer lists: removed, or kept since it
// changed after the installation.
QString kept_unlisted(const QString &target);
// The suite's version as the service named it, or that it named none.
QString suite_version(const QString &version, const QString &why);
// A layout's steps: a file the manifest has as the service lists it; one whose bytes differ
// from the manifest's (--verify); a file no longer listed, removed; a manifest that could not
// be taken; and the manifest written.
QString up_to_date(const QString &target);
QString differs_from_manifest(const QString &target);
QString no_longer_listed(const QString &target);
// The files that came took their places in the copy at once.
QString switched_in(const QString &folder, qsizetype files);
QString manifest_ignored(const QString &why);
QString manifest_written(const QString &manifest, qsizetype files);
// The configuration files written, but for those `kept` names (as write_configuration's).
QString configuration(const QString &conf_file, const QString &install_folder,
                      const QSet<QString> &kept);
// The installation's record, naming `files` files, was written.
QString recorded(const QString &record_file, qsizetype files);
QString language(const QString &install_folder);
QString copied(const QString &from, const QString &to);

// The installation counts among `users` installations that share the runtime library at
// `path`; one fewer does after a removal.
QString shared_library_counted(const QString &path, int users);
QString shared_library_uncounted(const QString &path, int users);
// Listed among the installed programs under `key`, or not, with why; and that entry removed.
QString listed(const QString &key);
QString not_listed(const QString &why);
QString unlisted(const QString &key);

// The removal of an installation: its start, each file removed, kept (changed since the
// installation, or the site's data), in use and so removed as the system next starts, or not
// removed; and its end.
QString removing(const QString &folder, const QString &version, bool remove_data);
QString removed(const QString &path);
QString kept_changed(const QString &path);
QString kept_site_data(const QString &path);
QString removed_at_restart(const QString &path);
QString not_removed(const QString &path, const QString &why);
QString removed_installation(const QString &folder, qsizetype files);

// A run's last line: how it ended (the outcome's name, with why where there is one) and the
// program's exit status.
QString finished(const QString &outcome, int status);

// Registering the runtime library runs code that came with the tree: not when the tree came
// over plain http from another machine, unless the site allows it.
QString untrusted_source(const QUrl &endpoint);
// A program run_elevated_and_wait was asked to run, and what became of it.
QString program(const QString &name, const QString &parameters, RunOutcome outcome);
// The hand-over to the suite's re-installer: started (without waiting for it), not started, or
// not there to start since the tree did not bring it.
QString handed_over(const QString &reinstaller, const QString &parameters, bool started);
QString reinstaller_missing(const QString &reinstaller);
// A post-install step failed, so the ones after it did not run.
QString post_install_stopped(const QString &why);
// The post-install steps are Windows's (the runtime library, the folders' rights) and this
// system names no folder for them.
QString post_install_not_here();

} // namespace InstallLogLines
