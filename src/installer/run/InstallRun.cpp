#include "InstallRun.h"

#include "RunProgress.h"
#include "RunState.h"
#include "installer/fetch/ByteCounts.h"
#include "installer/fetch/FetchScheduler.h"
#include "installer/fetch/StallLimit.h"
#include "installer/files/DownloadJournal.h"
#include "installer/files/InstallFiles.h"
#include "installer/files/RecordedFile.h"
#include "installer/files/RemoteNames.h"
#include "installer/lifecycle/InstallRecording.h"
#include "installer/lifecycle/InstallRegistration.h"
#include "installer/lifecycle/InstallUpkeep.h"
#include "installer/plan/InstallPlan.h"
#include "installer/plan/ListedFiles.h"
#include "installer/plan/Preflight.h"
#include "installer/plan/SiteLayout.h"
#include "installer/report/InstallLogLines.h"
#include "installer/setup/InstallConfiguration.h"
#include "installer/setup/PostInstall.h"
#include "installer/shared/StopFlag.h"
#include "liveupdate/HttpTransport.h"
#include "liveupdate/LiveUpdateClient.h"
#include "liveupdate/LiveUpdateSettings.h"
#include "liveupdate/ProxyFailure.h"
#include "liveupdate/TransferFailure.h"
#include "liveupdate/liveUpdateTypes.h"
#include "platform/FileWriteback.h"
#include "platform/FolderLock.h"
#include "platform/ProgramFolder.h"
#include "platform/VelmarError.h"

#include <QDir>
#include <QUrl>

#include <algorithm>

namespace {

using Outcome = TInstallEnding::Outcome;
using Obstacle = TInstallEnding::Obstacle;

Obstacle obstacle_of(const std::exception &failure)
{
    if (const auto *proxy = dynamic_cast<const ProxyFailure *>(&failure);
        proxy && proxy->kind() != ProxyFailure::Kind::Unreachable)
        return Obstacle::ProxyLogin;
    if (const auto *transfer = dynamic_cast<const TransferFailure *>(&failure);
        transfer && transfer->kind() == TransferFailure::Kind::Unreachable)
        return Obstacle::ServiceUnreachable;
    return Obstacle::None;
}

// What was written reaches the disk before the run says it is done: in one request for the
// whole file system where it can, else file by file as it is written.
void to_disk(FileSystemSync &file_system)
{
    const QString why = file_system.available() ? file_system.sync() : QString();
    if (!why.isEmpty())
        throw VelmarError(
            QStringLiteral("What was installed could not be written to the disk: %1").arg(why));
}

} // namespace

InstallRun::InstallRun(const RunOrder &order, const RunTools &tools)
    : m_order(order)
    , m_tools(tools)
    , m_folder(order.info.install_folder)
    , m_client(std::make_unique<LiveUpdateClient>(QUrl(order.service.url),
                                                  order.service.serviceNamespace, tools.transport))
    , m_stall(std::make_unique<StallLimit>(order.give_up_after))
    , m_listing{*m_client, *tools.transport,      tools.waiter,     tools.stop,
                *m_stall,  tools.ask_proxy_login, tools.proxy_user, tools.log}
{
}

InstallRun::~InstallRun() = default;

void InstallRun::download_ftp_install_files(std::unique_ptr<FolderLock> lock)
{
    m_tools.progress.send(ProgressCode::ClockStart);
    try {
        steps(std::move(lock));
    } catch (const std::exception &failure) {
        // The folder, its lock or what is checked before the first byte.
        refuse(message_of(failure));
    }
    m_tools.progress.send(ProgressCode::ClockStop);
}

