#include "TransferWatchdog.h"

#include <algorithm>

TransferWatchdog::TransferWatchdog(std::chrono::milliseconds timeout, Clock::time_point start)
    : m_timeout(timeout)
    , m_leastBytes(LowSpeedLimit * timeout.count() / 1000)
    , m_lastProgress(start)
    , m_stretchStart(start)
{
}

void TransferWatchdog::progressed(qint64 bytes, Clock::time_point now)
{
    m_lastProgress = now;
    m_stretchBytes += bytes;
}

void TransferWatchdog::hold()
{
    m_held = true;
}

void TransferWatchdog::resume(Clock::time_point now)
{
    m_held = false;
    m_lastProgress = now;
    m_stretchStart = now;
    m_stretchBytes = 0;
}

TransferWatchdog::Verdict TransferWatchdog::check(Clock::time_point now)
{
    if (m_held)
        return Verdict::Fine;
    if (now - m_lastProgress >= m_timeout)
        return Verdict::Idle;
    if (now - m_stretchStart >= m_timeout) {
        // No bytes at all in a stretch is for the idle timeout to tell, with headers counted.
        if (m_stretchBytes > 0 && m_stretchBytes < m_leastBytes)
            return Verdict::TooSlow;
        m_stretchStart = now;
        m_stretchBytes = 0;
    }
    return Verdict::Fine;
}

TransferWatchdog::Clock::time_point TransferWatchdog::nextCheck() const
{
    if (m_held)
        return Clock::time_point::max();
    return std::min(m_lastProgress, m_stretchStart) + m_timeout;
}
