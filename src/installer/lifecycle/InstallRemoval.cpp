#include "InstallRemoval.h"

#include "InstallRegistration.h"
#include "InstallationState.h"
#include "installer/files/DownloadJournal.h"
#include "installer/files/InstallFiles.h"
#include "installer/files/InstallRecord.h"
#include "installer/files/RecordedFile.h"
#include "installer/files/RecordedFileRemoval.h"
#include "installer/report/InstallLogLines.h"
#include "installer/setup/PostInstall.h"
#include "installer/shared/StopFlag.h"
#include "platform/FileInside.h"
#include "platform/FileRemoval.h"
#include "platform/FolderLock.h"
#include "platform/SharedLibraryCount.h"
#include "platform/ShellLaunch.h"
#include "platform/SystemInfo.h"
#include "platform/TrustedFolder.h"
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
    Removal(InstallationState &state, const RemovalOptions &options, const StopFlag &stop)
        : m_state(state)
        , m_folder(state.folder())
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
    // Whether the state lets the removal go ahead, `locked` or not; else why not is in the
    // result.
    bool may_go_ahead(bool locked);
    // Removes the files and then the folders the record names; false when stopped part way.
    bool remove_files(const InstallRecord &record);
    void remove(const QString &relative, const InstallRecord::File &recorded);
    void removed(const QString &path, FileRemoval removal, const QString &why);
    void not_removed(const QString &path, const QString &why);
    // The steps after the files: each returns whether it went through (step_failed()).
    bool release_runtime_library(const InstallRecord &record);
    bool unlist();
    // Removes the installer's own file `name` of `folder`, when it is there.
    bool remove_own(const QString &folder, const QString &name);
    bool remove_trusted();
    bool step_failed(const QString &why);
    // How the removal ended, from what it did.
    RemovalResult verdict();

    InstallationState &m_state;
    const QString &m_folder;
    const RemovalOptions &m_options;
    const StopFlag &m_stop;
    RemovalResult m_result;
    bool m_refused = false; // the state did not let it go ahead: the outcome is set
    bool m_stopped = false;
    bool m_files_left = false; // files it names could not be removed: the record stays
    QString m_step_failed;     // why a step after the files failed: the record stays too
};

RemovalResult Removal::run()
{
    {
        // Held until the record has gone: no installation writes into the folder meanwhile.
        const std::unique_ptr<FolderLock> lock = m_state.hand_over_lock();
        if (!may_go_ahead(lock != nullptr))
            return verdict();
        const InstallRecord &record = *m_state.installed();
        log(InstallLogLines::removing(m_folder, record.version, m_options.remove_data));
        if (!remove_files(record))
            return verdict();
        // What removes the installation stays until every file it names is gone.
        m_files_left = !m_result.not_removed.isEmpty();
        if (m_files_left)
            return verdict();
        // Each step goes only once the one before it did: the record, and the entry that runs
        // the removal again, stay until the last, for a removal that finishes this one.
        if (!release_runtime_library(record) || !unlist() || !remove_own(m_folder, JournalFileName)
            || !remove_own(m_folder, RecordFileName) || !remove_trusted())
            return verdict();
    }
    // The lock has gone with its file; the folder goes too when nothing else is in it, or as
    // the system next starts when all that is left is the uninstaller that runs.
    remove_folder(m_folder);
    log(InstallLogLines::removed_installation(m_folder, m_result.removed));
    return verdict();
}

bool Removal::may_go_ahead(bool locked)
{
    using Outcome = RemovalResult::Outcome;
    m_refused = true;
    if (m_state.busy()) {
        m_result.outcome = Outcome::Busy;
        m_result.failure = QStringLiteral("Another installation into %1 is running.").arg(m_folder);
    } else if (m_state.kind() == InstallationState::Kind::Unreadable) {
        m_result.outcome = Outcome::Failed;
        m_result.failure = m_state.why();
    } else if (m_state.kind() != InstallationState::Kind::Uninstall) {
        m_result.outcome = Outcome::NothingInstalled;
        m_result.failure = InstallRecord::none_in(m_folder);
    } else if (!locked) {
        // Without the lock an installation could write into the folder meanwhile.
        m_result.outcome = Outcome::Failed;
        m_result.failure =
            QStringLiteral("Cannot lock the folder %1: %2").arg(m_folder, m_state.lock_why());
    } else {
        m_refused = false;
    }
    return !m_refused;
}

bool Removal::remove_files(const InstallRecord &record)
{
    QStringList paths = record.files.keys();
    paths.sort();
    qsizetype done = 0;
    for (const QString &path : std::as_const(paths)) {
        if (m_stop.stopped()) {
            m_stopped = true;
            return false;
        }
        remove(path, record.files[path]);
        if (m_options.progress)
            m_options.progress(++done, paths.size());
    }
    for (const QString &relative : folders_of(paths, record.folders)) {
        const QString path = m_folder + QDir::toNativeSeparators(relative);
        if (!is_link(path) && !is_through_link(m_folder, relative))
            QDir().rmdir(path);
    }
    return true;
}