void InstallRun::steps(std::unique_ptr<FolderLock> lock)
{
    lock = claim_folder(std::move(lock));
    if (!lock)
        return;
    if (!m_order.layout)
        check_program_folder();
    DownloadJournal journal(m_folder);
    const QString login_name = m_order.layout ? QString() : login_name_of(journal);
    FileSystemSync file_system(m_folder);
    // From here on a failure ends the run quietly, as far as it reached.
    std::optional<InstallRecord> record; // of an installation that got through its files
    try {
        m_tools.state.reached(Outcome::TreeNotFetched);
        // What the plan's jobs name, as long as they are at work.
        const dir_info tree = list_tree();
        m_tools.state.reached(Outcome::TreeIncomplete);
        const std::optional<InstallPlan> plan = fetch_tree(tree, journal, login_name, file_system);
        if (!plan)
            return;
        if (!m_order.layout)
            check_build_unchanged(tree);
        if (m_order.layout) {
            m_order.layout->finish(plan->jobs, InstallLogLines::address(QUrl(m_order.service.url)));
            return;
        }
        record = configure(*plan, login_name);
    } catch (const std::exception &failure) {
        m_tools.stop.check(); // a request cut short by stop() is no failure
        const bool listing = m_tools.state.how_far() == Outcome::TreeNotFetched;
        m_tools.state.failed(message_of(failure), listing ? obstacle_of(failure) : Obstacle::None);
        return;
    }
    finish(std::move(record));
}

std::unique_ptr<FolderLock> InstallRun::claim_folder(std::unique_ptr<FolderLock> lock)
{
    if (lock)
        return lock;
    make_directory_path(m_folder, m_order.cannot_create_folder, &m_made_folders);
    // One run at a time into a folder, whichever program runs it. The lock goes with the run,
    // however it ends.
    const QString lock_file = m_folder + InstallLockName;
    lock = std::make_unique<FolderLock>(lock_file);
    switch (lock->lock()) {
    case FolderLock::Result::Locked:
        return lock;
    case FolderLock::Result::Busy:
        m_tools.state.reached(Outcome::FolderBusy);
        m_tools.state.failed(
            QStringLiteral("Another installation into %1 is running.").arg(m_folder));
        return nullptr;
    case FolderLock::Result::CannotWrite:
        // A folder that takes no files is said at once, not once for each file of the tree.
        throw VelmarError(QStringLiteral("Cannot write into the folder %1.").arg(m_folder));
    case FolderLock::Result::NotOwn:
        throw VelmarError(QStringLiteral("%1 is %2, not the lock of an installation; remove it to "
                                         "install into the folder.")
                              .arg(lock_file, lock->why()));
    case FolderLock::Result::Failed:
        break;
    }
    // Without the lock another run could write into the folder at the same time.
    throw VelmarError(QStringLiteral("Cannot lock the folder %1 against other installations: %2")
                          .arg(m_folder, lock->why()));
}

// The configuration goes beside the installer at the end: one started from a read-only share
// or stick is told before the download, not after it.
void InstallRun::check_program_folder() const
{
    const QString why = Preflight::cannot_write(ProgramFolder::path());
    if (!why.isEmpty())
        throw VelmarError(
            QStringLiteral("Cannot write into %1, where the installation keeps velmarsoft.conf "
                           "beside the installer: %2. Copy the installer into a folder that "
                           "takes files (not a read-only share or stick) and run it there.")
                .arg(QDir::toNativeSeparators(ProgramFolder::path()), why));
}

// The login database's name: the one the installation has, when the run updates or repairs it;
// else the one an interrupted run into the folder drew, so that what it left is taken up under
// it; else a new one, kept for a run that takes this one up.
QString InstallRun::login_name_of(DownloadJournal &journal) const
{
    QString login_name = m_order.installed
                             ? recorded_login_name(*m_order.installed, m_order.firebird_version)
                             : QString();
    if (login_name.isEmpty())
        login_name = journal.earlier().login_name;
    if (!is_plain_remote_name(login_name)) {
        login_name = draw_login_name();
        journal.record_login_name(login_name);
    }
    return login_name;
}

dir_info InstallRun::list_tree()
{
    configure_transport(*m_tools.transport, m_order.service);
    m_tools.transport->setIdleTimeout(m_stall->request_timeout(m_order.service.idleTimeout));
    return get_download_list_B(m_listing);
}

