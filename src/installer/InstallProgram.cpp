#include "InstallProgram.h"

#include "DownloadJournal.h"
#include "DownloadTrust.h"
#include "InstallConfiguration.h"
#include "InstallFiles.h"
#include "InstallLogLines.h"
#include "LayoutManifest.h"
#include "RemoteNames.h"
#include "TargetFile.h"
#include "liveupdate/HttpTransport.h"
#include "liveupdate/LiveUpdateClient.h"
#include "liveupdate/PendingStream.h"
#include "liveupdate/ProxyFailure.h"
#include "liveupdate/RequestWaiter.h"
#include "liveupdate/ServiceFault.h"
#include "platform/FileNames.h"
#include "platform/FileWriteback.h"
#include "platform/ProgramFolder.h"
#include "platform/ShellLaunch.h"
#include "platform/SystemInfo.h"
#include "platform/VelmarError.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QScopeGuard>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

using namespace std::chrono_literals;

namespace {

// Thrown at the first checkpoint after stop(); never caught where failures are.
struct Stopped
{
};

// A failed chunk is asked for again after a pause that starts short and grows to a few
// seconds, so a service that is down is not flooded and one that is back is soon used.
constexpr std::chrono::milliseconds FirstRetryPause = 250ms;
constexpr std::chrono::milliseconds LongestRetryPause = 4s;
// How often a worker waiting for its holder looks whether it has been stopped.
constexpr std::chrono::milliseconds StopPoll = 50ms;
// How much of a file is written before the disk is asked to take it: the sync before a file
// replaces its target then waits for the last few megabytes, not for all of a large file, and
// new files reach the disk as they arrive instead of all at once some time after.
constexpr qint64 WritebackStep = 8 * 1024 * 1024;
// The messages that may gather while a batch is on its way to the holder, a few thousand
// files' worth, before the worker waits for the holder to take it.
constexpr size_t MaxWaitingMessages = 4096;
// How often the journal hears how far a large file has come: a run killed meanwhile fetches
// at most this much of it again.
constexpr qint64 JournalStep = 2 * 1024 * 1024;
// How often a file the service changes while it is fetched is started over before it is left
// out: one that is being written to all along never comes whole.
constexpr int MaxStartsOver = 3;

// Sizes come from the service: a negative one counts as nothing, and sums cannot overflow.
qint64 add_size(qint64 sum, qint64 length)
{
    length = std::max<qint64>(length, 0);
    return sum > std::numeric_limits<qint64>::max() - length ? std::numeric_limits<qint64>::max()
                                                             : sum + length;
}

qint64 file_count(const dir_info &folder)
{
    qint64 count = qint64(folder.files->size());
    for (const dir_info &subfolder : *folder.directories)
        count += file_count(subfolder);
    return count;
}

qint64 tree_size(const dir_info &folder)
{
    qint64 size = 0;
    for (const file_information &file : *folder.files)
        size = add_size(size, file.length);
    for (const dir_info &subfolder : *folder.directories)
        size = add_size(size, tree_size(subfolder));
    return size;
}

// Rounded to the nearest integer, halves to the even neighbour, within 0 to 100. Nothing to
// download counts as done.
qint64 percent(qint64 part, qint64 whole)
{
    if (whole <= 0)
        return 100;
    const double value = std::nearbyint(double(part) * 100.0 / double(whole));
    return qint64(std::clamp(value, 0.0, 100.0));
}

// The parameters that give everyone modify rights on a folder and what it will hold.
QString grant_everyone(const QString &path)
{
    return u'"' + path + QStringLiteral("\" /grant \"everyone\":(OI)(CI)M");
}

// The entries of one listed folder that the file system here would keep under one name, each
// with the names of its group: none of them is installed, whichever came last would replace
// the others.
QHash<QString, QStringList> colliding_names(const dir_info &folder)
{
    QHash<QString, QStringList> groups;
    const auto add = [&groups](const QString &name) {
        if (is_plain_remote_name(name))
            groups[file_system_key(name)].append(name);
    };
    for (const file_information &file : *folder.files)
        add(last_path_component(*file.file_name));
    for (const dir_info &subfolder : *folder.directories)
        add(*subfolder.name_);
    for (auto it = groups.begin(); it != groups.end();)
        it = it->size() > 1 ? std::next(it) : groups.erase(it);
    return groups;
}

QString message_of(const std::exception &failure)
{
    if (const auto *error = dynamic_cast<const VelmarError *>(&failure))
        return error->message();
    return QString::fromLocal8Bit(failure.what());
}

} // namespace

TInstallProgram::TInstallProgram(const TInstalation_info &Instalation_info_,
                                 TActiveShortCuts ActiveShortCuts_, int firebird_version_,
                                 QString msg_downloading_, QString msg_cannot_create_folder_)
    : Instalation_info(Instalation_info_)
    , ActiveShortCuts(ActiveShortCuts_)
    , firebird_version(firebird_version_)
    , msg_downloading(std::move(msg_downloading_))
    , msg_cannot_create_folder(std::move(msg_cannot_create_folder_))
    , m_transport(std::make_shared<HttpTransport>())
{
}

TInstallProgram::~TInstallProgram()
{
    // A stopped run ends without its holder, which may be waiting here on its own thread.
    wait();
}

void TInstallProgram::set_service(const LiveUpdateSettings &service)
{
    Q_ASSERT(!isRunning());
    m_service = service;
    m_code_may_run = downloaded_code_may_run(service);
}

void TInstallProgram::set_proxy_login(const ProxyLogin &login)
{
    Q_ASSERT(!isRunning());
    m_proxy_user = login.user;
    m_transport->setProxyLogin(login.user, login.password);
}

