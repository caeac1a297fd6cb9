/*
 * Collects the path keys of the files a plan would install and judges whether that listing drops
 * too many of the files a folder already has.
 */
#include "ListedFiles.h"

#include "installer/fetch/FileJob.h"
#include "installer/files/DownloadJournal.h"
#include "platform/FileNames.h"

QSet<QString> listed_paths(const std::vector<std::unique_ptr<FileJob>> &jobs, const QString &folder)
{
    QSet<QString> listed;
    for (const std::unique_ptr<FileJob> &job : jobs) {
        // Refused entries and folder placeholders (no file) are left out, so they never count as
        // listed.
        if (job->file && job->refused.isEmpty())
            listed.insert(path_key(DownloadJournal::relative(folder, job->target())));
    }
    return listed;
}

QString drops_most(const QSet<QString> &listed, const QStringList &there, const QString &what)
{
    if (there.isEmpty())
        return QString();
    qsizetype going = 0;
    for (const QString &path : there)
        going += listed.contains(path_key(path)) ? 0 : 1;
    // An empty listing always refuses; otherwise more than half going refuses, e.g. 3 files there
    // with 2 going gives 4 > 3.
    if (!listed.isEmpty() && going * 2 <= there.size())
        return QString();
    return QStringLiteral("The service lists %1 files, and %2 of the %3 files of %4 no longer; "
                          "that looks like a fault of the service, so %4 was left as it was. Run "
                          "again with --allow-removal if they are to go.")
        .arg(listed.size())
        .arg(going)
        .arg(there.size())
        .arg(what);
}
