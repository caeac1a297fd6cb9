#pragma once

#include "FileFetch.h"

#include <QDeadlineTimer>

#include <memory>
#include <vector>

struct FileJob;

// What the person is told of a run's files, in the tree's order whatever the order they come
// in: the first file not done with is shown, with how much of it has come, until it is done
// with; then the next one.
class FileTeller
{
public:
    virtual ~FileTeller() = default;

    // `job` is now the first file not done with, shown from its start.
    virtual void begin(const FileJob &job) = 0;
    // It is still on its way, with `percent` of it there.
    virtual void coming(const FileJob &job, qint64 percent) = 0;
    // A chunk of it came whole, and more are to come.
    virtual void chunk_came(const FileJob &job, qint64 percent) = 0;
    // It is done with, its result in the job (its bytes counted already).
    virtual void done(FileJob &job) = 0;
    // When the file on its way is to be told of again, at the latest.
    virtual QDeadlineTimer coming_due() const = 0;
    // Nothing more is to be done until a request has news: what was told goes to the person.
    virtual void waiting() = 0;
    // Every file is done with.
    virtual void finished() = 0;
};

// Fetches the planned `jobs` with up to `connections` requests in flight, one file each
// (FileFetch), moved on by the calling thread while it waits for them, and tells `teller` of
// them one after the other in the tree's order. Raises VelmarError when a file's failure ends
// the run (FetchResult::fatal), and Stopped once the run is stopped.
void fetch_files(const std::vector<std::unique_ptr<FileJob>> &jobs, FetchContext context,
                 int connections, FileTeller &teller);