void TInstallProgram::set_proxy_login_asker(ProxyLoginAsker asker)
{
    Q_ASSERT(!isRunning());
    m_ask_proxy_login = std::move(asker);
}

void TInstallProgram::stop()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stopped = true;
        if (m_waiter)
            m_waiter->wake();
    }
    m_transport->abort();
}

TInstallProgram::Outcome TInstallProgram::outcome() const
{
    QMutexLocker lock(&m_mutex);
    return m_outcome;
}

QString TInstallProgram::failure() const
{
    QMutexLocker lock(&m_mutex);
    return m_failure;
}

QStringList TInstallProgram::files_not_installed() const
{
    QMutexLocker lock(&m_mutex);
    return m_missed;
}

qsizetype TInstallProgram::files_not_installed_count() const
{
    QMutexLocker lock(&m_mutex);
    return m_missed_count;
}

QStringList TInstallProgram::steps_not_run() const
{
    QMutexLocker lock(&m_mutex);
    return m_steps_not_run;
}

void TInstallProgram::finish(Outcome outcome, const QString &failure)
{
    QMutexLocker lock(&m_mutex);
    m_outcome = outcome;
    m_failure = failure;
}

void TInstallProgram::check_stopped() const
{
    if (m_stopped)
        throw Stopped();
}

void TInstallProgram::send(ProgressCode code, qint64 value, const QString &text)
{
    check_stopped();
    m_pacing.sent(code, value);
    m_outbox.push_back({code, value, text});
    // A failure is shown before anything goes on, and the clock starts and stops on time.
    if (code == ProgressCode::Error || code == ProgressCode::ClockStart
        || code == ProgressCode::ClockStop)
        deliver(Delivery::Handled);
}

// Hands the messages gathered to the holder's thread: one hand-over for many messages where
// there is one each to tell for thousands of small files. One batch is on its way at a time;
// what comes while it is waits for a later hand-over (the download hands over at least ten times
// a second) instead of the worker waiting for the holder, unless MaxWaitingMessages have
// gathered: the worker is never more than that ahead of what the person sees. A stop() from
// one of them drops the rest.
void TInstallProgram::deliver(Delivery delivery)
{
    if (!m_outbox.empty()) {
        if (delivery == Delivery::Handled || m_outbox.size() >= MaxWaitingMessages) {
            acquire_unless_stopped(m_delivery_slot);
        } else if (!m_delivery_slot.tryAcquire()) {
            check_stopped();
            return;
        }
        QMetaObject::invokeMethod(
            this,
            [this, messages = std::exchange(m_outbox, {})] {
                for (const Message &message : messages) {
                    if (m_stopped)
                        break;
                    emit progress(message.code, message.value, message.text);
                }
                m_delivery_slot.release();
            },
            Qt::QueuedConnection);
    }
    if (delivery == Delivery::Handled) {
        acquire_unless_stopped(m_delivery_slot);
        m_delivery_slot.release();
    }
    // The holder may have stopped the worker while it handled them.
    check_stopped();
}

void TInstallProgram::acquire_unless_stopped(QSemaphore &semaphore) const
{
    while (!semaphore.tryAcquire(1, int(StopPoll.count())))
        check_stopped();
}

// Asks the holder's asker on the holder's thread and waits for the answer, unless the run is
// stopped meanwhile. The question and its answer are shared with the call on the holder's
// side, which may come after this run has ended.
std::optional<TInstallProgram::ProxyLogin>
TInstallProgram::ask_proxy_login(const ProxyLoginQuestion &question)
{
    struct Asked
    {
        std::atomic<bool> abandoned = false;
        std::optional<ProxyLogin> login;
        QSemaphore answered;
    };
    const auto asked = std::make_shared<Asked>();
    QMetaObject::invokeMethod(
        this,
        [asker = m_ask_proxy_login, asked, question] {
            if (!asked->abandoned)
                asked->login = asker(question);
            asked->answered.release();
        },
        Qt::QueuedConnection);
    const auto abandon = qScopeGuard([&asked] { asked->abandoned = true; });
    acquire_unless_stopped(asked->answered);
    return asked->login;
}

void TInstallProgram::set_give_up_after(std::chrono::seconds give_up_after)
{
    Q_ASSERT(!isRunning());
    m_give_up_after = give_up_after;
}

void TInstallProgram::run()
{
    // Made here, where it waits: this thread moves its requests on itself while it waits for
    // them, however many there are, so that what they bring is decoded, written, counted and
    // told on this thread alone. The replies of the others wait in the kernel while it writes
    // one, and no thread switch comes between.
    RequestWaiter waiter(*m_transport);
    {
        QMutexLocker lock(&m_mutex);
        m_waiter = &waiter;
    }
    const auto forgetWaiter = qScopeGuard([this] {
        QMutexLocker lock(&m_mutex);
        m_waiter = nullptr;
    });
    m_client = std::make_unique<LiveUpdateClient>(QUrl(m_service.url), m_service.serviceNamespace,
                                                  m_transport);
    m_clock.start();
    // A run that did not install leaves none of the folders it made that stayed empty.
    const auto tidy = qScopeGuard([this] {
        if (outcome() != Outcome::Installed) {
            for (auto it = m_made_folders.crbegin(); it != m_made_folders.crend(); ++it)
                QDir().rmdir(*it);
        }
    });
    try {
        send(ProgressCode::ClockStart);
        try {
            download_ftp_install_files();
        } catch (const std::exception &failure) {
            finish(Outcome::FolderNotCreated, message_of(failure));
            send(ProgressCode::Error, 0, message_of(failure));
        }
        send(ProgressCode::ClockStop);
    } catch (const Stopped &) {
        finish(Outcome::Stopped, QString());
    }
}

