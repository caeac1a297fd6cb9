/*
 * Tracks the time since the last progress and raises VelmarError once it exceeds the limit in
 * seconds; a limit of zero never raises.
 */
#include "StallLimit.h"

#include "platform/VelmarError.h"

StallLimit::StallLimit(std::chrono::seconds limit)
    : m_limit(limit)
{
    m_since_progress.start();
}

void StallLimit::progressed()
{
    m_since_progress.restart();
}

void StallLimit::check(const QString &what, const QString &why) const
{
    if (m_limit.count() > 0 && m_since_progress.elapsed() > m_limit.count() * 1000) {
        throw VelmarError(QStringLiteral("No progress for %1 seconds; gave up on %2: %3")
                              .arg(m_limit.count())
                              .arg(what, why));
    }
}
