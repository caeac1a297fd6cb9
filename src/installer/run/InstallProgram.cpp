#include "InstallProgram.h"

#include "installer/fetch/ByteCounts.h"
#include "installer/fetch/FileFetch.h"
#include "installer/fetch/StallLimit.h"
#include "installer/files/DownloadJournal.h"
#include "installer/files/InstallFiles.h"
#include "installer/files/RecordedFile.h"
#include "installer/files/RemoteNames.h"
#include "installer/lifecycle/InstallRecording.h"
#include "installer/lifecycle/InstallRegistration.h"
#include "installer/plan/InstallPlan.h"
#include "installer/plan/Preflight.h"
#include "installer/plan/SiteLayout.h"
#include "installer/report/InstallLogLines.h"
#include "installer/setup/DownloadTrust.h"
#include "installer/setup/InstallConfiguration.h"
#include "liveupdate/HttpTransport.h"
#include "liveupdate/LiveUpdateClient.h"
#include "liveupdate/ProxyFailure.h"
#include "liveupdate/RequestWaiter.h"
#include "liveupdate/ServiceFault.h"
#include "liveupdate/TransferFailure.h"
#include "platform/FileWriteback.h"
#include "platform/FolderLock.h"
#include "platform/ProgramFolder.h"
#include "platform/SharedLibraryCount.h"
#include "platform/UninstallEntry.h"
#include "platform/VelmarError.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

TInstallProgram::Obstacle obstacle_of(const std::exception &failure)
{
    if (const auto *proxy = dynamic_cast<const ProxyFailure *>(&failure);
        proxy && proxy->kind() != ProxyFailure::Kind::Unreachable)
        return TInstallProgram::Obstacle::ProxyLogin;
    if (const auto *transfer = dynamic_cast<const TransferFailure *>(&failure);
        transfer && transfer->kind() == TransferFailure::Kind::Unreachable)
        return TInstallProgram::Obstacle::ServiceUnreachable;
    return TInstallProgram::Obstacle::None;
}

} // namespace

TInstallProgram::TInstallProgram(const TInstalation_info &Instalation_info_,
                                 TActiveShortCuts ActiveShortCuts_, int firebird_version_,
                                 QString msg_downloading_, QString msg_cannot_create_folder_,
                                 const LiveUpdateSettings &service)
    : Instalation_info(Instalation_info_)
    , ActiveShortCuts(ActiveShortCuts_)
    , firebird_version(firebird_version_)
    , msg_downloading(std::move(msg_downloading_))
    , msg_cannot_create_folder(std::move(msg_cannot_create_folder_))
    , m_service(service)
    , m_code_may_run(downloaded_code_may_run(service))
    , m_transport(std::make_shared<HttpTransport>())
    , m_channel(this, m_stop, [this](ProgressCode code, qint64 value, const QString &text) {
        emit progress(code, value, text);
    })
{
}

TInstallProgram::~TInstallProgram()
{
    // A stopped run ends without its holder, which may be waiting here on its own thread.
    wait();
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

void TInstallProgram::set_layout(const SiteLayout::Options &options)
{
    Q_ASSERT(!isRunning());
    m_layout = std::make_unique<SiteLayout>(Instalation_info.install_folder, options,
                                            [this](const QString &line) { emit logged(line); });
}

void TInstallProgram::set_upkeep(Upkeep upkeep, InstallRecord installed)
{
    Q_ASSERT(!isRunning());
    m_upkeep = upkeep;
    m_installed = std::move(installed);
}

void TInstallProgram::set_give_up_after(std::chrono::seconds give_up_after)
{
    Q_ASSERT(!isRunning());
    m_give_up_after = give_up_after;
}

void TInstallProgram::stop()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stop.stop();
        if (m_waiter)
            m_waiter->wake();
    }
    m_transport->abort();
}