void TInstallProgram::download_ftp_install_files()
{
    const QString &install_folder = Instalation_info.install_folder;
    make_directory_path(install_folder, msg_cannot_create_folder, &m_made_folders);
    // One run at a time into a folder, whichever program runs it. The lock goes with the run,
    // and one that a run left behind when it died is taken over: its process is gone.
    QLockFile lock(QDir(install_folder).filePath(QStringLiteral(".velmar_install.lock")));
    lock.setStaleLockTime(0);
    if (!lock.tryLock() && lock.error() == QLockFile::LockFailedError) {
        finish(Outcome::FolderBusy,
               QStringLiteral("Another installation into %1 is running.").arg(install_folder));
        return;
    }
    // A folder that takes no files is said at once, not once for each file of the tree.
    if (lock.error() == QLockFile::PermissionError)
        throw VelmarError(QStringLiteral("Cannot write into the folder %1.").arg(install_folder));
    // What an interrupted run into the folder left is taken up, under the login database's
    // name it drew.
    DownloadJournal journal(install_folder);
    QString login_name = journal.earlier().login_name;
    if (!m_layout && !is_plain_remote_name(login_name)) {
        login_name = draw_login_name();
        journal.record_login_name(login_name);
    }
    m_journal = &journal;
    const auto noJournal = qScopeGuard([this] { m_journal = nullptr; });
    // What is written reaches the disk before the run says it is done: in one request for the
    // whole file system where it can, else file by file.
    FileSystemSync file_system(install_folder);
    m_sync_each_file = !file_system.available();

    // From here on a failure ends the installation quietly; `reached` says how far it got.
    Outcome reached = Outcome::TreeNotFetched;
    try {
        all_files_size = 0;
        done_file_size = 0;
        configure_transport(*m_transport, m_service);
        const dir_info tree = get_download_list_B();
        reached = Outcome::TreeIncomplete;
        calculate_all_file_size(tree);
        emit logged(InstallLogLines::tree(file_count(tree), all_files_size));
        send(ProgressCode::OverallPercent, 0);
        send(ProgressCode::OverallMaximum, 100);
        std::vector<std::unique_ptr<FileJob>> jobs;
        plan_files(tree, install_folder, false, login_name, jobs);
        const LayoutManifest manifest = m_layout ? read_manifest() : LayoutManifest();
        if (m_layout)
            keep_laid_out(jobs, manifest);
        download(jobs);
        // The journal goes only once what it vouches for is on the disk.
        if (file_system.available()) {
            const QString why = file_system.sync();
            if (!why.isEmpty())
                throw VelmarError(
                    QStringLiteral("What was installed could not be written to the disk: %1")
                        .arg(why));
        }
        if (!journal.error().isEmpty())
            emit logged(journal.error());
        // Every file has been dealt with: nothing is left to take up.
        journal.remove();
        m_journal = nullptr;
        if (m_layout) {
            finish_layout(jobs, manifest);
            finish(m_missed.isEmpty() ? Outcome::Installed : Outcome::TreeIncomplete,
                   m_missed.value(0));
            return;
        }
        reached = Outcome::ConfigurationNotWritten;
        const QString conf = ProgramFolder::path() + QStringLiteral("velmarsoft.conf");
        write_configuration(conf, install_folder, firebird_version,
                            login_db(Instalation_info, login_name), ActiveShortCuts);
        emit logged(InstallLogLines::configuration(conf, install_folder));
        reached = Outcome::LanguageNotWritten;
        select_language(install_folder, Instalation_info.Language, msg_cannot_create_folder);
        emit logged(InstallLogLines::language(install_folder));
    } catch (const std::exception &failure) {
        check_stopped(); // a request cut short by stop() is no failure
        finish(reached, message_of(failure));
        return;
    }
    post_install();
    if (m_missed.isEmpty())
        finish(Outcome::Installed, QString());
    else
        finish(Outcome::TreeIncomplete, m_missed.value(0));
}

// The first request: where a proxy that wants a login says so, and where it is asked for. A
// service that is busy or says its trouble may pass is asked again, as for a chunk, until the
// run gives up without progress; one that cannot be reached, or that will answer the same, ends
// the run at once.
dir_info TInstallProgram::get_download_list_B()
{
    std::chrono::milliseconds pause = FirstRetryPause;
    for (int asked = 0;;) {
        try {
            return m_client->get_install_files_information();
        } catch (const ProxyFailure &failure) {
            check_stopped();
            if (failure.kind() == ProxyFailure::Kind::Unreachable || !m_ask_proxy_login
                || asked++ == MaxProxyLoginAsks)
                throw;
            const std::optional<ProxyLogin> login = ask_proxy_login(
                {failure.proxy(), failure.kind() == ProxyFailure::Kind::LoginRefused,
                 failure.message(), m_proxy_user});
            check_stopped();
            if (!login)
                throw;
            m_proxy_user = login->user;
            m_transport->setProxyLogin(login->user, login->password);
            emit logged(InstallLogLines::proxy_login(failure.proxy(), login->user));
        } catch (const VelmarError &error) {
            check_stopped();
            const auto *fault = dynamic_cast<const ServiceFault *>(&error);
            const auto *status = dynamic_cast<const ServiceStatus *>(&error);
            if (!(fault && !fault->lasting()) && !(status && status->passing()))
                throw;
            give_up_without_progress(QStringLiteral("the list of the suite's files"),
                                     error.message());
            emit logged(InstallLogLines::listing_asked_again(error.message()));
            m_waiter->wait(QDeadlineTimer(pause));
            check_stopped();
            pause = std::min(pause * 2, LongestRetryPause);
        }
    }
}

void TInstallProgram::calculate_all_file_size(const dir_info &dir_info_)
{
    all_files_size = add_size(all_files_size, tree_size(dir_info_));
}

