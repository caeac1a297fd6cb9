#include "RateLimit.h"

#include <algorithm>
#include <cmath>

namespace {

// The most a bucket holds: a tenth of a second's worth, so that after a pause (a file written,
// the next request on its way) the transfers do not rush ahead of the rate, but no fewer bytes
// than a network read brings.
constexpr double BurstSeconds = 0.1;
constexpr double LeastBurst = 16 * 1024;

} // namespace

void RateLimit::setRate(qint64 bytesPerSecond, Clock::time_point now)
{
    m_rate = std::max<qint64>(bytesPerSecond, 0);
    m_burst = std::max(double(m_rate) * BurstSeconds, LeastBurst);
    m_tokens = m_burst;
    m_filled = now;
}

void RateLimit::refill(Clock::time_point now)
{
    if (now <= m_filled)
        return;
    const double seconds = std::chrono::duration<double>(now - m_filled).count();
    m_tokens = std::min(m_burst, m_tokens + seconds * double(m_rate));
    m_filled = now;
}

bool RateLimit::take(qint64 bytes, Clock::time_point now)
{
    if (m_rate == 0)
        return true;
    refill(now);
    if (m_tokens <= 0)
        return false;
    m_tokens -= double(bytes);
    return true;
}

RateLimit::Clock::time_point RateLimit::nextAllowance() const
{
    if (m_rate == 0 || m_tokens > 0)
        return m_filled;
    // Just past the moment the debt is paid off.
    const double seconds = (1.0 - m_tokens) / double(m_rate);
    return m_filled + std::chrono::ceil<Clock::duration>(std::chrono::duration<double>(seconds));
}