TInstallEnding TInstallProgram::ending() const
{
    return {outcome(),
            failure(),
            files_not_installed(),
            files_not_installed_count(),
            code_may_run(),
            steps_not_run(),
            obstacle()};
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

TInstallProgram::Obstacle TInstallProgram::obstacle() const
{
    QMutexLocker lock(&m_mutex);
    return m_obstacle;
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

void TInstallProgram::set_ending(Outcome outcome, const QString &failure)
{
    QMutexLocker lock(&m_mutex);
    m_outcome = outcome;
    m_failure = failure;
}

void TInstallProgram::send(ProgressCode code, qint64 value, const QString &text)
{
    m_stop.check();
    m_pacing.sent(code, value);
    m_channel.post(code, value, text);
    // A failure is shown before anything goes on, and the clock starts and stops on time.
    if (code == ProgressCode::Error || code == ProgressCode::ClockStart
        || code == ProgressCode::ClockStop)
        m_channel.deliver(HolderChannel::Delivery::Handled);
}

// Asks the holder's asker on the holder's thread and waits for the answer, unless the run is
// stopped meanwhile. The answer is shared with the call on the holder's side, which may come
// after this run has ended.
std::optional<TInstallProgram::ProxyLogin>
TInstallProgram::ask_proxy_login(const ProxyLoginQuestion &question)
{
    const auto login = std::make_shared<std::optional<ProxyLogin>>();
    m_channel.run_on_holder(
        [asker = m_ask_proxy_login, login, question] { *login = asker(question); });
    return *login;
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
    m_stall = std::make_unique<StallLimit>(m_give_up_after);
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
            refuse_to_start(message_of(failure));
        }
        send(ProgressCode::ClockStop);
    } catch (const Stopped &) {
        set_ending(Outcome::Stopped, QString());
    }
}

