/*
 * Compares each file an installation's record names, in path order, with what is on disk. A file
 * counts as in place only if it is a regular file, not a link, of the recorded length and SHA-256.
 * Every other file becomes a finding, missing or changed, flagged as configuration or site data so
 * that damaged() can leave those flags out.
 */
#include "InstallCheck.h"

#include "InstallFiles.h"
#include "LayoutManifest.h"
#include "installer/StopFlag.h"

#include <QFileInfo>

#include <algorithm>

qsizetype InstallCheck::damaged() const
{
    // A missing file always counts; a changed one counts only when neither flag is set, so an
    // edited DataBases file is not damage but a deleted one is.
    return std::count_if(findings.cbegin(), findings.cend(), [](const Finding &finding) {
        return finding.state == State::Missing || !(finding.configuration || finding.data);
    });
}

bool is_site_data(QStringView path)
{
    return path.startsWith(u"DataBases/", Qt::CaseInsensitive);
}

bool is_as_recorded(const QString &path, const InstallRecord::File &recorded)
{
    const QFileInfo info(path);
    // The length is compared first, so a file is hashed only when its size already matches.
    return info.isFile() && !is_link(path) && info.size() == recorded.length
           && sha256_of(path) == recorded.sha256;
}

InstallCheck check_installation(const QString &folder, const InstallRecord &record,
                                const StopFlag &stop)
{
    InstallCheck check;
    QStringList paths = record.files.keys();
    // Sorted so that the findings come out by path.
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