void Removal::remove(const QString &relative, const InstallRecord::File &recorded)
{
    using Result = RecordedRemoval::Result;
    const QString path = m_folder + QDir::toNativeSeparators(relative);
    // The data goes as the suite left it, once that is asked for; anything else only while it
    // is as installed.
    const bool data = is_site_data(relative);
    const WhenThere when = !data                   ? WhenThere::RemoveUnlessChanged
                           : m_options.remove_data ? WhenThere::Remove
                                                   : WhenThere::Keep;
    const RecordedRemoval removal = remove_recorded_file(m_folder, relative, recorded, when);
    switch (removal.result) {
    case Result::Missing:
        break;
    case Result::Kept:
    case Result::Changed:
        m_result.kept.append({path, removal.result == Result::Kept});
        log(m_result.kept.constLast().line());
        break;
    case Result::Removed:
        removed(path, FileRemoval::Removed, QString());
        break;
    case Result::AtRestart:
        removed(path, FileRemoval::AtRestart, QString());
        break;
    case Result::NotRemoved:
        not_removed(path, removal.why);
        break;
    }
}

void Removal::removed(const QString &path, FileRemoval removal, const QString &why)
{
    switch (removal) {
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

bool Removal::remove_own(const QString &folder, const QString &name)
{
    FileInside file(folder, name);
    if (file.state() == FileInside::State::Missing)
        return true;
    QString why;
    if (file.remove(&why) != FileRemoval::Failed)
        return true;
    return step_failed(InstallLogLines::not_removed(folder + name, why));
}

bool Removal::step_failed(const QString &why)
{
    log(why);
    m_step_failed = why;
    return false;
}

// The runtime library in the system folder goes with the last installation that counts on it:
// unregistered, then removed.
bool Removal::release_runtime_library(const InstallRecord &record)
{
    if (!record.runtime_library || !has_system_folder())
        return true;
    // The record stops counting on the library before the count goes down: a removal that
    // ends after this and runs again never counts the library down twice.
    InstallRecord uncounted = record;
    uncounted.runtime_library = false;
    const QString library = shared_runtime_library();
    const QString trusted = trusted_folder(m_folder);
    try {
        uncounted.write(trusted.isEmpty() ? m_folder : trusted);
        const int users = count_shared_library_down(library);
        log(InstallLogLines::shared_library_uncounted(library, users));
        if (users > 0 || !QFileInfo(library).isFile())
            return true;
    } catch (const VelmarError &error) {
        // Left in place: another installation may count on it.
        return step_failed(InstallLogLines::not_removed(library, error.message()));
    }
    const QString parameters = QStringLiteral("/u /s ") + library;
    log(InstallLogLines::program(QStringLiteral("regsvr32"), parameters,
                                 run_elevated_and_wait(QStringLiteral("regsvr32"), parameters)));
    QString why;
    const FileRemoval removal = remove_file(library, &why);
    if (removal == FileRemoval::Failed)
        return step_failed(InstallLogLines::not_removed(library, why));
    removed(library, removal, why);
    return true;
}

// The installation leaves the system's list of installed programs, with the programs that
// removed it there, and nothing else of that folder; the one that runs goes as the system next
// starts.
bool Removal::unlist()
{
    if (const QString why = remove_uninstall_entry(m_folder); !why.isEmpty())
        return step_failed(InstallLogLines::not_removed(uninstall_entry_key(m_folder), why));
    if (system_lists_installations())
        log(InstallLogLines::unlisted(uninstall_entry_key(m_folder)));
    remove_legacy_removers(m_folder);
    return true;
}

// The trusted folder goes last, with the record's copy there and the programs that removed the
// installation; the one that runs goes as the system next starts.
bool Removal::remove_trusted()
{
    const QString trusted = trusted_folder(m_folder);
    if (trusted.isEmpty())
        return true;
    for (const QString &name : QStringList{RecordFileName} + uninstaller_file_names()) {
        if (!remove_own(trusted, name))
            return false;
    }
    remove_folder(trusted);
    return true;
}

// Every file it was to remove gone, but for those in use, and every step after them done; else
// files left with the record, or a step that failed (the shared library's count, the entry among
// the installed programs, the record itself), or stopped part way, or refused at the start.
RemovalResult Removal::verdict()
{
    using Outcome = RemovalResult::Outcome;
    if (m_refused)
        return m_result;
    if (m_stopped) {
        m_result.outcome = Outcome::Stopped;
    } else if (m_files_left) {
        m_result.outcome = Outcome::Failed;
    } else if (!m_step_failed.isEmpty()) {
        m_result.outcome = Outcome::Failed;
        m_result.failure =
            QStringLiteral("The files of the installation in %1 are removed, but not all that "
                           "goes with them (%2); its record stays, and the same command finishes "
                           "the removal.")
                .arg(m_folder, m_step_failed);
    } else {
        m_result.outcome =
            m_result.at_restart.isEmpty() ? Outcome::Removed : Outcome::RestartNeeded;
    }
    return m_result;
}

} // namespace

RemovalResult remove_installation(InstallationState &state, const RemovalOptions &options,
                                  const StopFlag &stop)
{
    return Removal(state, options, stop).run();
}
