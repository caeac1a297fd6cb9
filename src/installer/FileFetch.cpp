#include "FileFetch.h"

#include "ByteCounts.h"
#include "FileJob.h"
#include "InstallLogLines.h"
#include "StallLimit.h"
#include "StopFlag.h"
#include "files/DownloadJournal.h"
#include "files/LayoutManifest.h"
#include "files/RemoteNames.h"
#include "liveupdate/LiveUpdateClient.h"
#include "liveupdate/PendingStream.h"
#include "liveupdate/ProxyFailure.h"
#include "liveupdate/ServiceFault.h"
#include "platform/FileWriteback.h"
#include "platform/VelmarError.h"

#include <QDateTime>

namespace {

// How much of a file is written before the disk is asked to take it: the sync before a file
// replaces its target then waits for the last few megabytes, not for all of a large file, and
// new files reach the disk as they arrive instead of all at once some time after.
constexpr qint64 WritebackStep = 8 * 1024 * 1024;
// How often the journal hears how far a large file has come: a run killed meanwhile fetches
// at most this much of it again.
constexpr qint64 JournalStep = 2 * 1024 * 1024;
// How often a file the service changes while it is fetched is started over before it is left
// out: one that is being written to all along never comes whole.
constexpr int MaxStartsOver = 3;

} // namespace

FileFetch::FileFetch(FileJob &job, FetchContext &context)
    : m_job(job)
    , m_context(context)
    , m_target(job.target(), job.in_new_folder)
    , m_pause(FirstRetryPause)
{
}

FileFetch::~FileFetch() = default;

bool FileFetch::open()
{
    const file_information &file = *m_job.file;
    // Where the file system cannot be synced as a whole, nothing else brings a file to the disk
    // before the journal that vouches for it goes, a file taken up included.
    m_target.set_sync(m_context.sync);
    if (!m_job.resume_part.isEmpty() && m_target.resume(m_job.resume_part, m_job.resume_at)) {
        m_journaled = true;
        m_received = m_job.resume_at;
        m_written_back = m_job.resume_at;
        m_journaled_bytes = m_job.resume_at;
        m_check_from =
            m_job.resume_at > 0 ? std::max<qint64>(m_job.resume_at - ResumeCheck, 0) : -1;
        m_target.keep_partial(true);
        return true;
    }
    // In a folder this run made a file is written under its own name at once, unless a later
    // run may take it up (that needs a partial file of its own name) or it is not kept. A run
    // killed half-way leaves it short there, which the next run fetches again: the journal
    // never vouches for a file before it is committed.
    const bool in_place = m_job.in_new_folder && m_job.keep && file.length <= ResumableSize;
    if (!m_target.open(in_place ? TargetFile::Writing::InPlace : TargetFile::Writing::Beside)) {
        m_job.result = FetchResult::missed(
            QStringLiteral("Cannot write %1: %2").arg(m_job.target(), m_target.errorString()));
        m_job.fetched = true;
        return false;
    }
    if (m_context.hash)
        m_hash.emplace(QCryptographicHash::Sha256);
    if (file.length > ResumableSize && !m_target.part_path().isEmpty()) {
        m_context.journal.record_partial(m_job.target(), *file.file_name, file.length,
                                         m_target.part_path());
        m_journaled = true;
        m_target.keep_partial(true);
    }
    return true;
}

QDeadlineTimer FileFetch::retry_at() const
{
    return m_chunk ? QDeadlineTimer(QDeadlineTimer::Forever) : m_retry_at;
}

bool FileFetch::perform()
{
    if (!take_chunk())
        return false;
    m_job.fetched = true;
    // A file given up for good leaves nothing to take up; one the run ends on does.
    if (m_job.result.fatal.isEmpty())
        m_target.keep_partial(false);
    return true;
}

bool FileFetch::done(FetchResult result)
{
    m_job.result = std::move(result);
    return true;
}