std::optional<InstallPlan> InstallRun::fetch_tree(const dir_info &tree, DownloadJournal &journal,
                                                  const QString &login_name,
                                                  FileSystemSync &file_system)
{
    m_tools.tally = {};
    m_tools.tally.all = calculate_all_file_size(tree);
    m_tools.log(InstallLogLines::tree(file_count(tree), m_tools.tally.all));
    m_version = m_order.layout ? QString() : suite_version(m_listing);
    const InstallRecord *installed = m_order.installed;
    // A repair restores the build that is installed: files of another one would mix the two.
    if (m_order.repair && !m_version.isEmpty() && !installed->version.isEmpty()
        && m_version != installed->version)
        throw VelmarError(
            QStringLiteral("The service now offers version %1 of the suite, and no longer %2, "
                           "the version installed in %3: a repair would mix the two. Update the "
                           "installation instead (the same command without --repair).")
                .arg(m_version, installed->version, m_folder));
    m_tools.progress.send(ProgressCode::OverallPercent, 0);
    m_tools.progress.send(ProgressCode::OverallMaximum, 100);
    if (installed && !m_order.repair
        && std::none_of(installed->files.cbegin(), installed->files.cend(),
                        [](const InstallRecord::File &file) { return !file.etag.isEmpty(); }))
        m_tools.log(InstallLogLines::fetching_everything());
    if (installed)
        m_edited = edited_configuration(m_folder, *installed);
    InstallPlan plan =
        plan_files(tree, m_folder, journal.earlier(),
                   PlanRules{login_name, m_order.firebird_version, installed, m_order.repair});
    m_made_folders += plan.made_folders;
    if (m_order.layout)
        m_order.layout->keep_unchanged(plan.jobs, m_tools.stop);
    else if (installed && !m_order.repair && !m_order.allow_removal)
        check_listing_keeps_most(plan);
    const QString no_room =
        Preflight::no_room(m_folder, Preflight::room_needed(plan.jobs, m_order.layout != nullptr));
    if (!no_room.isEmpty()) {
        refuse(no_room);
        return std::nullopt;
    }
    fetch_files(plan.jobs,
                FetchContext{.client = *m_client,
                             .waiter = m_tools.waiter,
                             .journal = journal,
                             .stop = m_tools.stop,
                             .stall = *m_stall,
                             .tally = m_tools.tally,
                             .sync = !file_system.available(),
                             .stage = m_order.layout != nullptr,
                             .log = m_tools.log},
                m_order.service.connections, m_tools.progress);
    // The journal goes only once what it vouches for is on the disk; a layout's new files are
    // there before they take their places, and their new names after.
    to_disk(file_system);
    if (m_order.layout) {
        m_order.layout->switch_in(plan.jobs, journal);
        to_disk(file_system);
    }
    if (!journal.error().isEmpty())
        m_tools.log(journal.error());
    // Every file has been dealt with: nothing is left to take up.
    journal.remove();
    return plan;
}

// A site may publish a new build while a run fetches the old one: asked again once every file
// is here, the service must still list the same tree under the same version, or the folder now
// holds files of both builds. That is a file left out, not "Installed": an update records what
// it fetched, and the same command run again brings the folder to one build.
void InstallRun::check_build_unchanged(const dir_info &tree)
{
    if (m_tools.state.missed())
        return; // not "Installed" as it is
    dir_info now;
    try {
        now = get_download_list_B(m_listing);
    } catch (const std::exception &failure) {
        // Every file came as listed; a service that does not answer once more is told, and no
        // reason to fail the run.
        m_tools.stop.check();
        m_tools.log(QStringLiteral("Cannot ask the service again whether its files changed "
                                   "during the run: %1")
                        .arg(message_of(failure)));
        return;
    }
    const QString version = suite_version(m_listing);
    const bool new_version = !version.isEmpty() && !m_version.isEmpty() && version != m_version;
    if (now == tree && !new_version)
        return;
    const QString versions =
        new_version ? QStringLiteral(" (version %1, then %2)").arg(m_version, version) : QString();
    m_tools.state.miss(QStringLiteral("The service changed the suite's files while they were "
                                      "being fetched%1, so the folder may hold files of both. "
                                      "Run the same command again once the service has "
                                      "settled.")
                           .arg(versions));
}