void TInstallProgram::not_installed(const QString &why)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_missed.size() < MaxMissesKept)
            m_missed.append(why);
        ++m_missed_count;
    }
    emit logged(InstallLogLines::not_installed(why));
}

// What became of one file's download.
struct TInstallProgram::FetchResult
{
    QString line;  // the log line of a file installed
    QString miss;  // why it was not installed
    QString fatal; // why the run gives up on the tree

    static FetchResult missed(const QString &why)
    {
        FetchResult result;
        result.miss = why;
        return result;
    }
};

// One file of the tree, or a refused folder.
struct TInstallProgram::FileJob
{
    const file_information *file = nullptr; // none for a refused folder
    // A tree has hundreds of thousands of files: the folder's name is shared by its files and
    // the file's name is a view of the listing's, the path put together when it is needed.
    QString folder;      // where it goes, with a separator at the end
    QStringView name;    // its listed name, as shown on the file's line
    QString stored_name; // the name it is kept under where that is not the listed one
    bool keep = true;
    bool in_new_folder = false; // made by this run: nothing in it to replace
    QString refused;            // why it is not fetched at all
    qint64 bytes = 0;           // what it counts for in the overall bar
    QByteArray sha256;          // a layout's: of the file in place, in hex
    QDateTime fetched_at;       // a layout's: when it was
    QString resume_part;        // a partial file an interrupted run left, to take up
    qint64 resume_at = 0;       // the bytes in it the journal vouches for

    qint64 arrived = 0;   // counted in the overall bar so far
    bool fetched = false; // done with: `result` holds
    bool told = false;    // its line has been shown
    FetchResult result;

    QString target() const
    {
        QString path = folder;
        path += stored_name.isEmpty() ? name : QStringView(stored_name);
        return path;
    }
};

void TInstallProgram::plan_files(const dir_info &dir_info_, const QString &root_folder, bool made,
                                 const QString &login_name,
                                 std::vector<std::unique_ptr<FileJob>> &jobs)
{
    const QHash<QString, QStringList> colliding = colliding_names(dir_info_);
    // Why an entry of this folder is not installed at all, if it is not.
    const auto refusal = [&colliding, &root_folder](QStringView name, const QString &listed,
                                                    const QString &kind) {
        if (!is_plain_remote_name(name))
            return QStringLiteral("The service named a %1 \"%2\"; it was not installed.")
                .arg(kind, shown_name(listed));
        const auto group = colliding.constFind(file_system_key(name));
        if (group == colliding.cend())
            return QString();
        QStringList names;
        for (const QString &each : *group)
            names.append(u'"' + shown_name(each) + u'"');
        return QStringLiteral("The service lists %1 in %2, which would be one name there; the %3 "
                              "\"%4\" was not installed.")
            .arg(names.join(QStringLiteral(", ")), root_folder, kind, shown_name(listed));
    };

    for (const file_information &file : *dir_info_.files) {
        auto job = std::make_unique<FileJob>();
        job->file = &file;
        job->bytes = std::max<qint64>(file.length, 0);
        const QString &listed = *file.file_name;
        job->name = QStringView(listed).sliced(listed.lastIndexOf(u'\\') + 1);
        job->folder = root_folder;
        job->in_new_folder = made;
        job->refused = refusal(job->name, listed, QStringLiteral("file"));
        if (!job->refused.isEmpty()) {
            job->fetched = true;
        } else {
            // The login database is kept under the drawn name, in the Firebird version asked
            // for; the other version is fetched and dropped.
            const bool gdb = job->name.compare(u"LOGIN.GDB", Qt::CaseInsensitive) == 0;
            const bool fb4 = job->name.compare(u"LOGIN.FB4", Qt::CaseInsensitive) == 0;
            // A layout keeps every file as listed.
            if (!m_layout && ((gdb && firebird_version == 2) || (fb4 && firebird_version == 4)))
                job->stored_name = login_name;
            else if (!m_layout && (gdb || fb4))
                job->keep = false;
            if (job->keep && !made)
                take_up(*job);
        }
        jobs.push_back(std::move(job));
    }

    for (const dir_info &subfolder : *dir_info_.directories) {
        const QString &name = *subfolder.name_;
        const QString folder = root_folder + name + QDir::separator();
        QString refused = refusal(name, name, QStringLiteral("folder"));
        // A folder of the tree is made here unless it is there; one that a link or junction
        // stands for is elsewhere, and nothing is written through it.
        bool made_here = made;
        if (refused.isEmpty() && !made) {
            if (is_link(folder.chopped(1)))
                refused = QStringLiteral("%1 is a link, which the installation does not write "
                                         "through; the folder was not installed.")
                              .arg(folder);
            else
                made_here = !QFileInfo(folder).isDir();
        }
        if (refused.isEmpty() && made_here) {
            const QString why = create_folder(folder, &m_made_folders);
            if (!why.isEmpty())
                refused = QStringLiteral("Cannot create the folder %1: %2; it was not installed.")
                              .arg(folder, why);
        }
        if (!refused.isEmpty()) {
            auto job = std::make_unique<FileJob>();
            job->bytes = tree_size(subfolder);
            job->refused = refused;
            jobs.push_back(std::move(job));
            continue;
        }
        plan_files(subfolder, folder, made_here, login_name, jobs);
    }
}