void TInstallProgram::download_ftp_install_files()
{
    const QString &install_folder = Instalation_info.install_folder;
    make_directory_path(install_folder, msg_cannot_create_folder, &m_made_folders);
    // One run at a time into a folder, whichever program runs it. The lock goes with the run,
    // however it ends.
    const QString lock_file = install_folder + InstallLockName;
    FolderLock lock(lock_file);
    switch (lock.lock()) {
    case FolderLock::Result::Locked:
        break;
    case FolderLock::Result::Busy:
        set_ending(Outcome::FolderBusy,
                   QStringLiteral("Another installation into %1 is running.").arg(install_folder));
        return;
    case FolderLock::Result::CannotWrite:
        // A folder that takes no files is said at once, not once for each file of the tree.
        throw VelmarError(QStringLiteral("Cannot write into the folder %1.").arg(install_folder));
    case FolderLock::Result::NotOwn:
        throw VelmarError(QStringLiteral("%1 is %2, not the lock of an installation; remove it to "
                                         "install into the folder.")
                              .arg(lock_file, lock.why()));
    case FolderLock::Result::Failed:
        // Without the lock another run could write into the folder at the same time.
        throw VelmarError(
            QStringLiteral("Cannot lock the folder %1 against other installations: %2")
                .arg(install_folder, lock.why()));
    }
    // The configuration goes beside the installer at the end: one started from a read-only
    // share or stick is told before the download, not after it.
    if (!m_layout) {
        const QString why = Preflight::cannot_write(ProgramFolder::path());
        if (!why.isEmpty())
            throw VelmarError(
                QStringLiteral("Cannot write into %1, where the installation keeps velmarsoft.conf "
                               "beside the installer: %2. Copy the installer into a folder that "
                               "takes files (not a read-only share or stick) and run it there.")
                    .arg(QDir::toNativeSeparators(ProgramFolder::path()), why));
    }
    DownloadJournal journal(install_folder);
    const QString login_name = m_layout ? QString() : login_name_of(journal);
    // What is written reaches the disk before the run says it is done: in one request for the
    // whole file system where it can, else file by file.
    FileSystemSync file_system(install_folder);

    // From here on a failure ends the installation quietly; `reached` says how far it got.
    Outcome reached = Outcome::TreeNotFetched;
    std::optional<InstallRecord> record; // of an installation that got through its files
    try {
        all_files_size = 0;
        done_file_size = 0;
        not_fetched_size = 0;
        configure_transport(*m_transport, m_service);
        m_transport->setIdleTimeout(m_stall->request_timeout(m_service.idleTimeout));
        const dir_info tree = get_download_list_B();
        reached = Outcome::TreeIncomplete;
        all_files_size = calculate_all_file_size(tree);
        emit logged(InstallLogLines::tree(file_count(tree), all_files_size));
        const QString version = m_layout ? QString() : suite_version();
        send(ProgressCode::OverallPercent, 0);
        send(ProgressCode::OverallMaximum, 100);
        const bool repair = m_upkeep == Upkeep::Repair;
        if (m_upkeep == Upkeep::Update
            && std::none_of(m_installed.files.cbegin(), m_installed.files.cend(),
                            [](const InstallRecord::File &file) { return !file.etag.isEmpty(); }))
            emit logged(InstallLogLines::fetching_everything());
        const QSet<QString> edited = m_upkeep ? edited_configuration() : QSet<QString>();
        InstallPlan plan = plan_files(
            tree, install_folder, journal.earlier(),
            PlanRules{login_name, firebird_version, m_upkeep ? &m_installed : nullptr, repair});
        m_made_folders += plan.made_folders;
        if (m_layout)
            m_layout->keep_unchanged(plan.jobs, m_stop);
        const QString no_room = Preflight::no_room(
            install_folder, Preflight::room_needed(plan.jobs, m_layout != nullptr));
        if (!no_room.isEmpty()) {
            refuse_to_start(no_room);
            return;
        }
        download(plan.jobs, journal, !file_system.available());
        // The journal goes only once what it vouches for is on the disk; a layout's new files
        // are there before they take their places, and their new names after.
        const auto to_disk = [&file_system] {
            const QString why = file_system.available() ? file_system.sync() : QString();
            if (!why.isEmpty())
                throw VelmarError(
                    QStringLiteral("What was installed could not be written to the disk: %1")
                        .arg(why));
        };
        to_disk();
        if (m_layout) {
            m_layout->switch_in(plan.jobs, journal);
            to_disk();
        }
        if (!journal.error().isEmpty())
            emit logged(journal.error());
        // Every file has been dealt with: nothing is left to take up.
        journal.remove();
        if (m_layout) {
            m_layout->finish(plan.jobs, InstallLogLines::address(QUrl(m_service.url)));
            set_ending(m_missed.isEmpty() ? Outcome::Installed : Outcome::TreeIncomplete,
                       m_missed.value(0));
            return;
        }
        reached = Outcome::ConfigurationNotWritten;
        const QString conf = ProgramFolder::path() + QStringLiteral("velmarsoft.conf");
        // What a person edited stays; a file from the tree said so as it was planned.
        for (const QString &name : edited) {
            if (m_installed.files.value(name).remote.isEmpty())
                emit logged(
                    InstallLogLines::kept_edited(install_folder + QDir::toNativeSeparators(name)));
        }
        write_configuration(conf, install_folder, firebird_version,
                            login_db(Instalation_info, login_name), ActiveShortCuts, edited);
        emit logged(InstallLogLines::configuration(conf, install_folder, edited));
        reached = Outcome::LanguageNotWritten;
        if (!edited.contains(LanguageSelection)) {
            select_language(install_folder, Instalation_info.Language, msg_cannot_create_folder);
            emit logged(InstallLogLines::language(install_folder));
        }
        if (m_missed.isEmpty()) {
            record = record_installation(
                plan.jobs, install_folder,
                recorded_choices(Instalation_info, ActiveShortCuts, firebird_version),
                InstallLogLines::address(QUrl(m_service.url)), version);
            // An edited file is recorded as installed, so that it stays edited the next time.
            for (const QString &name : edited)
                record->files.insert(name, m_installed.files.value(name));
            record->folders = made_folders();
            if (m_upkeep == Upkeep::Update)
                remove_unlisted(*record);
        }
    } catch (const std::exception &failure) {
        m_stop.check(); // a request cut short by stop() is no failure
        set_ending(reached, message_of(failure));
        if (reached == Outcome::TreeNotFetched) {
            QMutexLocker lock(&m_mutex);
            m_obstacle = obstacle_of(failure);
        }
        return;
    }
    const bool shared = post_install(install_folder, m_code_may_run, QUrl(m_service.url),
                                     {[this](const QString &line) { emit logged(line); },
                                      [this](const QString &why) {
                                          step_not_run(why);
                                      }},
                                     m_stop);
    // What checking, mending, updating and removing the installation go by. Without it the
    // suite is installed all the same, and the person is told.
    if (record) {
        record->runtime_library = count_runtime_library(shared);
        try {
            record->write(install_folder);
            emit logged(InstallLogLines::recorded(install_folder + InstallRecord::FileName,
                                                  record->files.size()));
            register_in_the_system(*record);
        } catch (const VelmarError &error) {
            step_not_run(error.message());
        }
    }
    if (m_missed.isEmpty())
        set_ending(Outcome::Installed, QString());
    else
        set_ending(Outcome::TreeIncomplete, m_missed.value(0));
}

