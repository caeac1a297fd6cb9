/*
 * Remembers the last percentage sent for each bar and when, so moves() and bars_due() compare
 * against what sent() stored; the byte count keeps its own timer.
 */
#include "ProgressPacing.h"

bool ProgressPacing::moves(ProgressCode code, qint64 percent) const
{
    return percent > (code == ProgressCode::FilePercent ? m_file : m_overall);
}

void ProgressPacing::sent(ProgressCode code, qint64 value)
{
    if (code != ProgressCode::FilePercent && code != ProgressCode::OverallPercent)
        return;
    // Each file's bar starts again at 0.
    (code == ProgressCode::FilePercent ? m_file : m_overall) = value;
    m_bars.start();
}

bool ProgressPacing::bars_due() const
{
    return !m_bars.isValid() || m_bars.hasExpired(Interval.count());
}

bool ProgressPacing::take_count_due()
{
    // A timer never started means the count was never told, so the first call is always due.
    if (m_count.isValid() && !m_count.hasExpired(Interval.count()))
        return false;
    m_count.start();
    return true;
}