// What an interrupted run left of the job's file: the file itself, in place and still listed as
// it was, or its partial file, to be checked and continued.
void TInstallProgram::take_up(FileJob &job)
{
    const DownloadJournal::Contents &earlier = m_journal->earlier();
    if (earlier.finished.isEmpty() && earlier.partial.isEmpty())
        return;
    const file_information &file = *job.file;
    const QString &folder = Instalation_info.install_folder;
    const QString relative = DownloadJournal::relative(folder, job.target());
    const QFileInfo target(job.target());
    const auto finished = earlier.finished.constFind(relative);
    if (finished != earlier.finished.cend()) {
        if (finished->remote == *file.file_name && finished->length == file.length
            && target.isFile() && !target.isSymLink() && target.size() == file.length) {
            job.fetched = true;
            job.result.line = InstallLogLines::kept(job.target(), file.length);
        }
        return;
    }
    const auto partial = earlier.partial.constFind(relative);
    if (partial == earlier.partial.cend() || partial->remote != *file.file_name
        || partial->length != file.length || target.exists() || target.isSymLink())
        return;
    const QFileInfo part(folder + partial->part);
    if (part.isFile() && !part.isSymLink()) {
        job.resume_part = part.filePath();
        // A journal that claims more than the file holds, or than the file is long, is held to
        // what can be: the check of the last bytes decides the rest.
        job.resume_at = std::min({partial->bytes, part.size(), file.length});
    }
}

void TInstallProgram::report(const FetchResult &result)
{
    if (!result.fatal.isEmpty())
        throw VelmarError(result.fatal);
    if (!result.miss.isEmpty())
        not_installed(result.miss);
    else
        emit logged(result.line);
}

// One file on its way: the file it streams into, and the chunk under way or the retry it waits
// for.
struct TInstallProgram::Fetch
{
    explicit Fetch(FileJob &job_)
        : job(job_)
        , target(job_.target(), job_.in_new_folder)
    {
    }

    FileJob &job;
    TargetFile target;
    qint64 received = 0;     // bytes of the chunks that came whole
    qint64 written = 0;      // bytes of the chunk under way, written
    qint64 written_back = 0; // bytes the disk has been asked to take
    int retries = 0;
    std::chrono::milliseconds pause = FirstRetryPause;
    QDeadlineTimer retry_at; // when the chunk is asked for again, while there is none
    bool write_failed = false;
    bool too_long = false;
    bool journaled = false;     // its partial file is in the journal
    qint64 journaled_bytes = 0; // the bytes the journal last recorded for it
    qint64 check_from = -1;     // while the bytes before `received` are checked: where they start
    QByteArray check;           // those bytes as the service sends them
    QByteArray version;         // the service's validator of the file the chunks came from
    int starts_over = 0;        // times the file changed while it was fetched
    // A layout's files are hashed as they arrive, unless what arrives does not follow on from
    // what was hashed (a chunk asked for again, a partial file taken up): then from the disk.
    std::optional<QCryptographicHash> hash;
    std::unique_ptr<PendingStream> chunk;
};

void TInstallProgram::download(const std::vector<std::unique_ptr<FileJob>> &jobs)
{
    std::vector<std::unique_ptr<Fetch>> fetching;
    size_t next = 0;  // the first job not started
    size_t shown = 0; // the first job not told yet
    bool given_up = false;
    const auto noneShown = qScopeGuard([this] { m_current = nullptr; });
    while (shown < jobs.size()) {
        check_stopped();
        while (!given_up && int(fetching.size()) < m_service.connections && next < jobs.size()) {
            FileJob &job = *jobs[next++];
            // Kept from an interrupted run or up to date in a layout: nothing to ask for.
            if (job.fetched || !job.refused.isEmpty())
                continue;
            auto fetch = std::make_unique<Fetch>(job);
            if (!open_target(*fetch)) {
                job.result =
                    FetchResult::missed(QStringLiteral("Cannot write %1: %2")
                                            .arg(job.target(), fetch->target.errorString()));
                job.fetched = true;
                continue;
            }
            fetching.push_back(std::move(fetch));
        }

        QDeadlineTimer wake(QDeadlineTimer::Forever);
        for (auto it = fetching.begin(); it != fetching.end();) {
            Fetch &fetch = **it;
            if (!advance(fetch)) {
                if (!fetch.chunk && fetch.retry_at.deadline() < wake.deadline())
                    wake = fetch.retry_at;
                ++it;
                continue;
            }
            fetch.job.fetched = true;
            given_up = given_up || !fetch.job.result.fatal.isEmpty();
            // A file given up for good leaves nothing to take up; one the run ends on does.
            if (fetch.job.result.fatal.isEmpty())
                fetch.target.keep_partial(false);
            it = fetching.erase(it);
        }

        // What the person sees follows the tree's order, whatever the order files come in.
        for (; shown < jobs.size(); ++shown) {
            FileJob &job = *jobs[shown];
            if (!job.told && job.refused.isEmpty()) {
                send(ProgressCode::FileText, 0, msg_downloading + u' ' + job.name.toString());
                send(ProgressCode::FilePercent, 0);
            }
            job.told = true;
            m_current = &job;
            if (!job.fetched && job.refused.isEmpty()) {
                show_arrival(percent(job.arrived, job.bytes));
                break;
            }
            // Counted whole, come or not, so that the overall bar ends full.
            arrive(job, job.bytes);
            if (!job.refused.isEmpty()) {
                not_installed(job.refused);
            } else {
                report(job.result);
                job.result.line = QString(); // logged: of a large tree, most of what it holds
                if (job.result.miss.isEmpty())
                    send(ProgressCode::FilePercent, 100);
            }
            const qint64 overall = percent(done_file_size, all_files_size);
            if (m_pacing.moves(ProgressCode::OverallPercent, overall))
                send(ProgressCode::OverallPercent, overall);
        }
        if (shown == jobs.size())
            break;
        // A file done with leaves room for the next one at once.
        m_journal->flush_if_due();
        if (!given_up && int(fetching.size()) < m_service.connections && next < jobs.size())
            continue;
        // While a file arrives its bars move about ten times a second.
        if (!jobs[shown]->fetched)
            wake = std::min(wake, QDeadlineTimer(ProgressPacing::Interval));
        deliver();
        m_waiter->wait(wake);
    }
    // What comes after the files waits until the person has seen the last of them come: a
    // stop on the way prevents it.
    deliver(Delivery::Handled);
}

