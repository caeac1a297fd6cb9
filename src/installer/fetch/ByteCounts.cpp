/*
 * Progress arithmetic: size sums that saturate instead of overflowing, and percentages rounded and
 * clamped to 0–100.
 */
#include "ByteCounts.h"

#include <algorithm>
#include <cmath>
#include <limits>

qint64 add_size(qint64 sum, qint64 length)
{
    length = std::max<qint64>(length, 0);
    // Comparing against max − length keeps the addition from overflowing: sum = max − 1 with
    // length 5 yields max.
    return sum > std::numeric_limits<qint64>::max() - length ? std::numeric_limits<qint64>::max()
                                                             : sum + length;
}

qint64 percent(qint64 part, qint64 whole)
{
    if (whole <= 0)
        return 100;
    // 1 of 3 gives 33.33, rounded to 33; a part above the whole is clamped to 100.
    const double value = std::nearbyint(double(part) * 100.0 / double(whole));
    return qint64(std::clamp(value, 0.0, 100.0));
}
