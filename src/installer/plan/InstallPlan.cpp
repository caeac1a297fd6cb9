#include "InstallPlan.h"

#include "installer/fetch/ByteCounts.h"
#include "installer/files/DownloadJournal.h"
#include "installer/files/InstallFiles.h"
#include "installer/files/RecordedFile.h"
#include "installer/files/RecordedFileRemoval.h"
#include "installer/files/RemoteNames.h"
#include "installer/report/InstallLogLines.h"
#include "liveupdate/liveUpdateTypes.h"
#include "platform/FileNames.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace {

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

class Planner
{
public:
    Planner(const QString &folder, const DownloadJournal::Contents &earlier, const PlanRules &rules,
            InstallPlan &plan)
        : m_folder(folder)
        , m_earlier(earlier)
        , m_rules(rules)
        , m_plan(plan)
    {
    }

    // Plans one listed folder into `root_folder`, which this run made (`made`) or found.
    void plan_folder(const dir_info &listed, const QString &root_folder, bool made);

private:
    void reuse_earlier_run(FileJob &job) const;
    void take_up_installed(FileJob &job) const;
    // The installation's own file at `path`, where the tree now has a folder, goes; so does the
    // installation's own folder, where it now has a file, with the installation's files in it.
    // What a person changed or put there stays, and the run then says it cannot be replaced.
    void clear_installed_file(const QString &path) const;
    void clear_installed_folder(const QString &path) const;

    const QString &m_folder;
    const DownloadJournal::Contents &m_earlier;
    const PlanRules &m_rules;
    InstallPlan &m_plan;
};

void Planner::clear_installed_file(const QString &path) const
{
    if (!m_rules.installed || !QFileInfo(path).isFile())
        return;
    const QString relative = DownloadJournal::relative(m_folder, path);
    const auto recorded = m_rules.installed->files.constFind(relative);
    if (recorded != m_rules.installed->files.cend())
        remove_recorded_file(m_folder, relative, *recorded, WhenThere::RemoveUnlessChanged);
}

void Planner::clear_installed_folder(const QString &path) const
{
    if (!m_rules.installed || !QFileInfo(path).isDir() || is_link(path))
        return;
    const QString inside = DownloadJournal::relative(m_folder, path) + u'/';
    for (auto it = m_rules.installed->files.cbegin(); it != m_rules.installed->files.cend(); ++it) {
        if (it.key().startsWith(inside))
            remove_recorded_file(m_folder, it.key(), *it, WhenThere::RemoveUnlessChanged);
    }
    // Its folders, deepest first, as far as they are empty now; a link among them is no folder.
    QStringList folders{path};
    QDirIterator below(path, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (below.hasNext())
        folders << below.next();
    std::sort(folders.begin(), folders.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &folder : std::as_const(folders))
        QDir().rmdir(folder);
}

void Planner::plan_folder(const dir_info &listed, const QString &root_folder, bool made)
{
    const QHash<QString, QStringList> colliding = colliding_names(listed);
    const bool top = root_folder == m_folder;
    // Why an entry of this folder is not installed at all, if it is not.
    const auto refusal = [&colliding, &root_folder, top](QStringView name, const QString &shown,
                                                         const QString &kind) {
        if (!is_plain_remote_name(name))
            return QStringLiteral("The service named a %1 \"%2\"; it was not installed.")
                .arg(kind, shown_name(shown));
        if (is_installers_own_name(name, top))
            return QStringLiteral("The service named a %1 \"%2\", a name the installation keeps "
                                  "for its own files; it was not installed.")
                .arg(kind, shown_name(shown));
        const auto group = colliding.constFind(file_system_key(name));
        if (group == colliding.cend())
            return QString();
        QStringList names;
        for (const QString &each : *group)
            names.append(u'"' + shown_name(each) + u'"');
        return QStringLiteral("The service lists %1 in %2, which would be one name there; the %3 "
                              "\"%4\" was not installed.")
            .arg(names.join(QStringLiteral(", ")), root_folder, kind, shown_name(shown));
    };

    for (const file_information &file : *listed.files) {
        auto job = std::make_unique<FileJob>();
        job->file = &file;
        job->bytes = std::max<qint64>(file.length, 0);
        const QString &remote = *file.file_name;
        job->name = QStringView(remote).sliced(remote.lastIndexOf(u'\\') + 1);
        job->folder = root_folder;
        job->in_new_folder = made;
        job->refused = refusal(job->name, remote, QStringLiteral("file"));
        if (!job->refused.isEmpty()) {
            job->fetched = true;
        } else {
            // The login database is kept under the drawn name, in the Firebird version asked
            // for; the other version is fetched and dropped.
            const bool gdb = job->name.compare(u"LOGIN.GDB", Qt::CaseInsensitive) == 0;
            const bool fb4 = job->name.compare(u"LOGIN.FB4", Qt::CaseInsensitive) == 0;
            const bool installs = !m_rules.login_name.isEmpty();
            if (installs
                && ((gdb && m_rules.firebird_version == 2)
                    || (fb4 && m_rules.firebird_version == 4)))
                job->stored_name = m_rules.login_name;
            else if (installs && (gdb || fb4))
                job->keep = false;
            if (job->keep && !made)
                clear_installed_folder(job->target());
            if (job->keep && !made)
                reuse_earlier_run(*job);
            if (job->keep && !made && m_rules.installed && !job->confirm_in_place
                && job->resume_part.isEmpty())
                take_up_installed(*job);
        }
        m_plan.jobs.push_back(std::move(job));
    }

    for (const dir_info &subfolder : *listed.directories) {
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
                clear_installed_file(folder.chopped(1));
            made_here = !QFileInfo(folder).isDir();
        }
        if (refused.isEmpty() && made_here) {
            const QString why = create_folder(folder, &m_plan.made_folders);
            if (!why.isEmpty())
                refused = QStringLiteral("Cannot create the folder %1: %2; it was not installed.")
                              .arg(folder, why);
        }
        if (!refused.isEmpty()) {
            auto job = std::make_unique<FileJob>();
            job->bytes = calculate_all_file_size(subfolder);
            job->refused = refused;
            m_plan.jobs.push_back(std::move(job));
            continue;
        }
        plan_folder(subfolder, folder, made_here);
    }
}

