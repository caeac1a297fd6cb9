#include "FileFetch.h"

#include "ByteCounts.h"
#include "FileJob.h"
#include "StallLimit.h"
#include "installer/files/DownloadJournal.h"
#include "installer/files/LayoutManifest.h"
#include "installer/files/RemoteNames.h"
#include "installer/report/InstallLogLines.h"
#include "installer/shared/StopFlag.h"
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

// A validator names one version of a file's bytes only when it is strong: a weak one (W/"…")
// may stand for several, and one of more than a few hundred bytes would swell the journal.
// Either counts as none.
QByteArray strong_validator(const QByteArray &etag)
{
    return etag.startsWith("W/") || etag.size() > 256 ? QByteArray() : etag;
}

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
    m_version = m_job.version;
    if (m_job.confirm_in_place) {
        m_checks = check_ranges(file.length, !m_version.isEmpty());
        if (m_checks.empty()) { // an empty file is the same in every version
            m_job.fetched = true;
            return false;
        }
        m_in_place.emplace(m_job.target());
        if (m_in_place->open(QIODevice::ReadOnly))
            return true;
        m_in_place.reset();
        m_checks.clear();
        m_job.result = {};
        return open_for_fetch();
    }
    if (!m_job.resume_part.isEmpty() && m_target.resume(m_job.resume_part, m_job.resume_at)) {
        m_journaled = true;
        m_journaled_version = m_version;
        m_received = m_job.resume_at;
        m_written_back = m_job.resume_at;
        m_journaled_bytes = m_job.resume_at;
        m_checks = check_ranges(m_job.resume_at, !m_version.isEmpty());
        m_target.keep_partial(true);
        if (m_checks.empty())
            start_over(); // nothing to take up; what the service now sends starts the file
        return true;
    }
    return open_for_fetch();
}

// Opens a new file to stream into.
bool FileFetch::open_for_fetch()
{
    const file_information &file = *m_job.file;
    // In a folder this run made a file is written under its own name at once, unless a later
    // run may take it up (that needs a partial file of its own name) or it is not kept. A run
    // killed half-way leaves it short there, which the next run fetches again: the journal
    // never vouches for a file before it is committed.
    const bool in_place =
        m_job.in_new_folder && m_job.keep && file.length <= ResumableSize && !m_context.stage;
    if (!m_target.open(in_place ? TargetFile::Writing::InPlace : TargetFile::Writing::Beside)) {
        m_job.result = FetchResult::missed(
            QStringLiteral("Cannot write %1: %2").arg(m_job.target(), m_target.errorString()));
        m_job.fetched = true;
        return false;
    }
    m_hash.emplace();
    if (file.length > ResumableSize && !m_target.part_path().isEmpty()) {
        m_context.journal.record_partial(m_job.target(), *file.file_name, file.length,
                                         m_target.part_path());
        m_journaled = true;
        m_target.keep_partial(true);
    }
    return true;
}