// Opens what the file streams into: the partial file an interrupted run left, when there is one
// to take up, else a new one, which goes into the journal when the file is large.
bool TInstallProgram::open_target(Fetch &fetch)
{
    FileJob &job = fetch.job;
    if (!job.resume_part.isEmpty() && fetch.target.resume(job.resume_part, job.resume_at)) {
        fetch.journaled = true;
        fetch.received = job.resume_at;
        fetch.written_back = job.resume_at;
        fetch.journaled_bytes = job.resume_at;
        fetch.check_from =
            job.resume_at > 0 ? std::max<qint64>(job.resume_at - ResumeCheck, 0) : -1;
        fetch.target.keep_partial(true);
        return true;
    }
    fetch.target.set_sync(m_sync_each_file);
    // In a folder this run made a file is written under its own name at once, unless a later
    // run may take it up (that needs a partial file of its own name) or it is not kept. A run
    // killed half-way leaves it short there, which the next run fetches again: the journal
    // never vouches for a file before it is committed.
    const bool in_place = job.in_new_folder && job.keep && job.file->length <= ResumableSize;
    if (!fetch.target.open(in_place ? TargetFile::Writing::InPlace : TargetFile::Writing::Beside))
        return false;
    if (m_layout)
        fetch.hash.emplace(QCryptographicHash::Sha256);
    if (job.file->length > ResumableSize && !fetch.target.part_path().isEmpty()) {
        m_journal->record_partial(job.target(), *job.file->file_name, job.file->length,
                                  fetch.target.part_path());
        fetch.journaled = true;
        fetch.target.keep_partial(true);
    }
    return true;
}

// Compares the bytes before the point a partial file is taken up at with the service's: on
// a match it goes on from there, else it starts over.
void TInstallProgram::check_resumed(Fetch &fetch, qint64 chunk)
{
    QFileDevice &out = fetch.target.device();
    const qint64 length = fetch.received - fetch.check_from;
    bool same = chunk == length && out.seek(fetch.check_from) && out.read(length) == fetch.check;
    fetch.check_from = -1;
    fetch.check.clear();
    if (same && out.seek(fetch.received)) {
        arrive(fetch.job, fetch.received);
        emit logged(InstallLogLines::resumed(fetch.job.target(), fetch.received));
        return;
    }
    start_over(fetch);
    emit logged(InstallLogLines::started_over(fetch.job.target()));
}

// Empties what the file streams into, to be fetched again from its first byte.
void TInstallProgram::start_over(Fetch &fetch)
{
    fetch.check_from = -1;
    fetch.check.clear();
    fetch.received = 0;
    fetch.written = 0;
    fetch.written_back = 0;
    fetch.journaled_bytes = 0;
    if (m_layout)
        fetch.hash.emplace(QCryptographicHash::Sha256);
    QFileDevice &out = fetch.target.device();
    if (!out.resize(0) || !out.seek(0))
        fetch.write_failed = true;
}

// Takes what has arrived of the file and moves it on: the next chunk, a retry, or the end.
// Returns true once the file is done with, with its result in the job. Safe with many files
// in flight, each with its own Fetch, all on this thread.
bool TInstallProgram::advance(Fetch &fetch)
{
    FileJob &job = fetch.job;
    const file_information &file = *job.file;
    QFileDevice &out = fetch.target.device();
    qint64 chunk = 0;
    QByteArray version;
    try {
        if (!fetch.chunk) {
            if (!fetch.retry_at.hasExpired())
                return false;
            start_chunk(fetch);
        }
        if (!fetch.chunk->pump())
            return false;
        chunk = fetch.chunk->payloadBytes();
        version = fetch.chunk->etag();
        fetch.chunk.reset();
    } catch (const ProxyFailure &failure) {
        // Asking the service again does not get past the proxy.
        fetch.chunk.reset();
        check_stopped();
        job.result.fatal = failure.message();
        return true;
    } catch (const VelmarError &error) {
        fetch.chunk.reset();
        check_stopped();
        // A full disk, a file longer than listed or a fault the service will answer again does
        // not get better by asking again; a network failure or a busy service may.
        const auto *fault = dynamic_cast<const ServiceFault *>(&error);
        if (fetch.write_failed || fetch.too_long || (fault && fault->lasting())
            || !out.resize(fetch.received) || !out.seek(fetch.received)) {
            job.result = FetchResult::missed(error.message());
            return true;
        }
        fetch.written = 0;
        fetch.written_back = std::min(fetch.written_back, fetch.received);
        fetch.hash.reset();
        try {
            give_up_without_progress(shown_name(*file.file_name), error.message());
        } catch (const VelmarError &given_up) {
            job.result.fatal = given_up.message();
            return true;
        }
        fetch.retry_at = QDeadlineTimer(fetch.pause);
        fetch.pause = std::min(fetch.pause * 2, LongestRetryPause);
        ++fetch.retries;
        return false;
    }
    fetch.pause = FirstRetryPause;
    m_last_progress_at = m_clock.elapsed();
    // Chunks of another version of the file than the ones before do not add up to a file.
    const bool changed = !version.isEmpty() && !fetch.version.isEmpty() && version != fetch.version;
    if (changed) {
        fetch.version.clear();
        if (++fetch.starts_over > MaxStartsOver) {
            job.result = FetchResult::missed(
                QStringLiteral("The service's %1 changed %2 times while it was fetched; it was "
                               "not installed.")
                    .arg(shown_name(*file.file_name))
                    .arg(fetch.starts_over));
            return true;
        }
        start_over(fetch);
        emit logged(InstallLogLines::changed_while_fetched(job.target()));
    } else if (!version.isEmpty()) {
        fetch.version = version;
    }
    if (changed || fetch.check_from >= 0) {
        if (!changed)
            check_resumed(fetch, chunk);
        if (fetch.write_failed) {
            job.result = FetchResult::missed(
                QStringLiteral("Cannot write %1: %2").arg(job.target(), out.errorString()));
            return true;
        }
        fetch.retry_at = QDeadlineTimer(0);
        return advance(fetch);
    }
    fetch.received += chunk;
    fetch.written = 0;
    // A chunk shorter than asked for ends at the end of the file: when it completes the listed
    // length, the empty chunk that would confirm the end is not asked for. (One that would make
    // the file longer is refused as it comes.)
    if (chunk > 0 && (chunk == ChunkSize || fetch.received != file.length)) {
        if (&job == m_current)
            show_unfinished(percent(fetch.received, file.length));
        fetch.retry_at = QDeadlineTimer(0);
        return advance(fetch);
    }
    if (fetch.received != file.length) {
        job.result = FetchResult::missed(QStringLiteral("The service sent %1 bytes of %2, which is "
                                                        "listed with %3; it was not installed.")
                                             .arg(fetch.received)
                                             .arg(shown_name(*file.file_name))
                                             .arg(file.length));
        return true;
    }
    check_stopped(); // nothing is written after a stop
    if (job.keep && !fetch.target.commit()) {
        job.result = FetchResult::missed(
            QStringLiteral("Cannot write %1: %2").arg(job.target(), fetch.target.errorString()));
        return true;
    }
    if (job.keep)
        m_journal->record_finished(job.target(), *file.file_name, file.length);
    if (m_layout) {
        job.sha256 = fetch.hash ? fetch.hash->result().toHex() : sha256_of(job.target());
        job.fetched_at = QDateTime::currentDateTimeUtc();
    }
    job.result.line = InstallLogLines::file(job.target(), fetch.received, fetch.retries, job.keep);
    return true;
}

