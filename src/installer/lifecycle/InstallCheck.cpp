/*
 * Walks the record's files in path order and compares each with what stands at its place in the
 * folder, keeping a finding for each one that differs; damaged() then counts the findings that
 * matter.
 */
#include "InstallCheck.h"

#include "installer/files/InstallFiles.h"
#include "installer/files/RecordedFile.h"
#include "installer/shared/StopFlag.h"

#include <QFileInfo>

#include <algorithm>

qsizetype InstallCheck::damaged() const
{
    return std::count_if(findings.cbegin(), findings.cend(), [](const Finding &finding) {
        // A missing file always counts; a changed one counts only when it is neither configuration
        // nor data.
        return finding.state == State::Missing || !(finding.configuration || finding.data);
    });
}

InstallCheck check_installation(const QString &folder, const InstallRecord &record,
                                const StopFlag &stop)
{
    InstallCheck check;
    QStringList paths = record.files.keys();
    // Sorted so the findings come out by path.
    paths.sort();
    for (const QString &path : std::as_const(paths)) {
        stop.check();
        const InstallRecord::File &recorded = record.files[path];
        const QString local = folder + path;
        ++check.checked;
        if (is_as_recorded(local, recorded))
            continue;
        // A link to nothing is no file, yet something stands at the name.
        const bool missing = !QFileInfo::exists(local) && !is_link(local);
        check.findings.append(
            {path, missing ? InstallCheck::State::Missing : InstallCheck::State::Changed,
             recorded.configuration, is_site_data(path)});
    }
    return check;
}
