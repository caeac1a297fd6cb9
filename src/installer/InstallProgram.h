#pragma once

#include "ProgressCode.h"
#include "ProgressPacing.h"
#include "firebird_metadata.h"
#include "liveupdate/LiveUpdateSettings.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DownloadJournal;
struct LayoutManifest;
class HttpTransport;
class LiveUpdateClient;
class RequestWaiter;
class dir_info;
class file_information;

// The worker thread of one installation. It downloads the suite's tree from the live-update
// service into the installation folder (files first, then subfolders; empty folders too),
// stores the login database under a freshly drawn name, writes "velmarsoft.conf" beside the
// program and the suite's start-up files, selects the language file, then copies and
// registers the runtime library and opens the folders' permissions.
//
// It reaches its holder only through progress(), which it emits on the thread the worker object
// lives in (the holder's, which must run an event loop); connect with Qt::DirectConnection. It
// hands them over in batches and goes on fetching while the holder handles one, never more
// than a batch ahead of it; before the steps that follow the files, and with a failure and the
// clock, it waits until the holder has handled what it sent, so that a stop there prevents what
// would come next. The worker keeps up to LiveUpdateSettings::connections requests in flight,
// one file each, and moves them on itself: it receives, decodes, writes and counts on its own
// thread. The messages (ProgressCode) follow the tree's order all the same, the first file not
// finished yet (below 100 until it is in its place): the file's and the overall percentage
// (both also move while a chunk arrives, at most about ten times a second, and never back:
// ProgressPacing), the overall maximum (100), the file's line, a failure to show in an error
// box captioned "ГРЕШКА" (the installation folder cannot be created, the only failure the user
// is shown), and the clock's start and stop (also after a failure).
//
// Its holder owns it: create it, connect it and start() it. What became of the installation is
// read (TInstallEnding::of) in the holder's slot for finished(), queued like the rest; the
// holder deletes it after that. A holder that goes while it runs stop()s it first: deleting
// it waits until it has ended, which a stopped worker does without the holder's help.
class TInstallProgram : public QThread
{
    Q_OBJECT

public:
    enum class Outcome {
        Running,                 // not finished yet
        Installed,               // tree, configuration and language file all written
        Stopped,                 // stop() ended it
        FolderNotCreated,        // the installation folder could not be created
        TreeNotFetched,          // the service gave no tree: nothing was downloaded
        TreeIncomplete,          // a file or folder could not be written, was refused, came
                                 // with another length than listed, or gave no progress
        ConfigurationNotWritten, // a configuration file could not be written
        LanguageNotWritten,      // the language file is missing or could not be copied
        FolderBusy,              // another installation into the folder was running
    };
    Q_ENUM(Outcome)

    // The largest piece of a file one request asks for.
    static constexpr qint64 ChunkSize = 50000000;
    // Files larger than this keep their partial file in the download journal while they
    // arrive, so that a run that is interrupted can be taken up where it was; smaller ones are
    // fetched again. What a partial file holds is checked by fetching again the ResumeCheck
    // bytes before the point it is taken up at.
    static constexpr qint64 ResumableSize = 8 * 1024 * 1024;
    static constexpr qint64 ResumeCheck = 64 * 1024;

    // `firebird_version` names the login database to keep: 2 keeps "LOGIN.GDB", 4
    // "LOGIN.FB4"; the other one is dropped. The two texts are the current language's
    // msg_downloading and msg_cannot_create_folder. The service is the one the settings beside
    // the program name (LiveUpdateSettings::load()).
    TInstallProgram(const TInstalation_info &Instalation_info, TActiveShortCuts ActiveShortCuts,
                    int firebird_version, QString msg_downloading,
                    QString msg_cannot_create_folder);
    ~TInstallProgram() override;

    // The service to install from, with the site's settings (LiveUpdateSettings::load(), read
    // once by the front end); call before start().
    void set_service(const LiveUpdateSettings &service);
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
    // copy of the suite for its mirror, instead of installing it: no login database under a
    // drawn name, no configuration, no language file, no post-install steps. A manifest
    // (LayoutManifest) records each file with its SHA-256; a later layout into the folder keeps
    // what is unchanged (with `verify`, only what still has those bytes), fetches the rest and
    // removes what is no longer listed. Call before start().
    void set_layout(bool verify);

    // Unattended runs end after this long without a chunk received, as a failure naming the
    // file and the last error; zero (the default) retries for as long as the run goes on,
    // since a person can stop it. Call before start().
    void set_give_up_after(std::chrono::seconds give_up_after);

    // Ends the installation at once, from any thread: every request in flight is aborted, and
    // no further step, request or progress message follows. A progress message already on
    // its way is still delivered, so the holder must not wait() for the worker on the thread
    // that handles progress(): let its event loop run until finished() instead.
    void stop();

