/*
 * Lines up the bytes of every connection one after another: each send starts when the link is
 * idle, or at once if it already is, and returns when its last byte leaves.
 */
#include "Link.h"

#include <algorithm>

Link::Link(std::chrono::milliseconds delay, double bytesPerSecond)
    : m_delay(delay)
    , m_bytesPerSecond(bytesPerSecond)
{
}

Link::Clock::time_point Link::send(qint64 bytes)
{
    m_carried += bytes;
    const Clock::time_point now = Clock::now();
    if (m_bytesPerSecond <= 0)
        return now;
    const std::chrono::duration<double> sending(double(bytes) / m_bytesPerSecond);
    // For example, at 1,000,000 bytes a second, 500,000 bytes sent to an idle link leave 0.5 s
    // from now, and a second such send right after leaves 1 s from now.
    m_idleFrom = std::max(now, m_idleFrom) + std::chrono::duration_cast<Clock::duration>(sending);
    return m_idleFrom;
}
