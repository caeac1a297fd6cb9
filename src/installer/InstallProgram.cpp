#include "InstallProgram.h"

#include "DownloadTrust.h"
#include "InstallConfiguration.h"
#include "InstallFiles.h"
#include "InstallSteps.h"
#include "RemoteNames.h"
#include "TargetFile.h"
#include "liveupdate/HttpTransport.h"
#include "liveupdate/LiveUpdateClient.h"
#include "platform/FileWriteback.h"
#include "platform/ProgramFolder.h"
#include "platform/ShellLaunch.h"
#include "platform/SystemInfo.h"
#include "platform/VelmarError.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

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
// How often the bars move while a chunk arrives: often enough to look alive, seldom enough
// that the messages, each waited on by the worker, cost nothing worth measuring.
constexpr std::chrono::milliseconds ArrivalInterval = 100ms;
// How much of a file is written before the disk is asked to take it: the sync before a file
// replaces its target then waits for the last few megabytes, not for all of a large file, and
// new files reach the disk as they arrive instead of all at once some time after.
constexpr qint64 WritebackStep = 8 * 1024 * 1024;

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
    , m_service(LiveUpdateSettings::load())
    , m_transport(std::make_shared<HttpTransport>())
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TInstallProgram::~TInstallProgram()
{
    // deleteLater() can run in the holder's thread while slots connected directly to
    // finished() still run in this one and read the result: let them end first. The worker
    // only deletes itself once run() has returned, so this waits for no progress message.
    wait();
}

void TInstallProgram::set_service(const LiveUpdateSettings &service)
{
    Q_ASSERT(!isRunning());
    m_service = service;
}

void TInstallProgram::stop()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stopped = true;
        m_wake.wakeAll();
        m_fetched.wakeAll();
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

void TInstallProgram::send(int code, qint64 value, const QString &text)
{
    check_stopped();
    if (code == 1 || code == 2) {
        (code == 1 ? m_shown_file : m_shown_overall) = value;
        m_last_shown.start();
    }
    emit progress(code, value, text);
    // The holder may have stopped the worker while it handled the message.
    check_stopped();
}

void TInstallProgram::pause_before_retry(std::chrono::milliseconds &pause)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_stopped)
            m_wake.wait(&m_mutex, QDeadlineTimer(pause));
    }
    check_stopped();
    pause = std::min(pause * 2, LongestRetryPause);
}

std::unique_ptr<liveUpdateSoap> TInstallProgram::new_client() const
{
    return std::make_unique<LiveUpdateClient>(QUrl(m_service.url), m_service.serviceNamespace,
                                              m_transport);
}

void TInstallProgram::set_give_up_after(std::chrono::seconds give_up_after)
{
    Q_ASSERT(!isRunning());
    m_give_up_after = give_up_after;
}

void TInstallProgram::run()
{
    m_transport->setIdleTimeout(m_service.idleTimeout);
    m_transport->setCaFile(m_service.caFile);
    m_clock.start();
    try {
        send(8);
        try {
            download_ftp_install_files();
        } catch (const std::exception &failure) {
            finish(Outcome::FolderNotCreated, message_of(failure));
            send(5, 0, message_of(failure));
        }
        send(9);
    } catch (const Stopped &) {
        finish(Outcome::Stopped, QString());
    }
}

void TInstallProgram::download_ftp_install_files()
{
    const QString &install_folder = Instalation_info.install_folder;
    make_directory_path(install_folder, msg_cannot_create_folder);
    const QString login_name = draw_login_name();

    // From here on a failure ends the installation quietly; `reached` says how far it got.
    Outcome reached = Outcome::TreeNotFetched;
    try {
        all_files_size = 0;
        done_file_size = 0;
        const dir_info tree = get_download_list_B();
        reached = Outcome::TreeIncomplete;
        calculate_all_file_size(tree);
        emit logged(InstallSteps::tree(file_count(tree), all_files_size));
        send(2, 0);
        send(3, 100);
        std::vector<std::unique_ptr<FileJob>> jobs;
        plan_files(tree, install_folder, login_name, jobs);
        if (m_service.connections > 1)
            download_in_flight(jobs, m_service.connections);
        else
            download_in_order(jobs);
        reached = Outcome::ConfigurationNotWritten;
        const QString conf = ProgramFolder::path() + QStringLiteral("velmarsoft.conf");
        write_configuration(conf, install_folder, firebird_version,
                            login_db(Instalation_info, login_name), ActiveShortCuts);
        emit logged(InstallSteps::configuration(conf, install_folder));
        reached = Outcome::LanguageNotWritten;
        select_language(install_folder, Instalation_info.Language, msg_cannot_create_folder);
        emit logged(InstallSteps::language(install_folder));
    } catch (const std::exception &failure) {
        check_stopped(); // a request cut short by stop() is no failure
        finish(reached, message_of(failure));
        return;
    }
    post_install();
    if (m_first_miss.isEmpty())
        finish(Outcome::Installed, QString());
    else
        finish(Outcome::TreeIncomplete, m_first_miss);
}

