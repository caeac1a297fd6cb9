#include "FetchScheduler.h"

#include "ByteCounts.h"
#include "FileJob.h"
#include "installer/files/DownloadJournal.h"
#include "installer/shared/StopFlag.h"
#include "liveupdate/RequestWaiter.h"
#include "platform/VelmarError.h"

namespace {

// Tells the files done with from the first one not told yet, in the tree's order, up to the
// first one still on its way (`current` from then on); returns its index, or the count of jobs
// when all are done with.
size_t tell_done(const std::vector<std::unique_ptr<FileJob>> &jobs, size_t from,
                 const FileJob *&current, ByteTally &tally, FileTeller &teller)
{
    for (; from < jobs.size(); ++from) {
        FileJob &job = *jobs[from];
        if (!job.told && job.refused.isEmpty())
            teller.begin(job);
        job.told = true;
        current = &job;
        if (!job.fetched && job.refused.isEmpty()) {
            teller.coming(job, percent(job.arrived, job.bytes));
            return from;
        }
        // Counted whole, come or not, so that the overall bar ends full. What it counts now
        // did not come from the service: kept, confirmed in place, or never to come.
        const qint64 rest = job.count_arrived(job.bytes);
        tally.done = add_size(tally.done, rest);
        tally.not_fetched = add_size(tally.not_fetched, rest);
        if (job.refused.isEmpty() && !job.result.fatal.isEmpty())
            throw VelmarError(job.result.fatal);
        teller.done(job);
    }
    return from;
}

} // namespace

void fetch_files(const std::vector<std::unique_ptr<FileJob>> &jobs, FetchContext context,
                 int connections, FileTeller &teller)
{
    const FileJob *current = nullptr; // the file shown, while it is
    context.chunk_came = [&current, &teller](const FileJob &job, qint64 percent) {
        if (&job == current)
            teller.chunk_came(job, percent);
    };
    std::vector<std::unique_ptr<FileFetch>> fetching;
    size_t next = 0;  // the first job not started
    size_t shown = 0; // the first job not told yet
    bool given_up = false;
    const auto room = [&] {
        return !given_up && int(fetching.size()) < connections && next < jobs.size();
    };
    while (shown < jobs.size()) {
        context.stop.check();
        while (room()) {
            FileJob &job = *jobs[next++];
            // Kept from an interrupted run or up to date in a layout: nothing to ask for.
            if (job.fetched || !job.refused.isEmpty())
                continue;
            auto fetch = std::make_unique<FileFetch>(job, context);
            if (fetch->open())
                fetching.push_back(std::move(fetch));
        }

        QDeadlineTimer wake(QDeadlineTimer::Forever);
        for (auto it = fetching.begin(); it != fetching.end();) {
            FileFetch &fetch = **it;
            if (!fetch.perform()) {
                wake = std::min(wake, fetch.retry_at());
                ++it;
                continue;
            }
            given_up = given_up || !fetch.job().result.fatal.isEmpty();
            it = fetching.erase(it);
        }

        shown = tell_done(jobs, shown, current, context.tally, teller);
        if (shown == jobs.size())
            break;
        // A file done with leaves room for the next one at once.
        context.journal.flush_if_due();
        if (room())
            continue;
        // While a file arrives its bars move.
        if (!jobs[shown]->fetched)
            wake = std::min(wake, teller.coming_due());
        teller.waiting();
        context.waiter.wait(wake);
    }
    teller.finished();
}
