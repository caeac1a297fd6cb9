#include "SiteLayout.h"

#include "ListedFiles.h"
#include "installer/files/DownloadJournal.h"
#include "installer/files/TargetFile.h"
#include "installer/report/InstallLogLines.h"
#include "installer/shared/StopFlag.h"
#include "liveupdate/liveUpdateTypes.h"
#include "platform/FileInside.h"
#include "platform/FileNames.h"
#include "platform/VelmarError.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

SiteLayout::SiteLayout(QString folder, Options options, Log log)
    : m_folder(std::move(folder))
    , m_options(options)
    , m_log(std::move(log))
{
}

void SiteLayout::keep_unchanged(const std::vector<std::unique_ptr<FileJob>> &jobs,
                                const StopFlag &stop)
{
    try {
        m_manifest = LayoutManifest::read(m_folder);
    } catch (const VelmarError &error) {
        m_log(InstallLogLines::manifest_ignored(error.message()));
        m_manifest = {};
    }
    // A listing that leaves out most of the copy is more likely a service in trouble than a
    // suite that shrank: nothing is fetched or removed on its word.
    m_listed = listed_paths(jobs, m_folder);
    if (!m_options.allow_removal) {
        if (const QString why =
                drops_most(m_listed, m_manifest.files.keys(), QStringLiteral("the copy"));
            !why.isEmpty())
            throw VelmarError(why);
    }
    for (const std::unique_ptr<FileJob> &job : jobs) {
        stop.check();
        // What an interrupted run left is taken up as its journal says.
        if (!job->file || !job->refused.isEmpty() || job->confirm_in_place
            || !job->resume_part.isEmpty())
            continue;
        const auto known =
            m_manifest.files.constFind(DownloadJournal::relative(m_folder, job->target()));
        const QFileInfo target(job->target());
        if (known == m_manifest.files.cend() || known->remote != *job->file->file_name
            || known->length != job->file->length || !target.isFile() || target.isSymLink()
            || target.size() != known->length)
            continue;
        if (m_options.verify && sha256_of(job->target()) != known->sha256) {
            m_log(InstallLogLines::differs_from_manifest(job->target()));
            continue;
        }
        // Kept once the service shows it still serves that version.
        job->confirm_in_place = true;
        job->version = known->etag;
        job->sha256 = known->sha256;
        job->fetched_at = known->fetched;
        job->result.line = InstallLogLines::up_to_date(job->target());
    }
}

void SiteLayout::switch_in(const std::vector<std::unique_ptr<FileJob>> &jobs,
                           DownloadJournal &journal)
{
    // A name the service may not have is never had; any other file that did not come would
    // leave the copy part one version, part another.
    qsizetype missing = 0;
    for (const std::unique_ptr<FileJob> &job : jobs) {
        if (job->file && job->refused.isEmpty()
            && (!job->result.miss.isEmpty() || !job->result.fatal.isEmpty()))
            ++missing;
    }
    if (missing > 0)
        throw VelmarError(QStringLiteral("%1 of the files the service lists did not come, so the "
                                         "copy was left as it was; the next run takes up what "
                                         "came.")
                              .arg(missing));
    qsizetype switched = 0;
    for (const std::unique_ptr<FileJob> &job : jobs) {
        if (job->staged.isEmpty())
            continue;
        const QString why = TargetFile::put_in_place(job->staged, job->target());
        if (!why.isEmpty())
            throw VelmarError(QStringLiteral("Cannot put %1 in place: %2").arg(job->target(), why));
        journal.record_finished(job->target(), *job->file->file_name, job->file->length,
                                job->version);
        job->staged.clear();
        ++switched;
    }
    journal.flush();
    m_log(InstallLogLines::switched_in(m_folder, switched));
}

void SiteLayout::finish(const std::vector<std::unique_ptr<FileJob>> &jobs, const QString &service)
{
    LayoutManifest updated;
    updated.service = service;
    for (const std::unique_ptr<FileJob> &job : jobs) {
        if (!job->file || !job->refused.isEmpty() || !job->result.miss.isEmpty()
            || !job->result.fatal.isEmpty())
            continue;
        if (job->sha256.isEmpty()) { // kept from an interrupted run
            job->sha256 = sha256_of(job->target());
            job->fetched_at = QDateTime::currentDateTimeUtc();
        }
        // Its time as it is now, in place: a mirror tags the file by its SHA-256 while the
        // file keeps it.
        updated.files.insert(DownloadJournal::relative(m_folder, job->target()),
                             {*job->file->file_name, job->file->length, job->sha256,
                              job->fetched_at, job->version, modified_ns_of(job->target())});
    }
    // A file listed anew under another case of its name, one file on Windows, stays; what a
    // link has taken the place of a folder of is elsewhere, and stays too.
    for (auto it = m_manifest.files.cbegin(); it != m_manifest.files.cend(); ++it) {
        if (!m_listed.contains(path_key(it.key())) && remove_inside(m_folder, it.key()))
            m_log(InstallLogLines::no_longer_listed(m_folder + it.key()));
    }
    updated.write(m_folder);
    m_log(InstallLogLines::manifest_written(m_folder + LayoutManifest::FileName,
                                            updated.files.size()));
}