dir_info TInstallProgram::get_download_list_B()
{
    return new_client()->get_install_files_information();
}

void TInstallProgram::calculate_all_file_size(const dir_info &dir_info_)
{
    all_files_size = add_size(all_files_size, tree_size(dir_info_));
}

void TInstallProgram::not_installed(qint64 bytes, const QString &why)
{
    // Counted as done, so that the overall bar still ends full.
    done_file_size = add_size(done_file_size, bytes);
    if (m_first_miss.isEmpty())
        m_first_miss = why;
    emit logged(InstallSteps::not_installed(why));
}

// What became of one file's download.
struct TInstallProgram::FetchResult
{
    QString line;          // the log line of a file installed
    QString miss;          // why it was not installed
    qint64 miss_bytes = 0; // what of it is counted as done without having come
    QString fatal;         // why the run gives up on the tree

    static FetchResult missed(const QString &why, qint64 bytes)
    {
        FetchResult result;
        result.miss = why;
        result.miss_bytes = bytes;
        return result;
    }
};

// One file of the tree, or a refused folder. The fetch thread that takes it sets what follows
// `fetched`; the worker reads the result only once `fetched` is true.
struct TInstallProgram::FileJob
{
    const file_information *file = nullptr; // none for a refused folder
    QString name;                           // as shown on the file's line
    QString target;
    bool keep = true;
    QString refused;  // why it is not fetched at all
    qint64 bytes = 0; // what it counts for in the overall bar

    std::atomic<qint64> arrived = 0; // counted in the overall bar so far
    std::atomic<bool> fetched = false;
    FetchResult result;
};

void TInstallProgram::plan_files(const dir_info &dir_info_, const QString &root_folder,
                                 const QString &login_name,
                                 std::vector<std::unique_ptr<FileJob>> &jobs)
{
    if (!QFileInfo(root_folder).isDir())
        make_directory_path(root_folder, msg_cannot_create_folder);

    for (const file_information &file : *dir_info_.files) {
        auto job = std::make_unique<FileJob>();
        job->file = &file;
        job->bytes = std::max<qint64>(file.length, 0);
        job->name = last_path_component(*file.file_name);
        job->target = root_folder + job->name;
        if (!is_plain_remote_name(job->name)) {
            job->refused = QStringLiteral("The service named a file \"%1\"; it was not installed.")
                               .arg(*file.file_name);
            job->fetched = true;
        } else {
            // The login database is kept under the drawn name, in the Firebird version asked
            // for; the other version is fetched and dropped.
            const QString upper = job->name.toUpper();
            const bool gdb = upper == u"LOGIN.GDB";
            const bool fb4 = upper == u"LOGIN.FB4";
            if ((gdb && firebird_version == 2) || (fb4 && firebird_version == 4))
                job->target = root_folder + login_name;
            else if (gdb || fb4)
                job->keep = false;
        }
        jobs.push_back(std::move(job));
    }

    for (const dir_info &subfolder : *dir_info_.directories) {
        if (!is_plain_remote_name(*subfolder.name_)) {
            auto job = std::make_unique<FileJob>();
            job->bytes = tree_size(subfolder);
            job->refused =
                QStringLiteral("The service named a folder \"%1\"; it was not installed.")
                    .arg(*subfolder.name_);
            job->fetched = true;
            jobs.push_back(std::move(job));
            continue;
        }
        plan_files(subfolder, root_folder + *subfolder.name_ + QDir::separator(), login_name, jobs);
    }
}

void TInstallProgram::report(const FetchResult &result)
{
    if (!result.fatal.isEmpty())
        throw VelmarError(result.fatal);
    if (!result.miss.isEmpty())
        not_installed(result.miss_bytes, result.miss);
    else
        emit logged(result.line);
}

