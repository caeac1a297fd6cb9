#pragma once

#include "FileJob.h"
#include "files/TargetFile.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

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
    qint64 &arrived;   // the bytes counted in the overall bar, all files together
    bool hash = false; // a layout's files are hashed, for its manifest
    bool sync = false; // the file system cannot be synced as a whole: each file is
    std::function<void(const QString &line)> log;
    // A chunk of `job` came whole and more are to come; `percent` of the file is there.
    std::function<void(const FileJob &job, qint64 percent)> chunk_came;
};

// One file of the tree on its way from the service to its place: asked for in chunks, each
// streamed into the file's TargetFile as it arrives (so memory stays bounded whatever the
// file's size, and a download that fails or is stopped leaves an existing file as it was),
// asked for again after a pause when it fails, started over when the service's file changes
// meanwhile, and taken up where an interrupted run left it. Many are in flight at once, each
// with its own FileFetch, all moved on by one thread.
class FileFetch
{
public:
    // The largest piece of a file one request asks for.
    static constexpr qint64 ChunkSize = 50000000;
    // Files larger than this keep their partial file in the download journal while they
    // arrive, so that a run that is interrupted can be taken up where it was; smaller ones are
    // fetched again. What a partial file holds is checked by fetching again the ResumeCheck
    // bytes before the point it is taken up at.
    static constexpr qint64 ResumableSize = 8 * 1024 * 1024;
    static constexpr qint64 ResumeCheck = 64 * 1024;
    // A failed chunk is asked for again after a pause that starts short and grows to a few
    // seconds, so a service that is down is not flooded and one that is back is soon used.
    static constexpr std::chrono::milliseconds FirstRetryPause{250};
    static constexpr std::chrono::milliseconds LongestRetryPause{4000};

    FileFetch(FileJob &job, FetchContext &context);
    ~FileFetch();
    FileFetch(const FileFetch &) = delete;
    FileFetch &operator=(const FileFetch &) = delete;

    // Opens what the file streams into: the partial file an interrupted run left, when there
    // is one to take up, else a new one, which goes into the journal when the file is large.
    // When it cannot, the job is done with, with why in its result.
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
    bool take_chunk();
    void start_chunk();
    void check_resumed(qint64 chunk);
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
    bool m_journaled = false;     // its partial file is in the journal
    qint64 m_journaled_bytes = 0; // the bytes the journal last recorded for it
    qint64 m_check_from = -1;     // while the bytes before m_received are checked: where they start
    QByteArray m_check;           // those bytes as the service sends them
    QByteArray m_version;         // the service's validator of the file the chunks came from
    int m_starts_over = 0;        // times the file changed while it was fetched
    // A layout's files are hashed as they arrive, unless what arrives does not follow on from
    // what was hashed (a chunk asked for again, a partial file taken up): then from the disk.
    std::optional<QCryptographicHash> m_hash;
    std::unique_ptr<PendingStream> m_chunk;
};