// The login database's name: the one an interrupted run into the folder drew, so that what it
// left is taken up under it, else a new one, kept for a run that takes this one up.
QString TInstallProgram::login_name_of(DownloadJournal &journal) const
{
    // An update or a repair keeps the login database the installation has.
    QString login_name = m_upkeep ? recorded_login_name(m_installed, firebird_version) : QString();
    if (login_name.isEmpty())
        login_name = journal.earlier().login_name;
    if (!is_plain_remote_name(login_name)) {
        login_name = draw_login_name();
        journal.record_login_name(login_name);
    }
    return login_name;
}

// The first request: where a proxy that wants a login says so, and where it is asked for. A
// service that is busy or says its trouble may pass is asked again, as for a chunk, until the
// run gives up without progress; one that cannot be reached, or that will answer the same, ends
// the run at once.
dir_info TInstallProgram::get_download_list_B()
{
    std::chrono::milliseconds pause = FileFetch::FirstRetryPause;
    for (int asked = 0;;) {
        try {
            return m_client->get_install_files_information();
        } catch (const ProxyFailure &failure) {
            m_stop.check();
            if (failure.kind() == ProxyFailure::Kind::Unreachable || !m_ask_proxy_login
                || asked++ == MaxProxyLoginAsks)
                throw;
            const std::optional<ProxyLogin> login = ask_proxy_login(
                {failure.proxy(), failure.kind() == ProxyFailure::Kind::LoginRefused,
                 failure.message(), m_proxy_user});
            m_stop.check();
            if (!login)
                throw;
            m_proxy_user = login->user;
            m_transport->setProxyLogin(login->user, login->password);
            emit logged(InstallLogLines::proxy_login(failure.proxy(), login->user));
        } catch (const VelmarError &error) {
            m_stop.check();
            const auto *fault = dynamic_cast<const ServiceFault *>(&error);
            const auto *status = dynamic_cast<const ServiceStatus *>(&error);
            if (!(fault && !fault->lasting()) && !(status && status->passing()))
                throw;
            m_stall->check(QStringLiteral("the list of the suite's files"), error);
            emit logged(InstallLogLines::listing_asked_again(error.message()));
            m_waiter->wait(QDeadlineTimer(pause));
            m_stop.check();
            pause = std::min(pause * 2, FileFetch::LongestRetryPause);
        }
    }
}

// Whether the installation counts among those that share the runtime library, now that it is
// (`shared`) or is not in the system folder: counted once, when it first put it there.
bool TInstallProgram::count_runtime_library(bool shared)
{
    const bool counted = m_upkeep && m_installed.runtime_library;
    if (!shared || counted)
        return counted;
    try {
        const int users = count_shared_library_up(shared_runtime_library());
        if (users == 0)
            return false; // the system keeps no count
        emit logged(InstallLogLines::shared_library_counted(shared_runtime_library(), users));
        return true;
    } catch (const VelmarError &error) {
        step_not_run(error.message());
        return false;
    }
}