// An update removes what the service no longer lists; a listing that leaves out most of the
// installation changes nothing on its word.
void InstallRun::check_listing_keeps_most(const InstallPlan &plan) const
{
    QStringList removable;
    for (auto it = m_order.installed->files.cbegin(); it != m_order.installed->files.cend(); ++it) {
        if (!it->configuration && !is_site_data(it.key()))
            removable << it.key();
    }
    const QString why = drops_most(listed_paths(plan.jobs, m_folder), removable,
                                   QStringLiteral("the installation"));
    if (!why.isEmpty())
        throw VelmarError(why);
}

std::optional<InstallRecord> InstallRun::configure(const InstallPlan &plan,
                                                   const QString &login_name)
{
    const TInstalation_info &info = m_order.info;
    m_tools.state.reached(Outcome::ConfigurationNotWritten);
    const QString conf = ProgramFolder::path() + QStringLiteral("velmarsoft.conf");
    // What a person edited stays; a file from the tree said so as it was planned.
    for (const QString &name : std::as_const(m_edited)) {
        if (m_order.installed->files.value(name).remote.isEmpty())
            m_tools.log(InstallLogLines::kept_edited(m_folder + QDir::toNativeSeparators(name)));
    }
    write_configuration(conf, m_folder, m_order.firebird_version, login_db(info, login_name),
                        m_order.shortcuts, m_edited);
    m_tools.log(InstallLogLines::configuration(conf, m_folder, m_edited));
    m_tools.state.reached(Outcome::LanguageNotWritten);
    if (!m_edited.contains(LanguageSelection)) {
        select_language(m_folder, info.Language, m_order.cannot_create_folder);
        m_tools.log(InstallLogLines::language(m_folder));
    }
    // An update or a repair that did not get every file has still changed the folder: what it
    // fetched is recorded, and the rest as the record had it, under the version installed
    // before, so that neither reads as changed since. A new installation that did not get every
    // file is none.
    const bool partial = m_tools.state.missed();
    if (partial && !m_order.installed)
        return std::nullopt;
    InstallRecord record = record_installation(
        plan.jobs, m_folder, recorded_choices(info, m_order.shortcuts, m_order.firebird_version),
        InstallLogLines::address(QUrl(m_order.service.url)),
        partial || m_order.repair ? m_order.installed->version : m_version);
    if (partial) {
        for (auto it = m_order.installed->files.cbegin(); it != m_order.installed->files.cend();
             ++it) {
            if (!record.files.contains(it.key()))
                record.files.insert(it.key(), *it);
        }
    }
    // An edited file is recorded as installed, so that it stays edited the next time.
    for (const QString &name : std::as_const(m_edited))
        record.files.insert(name, m_order.installed->files.value(name));
    record.folders = installation_folders(
        m_folder, m_order.installed ? m_order.installed->folders : QStringList(), m_made_folders);
    if (m_order.installed && !m_order.repair && !partial)
        remove_unlisted(m_folder, *m_order.installed, record, m_tools.stop,
                        {m_tools.log, [this](const QString &why) {
                             m_tools.state.not_run(why);
                         }});
    return record;
}

void InstallRun::finish(std::optional<InstallRecord> record)
{
    const StepLog log{m_tools.log, [this](const QString &why) {
                          m_tools.state.not_run(why);
                      }};
    const bool shared =
        post_install(m_folder, m_order.code_may_run, QUrl(m_order.service.url), log, m_tools.stop);
    // What checking, mending, updating and removing the installation go by. Without it the
    // suite is installed all the same, and the person is told.
    if (!record)
        return;
    // Counted once, when the installation first put the library in the system folder.
    record->runtime_library = count_runtime_library(shared, m_order.runtime_library_counted, log);
    try {
        record->write(m_folder);
        m_tools.log(
            InstallLogLines::recorded(m_folder + InstallRecord::FileName, record->files.size()));
        register_installation(m_folder, *record, log);
    } catch (const VelmarError &error) {
        log.not_run(error.message());
    }
}

void InstallRun::refuse(const QString &why)
{
    m_tools.state.reached(Outcome::FolderNotCreated);
    m_tools.state.failed(why);
    m_tools.progress.send(ProgressCode::Error, 0, why);
}

void InstallRun::remove_made_folders() const
{
    for (auto it = m_made_folders.crbegin(); it != m_made_folders.crend(); ++it)
        QDir().rmdir(*it);
}
