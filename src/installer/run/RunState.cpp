/*
 * Records what a run reports as it goes (how far it got, a failure, a stop, each miss and each
 * skipped later step) and folds it into one TInstallEnding. A stop outranks a failure, which
 * outranks misses; every miss and skipped step is also logged at once.
 */
#include "RunState.h"

#include "installer/report/InstallLogLines.h"

RunState::RunState(Log log)
    : m_log(std::move(log))
{
}

void RunState::reached(Outcome outcome)
{
    m_reached = outcome;
}

void RunState::failed(const QString &why, Obstacle obstacle)
{
    m_failure = why;
    m_obstacle = obstacle;
}

void RunState::stopped()
{
    m_stopped = true;
}

void RunState::miss(const QString &why)
{
    // Only the first MaxMissesKept reasons are listed, but every miss is counted, so the count can
    // pass the list: after 101 misses the list holds 100 and miss_count is 101.
    if (m_misses.size() < MaxMissesKept)
        m_misses.append(why);
    ++m_miss_count;
    m_log(InstallLogLines::not_installed(why));
}

void RunState::not_run(const QString &why)
{
    m_log(why);
    m_not_run.append(why);
}

TInstallEnding RunState::verdict(bool code_may_run) const
{
    TInstallEnding ending{.misses = m_misses,
                          .miss_count = m_miss_count,
                          .code_may_run = code_may_run,
                          .steps_not_run = m_not_run};
    // In this order a stop wins even over a recorded failure, and a failure wins over misses,
    // though the miss list and count go into the ending in every case.
    if (m_stopped) {
        ending.outcome = Outcome::Stopped;
    } else if (m_failure) {
        ending.outcome = m_reached;
        ending.failure = *m_failure;
        ending.obstacle = m_obstacle;
    } else if (missed()) {
        // A file left out, the first one named.
        ending.outcome = Outcome::TreeIncomplete;
        ending.failure = m_misses.constFirst();
    } else {
        ending.outcome = Outcome::Installed;
    }
    return ending;
}