void TInstallProgram::register_in_the_system(const InstallRecord &record)
{
    const QString why = register_installation(Instalation_info.install_folder, record);
    if (!why.isEmpty())
        step_not_run(InstallLogLines::not_listed(why));
    else if (system_lists_installations())
        emit logged(InstallLogLines::listed(uninstall_entry_key(Instalation_info.install_folder)));
}

// The suite's version as the service names it, for the installation's record; empty when it
// names none (a mirror may not offer it), which costs the installation nothing.
QString TInstallProgram::suite_version()
{
    QString version;
    QString why;
    try {
        const double number = m_client->get_live_update_version(false, 0);
        if (std::isfinite(number) && number >= 0)
            version = QString::number(number, 'g', 15);
        else
            why = QStringLiteral("it answered %1.").arg(number);
    } catch (const VelmarError &error) {
        m_stop.check();
        why = error.message();
    }
    emit logged(InstallLogLines::suite_version(version, why));
    return version;
}

QStringList TInstallProgram::made_folders() const
{
    const QString &install_folder = Instalation_info.install_folder;
    QStringList folders = m_upkeep ? m_installed.folders : QStringList();
    // Made folders come cleaned, with "/" and without a separator at their end; the
    // installation folder and those above it are none of the installation's.
    for (const QString &made : m_made_folders) {
        if (const QString inside = DownloadJournal::relative(install_folder, made);
            !inside.isEmpty())
            folders << inside;
    }
    folders.removeDuplicates();
    folders.removeIf([&install_folder](const QString &folder) {
        return !QFileInfo(install_folder + folder).isDir();
    });
    return folders;
}

QSet<QString> TInstallProgram::edited_configuration() const
{
    QSet<QString> edited;
    for (auto it = m_installed.files.cbegin(); it != m_installed.files.cend(); ++it) {
        const QString path = Instalation_info.install_folder + QDir::toNativeSeparators(it.key());
        if (it->configuration && QFileInfo::exists(path) && !is_as_recorded(path, *it))
            edited.insert(it.key());
    }
    return edited;
}

void TInstallProgram::remove_unlisted(const InstallRecord &record)
{
    for (auto it = m_installed.files.cbegin(); it != m_installed.files.cend(); ++it) {
        m_stop.check();
        if (record.files.contains(it.key()) || it->configuration || is_site_data(it.key()))
            continue;
        const QString path = Instalation_info.install_folder + QDir::toNativeSeparators(it.key());
        if (!QFileInfo::exists(path) && !is_link(path))
            continue;
        if (!is_as_recorded(path, *it))
            emit logged(InstallLogLines::kept_unlisted(path));
        else if (QFile::remove(path))
            emit logged(InstallLogLines::no_longer_listed(path));
        else
            step_not_run(
                QStringLiteral("Cannot remove %1, which the service no longer lists.").arg(path));
    }
}

void TInstallProgram::count_miss(const QString &why)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_missed.size() < MaxMissesKept)
            m_missed.append(why);
        ++m_missed_count;
    }
    emit logged(InstallLogLines::not_installed(why));
}

void TInstallProgram::refuse_to_start(const QString &why)
{
    set_ending(Outcome::FolderNotCreated, why);
    send(ProgressCode::Error, 0, why);
}

void TInstallProgram::step_not_run(const QString &why)
{
    emit logged(why);
    QMutexLocker lock(&m_mutex);
    m_steps_not_run.append(why);
}

