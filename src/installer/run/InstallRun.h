#pragma once

#include "installer/fetch/ServiceListing.h"
#include "installer/files/InstallRecord.h"
#include "installer/shared/firebird_metadata.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct ByteTally;
class DownloadJournal;
class FileSystemSync;
class FolderLock;
class HttpTransport;
struct InstallPlan;
struct LiveUpdateSettings;
class LiveUpdateClient;
class RequestWaiter;
class RunProgress;
class RunState;
class SiteLayout;
class StallLimit;
class StopFlag;
class dir_info;

// What one run is to do: the person's choices, the service, and what the folder holds.
struct RunOrder
{
    const TInstalation_info &info;
    const TActiveShortCuts &shortcuts;
    int firebird_version;
    const QString &cannot_create_folder; // the person's words for a folder that cannot be made
    const LiveUpdateSettings &service;
    bool code_may_run;
    SiteLayout *layout; // a site's copy of the tree instead of an installation
    // The installation in the folder, when the run updates it or repairs it.
    const InstallRecord *installed;
    bool repair;
    // The installation there (updated, repaired or installed afresh) counts on the shared
    // runtime library already: it is not counted again.
    bool runtime_library_counted;
    // An update may remove most of the installation, or all of it, where the service no longer
    // lists those files.
    bool allow_removal;
    std::chrono::seconds give_up_after;
};

// What the run works with, and how it tells what it does.
struct RunTools
{
    const std::shared_ptr<HttpTransport> &transport; // shared by every request of the run
    RequestWaiter &waiter;
    const StopFlag &stop;
    RunProgress &progress;
    RunState &state;
    ByteTally &tally;
    std::function<void(const QString &line)> log;
    ProxyLoginAsker ask_proxy_login; // answers on the holder's thread
    QString &proxy_user;
};

// The steps of one installation, or one site's layout, in their order, on the worker's thread:
// the folder and its lock, the listing, the plan, the files, then the configuration, the
// language, the record and the post-install steps. What each step comes to goes to the run's
// state, whose verdict is taken once they are all done.
class InstallRun
{
public:
    InstallRun(const RunOrder &order, const RunTools &tools);
    ~InstallRun();

    // The whole installation, over the service: every step, between the clock's start and stop,
    // holding the folder's `lock` (the front end's; none: the run takes it itself) until the
    // last. Raises Stopped once the run is stopped.
    void download_ftp_install_files(std::unique_ptr<FolderLock> lock);
    // Removes the folders the run made that stayed empty, for a run that did not install.
    void remove_made_folders() const;

private:
    void steps(std::unique_ptr<FolderLock> lock);
    // Makes the folder and takes its lock, where the front end did not (`lock` is none); none
    // while another run holds it, which ends the run. Raises VelmarError when the folder cannot
    // be had.
    std::unique_ptr<FolderLock> claim_folder(std::unique_ptr<FolderLock> lock);
    void check_program_folder() const;
    QString login_name_of(DownloadJournal &journal) const;
    // The service's tree of the suite's files.
    dir_info list_tree();
    // The files of `tree`: planned, fetched and on the disk. Returns the plan, or none when the
    // run ended before the first byte.
    std::optional<InstallPlan> fetch_tree(const dir_info &tree, DownloadJournal &journal,
                                          const QString &login_name, FileSystemSync &file_system);
    // The configuration, the language and what the record is to name; raises VelmarError.
    void check_build_unchanged(const dir_info &tree);
    void check_listing_keeps_most(const InstallPlan &plan) const;
    std::optional<InstallRecord> configure(const InstallPlan &plan, const QString &login_name);
    // The post-install steps, and the record with what hangs on it.
    void finish(std::optional<InstallRecord> record);
    // Ends the run before its first byte: the person is told why, and what to do.
    void refuse(const QString &why);

    const RunOrder &m_order;
    RunTools m_tools;
    const QString &m_folder;
    std::unique_ptr<LiveUpdateClient> m_client;
    std::unique_ptr<StallLimit> m_stall;
    ListingContext m_listing;
    QString m_version;          // the suite's, as the service named it
    QSet<QString> m_edited;     // configuration files a person edited since the installation
    QStringList m_made_folders; // made by this run, outermost first
};