void TInstallProgram::download_in_order(const std::vector<std::unique_ptr<FileJob>> &jobs)
{
    for (const std::unique_ptr<FileJob> &job : jobs) {
        if (!job->refused.isEmpty())
            not_installed(job->bytes, job->refused);
        else
            download_file(*job);
    }
}

void TInstallProgram::download_file(const FileJob &job)
{
    send(4, 0, msg_downloading + u' ' + job.name);
    send(1, 0);
    const qint64 length = job.file->length;
    report(fetch_file(
        job,
        [&](qint64 received, qint64 written) {
            show_arrival(percent(received + written, length), add_size(done_file_size, written));
        },
        [&](qint64 received, qint64 chunk) {
            done_file_size = add_size(done_file_size, chunk);
            send(1, percent(received, length));
            send(2, percent(done_file_size, all_files_size));
        }));
}

void TInstallProgram::download_in_flight(const std::vector<std::unique_ptr<FileJob>> &jobs,
                                         int connections)
{
    std::atomic<size_t> next = 0;
    std::atomic<bool> given_up = false;
    // The bytes of the overall bar: each file's as they arrive (a failed chunk's once), a
    // finished one's whole, so that the bar never goes back.
    std::atomic<qint64> arrived = 0;
    // Only the thread fetching the job calls this.
    const auto arrive = [&](FileJob &job, qint64 upto) {
        const qint64 more = std::min(upto, job.bytes) - job.arrived;
        if (more > 0) {
            job.arrived += more;
            arrived += more;
        }
    };
    const auto fetch_files = [&] {
        for (size_t index = next++; index < jobs.size() && !given_up; index = next++) {
            FileJob &job = *jobs[index];
            if (!job.refused.isEmpty())
                continue;
            try {
                job.result = fetch_file(
                    job, [&](qint64 received, qint64 written) { arrive(job, received + written); },
                    [](qint64, qint64) {});
            } catch (const Stopped &) {
                return;
            } catch (const std::exception &failure) {
                // Files after this one are not started; the worker ends the run here.
                job.result.fatal = message_of(failure);
                given_up = true;
            }
            arrive(job, job.bytes);
            QMutexLocker lock(&m_mutex);
            job.fetched = true;
            m_fetched.wakeAll();
        }
    };
    std::vector<std::unique_ptr<QThread>> threads;
    // However the worker leaves, no fetch thread outlives the jobs: a failure or a stop ends
    // every request in flight (the transport is not used after either).
    const auto join = qScopeGuard([&] {
        given_up = true;
        if (std::any_of(jobs.begin(), jobs.end(), [](const auto &job) { return !job->fetched; })) {
            {
                QMutexLocker lock(&m_mutex);
                m_fetch_ended = true;
                m_wake.wakeAll();
            }
            m_transport->abort();
        }
        for (const std::unique_ptr<QThread> &thread : threads)
            thread->wait();
    });
    for (int i = 0; i < connections; ++i) {
        threads.emplace_back(QThread::create(fetch_files));
        threads.back()->start();
    }

    for (const std::unique_ptr<FileJob> &job : jobs) {
        if (job->refused.isEmpty()) {
            send(4, 0, msg_downloading + u' ' + job->name);
            send(1, 0);
        }
        for (;;) {
            {
                QMutexLocker lock(&m_mutex);
                if (!job->fetched && !m_stopped)
                    m_fetched.wait(&m_mutex, QDeadlineTimer(ArrivalInterval));
            }
            check_stopped();
            if (job->fetched)
                break;
            show_arrival(percent(job->arrived, job->bytes), arrived);
        }
        if (!job->refused.isEmpty()) {
            arrived += job->bytes;
            not_installed(job->bytes, job->refused);
        } else {
            report(job->result);
            if (job->result.miss.isEmpty())
                send(1, 100);
        }
        const qint64 overall = percent(arrived, all_files_size);
        if (overall > m_shown_overall)
            send(2, overall);
    }
}

