#pragma once

#include "HolderChannel.h"
#include "ProgressPacing.h"
#include "installer/files/InstallRecord.h"
#include "installer/plan/SiteLayout.h"
#include "installer/report/InstallEnding.h"
#include "installer/report/ProgressCode.h"
#include "installer/shared/StopFlag.h"
#include "installer/shared/firebird_metadata.h"
#include "liveupdate/LiveUpdateSettings.h"

#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DownloadJournal;
struct FileJob;
class HttpTransport;
class LiveUpdateClient;
class RequestWaiter;
class StallLimit;
class dir_info;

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
// Its holder owns it: create it, connect it and start() it. What became of the installation is
// read (ending()) in the holder's slot for finished(), queued like the rest; the
// holder deletes it after that. A holder that goes while it runs stop()s it first: deleting
// it waits until it has ended, which a stopped worker does without the holder's help.
class TInstallProgram : public QThread
{
    Q_OBJECT

public:
    using Outcome = TInstallEnding::Outcome;
    using Obstacle = TInstallEnding::Obstacle;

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

    // A proxy's login, given before the run; its password is never logged.
    struct ProxyLogin
    {
        QString user;
        QString password;
    };
    void set_proxy_login(const ProxyLogin &login);
    // Asked, on the holder's thread, for a login when the proxy wants one that was not given or
    // that it did not accept, at most MaxProxyLoginAsks times a run; no answer ends the run.
    // Without one (unattended), such a proxy ends the run. Call before start().
    struct ProxyLoginQuestion
    {
        QString proxy;        // its address
        bool refused = false; // it did not accept the login given; else it wants one
        QString said;         // the failure, in the system's words
        QString user;         // the user given last, if any
    };
    using ProxyLoginAsker = std::function<std::optional<ProxyLogin>(const ProxyLoginQuestion &)>;
    void set_proxy_login_asker(ProxyLoginAsker asker);
    static constexpr int MaxProxyLoginAsks = 3;

    // Lays the tree out in the installation folder exactly as the service lists it, a site's own
    // copy of the suite for its mirror (SiteLayout), instead of installing it: no login
    // database under a drawn name, no configuration, no language file, no post-install steps.
    // Call before start().
    void set_layout(const SiteLayout::Options &options);

    // What a run into a folder that holds an installation does with it (`installed`, its record,
    // and its choices given to the constructor): Update fetches only the files the service
    // changed since, or lists anew, and removes those it no longer lists; Repair fetches again
    // what is missing or no longer as recorded. Both leave the site's data, and the
    // configuration files a person edited since, as they are. Call before start().
    enum class Upkeep { Update, Repair };
    void set_upkeep(Upkeep upkeep, InstallRecord installed);

    // Unattended runs end after this long without a chunk received, as a failure naming the
    // file and the last error; zero (the default) retries for as long as the run goes on,
    // since a person can stop it. Call before start().
    void set_give_up_after(std::chrono::seconds give_up_after);

    // Ends the installation at once, from any thread: every request in flight is aborted, and
    // no further step, request or progress message follows. A progress message already on
    // its way is still delivered, so the holder must not wait() for the worker on the thread
    // that handles progress(): let its event loop run until finished() instead.
    void stop();

    // How the run ended, read in the holder's slot for finished().
    TInstallEnding ending() const;
    Outcome outcome() const;
    // What went wrong, for the outcomes other than Installed and Stopped.
    QString failure() const;
    Obstacle obstacle() const;
    // Why files or folders of the tree were not installed, the first MaxMissesKept of them
    // (all are logged), and how many were not; whatever the outcome, also when a later step
    // failed. Read like outcome().
    QStringList files_not_installed() const;
    qsizetype files_not_installed_count() const;
    static constexpr qsizetype MaxMissesKept = 100;
    // The post-install steps that did not run, each with why (InstallLogLines), to be told to
    // the person installing once; read like outcome().
    QStringList steps_not_run() const;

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
    void download_ftp_install_files();
    QString login_name_of(DownloadJournal &journal) const;
    dir_info get_download_list_B();
    QString suite_version();
    bool count_runtime_library(bool shared);
    // Lists the installation among the system's installed programs; told when it cannot be.
    void register_in_the_system(const InstallRecord &record);
    // The folders the installation in the folder made, inside it, that are there.
    QStringList made_folders() const;
    // The configuration files of the installation in the folder that a person edited since.
    QSet<QString> edited_configuration() const;
    // Removes the files of the installation in the folder that the service no longer lists
    // (`record` names what it lists now), unless they changed since the installation.
    void remove_unlisted(const InstallRecord &record);
    // Fetches the planned files with up to LiveUpdateSettings::connections requests in flight
    // on this thread, while the person sees them one after the other in the tree's order.
    void download(const std::vector<std::unique_ptr<FileJob>> &jobs, DownloadJournal &journal,
                  bool sync_each_file);
    // Tells the files done with from the first one not told yet, in the tree's order, up to
    // the first one still on its way; returns its index, or the count of jobs when all are.
    size_t tell_done(const std::vector<std::unique_ptr<FileJob>> &jobs, size_t from);

    // Gathers a message for the holder, to be delivered in order with the others of the moment.
    void send(ProgressCode code, qint64 value = 0, const QString &text = QString());
    std::optional<ProxyLogin> ask_proxy_login(const ProxyLoginQuestion &question);
    // The percentages while a file arrives, about ten times a second: the file's and
    // the overall bytes' one.
    void show_arrival(qint64 file);
    // The percentages of the file shown, not in its place yet, when they have grown.
    void show_unfinished(qint64 file);
    // A file or folder of the tree that is not installed; the rest goes on.
    void count_miss(const QString &why);
    void step_not_run(const QString &why);
    // Ends the run before its first byte: the person is told why, and what to do.
    void refuse_to_start(const QString &why);
    void set_ending(Outcome outcome, const QString &failure);

    const TInstalation_info Instalation_info;
    const TActiveShortCuts ActiveShortCuts;
    const int firebird_version;
    const QString msg_downloading;
    const QString msg_cannot_create_folder;
    const LiveUpdateSettings m_service;
    const bool m_code_may_run;
    // One transport for every client, so that stop() can abort whichever request is in flight.
    const std::shared_ptr<HttpTransport> m_transport;
    std::unique_ptr<LiveUpdateClient> m_client; // the service's, made as the run starts
    QString m_proxy_user;                       // the login given or asked for, for the next ask
    ProxyLoginAsker m_ask_proxy_login;
    std::unique_ptr<SiteLayout> m_layout; // instead of an installation, a site's copy
    std::chrono::seconds m_give_up_after{0};
    std::optional<Upkeep> m_upkeep;
    InstallRecord m_installed; // the installation the run updates or repairs

    qint64 all_files_size = 0;
    qint64 done_file_size = 0;
    qint64 not_fetched_size = 0;         // of done_file_size, what did not come from the service
    QStringList m_missed;                // why the first files or folders were not installed
    qsizetype m_missed_count = 0;        // how many were not
    std::unique_ptr<StallLimit> m_stall; // while it runs
    ProgressPacing m_pacing;
    const FileJob *m_current = nullptr; // the file whose line is shown, while it is
    QStringList m_made_folders;         // made by this run, outermost first

    StopFlag m_stop;
    HolderChannel m_channel;
    mutable QMutex m_mutex;            // guards the waiter and the result
    RequestWaiter *m_waiter = nullptr; // where the requests in flight tell news, while it runs
    Outcome m_outcome = Outcome::Running;
    QString m_failure;
    Obstacle m_obstacle = Obstacle::None;
    QStringList m_steps_not_run;
};