// Asks for the file's next chunk, streamed into the file's TargetFile as it arrives: memory
// stays bounded whatever the file's size, and a download that fails or is stopped leaves an
// existing file as it was.
void TInstallProgram::start_chunk(Fetch &fetch)
{
    const file_information &file = *fetch.job.file;
    if (fetch.check_from >= 0) {
        const qint64 length = fetch.received - fetch.check_from;
        fetch.check.clear();
        fetch.chunk = m_client->start_get_stream(
            *file.file_name, fetch.check_from, length,
            [&fetch, length](QByteArrayView bytes) {
                if (fetch.check.size() + bytes.size() > length)
                    throw VelmarError(QStringLiteral("The service sent more than was asked for."));
                fetch.check.append(bytes);
            },
            *m_waiter);
        return;
    }
    fetch.chunk = m_client->start_get_stream(
        *file.file_name, fetch.received, ChunkSize,
        [this, &fetch, &file](QByteArrayView bytes) {
            // The listing says how long the file is: a service that sends more must not fill
            // the disk.
            if (bytes.size() > file.length - fetch.received - fetch.written) {
                fetch.too_long = true;
                throw VelmarError(QStringLiteral("The service sent more than the %1 bytes listed "
                                                 "for %2; it was not installed.")
                                      .arg(file.length)
                                      .arg(shown_name(*file.file_name)));
            }
            if (!fetch.target.write(bytes)) {
                fetch.write_failed = true;
                throw VelmarError(QStringLiteral("Cannot write %1: %2")
                                      .arg(fetch.job.target(), fetch.target.errorString()));
            }
            QFileDevice &out = fetch.target.device();
            fetch.written += bytes.size();
            if (fetch.hash)
                fetch.hash->addData(bytes);
            const qint64 whole = fetch.received + fetch.written;
            if (whole - fetch.written_back >= WritebackStep) {
                start_writeback(out, fetch.written_back, whole - fetch.written_back);
                fetch.written_back = whole;
            }
            // What a partial file holds is known to the journal to within a few megabytes. A
            // loss of power may leave it shorter (it is taken up at its length) or its last
            // bytes unwritten (the check of the last bytes finds that).
            if (fetch.journaled && whole - fetch.journaled_bytes >= JournalStep) {
                out.flush();
                m_journal->record_bytes(fetch.job.target(), whole);
                fetch.journaled_bytes = whole;
            }
            arrive(fetch.job, whole);
        },
        *m_waiter);
}

void TInstallProgram::arrive(FileJob &job, qint64 upto)
{
    // Bytes of a chunk that then fails come again: counted once, so that the bar never goes
    // back.
    const qint64 more = std::min(upto, job.bytes) - job.arrived;
    if (more > 0) {
        job.arrived += more;
        done_file_size = add_size(done_file_size, more);
    }
}

void TInstallProgram::show_unfinished(qint64 file)
{
    // 100 is for a file in its place, and for the whole tree once the last one is.
    file = std::min<qint64>(file, 99);
    if (m_pacing.moves(ProgressCode::FilePercent, file))
        send(ProgressCode::FilePercent, file);
    const qint64 overall = std::min<qint64>(percent(done_file_size, all_files_size), 99);
    if (m_pacing.moves(ProgressCode::OverallPercent, overall))
        send(ProgressCode::OverallPercent, overall);
}

void TInstallProgram::show_arrival(qint64 file)
{
    if (m_pacing.take_count_due())
        emit received(done_file_size, all_files_size);
    if (m_pacing.bars_due())
        show_unfinished(file);
}

