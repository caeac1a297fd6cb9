#pragma once

#include "installer/fetch/FileJob.h"
#include "installer/files/DownloadJournal.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class dir_info;

// How a run keeps the files the service lists.
struct PlanRules
{
    // An installation keeps the login database of `firebird_version` (2: "LOGIN.GDB", 4:
    // "LOGIN.FB4", in any case) under `login_name` and drops the other one; with no login name
    // (a layout) every file is kept as listed.
    QString login_name;
    int firebird_version = 0;
    // The installation in the folder, when the run updates or repairs it (take_up_installed).
    const InstallRecord *installed = nullptr;
    bool repair = false;
};

// What a run is to do with the tree, file by file.
struct InstallPlan
{
    // In the order they are shown: a folder's files before its subfolders. A name that is
    // refused, and a folder that cannot be had, stand in their place with why.
    std::vector<std::unique_ptr<FileJob>> jobs;
    QStringList made_folders; // made while planning, outermost first
};

// Plans the download of `tree` into `folder` (which ends with a separator and exists): the
// tree's folders that are not there are made on the way; one that a link or junction stands
// for is refused, since nothing is written through it. What an interrupted run into the folder
// left (`earlier`, from its journal) is taken up: a file it put in place that is still listed
// as it was is kept once the service confirms it (FileJob::confirm_in_place), and a large
// file's partial file is checked and continued. What the installation in the folder has
// (`rules.installed`) is taken up as an update or a repair takes it: the site's data, and a
// configuration file a person edited since, stay as they are; an update keeps a file once the
// service names the version recorded for it, a repair one that is still as recorded. A file the
// record names that the service lists under another name or length is fetched.
InstallPlan plan_files(const dir_info &tree, const QString &folder,
                       const DownloadJournal::Contents &earlier, const PlanRules &rules);

// How many files the tree lists, in all its folders.
qint64 file_count(const dir_info &tree);
// The sum of the lengths the tree lists, in all its folders.
qint64 calculate_all_file_size(const dir_info &tree);
