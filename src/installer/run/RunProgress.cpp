#include "RunProgress.h"

#include "HolderChannel.h"
#include "RunState.h"
#include "installer/fetch/ByteCounts.h"
#include "installer/fetch/FileJob.h"
#include "installer/shared/StopFlag.h"

#include <algorithm>

RunProgress::RunProgress(HolderChannel &channel, const StopFlag &stop, const ByteTally &tally,
                         RunState &state, QString downloading, Received received, Log log)
    : m_channel(channel)
    , m_stop(stop)
    , m_tally(tally)
    , m_state(state)
    , m_downloading(std::move(downloading))
    , m_received(std::move(received))
    , m_log(std::move(log))
{
}

void RunProgress::send(ProgressCode code, qint64 value, const QString &text)
{
    m_stop.check();
    m_pacing.sent(code, value);
    m_channel.post(code, value, text);
    // A failure is shown before anything goes on, and the clock starts and stops on time.
    if (code == ProgressCode::Error || code == ProgressCode::ClockStart
        || code == ProgressCode::ClockStop)
        m_channel.deliver(HolderChannel::Delivery::Handled);
}

void RunProgress::show_overall()
{
    const qint64 overall = percent(m_tally.done, m_tally.all);
    if (m_pacing.moves(ProgressCode::OverallPercent, overall))
        send(ProgressCode::OverallPercent, overall);
}

void RunProgress::begin(const FileJob &job)
{
    send(ProgressCode::FileText, 0, m_downloading + u' ' + job.name.toString());
    send(ProgressCode::FilePercent, 0);
}

void RunProgress::coming(const FileJob &, qint64 percent)
{
    if (m_pacing.take_count_due())
        m_received(m_tally.received(), m_tally.to_receive());
    if (m_pacing.bars_due())
        show_unfinished(percent);
}

void RunProgress::chunk_came(const FileJob &, qint64 percent)
{
    show_unfinished(percent);
}

void RunProgress::done(FileJob &job)
{
    if (!job.refused.isEmpty()) {
        m_state.miss(job.refused);
    } else if (!job.result.miss.isEmpty()) {
        m_state.miss(job.result.miss);
    } else {
        m_log(job.result.line);
        job.result.line = QString(); // logged: of a large tree, most of what it holds
        send(ProgressCode::FilePercent, 100);
    }
    show_overall();
}

QDeadlineTimer RunProgress::coming_due() const
{
    return QDeadlineTimer(ProgressPacing::Interval);
}

void RunProgress::waiting()
{
    m_channel.deliver();
}

void RunProgress::finished()
{
    // The count as the files ended, which the last of them may have come too quickly to tell.
    m_received(m_tally.received(), m_tally.to_receive());
    // What comes after the files waits until the person has seen the last of them come: a
    // stop on the way prevents it.
    m_channel.deliver(HolderChannel::Delivery::Handled);
}

void RunProgress::show_unfinished(qint64 file)
{
    // 100 is for a file in its place, and for the whole tree once the last one is.
    file = std::min<qint64>(file, 99);
    if (m_pacing.moves(ProgressCode::FilePercent, file))
        send(ProgressCode::FilePercent, file);
    const qint64 overall = std::min<qint64>(percent(m_tally.done, m_tally.all), 99);
    if (m_pacing.moves(ProgressCode::OverallPercent, overall))
        send(ProgressCode::OverallPercent, overall);
}
