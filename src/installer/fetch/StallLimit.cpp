#include "StallLimit.h"

#include "liveupdate/TransferFailure.h"
#include "platform/VelmarError.h"

#include <algorithm>

StallLimit::StallLimit(std::chrono::seconds limit)
    : m_limit(limit)
{
    m_since_progress.start();
}

void StallLimit::progressed()
{
    m_since_progress.restart();
}

void StallLimit::check(const QString &what, const VelmarError &last) const
{
    if (m_limit.count() <= 0 || m_since_progress.elapsed() <= m_limit.count() * 1000)
        return;
    const QString given_up =
        QStringLiteral("No progress for %1 seconds; gave up on %2").arg(m_limit.count()).arg(what);
    // A request that stalled says so with its own timeout, which is no more than the limit and
    // would only contradict it.
    const auto *transfer = dynamic_cast<const TransferFailure *>(&last);
    if (transfer && transfer->kind() == TransferFailure::Kind::Stalled)
        throw VelmarError(given_up + u'.');
    throw VelmarError(given_up + QStringLiteral(": ") + last.message());
}

std::chrono::milliseconds StallLimit::request_timeout(std::chrono::milliseconds idle) const
{
    return m_limit.count() > 0 ? std::min<std::chrono::milliseconds>(idle, m_limit) : idle;
}