void TInstallProgram::download(const std::vector<std::unique_ptr<FileJob>> &jobs,
                               DownloadJournal &journal, bool sync_each_file)
{
    FetchContext context{*m_client,
                         *m_waiter,
                         journal,
                         m_stop,
                         *m_stall,
                         done_file_size,
                         not_fetched_size,
                         sync_each_file,
                         m_layout != nullptr,
                         [this](const QString &line) { emit logged(line); },
                         [this](const FileJob &job, qint64 percent) {
                             if (&job == m_current)
                                 show_unfinished(percent);
                         }};
    std::vector<std::unique_ptr<FileFetch>> fetching;
    size_t next = 0;  // the first job not started
    size_t shown = 0; // the first job not told yet
    bool given_up = false;
    const auto noneShown = qScopeGuard([this] { m_current = nullptr; });
    while (shown < jobs.size()) {
        m_stop.check();
        while (!given_up && int(fetching.size()) < m_service.connections && next < jobs.size()) {
            FileJob &job = *jobs[next++];
            // Kept from an interrupted run or up to date in a layout: nothing to ask for.
            if (job.fetched || !job.refused.isEmpty())
                continue;
            auto fetch = std::make_unique<FileFetch>(job, context);
            if (fetch->open())
                fetching.push_back(std::move(fetch));
        }

        QDeadlineTimer wake(QDeadlineTimer::Forever);
        for (auto it = fetching.begin(); it != fetching.end();) {
            FileFetch &fetch = **it;
            if (!fetch.perform()) {
                wake = std::min(wake, fetch.retry_at());
                ++it;
                continue;
            }
            given_up = given_up || !fetch.job().result.fatal.isEmpty();
            it = fetching.erase(it);
        }

        shown = tell_done(jobs, shown);
        if (shown == jobs.size())
            break;
        // A file done with leaves room for the next one at once.
        journal.flush_if_due();
        if (!given_up && int(fetching.size()) < m_service.connections && next < jobs.size())
            continue;
        // While a file arrives its bars move about ten times a second.
        if (!jobs[shown]->fetched)
            wake = std::min(wake, QDeadlineTimer(ProgressPacing::Interval));
        m_channel.deliver();
        m_waiter->wait(wake);
    }
    // The count as the files ended, which the last of them may have come too quickly to tell.
    emit received(done_file_size - not_fetched_size, all_files_size - not_fetched_size);
    // What comes after the files waits until the person has seen the last of them come: a
    // stop on the way prevents it.
    m_channel.deliver(HolderChannel::Delivery::Handled);
}

// What the person sees follows the tree's order, whatever the order files come in.
size_t TInstallProgram::tell_done(const std::vector<std::unique_ptr<FileJob>> &jobs, size_t from)
{
    for (; from < jobs.size(); ++from) {
        FileJob &job = *jobs[from];
        if (!job.told && job.refused.isEmpty()) {
            send(ProgressCode::FileText, 0, msg_downloading + u' ' + job.name.toString());
            send(ProgressCode::FilePercent, 0);
        }
        job.told = true;
        m_current = &job;
        if (!job.fetched && job.refused.isEmpty()) {
            show_arrival(percent(job.arrived, job.bytes));
            return from;
        }
        // Counted whole, come or not, so that the overall bar ends full. What it counts now
        // did not come from the service: kept, confirmed in place, or never to come.
        const qint64 rest = job.count_arrived(job.bytes);
        done_file_size = add_size(done_file_size, rest);
        not_fetched_size = add_size(not_fetched_size, rest);
        if (!job.refused.isEmpty()) {
            count_miss(job.refused);
        } else if (!job.result.fatal.isEmpty()) {
            throw VelmarError(job.result.fatal);
        } else if (!job.result.miss.isEmpty()) {
            count_miss(job.result.miss);
        } else {
            emit logged(job.result.line);
            job.result.line = QString(); // logged: of a large tree, most of what it holds
            send(ProgressCode::FilePercent, 100);
        }
        const qint64 overall = percent(done_file_size, all_files_size);
        if (m_pacing.moves(ProgressCode::OverallPercent, overall))
            send(ProgressCode::OverallPercent, overall);
    }
    return from;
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
        emit received(done_file_size - not_fetched_size, all_files_size - not_fetched_size);
    if (m_pacing.bars_due())
        show_unfinished(file);
}
