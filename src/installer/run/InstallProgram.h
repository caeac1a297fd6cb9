#pragma once

#include "HolderChannel.h"
#include "installer/fetch/ServiceListing.h"
#include "installer/plan/SiteLayout.h"
#include "installer/report/InstallEnding.h"
#include "installer/report/ProgressCode.h"
#include "installer/shared/StopFlag.h"
#include "installer/shared/firebird_metadata.h"
#include "liveupdate/LiveUpdateSettings.h"

#include <QMutex>
#include <QString>
#include <QThread>

#include <chrono>
#include <memory>
#include <optional>

class HttpTransport;
class InstallationState;
class RequestWaiter;

// The worker thread of one installation. It downloads the suite's tree from the live-update
// service into the installation folder (files first, then subfolders; empty folders too),
// stores the login database under a freshly drawn name, writes "velmarsoft.conf" beside the
// program and the suite's start-up files, selects the language file, then copies and
// registers the runtime library and opens the folders' permissions.
//
// It reaches its holder only through progress(), which it emits on the thread the worker object
// lives in (the holder's, which must run an event loop); connect with Qt::DirectConnection. It
// hands them over in batches and goes on fetching while the holder handles one, never more
// than a batch ahead of it (HolderChannel); before the steps that follow the files, and with a
// failure and the clock, it waits until the holder has handled what it sent, so that a stop
// there prevents what would come next. The worker keeps up to LiveUpdateSettings::connections
// requests in flight, one file each (FileFetch), and moves them on itself: it receives,
// decodes, writes and counts on its own thread. The messages (ProgressCode) follow the tree's
// order all the same, the first file not finished yet (below 100 until it is in its place):
// the file's and the overall percentage (both also move while a chunk arrives, at most about
// ten times a second, and never back: ProgressPacing), the overall maximum (100), the file's
// line, a failure to show in an error box captioned "ГРЕШКА" (the installation folder cannot be
// created, the only failure the user is shown), and the clock's start and stop (also after a
// failure).
//
// Its holder owns it: create it, connect it and start() it. What became of the installation, its
// verdict, is taken once after its last step and read (ending()) in the holder's slot for
// finished(), queued like the rest; the holder deletes it after that. A holder that goes while it
// runs stop()s it first: deleting it waits until it has ended, which a stopped worker does without
// the holder's help.
class TInstallProgram : public QThread
{
    Q_OBJECT

public:
    using Outcome = TInstallEnding::Outcome;

    // `firebird_version` names the login database to keep: 2 keeps "LOGIN.GDB", 4
    // "LOGIN.FB4"; the other one is dropped. The two texts are the current language's
    // msg_downloading and msg_cannot_create_folder. `service` is the service to install from,
    // with the site's settings (LiveUpdateSettings::load(), read once by the front end).
    TInstallProgram(const TInstalation_info &Instalation_info, TActiveShortCuts ActiveShortCuts,
                    int firebird_version, QString msg_downloading, QString msg_cannot_create_folder,
                    const LiveUpdateSettings &service);
    ~TInstallProgram() override;

    // Whether code that came with the tree may run (downloaded_code_may_run): decided with the
    // service, for the post-install steps and the holder's hand-over alike.
    bool code_may_run() const { return m_code_may_run; }

    // What the folder holds, as the front end found it (InstallationState::take), with its
    // lock: an update or a repair goes by the installation's record, with its choices given to
    // the constructor; an update fetches only the files the service changed since, or lists
    // anew, and removes those it no longer lists; a repair fetches again what is missing or no
    // longer as recorded. Both leave the site's data, and the configuration files a person
    // edited since, as they are. Without it the run takes the folder's lock itself and installs
    // anew. Call before start().
    void set_installation(InstallationState state);

    // A proxy's login, given before the run; its password is never logged.
    void set_proxy_login(const ProxyLogin &login);
    // Asked, on the holder's thread, for a login when the proxy wants one that was not given or
    // that it did not accept, at most MaxProxyLoginAsks times a run; no answer ends the run.
    // Without one (unattended), such a proxy ends the run. Call before start().
    void set_proxy_login_asker(ProxyLoginAsker asker);

    // Lays the tree out in the installation folder exactly as the service lists it, a site's own
    // copy of the suite for its mirror (SiteLayout), instead of installing it: no login
    // database under a drawn name, no configuration, no language file, no post-install steps.
    // Call before start().
    void set_layout(const SiteLayout::Options &options);

    // Lets an update remove most of the installation's files, or all of them, where the service
    // no longer lists them; without it such a listing is taken for a fault of the service and
    // the update changes nothing. Call before start().
    void set_allow_removal(bool allow);

    // Unattended runs end after this long without a chunk received, as a failure naming the
    // file and the last error; zero (the default) retries for as long as the run goes on,
    // since a person can stop it. Call before start().
    void set_give_up_after(std::chrono::seconds give_up_after);

    // Ends the installation at once, from any thread: every request in flight is aborted, and
    // no further step, request or progress message follows. A progress message already on
    // its way is still delivered, so the holder must not wait() for the worker on the thread
    // that handles progress(): let its event loop run until finished() instead.
    void stop();

    // How the run ended; Running until it has.
    TInstallEnding ending() const;

signals:
    void progress(ProgressCode code, qint64 value, const QString &text);
    // One line per step for an install log (InstallLog), emitted in the worker's thread as
    // the step is done or skipped: connect with Qt::DirectConnection.
    void logged(const QString &line);
    // The bytes that came from the service so far, of `total`, about ten times a second while
    // files arrive: for a rate and a time left. What the run did not need to fetch (files kept
    // or confirmed in place, the part of a partial file taken up) is in neither: `total`
    // shrinks as the run finds such files in the tree's order. Nothing more is needed to
    // follow the run.
    void received(qint64 bytes, qint64 total);

protected:
    void run() override;

private:
    // Asks the holder's asker on the holder's thread and waits for the answer.
    std::optional<ProxyLogin> ask_proxy_login(const ProxyLoginQuestion &question);

    const TInstalation_info Instalation_info;
    const TActiveShortCuts ActiveShortCuts;
    const int firebird_version;
    const QString msg_downloading;
    const QString msg_cannot_create_folder;
    const LiveUpdateSettings m_service;
    const bool m_code_may_run;
    // One transport for every client, so that stop() can abort whichever request is in flight.
    const std::shared_ptr<HttpTransport> m_transport;
    QString m_proxy_user; // the login given or asked for, for the next ask
    ProxyLoginAsker m_ask_proxy_login;
    std::unique_ptr<SiteLayout> m_layout; // instead of an installation, a site's copy
    std::chrono::seconds m_give_up_after{0};
    bool m_allow_removal = false;
    std::unique_ptr<InstallationState> m_installation; // as the front end found the folder

    StopFlag m_stop;
    HolderChannel m_channel;
    mutable QMutex m_mutex;            // guards the waiter and the ending
    RequestWaiter *m_waiter = nullptr; // where the requests in flight tell news, while it runs
    TInstallEnding m_ending;
};
