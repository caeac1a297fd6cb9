#include "InstallRemoval.h"

#include "installer/files/DownloadJournal.h"
#include "installer/files/InstallFiles.h"
#include "installer/files/InstallRecord.h"
#include "installer/files/RecordedFile.h"
#include "installer/report/InstallLogLines.h"
#include "installer/setup/InstallConfiguration.h"
#include "installer/shared/StopFlag.h"
#include "platform/FileRemoval.h"
#include "platform/FolderLock.h"
#include "platform/SharedLibraryCount.h"
#include "platform/ShellLaunch.h"
#include "platform/SystemInfo.h"
#include "platform/UninstallEntry.h"
#include "platform/VelmarError.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// The folders the installation made and those that held the record's files, innermost first:
// each goes once it is empty.
QStringList folders_of(const QStringList &paths, const QStringList &made)
{
    QStringList folders = made;
    for (const QString &path : paths) {
        for (qsizetype slash = path.lastIndexOf(u'/'); slash > 0;
             slash = path.lastIndexOf(u'/', slash - 1))
            folders << path.left(slash);
    }
    folders.removeDuplicates();
    std::sort(folders.begin(), folders.end(),
              [](const QString &a, const QString &b) { return a.count(u'/') > b.count(u'/'); });
    return folders;
}

class Removal
{
public:
    Removal(const QString &folder, const RemovalOptions &options, const StopFlag &stop)
        : m_folder(folder)
        , m_options(options)
        , m_stop(stop)
    {
    }

    RemovalResult run();

private:
    void log(const QString &line) const
    {
        if (m_options.log)
            m_options.log(line);
    }
    bool through_link(const QString &relative) const;
    void not_removed(const QString &path, const QString &why);
    void remove(const QString &relative, const InstallRecord::File &recorded);
    // Removes the file at `path`, or has it removed as the system next starts.
    void remove_at(const QString &path);
    void release_runtime_library();
    void unlist();
    // Removes the installer's own file `name` of the folder, when it is there.
    void remove_own(const QString &name);

    const QString &m_folder;
    const RemovalOptions &m_options;
    const StopFlag &m_stop;
    RemovalResult m_result;
};

RemovalResult Removal::run()
{
    using Outcome = RemovalResult::Outcome;
    {
        FolderLock lock(m_folder + InstallLockName);
        const FolderLock::Result locked = lock.lock();
        if (locked == FolderLock::Result::Busy) {
            m_result.outcome = Outcome::Busy;
            m_result.failure =
                QStringLiteral("Another installation into %1 is running.").arg(m_folder);
            return m_result;
        }
        std::optional<InstallRecord> record;
        try {
            record = InstallRecord::read(m_folder);
        } catch (const VelmarError &error) {
            m_result.failure = error.message();
            return m_result;
        }
        if (!record) {
            m_result.outcome = Outcome::NothingInstalled;
            m_result.failure = InstallRecord::none_in(m_folder);
            return m_result;
        }
        if (locked != FolderLock::Result::Locked) {
            // Without the lock an installation could write into the folder meanwhile.
            m_result.failure =
                QStringLiteral("Cannot lock the folder %1: %2").arg(m_folder, lock.why());
            return m_result;
        }
        log(InstallLogLines::removing(m_folder, record->version, m_options.remove_data));
        QStringList paths = record->files.keys();
        paths.sort();
        qsizetype done = 0;
        for (const QString &path : std::as_const(paths)) {
            if (m_stop.stopped()) {
                m_result.outcome = Outcome::Stopped;
                return m_result;
            }
            remove(path, record->files[path]);
            if (m_options.progress)
                m_options.progress(++done, paths.size());
        }
        for (const QString &relative : folders_of(paths, record->folders)) {
            const QString path = m_folder + QDir::toNativeSeparators(relative);
            if (!is_link(path) && !through_link(relative))
                QDir().rmdir(path);
        }
        // What removes the installation stays until every file it names is gone.
        if (!m_result.not_removed.isEmpty()) {
            m_result.outcome = Outcome::Failed;
            return m_result;
        }
        if (record->runtime_library)
            release_runtime_library();
        unlist();
        remove_own(DownloadJournal::FileName);
        remove_own(InstallRecord::FileName);
    }
    // The lock has gone with its file; the folder goes too when nothing else is in it, or as
    // the system next starts when all that is left is the uninstaller that runs.
    remove_folder(m_folder);
    m_result.outcome = m_result.at_restart.isEmpty() ? Outcome::Removed : Outcome::RestartNeeded;
    log(InstallLogLines::removed_installation(m_folder, m_result.removed));
    return m_result;
}