    Outcome outcome() const;
    // What went wrong, for the outcomes other than Installed and Stopped.
    QString failure() const;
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
    // The bytes counted in the overall bar so far, of `total`, about ten times a second while
    // files arrive: for a rate and a time left. Nothing more is needed to follow the run.
    void received(qint64 bytes, qint64 total);

protected:
    void run() override;

private:
    void download_ftp_install_files();
    dir_info get_download_list_B();
    void calculate_all_file_size(const dir_info &dir_info_);
    struct FileJob;
    struct FetchResult;
    struct Fetch;
    // The tree's files in the order they are shown (files before subfolders), its folders
    // created on the way (`made`: `root_folder` was, by this run); refused names stay in their
    // place.
    void plan_files(const dir_info &dir_info_, const QString &root_folder, bool made,
                    const QString &login_name, std::vector<std::unique_ptr<FileJob>> &jobs);
    // Fetches the files with up to `connections` requests in flight on this thread, while the
    // person sees them one after the other in the tree's order.
    void download(const std::vector<std::unique_ptr<FileJob>> &jobs);
    void take_up(FileJob &job);
    LayoutManifest read_manifest();
    void keep_laid_out(const std::vector<std::unique_ptr<FileJob>> &jobs,
                       const LayoutManifest &manifest);
    void finish_layout(const std::vector<std::unique_ptr<FileJob>> &jobs,
                       const LayoutManifest &manifest);
    static QByteArray sha256_of(const QString &path);
    bool open_target(Fetch &fetch);
    void check_resumed(Fetch &fetch, qint64 chunk);
    void start_over(Fetch &fetch);
    bool advance(Fetch &fetch);
    void start_chunk(Fetch &fetch);
    // Counts the job's bytes up to `upto` in the overall bar.
    void arrive(FileJob &job, qint64 upto);
    void report(const FetchResult &result);
    void post_install();
    void run_post_install_step(const QString &program, const QString &parameters);
    void step_not_run(const QString &why);

    // Gathers a message for the holder, to be delivered in order with the others of the moment.
    void send(ProgressCode code, qint64 value = 0, const QString &text = QString());
    enum class Delivery {
        Posted, // on its way, or still gathered while the batch before is
        Handled // handled by the holder
    };
    void deliver(Delivery delivery = Delivery::Posted);
    // Takes `semaphore` once the holder has released it, or raises Stopped once stop() has
    // been called: a holder that stops the worker may not handle anything more.
    void acquire_unless_stopped(QSemaphore &semaphore) const;
    std::optional<ProxyLogin> ask_proxy_login(const ProxyLoginQuestion &question);
    // The percentages while a file arrives, about ten times a second: the file's and
    // the overall bytes' one.
    void show_arrival(qint64 file);
    // The percentages of the file shown, not in its place yet, when they have grown.
    void show_unfinished(qint64 file);
    void check_stopped() const;
    // Raises VelmarError when the run has made no progress for longer than it may.
    void give_up_without_progress(const QString &file_name, const QString &why) const;
    // A file or folder of the tree that is not installed; the rest goes on.
    void not_installed(const QString &why);
    void finish(Outcome outcome, const QString &failure);

    const TInstalation_info Instalation_info;
    const TActiveShortCuts ActiveShortCuts;
    const int firebird_version;
    const QString msg_downloading;
    const QString msg_cannot_create_folder;
    LiveUpdateSettings m_service;
    bool m_code_may_run = false;
    // One transport for every client, so that stop() can abort whichever request is in flight.
    const std::shared_ptr<HttpTransport> m_transport;
    std::unique_ptr<LiveUpdateClient> m_client; // the service's, made as the run starts
    QString m_proxy_user;                       // the login given or asked for, for the next ask
    ProxyLoginAsker m_ask_proxy_login;
    bool m_layout = false;
    bool m_verify = false;

    qint64 all_files_size = 0;
    qint64 done_file_size = 0;
    QStringList m_missed;         // why the first files or folders were not installed
    qsizetype m_missed_count = 0; // how many were not
    std::chrono::seconds m_give_up_after{0};
    QElapsedTimer m_clock;         // since the run started
    qint64 m_last_progress_at = 0; // m_clock's time of the last chunk received
    ProgressPacing m_pacing;
    const FileJob *m_current = nullptr;   // the file whose line is shown, while it is
    DownloadJournal *m_journal = nullptr; // while the tree downloads
    bool m_sync_each_file = false;        // the file system cannot be synced as a whole
    QStringList m_made_folders;           // made by this run, outermost first

    std::atomic<bool> m_stopped = false;
    mutable QMutex m_mutex;            // guards the waiter and the result
    RequestWaiter *m_waiter = nullptr; // where the requests in flight tell news, while it runs
    Outcome m_outcome = Outcome::Running;
    struct Message
    {
        ProgressCode code;
        qint64 value;
        QString text;
    };
    std::vector<Message> m_outbox; // sent, not yet delivered
    QSemaphore m_delivery_slot{1}; // free while no delivery is on its way
    QString m_failure;
    QStringList m_steps_not_run;
};