// Returns true once the file is done with, with its result in the job.
bool FileFetch::take_chunk()
{
    const file_information &file = *m_job.file;
    QFileDevice &out = m_target.device();
    qint64 chunk = 0;
    QByteArray version;
    try {
        if (!m_chunk) {
            if (!m_retry_at.hasExpired())
                return false;
            start_chunk();
        }
        if (!m_chunk->pump())
            return false;
        chunk = m_chunk->payloadBytes();
        version = m_chunk->etag();
        m_chunk.reset();
    } catch (const ProxyFailure &failure) {
        // Asking the service again does not get past the proxy.
        m_chunk.reset();
        m_context.stop.check();
        FetchResult result;
        result.fatal = failure.message();
        return done(result);
    } catch (const VelmarError &error) {
        m_chunk.reset();
        m_context.stop.check();
        // A full disk, a file longer than listed or a fault the service will answer again does
        // not get better by asking again; a network failure or a busy service may.
        const auto *fault = dynamic_cast<const ServiceFault *>(&error);
        if (m_write_failed || m_too_long || (fault && fault->lasting()) || !out.resize(m_received)
            || !out.seek(m_received))
            return done(FetchResult::missed(error.message()));
        m_written = 0;
        m_written_back = std::min(m_written_back, m_received);
        m_hash.reset();
        try {
            m_context.stall.check(shown_name(*file.file_name), error.message());
        } catch (const VelmarError &given_up) {
            FetchResult result;
            result.fatal = given_up.message();
            return done(result);
        }
        m_retry_at = QDeadlineTimer(m_pause);
        m_pause = std::min(m_pause * 2, LongestRetryPause);
        ++m_retries;
        return false;
    }
    m_pause = FirstRetryPause;
    m_context.stall.progressed();
    // Chunks of another version of the file than the ones before do not add up to a file.
    const bool changed = !version.isEmpty() && !m_version.isEmpty() && version != m_version;
    if (changed) {
        m_version.clear();
        if (++m_starts_over > MaxStartsOver) {
            return done(FetchResult::missed(
                QStringLiteral("The service's %1 changed %2 times while it was fetched; it was "
                               "not installed.")
                    .arg(shown_name(*file.file_name))
                    .arg(m_starts_over)));
        }
        start_over();
        m_context.log(InstallLogLines::changed_while_fetched(m_job.target()));
    } else if (!version.isEmpty()) {
        m_version = version;
    }
    if (changed || m_check_from >= 0) {
        if (!changed)
            check_resumed(chunk);
        if (m_write_failed) {
            return done(FetchResult::missed(
                QStringLiteral("Cannot write %1: %2").arg(m_job.target(), out.errorString())));
        }
        m_retry_at = QDeadlineTimer(0);
        return take_chunk();
    }
    m_received += chunk;
    m_written = 0;
    // A chunk shorter than asked for ends at the end of the file: when it completes the listed
    // length, the empty chunk that would confirm the end is not asked for. (One that would make
    // the file longer is refused as it comes.)
    if (chunk > 0 && (chunk == ChunkSize || m_received != file.length)) {
        m_context.chunk_came(m_job, percent(m_received, file.length));
        m_retry_at = QDeadlineTimer(0);
        return take_chunk();
    }
    if (m_received != file.length) {
        return done(FetchResult::missed(QStringLiteral("The service sent %1 bytes of %2, which "
                                                       "is listed with %3; it was not installed.")
                                            .arg(m_received)
                                            .arg(shown_name(*file.file_name))
                                            .arg(file.length)));
    }
    m_context.stop.check(); // nothing is written after a stop
    if (m_job.keep && !m_target.commit()) {
        return done(FetchResult::missed(
            QStringLiteral("Cannot write %1: %2").arg(m_job.target(), m_target.errorString())));
    }
    if (m_job.keep)
        m_context.journal.record_finished(m_job.target(), *file.file_name, file.length);
    if (m_context.hash) {
        m_job.sha256 = m_hash ? m_hash->result().toHex() : sha256_of(m_job.target());
        m_job.fetched_at = QDateTime::currentDateTimeUtc();
    }
    FetchResult result;
    result.line = InstallLogLines::file(m_job.target(), m_received, m_retries, m_job.keep);
    return done(result);
}

// Asks for the file's next chunk, or for the bytes before the point a partial file is taken up
// at, to check them.
void FileFetch::start_chunk()
{
    const file_information &file = *m_job.file;
    if (m_check_from >= 0) {
        const qint64 length = m_received - m_check_from;
        m_check.clear();
        m_chunk = m_context.client.start_get_stream(
            *file.file_name, m_check_from, length,
            [this, length](QByteArrayView bytes) {
                if (m_check.size() + bytes.size() > length)
                    throw VelmarError(QStringLiteral("The service sent more than was asked for."));
                m_check.append(bytes);
            },
            m_context.waiter);
        return;
    }
    m_chunk = m_context.client.start_get_stream(
        *file.file_name, m_received, ChunkSize,
        [this, &file](QByteArrayView bytes) {
            // The listing says how long the file is: a service that sends more must not fill
            // the disk.
            if (bytes.size() > file.length - m_received - m_written) {
                m_too_long = true;
                throw VelmarError(QStringLiteral("The service sent more than the %1 bytes listed "
                                                 "for %2; it was not installed.")
                                      .arg(file.length)
                                      .arg(shown_name(*file.file_name)));
            }
            if (!m_target.write(bytes)) {
                m_write_failed = true;
                throw VelmarError(QStringLiteral("Cannot write %1: %2")
                                      .arg(m_job.target(), m_target.errorString()));
            }
            QFileDevice &out = m_target.device();
            m_written += bytes.size();
            if (m_hash)
                m_hash->addData(bytes);
            const qint64 whole = m_received + m_written;
            if (whole - m_written_back >= WritebackStep) {
                start_writeback(out, m_written_back, whole - m_written_back);
                m_written_back = whole;
            }
            // What a partial file holds is known to the journal to within a few megabytes. A
            // loss of power may leave it shorter (it is taken up at its length) or its last
            // bytes unwritten (the check of the last bytes finds that).
            if (m_journaled && whole - m_journaled_bytes >= JournalStep) {
                out.flush();
                m_context.journal.record_bytes(m_job.target(), whole);
                m_journaled_bytes = whole;
            }
            count_arrived(whole);
        },
        m_context.waiter);
}

void FileFetch::count_arrived(qint64 upto)
{
    m_context.arrived = add_size(m_context.arrived, m_job.count_arrived(upto));
}

// Compares the bytes before the point a partial file is taken up at with the service's: on
// a match it goes on from there, else it starts over.
void FileFetch::check_resumed(qint64 chunk)
{
    QFileDevice &out = m_target.device();
    const qint64 length = m_received - m_check_from;
    const bool same = chunk == length && out.seek(m_check_from) && out.read(length) == m_check;
    m_check_from = -1;
    m_check.clear();
    if (same && out.seek(m_received)) {
        count_arrived(m_received);
        m_context.log(InstallLogLines::resumed(m_job.target(), m_received));
        return;
    }
    start_over();
    m_context.log(InstallLogLines::started_over(m_job.target()));
}

// Empties what the file streams into, to be fetched again from its first byte.
void FileFetch::start_over()
{
    m_check_from = -1;
    m_check.clear();
    m_received = 0;
    m_written = 0;
    m_written_back = 0;
    m_journaled_bytes = 0;
    if (m_context.hash)
        m_hash.emplace(QCryptographicHash::Sha256);
    QFileDevice &out = m_target.device();
    if (!out.resize(0) || !out.seek(0))
        m_write_failed = true;
}