// Streams the file into a temporary file beside its target, which replaces the target only
// when complete (and never when it is not kept): memory stays bounded whatever the file's
// size, and a download that fails or is stopped leaves an existing file as it was. Safe to run
// on several threads at once, each with its own file.
TInstallProgram::FetchResult
TInstallProgram::fetch_file(const FileJob &job, const std::function<void(qint64, qint64)> &arriving,
                            const std::function<void(qint64, qint64)> &chunk_done)
{
    const file_information &file = *job.file;
    const QString &target = job.target;
    TargetFile target_file(target);
    if (!target_file.open())
        return FetchResult::missed(
            QStringLiteral("Cannot write %1: %2").arg(target, target_file.errorString()),
            file.length);
    QFileDevice &out = target_file.device();
    qint64 received = 0;
    qint64 written_back = 0;
    int retries = 0;
    std::chrono::milliseconds pause = FirstRetryPause;
    for (;;) {
        bool writeFailed = false;
        bool tooLong = false;
        qint64 chunk = 0;
        qint64 written = 0;
        try {
            chunk = new_client()->get_stream_into(
                *file.file_name, received, ChunkSize,
                [&](QByteArrayView bytes) {
                    // The listing says how long the file is: a service that sends more must
                    // not fill the disk.
                    if (bytes.size() > file.length - received - written) {
                        tooLong = true;
                        throw VelmarError(QStringLiteral("The service sent more than the %1 bytes "
                                                         "listed for %2; it was not installed.")
                                              .arg(file.length)
                                              .arg(*file.file_name));
                    }
                    if (out.write(bytes.data(), bytes.size()) != bytes.size()) {
                        writeFailed = true;
                        throw VelmarError(
                            QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()));
                    }
                    written += bytes.size();
                    if (received + written - written_back >= WritebackStep) {
                        start_writeback(out, written_back, received + written - written_back);
                        written_back = received + written;
                    }
                    arriving(received, written);
                });
        } catch (const VelmarError &error) {
            check_stopped();
            if (m_fetch_ended)
                throw Stopped();
            // A full disk or a file longer than listed does not get better by asking again; a
            // network failure may.
            if (writeFailed || tooLong || !out.resize(received) || !out.seek(received))
                return FetchResult::missed(error.message(), file.length - received);
            written_back = std::min(written_back, received);
            give_up_without_progress(*file.file_name, error.message());
            pause_before_retry(pause);
            ++retries;
            continue;
        }
        pause = FirstRetryPause;
        m_last_progress_at = m_clock.elapsed();
        received += chunk;
        chunk_done(received, chunk);
        // A chunk shorter than asked for ends at the end of the file: when it completes the
        // listed length, the empty chunk that would confirm the end is not asked for. (One
        // that would make the file longer is refused above.)
        if (chunk == 0 || (chunk < ChunkSize && received == file.length))
            break;
    }
    if (received != file.length) {
        return FetchResult::missed(QStringLiteral("The service sent %1 bytes of %2, which is "
                                                  "listed with %3; it was not installed.")
                                       .arg(received)
                                       .arg(*file.file_name)
                                       .arg(file.length),
                                   file.length - received);
    }
    check_stopped(); // nothing is written after a stop
    if (job.keep && !target_file.commit())
        return FetchResult::missed(
            QStringLiteral("Cannot write %1: %2").arg(target, target_file.errorString()), 0);
    FetchResult result;
    result.line = InstallSteps::file(target, received, retries, job.keep);
    return result;
}

void TInstallProgram::show_arrival(qint64 file, qint64 overall_bytes)
{
    if (!m_last_received.isValid() || m_last_received.hasExpired(ArrivalInterval.count())) {
        m_last_received.start();
        emit received(overall_bytes, all_files_size);
    }
    if (!m_last_shown.hasExpired(ArrivalInterval.count()))
        return;
    const qint64 overall = percent(overall_bytes, all_files_size);
    // Bytes of a chunk that then fails come again: shown once, the bars do not go back.
    if (file > m_shown_file)
        send(1, file);
    if (overall > m_shown_overall)
        send(2, overall);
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
    try {
        // Registering the library runs downloaded code: only when the tree is authentic.
        if (downloaded_code_may_run(QUrl(m_service.url))) {
            const QString from = native_path(install_folder, QStringLiteral("midas.dll"));
            const QString midas = system_folder() + QStringLiteral("midas.dll");
            copy_file_replacing(from, midas);
            emit logged(InstallSteps::copied(from, midas));
            check_stopped();
            run_post_install_step(QStringLiteral("regsvr32"), u' ' + midas);
        } else {
            step_not_run(InstallSteps::untrusted_source(QUrl(m_service.url)));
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
        step_not_run(InstallSteps::post_install_stopped(message_of(failure)));
    }
}

// Nothing runs without a program file under the name as given (see run_and_wait), which keeps
// the grant to everyone inert where no such program is; the step that did not run is said.
void TInstallProgram::run_post_install_step(const QString &program, const QString &parameters)
{
    const RunOutcome ran = run_elevated_and_wait(program, parameters);
    const QString line = InstallSteps::program(program, parameters, ran);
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
