#include "ReplyCompression.h"

#include "HttpRequestReader.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// What is known of a link is forgotten after a while: a laptop moves, a link gets busy.
constexpr auto Remembered = 10min;
// Clients remembered at once; the mirror holds fewer connections than this.
constexpr qsizetype MostClients = 4096;
// Compressing may take half of each period.
constexpr auto BudgetPeriod = 1s;

} // namespace

ReplyCompression::ReplyCompression(Mode mode)
    : m_mode(mode)
{
}

bool ReplyCompression::gzip(const QHostAddress &client, const HttpRequest &request) const
{
    // The link first: most requests come from clients that are near, or from none that asks.
    if (m_mode == Mode::Off || (m_mode == Mode::Auto && linkOf(client, Clock::now()) == Link::Near))
        return false;
    return request.acceptsGzip();
}

bool ReplyCompression::gzipPayload(const QHostAddress &client, qint64 bytes) const
{
    return bytes <= LargestUnknown || m_mode == Mode::Always
           || linkOf(client, Clock::now()) == Link::Far;
}

bool ReplyCompression::compressPiece(const QHostAddress &client, Clock::time_point now)
{
    return m_mode == Mode::Always || (linkOf(client, now) == Link::Far && withinBudget(now));
}

void ReplyCompression::noteCycle(const QHostAddress &client, Clock::duration cycle,
                                 Clock::time_point now)
{
    if (cycle < NearCycle)
        learn(client, Link::Near, now);
}

void ReplyCompression::noteDrain(const QHostAddress &client, qint64 bytes, Clock::duration time,
                                 Clock::time_point now)
{
    if (bytes < DrainSample)
        return;
    const double seconds = std::chrono::duration<double>(time).count();
    learn(client, double(bytes) >= double(FastDrain) * seconds ? Link::Near : Link::Far, now);
}

void ReplyCompression::noteWork(Clock::duration time, Clock::time_point now)
{
    startPeriod(now);
    m_workNow += time;
}

// Half of the time since the previous period began.
bool ReplyCompression::withinBudget(Clock::time_point now)
{
    startPeriod(now);
    return m_workBefore + m_workNow < BudgetPeriod;
}

// A new budget period once the current one is over; the one before it counts no more once two
// have gone by.
void ReplyCompression::startPeriod(Clock::time_point now)
{
    if (now - m_periodStart < BudgetPeriod)
        return;
    m_workBefore = now - m_periodStart >= 2 * BudgetPeriod ? Clock::duration() : m_workNow;
    m_workNow = Clock::duration();
    m_periodStart = now;
}

ReplyCompression::Link ReplyCompression::linkOf(const QHostAddress &client,
                                                Clock::time_point now) const
{
    const auto seen = m_links.constFind(client);
    if (seen == m_links.cend() || now - seen->when > Remembered)
        return Link::Unknown;
    return seen->link;
}

void ReplyCompression::learn(const QHostAddress &client, Link link, Clock::time_point now)
{
    if (m_links.size() >= MostClients && !m_links.contains(client)) {
        // The longest unheard of makes room.
        const auto oldest =
            std::min_element(m_links.begin(), m_links.end(),
                             [](const Seen &a, const Seen &b) { return a.when < b.when; });
        m_links.erase(oldest);
    }
    m_links.insert(client, {link, now});
}