// Whether a folder on the way from the installation folder to `relative` is a link or
// junction: the record is no more to be trusted than the folder it is in, and a removal goes
// through no link to files elsewhere.
bool Removal::through_link(const QString &relative) const
{
    for (qsizetype slash = relative.indexOf(u'/'); slash > 0;
         slash = relative.indexOf(u'/', slash + 1)) {
        if (is_link(m_folder + QDir::toNativeSeparators(relative.left(slash))))
            return true;
    }
    return false;
}

void Removal::remove(const QString &relative, const InstallRecord::File &recorded)
{
    const QString path = m_folder + QDir::toNativeSeparators(relative);
    if (through_link(relative)) {
        not_removed(path, QStringLiteral("a folder on its way is a link, which a removal does "
                                         "not go through"));
        return;
    }
    if (!QFileInfo::exists(path) && !is_link(path))
        return;
    const auto keep = [this, &path](bool site_data) {
        m_result.kept.append({path, site_data});
        log(m_result.kept.constLast().line());
    };
    const bool data = is_site_data(relative);
    if (data && !m_options.remove_data) {
        keep(true);
        return;
    }
    // The data goes as the suite left it, once that is asked for.
    if (!data && !is_as_recorded(path, recorded)) {
        keep(false);
        return;
    }
    remove_at(path);
}

void Removal::remove_at(const QString &path)
{
    QString why;
    switch (remove_file(path, &why)) {
    case FileRemoval::Removed:
        ++m_result.removed;
        log(InstallLogLines::removed(path));
        break;
    case FileRemoval::AtRestart:
        m_result.at_restart << path;
        log(InstallLogLines::removed_at_restart(path));
        break;
    case FileRemoval::Failed:
        not_removed(path, why);
        break;
    }
}

void Removal::not_removed(const QString &path, const QString &why)
{
    m_result.not_removed << QStringLiteral("%1: %2").arg(path, why);
    log(InstallLogLines::not_removed(path, why));
}

void Removal::remove_own(const QString &name)
{
    const QString path = m_folder + name;
    QString why;
    if (QFileInfo(path).isFile() && !is_link(path)
        && remove_file(path, &why) == FileRemoval::Failed)
        log(InstallLogLines::not_removed(path, why));
}

// The runtime library in the system folder goes with the last installation that counts on it:
// unregistered, then removed.
void Removal::release_runtime_library()
{
    if (!has_system_folder())
        return;
    const QString library = shared_runtime_library();
    try {
        const int users = count_shared_library_down(library);
        log(InstallLogLines::shared_library_uncounted(library, users));
        if (users > 0 || !QFileInfo(library).isFile())
            return;
    } catch (const VelmarError &error) {
        // Left in place: another installation may count on it.
        not_removed(library, error.message());
        return;
    }
    const QString parameters = QStringLiteral("/u /s ") + library;
    log(InstallLogLines::program(QStringLiteral("regsvr32"), parameters,
                                 run_elevated_and_wait(QStringLiteral("regsvr32"), parameters)));
    remove_at(library);
}

// The installation leaves the system's list of installed programs, with the programs that
// removed it there; the one that runs goes as the system next starts.
void Removal::unlist()
{
    if (const QString why = remove_uninstall_entry(m_folder); !why.isEmpty())
        not_removed(uninstall_entry_key(m_folder), why);
    else if (system_lists_installations())
        log(InstallLogLines::unlisted(uninstall_entry_key(m_folder)));
    const QString uninstallers = m_folder + UninstallerFolder;
    if (is_link(uninstallers) || !QFileInfo(uninstallers).isDir())
        return;
    for (const QFileInfo &program : QDir(uninstallers).entryInfoList(QDir::Files)) {
        if (!program.isSymLink())
            remove_file(program.filePath());
    }
    remove_folder(uninstallers);
}

} // namespace

RemovalResult remove_installation(const QString &folder, const RemovalOptions &options,
                                  const StopFlag &stop)
{
    return Removal(folder, options, stop).run();
}