void TInstallProgram::give_up_without_progress(const QString &file_name, const QString &why) const
{
    if (m_give_up_after.count() > 0
        && m_clock.elapsed() - m_last_progress_at > m_give_up_after.count() * 1000) {
        throw VelmarError(QStringLiteral("No progress for %1 seconds; gave up on %2: %3")
                              .arg(m_give_up_after.count())
                              .arg(file_name, why));
    }
}

void TInstallProgram::post_install()
{
    const QString &install_folder = Instalation_info.install_folder;
    if (!has_system_folder()) {
        emit logged(InstallLogLines::post_install_not_here());
        return;
    }
    try {
        // Registering the library runs downloaded code: only when the tree is authentic.
        if (m_code_may_run) {
            const QString from = native_path(install_folder, QStringLiteral("midas.dll"));
            const QString midas = system_folder() + QStringLiteral("midas.dll");
            copy_file_replacing(from, midas);
            emit logged(InstallLogLines::copied(from, midas));
            check_stopped();
            run_post_install_step(QStringLiteral("regsvr32"), u' ' + midas);
        } else {
            step_not_run(InstallLogLines::untrusted_source(QUrl(m_service.url)));
        }
        check_stopped();
        const QString folder =
            QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(install_folder).absoluteFilePath()));
        run_post_install_step(QStringLiteral("icacls.exe"), grant_everyone(folder));
        check_stopped();
        run_post_install_step(QStringLiteral("icacls.exe"),
                              grant_everyone(QStringLiteral("c:\\temp")));
    } catch (const std::exception &failure) {
        // A failed step skips the steps after it, and nothing else: the suite is in place.
        step_not_run(InstallLogLines::post_install_stopped(message_of(failure)));
    }
}

// Nothing runs without a program file under the name as given (see run_and_wait), which keeps
// the grant to everyone inert where no such program is; the step that did not run is said.
void TInstallProgram::run_post_install_step(const QString &program, const QString &parameters)
{
    const RunOutcome ran = run_elevated_and_wait(program, parameters);
    const QString line = InstallLogLines::program(program, parameters, ran);
    if (ran == RunOutcome::Ended)
        emit logged(line);
    else
        step_not_run(line);
}

void TInstallProgram::step_not_run(const QString &why)
{
    emit logged(why);
    QMutexLocker lock(&m_mutex);
    m_steps_not_run.append(why);
}

void TInstallProgram::set_layout(bool verify)
{
    Q_ASSERT(!isRunning());
    m_layout = true;
    m_verify = verify;
}

QByteArray TInstallProgram::sha256_of(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result().toHex();
}

// The copy's manifest as the last layout left it; one that is no manifest is said and counts
// for nothing: every file is fetched again, and none is removed.
LayoutManifest TInstallProgram::read_manifest()
{
    try {
        return LayoutManifest::read(Instalation_info.install_folder);
    } catch (const VelmarError &error) {
        emit logged(InstallLogLines::manifest_ignored(error.message()));
        return {};
    }
}

// The files the manifest has in place as the service still lists them (with --verify, only
// those that still have the bytes it has the SHA-256 of) are kept.
void TInstallProgram::keep_laid_out(const std::vector<std::unique_ptr<FileJob>> &jobs,
                                    const LayoutManifest &manifest)
{
    const QString &folder = Instalation_info.install_folder;
    for (const std::unique_ptr<FileJob> &job : jobs) {
        check_stopped();
        if (!job->file || !job->refused.isEmpty())
            continue;
        const auto known =
            manifest.files.constFind(DownloadJournal::relative(folder, job->target()));
        const QFileInfo target(job->target());
        if (known == manifest.files.cend() || known->remote != *job->file->file_name
            || known->length != job->file->length || !target.isFile() || target.isSymLink()
            || target.size() != known->length)
            continue;
        if (m_verify && sha256_of(job->target()) != known->sha256) {
            emit logged(InstallLogLines::differs_from_manifest(job->target()));
            job->fetched = false;
            job->result = {};
            continue;
        }
        job->fetched = true;
        job->sha256 = known->sha256;
        job->fetched_at = known->fetched;
        job->result.line = InstallLogLines::up_to_date(job->target());
    }
}

// Ends a layout: what the manifest had that the service no longer lists goes, and the manifest
// is written anew for the files in place.
void TInstallProgram::finish_layout(const std::vector<std::unique_ptr<FileJob>> &jobs,
                                    const LayoutManifest &manifest)
{
    const QString &folder = Instalation_info.install_folder;
    LayoutManifest updated;
    updated.service = InstallLogLines::address(QUrl(m_service.url));
    QSet<QString> listed;
    for (const std::unique_ptr<FileJob> &job : jobs) {
        if (!job->file || !job->refused.isEmpty())
            continue;
        const QString relative = DownloadJournal::relative(folder, job->target());
        listed.insert(relative);
        if (!job->result.miss.isEmpty() || !job->result.fatal.isEmpty())
            continue;
        if (job->sha256.isEmpty()) { // kept from an interrupted run
            job->sha256 = sha256_of(job->target());
            job->fetched_at = QDateTime::currentDateTimeUtc();
        }
        updated.files.insert(
            relative, {*job->file->file_name, job->file->length, job->sha256, job->fetched_at});
    }
    for (auto it = manifest.files.cbegin(); it != manifest.files.cend(); ++it) {
        if (!listed.contains(it.key()) && QFile::remove(folder + it.key()))
            emit logged(InstallLogLines::no_longer_listed(folder + it.key()));
    }
    updated.write(folder);
    emit logged(
        InstallLogLines::manifest_written(folder + LayoutManifest::FileName, updated.files.size()));
}
