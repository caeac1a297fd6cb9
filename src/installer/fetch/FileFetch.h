#pragma once

#include "FileJob.h"
#include "installer/files/TargetFile.h"
#include "platform/Sha256.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct ByteTally;
class DownloadJournal;
class LiveUpdateClient;
class PendingStream;
class RequestWaiter;
class StallLimit;
class StopFlag;

// What one file's transfer needs of the run it is part of.
struct FetchContext
{
    const LiveUpdateClient &client;
    RequestWaiter &waiter;    // hears the news of the requests in flight
    DownloadJournal &journal; // where a large file's progress is kept for a later run
    const StopFlag &stop;
    StallLimit &stall; // hears of every chunk received
    ByteTally &tally;  // the bytes counted in the overall bar, all files together
    bool sync = false; // the file system cannot be synced as a whole: each file is
    // A layout's files wait beside their targets once they came (FileJob::staged), so that the
    // copy turns from one version to the next at once when all have come.
    bool stage = false;
    std::function<void(const QString &line)> log;
    // A chunk of `job` came whole and more are to come; `percent` of the file is there. The
    // scheduler's (fetch_files), which tells it of the file shown.
    std::function<void(const FileJob &job, qint64 percent)> chunk_came;
};

// One file of the tree on its way from the service to its place: asked for in chunks, each
// streamed into the file's TargetFile as it arrives (so memory stays bounded whatever the
// file's size, and a download that fails or is stopped leaves an existing file as it was),
// asked for again after a pause when it fails, started over when the service's file changes
// meanwhile, and taken up where an interrupted run left it. A file an earlier run put in place
// is kept only once the service confirms it: by the validator recorded for it where the service
// sends one, else by comparing bytes. Many are in flight at once, each with its own FileFetch,
// all moved on by one thread.
class FileFetch
{
public:
    // The largest piece of a file one request asks for.
    static constexpr qint64 ChunkSize = 50000000;
    // Files larger than this keep their partial file in the download journal while they
    // arrive, so that a run that is interrupted can be taken up where it was; smaller ones are
    // fetched again.
    static constexpr qint64 ResumableSize = 8 * 1024 * 1024;
    // What is on disk from an earlier run (a partial file up to the point it is taken up at, a
    // file in place) is checked against the service's file: the first ProbeSize bytes are asked
    // for with its validator, which settles it where the service names the one recorded; else
    // the bytes do, whole when there are at most 2 * ByteCheck of them, else the first and the
    // last ByteCheck.
    static constexpr qint64 ProbeSize = 4 * 1024;
    static constexpr qint64 ByteCheck = 64 * 1024;
    // A failed chunk is asked for again after a pause that starts short and grows to a few
    // seconds, so a service that is down is not flooded and one that is back is soon used.
    static constexpr std::chrono::milliseconds FirstRetryPause{250};
    static constexpr std::chrono::milliseconds LongestRetryPause{4000};

    FileFetch(FileJob &job, FetchContext &context);
    ~FileFetch();
    FileFetch(const FileFetch &) = delete;
    FileFetch &operator=(const FileFetch &) = delete;

    // Opens what the file streams into: the partial file an interrupted run left, when there
    // is one to take up, else a new one, which goes into the journal when the file is large;
    // or the file in place, to be confirmed. When it cannot, or there is nothing to ask the
    // service, the job is done with, with its result, and it returns false.
    bool open();
    // Takes what has arrived of the file and moves it on: the next chunk, a retry once its
    // pause is over, or the end. Returns true once the file is done with, with its result in
    // the job. Raises Stopped once the run is.
    bool perform();
    // When perform() has something to do without news from a request: the end of the pause
    // before a chunk is asked for again; never while a request is in flight.
    QDeadlineTimer retry_at() const;

    FileJob &job() const { return m_job; }
    const TargetFile &target() const { return m_target; }

private:
    struct Range
    {
        qint64 from = 0;
        qint64 length = 0;
    };
    static std::vector<Range> check_ranges(qint64 length, bool validator);

    bool open_for_fetch();
    bool take_chunk();
    void start_chunk();
    bool take_check(qint64 chunk, const QByteArray &version);
    bool complete();
    void journal_version();
    void start_over();
    void count_arrived(qint64 upto);
    bool done(FetchResult result);

    FileJob &m_job;
    FetchContext &m_context;
    TargetFile m_target;
    qint64 m_received = 0;     // bytes of the chunks that came whole
    qint64 m_written = 0;      // bytes of the chunk under way, written
    qint64 m_written_back = 0; // bytes the disk has been asked to take
    int m_retries = 0;
    std::chrono::milliseconds m_pause;
    QDeadlineTimer m_retry_at; // when the chunk is asked for again, while there is none
    bool m_write_failed = false;
    bool m_too_long = false;
    bool m_journaled = false;        // its partial file is in the journal
    qint64 m_journaled_bytes = 0;    // the bytes the journal last recorded for it
    std::vector<Range> m_checks;     // of what is on disk, still to compare, the first under way
    QByteArray m_check;              // the first's bytes as the service sends them
    std::optional<QFile> m_in_place; // the file in place, while it is confirmed
    QByteArray m_version;            // the service's validator of the bytes on disk and coming
    QByteArray m_journaled_version;  // the one the journal last recorded for the partial file
    int m_starts_over = 0;           // times the file changed while it was fetched
    // Files are hashed as they arrive, for a layout's manifest or the installation's record,
    // unless what arrives does not follow on from what was hashed (a chunk asked for again, a
    // partial file taken up): then from the disk.
    std::optional<Sha256> m_hash;
    std::unique_ptr<PendingStream> m_chunk;
};