// What an interrupted run left of the job's file: the file itself, in place and still listed as
// it was, to be confirmed, or its partial file, to be checked and continued.
void Planner::reuse_earlier_run(FileJob &job) const
{
    if (m_earlier.finished.isEmpty() && m_earlier.partial.isEmpty())
        return;
    const file_information &file = *job.file;
    const QString relative = DownloadJournal::relative(m_folder, job.target());
    const QFileInfo target(job.target());
    const auto finished = m_earlier.finished.constFind(relative);
    if (finished != m_earlier.finished.cend()) {
        if (finished->remote == *file.file_name && finished->length == file.length
            && target.isFile() && !target.isSymLink() && target.size() == file.length) {
            job.confirm_in_place = true;
            job.version = finished->version;
            job.result.line = InstallLogLines::kept(job.target(), file.length);
        }
        return;
    }
    // The file the partial one is to become may be in its place already, as an update leaves
    // it: the partial file takes its place once whole.
    const auto partial = m_earlier.partial.constFind(relative);
    if (partial == m_earlier.partial.cend() || partial->remote != *file.file_name
        || partial->length != file.length)
        return;
    const QFileInfo part(m_folder + partial->part);
    if (part.isFile() && !part.isSymLink()) {
        job.resume_part = part.filePath();
        // A journal that claims more than the file holds, or than the file is long, is held to
        // what can be: the check of the last bytes decides the rest.
        job.resume_at = std::min({partial->bytes, part.size(), file.length});
        job.version = partial->version;
    }
}

// What the installation in the folder has of the job's file, for an update or a repair.
void Planner::take_up_installed(FileJob &job) const
{
    const QString target = job.target();
    const auto recorded =
        m_rules.installed->files.constFind(DownloadJournal::relative(m_folder, target));
    if (recorded == m_rules.installed->files.cend())
        return;
    const QFileInfo info(target);
    if (!info.isFile() || is_link(target))
        return; // missing: fetched
    const auto keep_as_is = [&job, &recorded](const QString &line) {
        job.fetched = true;
        job.as_installed = &*recorded;
        job.result.line = line;
    };
    if (is_site_data(recorded.key())) {
        keep_as_is(InstallLogLines::kept_data(target));
        return;
    }
    std::optional<bool> as_recorded;
    if (recorded->configuration) {
        as_recorded = is_as_recorded(target, *recorded);
        if (!*as_recorded) {
            keep_as_is(InstallLogLines::kept_edited(target));
            return;
        }
    }
    const file_information &file = *job.file;
    if (recorded->remote != *file.file_name || recorded->length != file.length)
        return; // the service's file is another one now
    if (m_rules.repair) {
        if (as_recorded.value_or(is_as_recorded(target, *recorded)))
            keep_as_is(InstallLogLines::intact(target));
        return;
    }
    // The service's validator decides, as for a file an interrupted run left.
    if (!recorded->etag.isEmpty() && info.size() == file.length) {
        job.confirm_in_place = true;
        job.version = recorded->etag;
        job.sha256 = recorded->sha256;
        job.result.line = InstallLogLines::up_to_date(target);
    }
}

} // namespace

InstallPlan plan_files(const dir_info &tree, const QString &folder,
                       const DownloadJournal::Contents &earlier, const PlanRules &rules)
{
    InstallPlan plan;
    Planner(folder, earlier, rules, plan).plan_folder(tree, folder, false);
    return plan;
}

qint64 file_count(const dir_info &tree)
{
    qint64 count = qint64(tree.files->size());
    for (const dir_info &subfolder : *tree.directories)
        count += file_count(subfolder);
    return count;
}

qint64 calculate_all_file_size(const dir_info &tree)
{
    qint64 size = 0;
    for (const file_information &file : *tree.files)
        size = add_size(size, file.length);
    for (const dir_info &subfolder : *tree.directories)
        size = add_size(size, calculate_all_file_size(subfolder));
    return size;
}
