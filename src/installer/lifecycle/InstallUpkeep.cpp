/*
 * Finds the configuration files a person edited and removes the installed files the service no
 * longer lists. Both walk the installation's record and join each relative key onto `folder` to
 * get a path on disk. Removal goes through remove_recorded_file, and its result picks the log line
 * for each file.
 */
#include "InstallUpkeep.h"

#include "installer/files/RecordedFile.h"
#include "installer/files/RecordedFileRemoval.h"
#include "installer/report/InstallLogLines.h"
#include "installer/shared/StopFlag.h"
#include "platform/FileNames.h"

#include <QDir>
#include <QFileInfo>

// Only configuration entries whose file still exists and differs from its record count, so a
// configuration file that was deleted is not reported as edited.
QSet<QString> edited_configuration(const QString &folder, const InstallRecord &installed)
{
    QSet<QString> edited;
    for (auto it = installed.files.cbegin(); it != installed.files.cend(); ++it) {
        const QString path = folder + QDir::toNativeSeparators(it.key());
        if (it->configuration && QFileInfo::exists(path) && !is_as_recorded(path, *it))
            edited.insert(it.key());
    }
    return edited;
}

void remove_unlisted(const QString &folder, const InstallRecord &installed,
                     const InstallRecord &listed, const StopFlag &stop, const StepLog &log)
{
    using Result = RecordedRemoval::Result;
    // A file listed anew under another case of its name is the same file on Windows: it stays.
    QSet<QString> listed_paths;
    for (auto it = listed.files.cbegin(); it != listed.files.cend(); ++it)
        listed_paths.insert(path_key(it.key()));
    for (auto it = installed.files.cbegin(); it != installed.files.cend(); ++it) {
        // Checked before each file, so a stop leaves the files already handled removed and the
        // rest untouched.
        stop.check();
        // Files listed now (compared by path_key), configuration files and site data are skipped,
        // so this loop never removes them.
        if (listed_paths.contains(path_key(it.key())) || it->configuration
            || is_site_data(it.key()))
            continue;
        const QString path = folder + QDir::toNativeSeparators(it.key());
        const RecordedRemoval removal =
            remove_recorded_file(folder, it.key(), *it, WhenThere::RemoveUnlessChanged);
        switch (removal.result) {
        // Missing and Kept log nothing: a file already gone needs no line, and Kept cannot come
        // back when the removal is asked with RemoveUnlessChanged.
        case Result::Missing:
        case Result::Kept:
            break;
        case Result::Changed:
            log.done(InstallLogLines::kept_unlisted(path));
            break;
        case Result::Removed:
            log.done(InstallLogLines::no_longer_listed(path));
            break;
        case Result::AtRestart:
            log.done(InstallLogLines::removed_at_restart(path));
            break;
        // A failed removal is logged as a step that did not run, with the reason the removal gave.
        case Result::NotRemoved:
            log.not_run(QStringLiteral("Cannot remove %1, which the service no longer lists: %2")
                            .arg(path, removal.why));
            break;
        }
    }
}