std::vector<FileFetch::Range> FileFetch::check_ranges(qint64 length, bool validator)
{
    std::vector<Range> ranges;
    if (length <= 0)
        return ranges;
    if (validator)
        ranges.push_back({0, std::min(length, ProbeSize)});
    if (length <= 2 * ByteCheck) {
        ranges.push_back({0, length});
    } else {
        ranges.push_back({0, ByteCheck});
        ranges.push_back({length - ByteCheck, ByteCheck});
    }
    return ranges;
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
        version = strong_validator(m_chunk->etag());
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
        // What a failed request wrote goes; a file in place that was being checked has none.
        const bool rewound =
            m_in_place
            || (m_target.device().resize(m_received) && m_target.device().seek(m_received));
        if (m_write_failed || m_too_long || (fault && fault->lasting()) || !rewound)
            return done(FetchResult::missed(error.message()));
        m_written = 0;
        m_written_back = std::min(m_written_back, m_received);
        m_hash.reset();
        try {
            m_context.stall.check(shown_name(*file.file_name), error);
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
    if (!m_checks.empty())
        return take_check(chunk, version);
    // Chunks of another version of the file than the ones before do not add up to a file.
    if (!version.isEmpty() && !m_version.isEmpty() && version != m_version) {
        if (++m_starts_over > MaxStartsOver) {
            return done(FetchResult::missed(
                QStringLiteral("The service's %1 changed %2 times while it was fetched; it was "
                               "not installed.")
                    .arg(shown_name(*file.file_name))
                    .arg(m_starts_over)));
        }
        m_version.clear();
        journal_version();
        start_over();
        m_context.log(InstallLogLines::changed_while_fetched(m_job.target()));
        if (m_write_failed) {
            return done(FetchResult::missed(
                QStringLiteral("Cannot write %1: %2").arg(m_job.target(), m_target.errorString())));
        }
        m_retry_at = QDeadlineTimer(0);
        return take_chunk();
    }
    if (!version.isEmpty())
        m_version = version;
    journal_version();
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
    return complete();
}

// The file came whole: it takes its place, or waits beside it for the copy to turn.
bool FileFetch::complete()
{
    const file_information &file = *m_job.file;
    m_context.stop.check(); // nothing is written after a stop
    const bool staged = m_context.stage && m_job.keep;
    if (m_job.keep && !(staged ? m_target.finish() : m_target.commit())) {
        return done(FetchResult::missed(
            QStringLiteral("Cannot write %1: %2").arg(m_job.target(), m_target.errorString())));
    }
    m_job.version = m_version;
    if (staged) {
        m_job.staged = m_target.part_path();
        m_context.journal.record_staged(m_job.target(), *file.file_name, file.length, m_job.staged,
                                        m_version);
    } else if (m_job.keep) {
        m_context.journal.record_finished(m_job.target(), *file.file_name, file.length, m_version);
    }
    m_job.sha256 =
        m_hash ? m_hash->result().toHex() : sha256_of(staged ? m_job.staged : m_job.target());
    m_job.fetched_at = QDateTime::currentDateTimeUtc();
    FetchResult result;
    result.line = InstallLogLines::file(m_job.target(), m_received, m_retries, m_job.keep);
    return done(result);
}

// Asks for the file's next chunk, or for the bytes before the point a partial file is taken up
// at, to check them.
void FileFetch::start_chunk()
{
    const file_information &file = *m_job.file;
    if (!m_checks.empty()) {
        const qint64 length = m_checks.front().length;
        m_check.clear();
        m_chunk = m_context.client.start_get_stream(
            *file.file_name, m_checks.front().from, length,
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
    m_context.tally.done = add_size(m_context.tally.done, m_job.count_arrived(upto));
}

// Takes the service's answer to a check of what is on disk: the validator it names and the
// bytes it sends. What is on disk counts once a validator recorded for it is named again, or
// once every range of its bytes matches; it does not once the service names another version or
// sends other bytes. A file in place is then kept, or fetched anew; a partial file is taken up,
// or started over.
bool FileFetch::take_check(qint64 chunk, const QByteArray &version)
{
    const Range range = m_checks.front();
    QFileDevice &disk = m_in_place ? static_cast<QFileDevice &>(*m_in_place) : m_target.device();
    // Only the version recorded with the bytes on disk vouches for the bytes not compared.
    const bool same_version = !version.isEmpty() && version == m_job.version;
    const bool other_version = !version.isEmpty() && !m_version.isEmpty() && version != m_version;
    const bool same = !other_version && chunk == range.length && disk.seek(range.from)
                      && disk.read(range.length) == m_check;
    m_check.clear();
    // Bytes the service sends without naming their version are of none known.
    m_version = version;
    if (same && !same_version)
        m_checks.erase(m_checks.begin());
    else
        m_checks.clear();
    m_retry_at = QDeadlineTimer(0);
    if (same && !m_checks.empty())
        return take_chunk();

    if (m_in_place) {
        m_in_place.reset();
        if (same) {
            m_job.version = m_version;
            if (m_job.keep)
                m_context.journal.record_finished(m_job.target(), *m_job.file->file_name,
                                                  m_job.file->length, m_version);
            return done(m_job.result);
        }
        m_context.log(InstallLogLines::changed_since(m_job.target()));
        m_job.result = {};
        if (!open_for_fetch())
            return true;
        journal_version();
        return take_chunk();
    }
    if (!same) {
        start_over();
        m_context.log(InstallLogLines::started_over(m_job.target()));
        if (m_write_failed) {
            return done(FetchResult::missed(
                QStringLiteral("Cannot write %1: %2").arg(m_job.target(), disk.errorString())));
        }
    } else if (disk.seek(m_received)) {
        // In the overall bar, but not in the rate: these bytes did not come now.
        const qint64 taken_up = m_job.count_arrived(m_received);
        m_context.tally.done = add_size(m_context.tally.done, taken_up);
        m_context.tally.not_fetched = add_size(m_context.tally.not_fetched, taken_up);
        m_context.log(InstallLogLines::resumed(m_job.target(), m_received));
        // A file that came whole before, and waited beside its target, needs nothing more.
        if (m_received == m_job.file->length) {
            journal_version();
            return complete();
        }
    } else {
        return done(FetchResult::missed(
            QStringLiteral("Cannot write %1: %2").arg(m_job.target(), disk.errorString())));
    }
    journal_version();
    return take_chunk();
}

// Tells the journal of the version a partial file's bytes are of, when it changed.
void FileFetch::journal_version()
{
    if (m_journaled && m_version != m_journaled_version) {
        m_context.journal.record_version(m_job.target(), m_version);
        m_journaled_version = m_version;
    }
}

// Empties what the file streams into, to be fetched again from its first byte.
void FileFetch::start_over()
{
    m_checks.clear();
    m_check.clear();
    m_received = 0;
    m_written = 0;
    m_written_back = 0;
    m_journaled_bytes = 0;
    m_hash.emplace();
    QFileDevice &out = m_target.device();
    if (!out.resize(0) || !out.seek(0))
        m_write_failed = true;
}
