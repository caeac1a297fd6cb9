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

// Whether an Accept-Encoding header's value takes gzip: named with a weight above nought, or
// left to "*".
bool acceptsGzip(QByteArrayView accepted)
{
    bool star = false;
    for (const QByteArray &item : accepted.toByteArray().split(',')) {
        const QList<QByteArray> parts = item.split(';');
        const QByteArray coding = parts.front().trimmed().toLower();
        double weight = 1;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray parameter = parts[i].trimmed().toLower();
            if (parameter.startsWith("q="))
                weight = parameter.mid(2).toDouble();
        }
        if (coding == "gzip" || coding == "x-gzip")
            return weight > 0;
        if (coding == "*")
            star = weight > 0;
    }
    return star;
}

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
    return acceptsGzip(request.header("Accept-Encoding"));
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
    withinBudget(now);
    m_workNow += time;
}

// Half of the time since the previous period began.
bool ReplyCompression::withinBudget(Clock::time_point now)
{
    if (now - m_periodStart >= BudgetPeriod) {
        m_workBefore = now - m_periodStart >= 2 * BudgetPeriod ? Clock::duration() : m_workNow;
        m_workNow = Clock::duration();
        m_periodStart = now;
    }
    return m_workBefore + m_workNow < BudgetPeriod;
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
