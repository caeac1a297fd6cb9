/*
 * Keeps recent samples of a download's running byte count and derives from them a rate, a time
 * left and how long nothing has arrived. add keeps the samples in time order and trims them to
 * about WindowMs. bytesPerSecond compares the oldest sample with the newest, and secondsLeft
 * builds on it. parts and text put these figures into short English words, a stall taking the
 * place of the rate.
 */
#include "TransferRate.h"

#include <algorithm>
#include <cmath>

namespace {

// The worker reports about ten times a second; a bound all the same.
constexpr size_t MaxSamples = 256;

QString rateText(double bytesPerSecond)
{
    static const char *const units[] = {"B/s", "kB/s", "MB/s", "GB/s"};
    int unit = 0;
    // Divides by a thousand per unit, at most three times: 2,500,000 B/s ends as 2.5 with unit 2,
    // "2.5 MB/s".
    while (bytesPerSecond >= 1000.0 && unit < 3) {
        bytesPerSecond /= 1000.0;
        ++unit;
    }
    // One decimal only from kB/s on and below 100: 150,000 B/s gives "150 kB/s".
    const int decimals = unit == 0 || bytesPerSecond >= 100.0 ? 0 : 1;
    return QStringLiteral("%1 %2")
        .arg(bytesPerSecond, 0, 'f', decimals)
        .arg(QLatin1String(units[unit]));
}

} // namespace

QString TransferRate::durationText(qint64 seconds)
{
    const auto twoDigits = [](qint64 value) {
        return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    };
    // 65 gives "1:05"; 11225 gives "3:07:05".
    if (seconds < 3600)
        return QString::number(seconds / 60) + u':' + twoDigits(seconds % 60);
    return QString::number(seconds / 3600) + u':' + twoDigits(seconds / 60 % 60) + u':'
           + twoDigits(seconds % 60);
}

void TransferRate::add(qint64 atMs, qint64 bytes)
{
    // Dropping an earlier time keeps the samples in time order, which the trim and the rate rely
    // on.
    if (!m_samples.empty() && atMs < m_samples.back().first)
        return;
    // A repeated count leaves m_grewAtMs alone, so a stall is measured from the last growth.
    if (m_samples.empty() || bytes > m_samples.back().second)
        m_grewAtMs = atMs;
    m_samples.emplace_back(atMs, bytes);
    // Keep one sample at or before the window's start, so the rate spans the whole window.
    while (m_samples.size() > MaxSamples
           || (m_samples.size() > 2 && m_samples[1].first <= atMs - WindowMs))
        m_samples.pop_front();
}

std::optional<double> TransferRate::bytesPerSecond() const
{
    if (m_samples.size() < 2)
        return std::nullopt;
    const auto &[firstMs, firstBytes] = m_samples.front();
    const auto &[lastMs, lastBytes] = m_samples.back();
    // A rate over less than 500 ms is not given at all.
    if (lastMs - firstMs < LeastSpanMs)
        return std::nullopt;
    // A count that fell gives 0; 1,000,000 bytes over 2000 ms gives 500,000 B/s.
    return std::max<double>(0.0, double(lastBytes - firstBytes)) * 1000.0
           / double(lastMs - firstMs);
}

std::optional<qint64> TransferRate::secondsLeft(qint64 total) const
{
    const std::optional<double> rate = bytesPerSecond();
    if (!rate || *rate <= 0.0)
        return std::nullopt;
    // What is left counts from the newest sample and is never below zero; ceil makes 0.2 s show as
    // 1.
    const double left = double(std::max<qint64>(total - m_samples.back().second, 0)) / *rate;
    // Ten days and more says as much as no figure at all.
    if (left >= 864000.0)
        return std::nullopt;
    return qint64(std::ceil(left));
}

std::optional<qint64> TransferRate::stalledMs(qint64 nowMs) const
{
    if (m_samples.empty() || nowMs - m_grewAtMs < StallMs)
        return std::nullopt;
    return nowMs - m_grewAtMs;
}

QStringList TransferRate::parts(qint64 total, qint64 nowMs) const
{
    // A stall replaces the rate and time left entirely.
    if (const std::optional<qint64> stalled = stalledMs(nowMs))
        return {QStringLiteral("stalled %1 s").arg(*stalled / 1000)};
    // Nothing since the first sample, not yet for long enough to call it a stall.
    const std::optional<double> rate = bytesPerSecond();
    if (!rate || *rate <= 0.0)
        return {};
    const std::optional<qint64> left = secondsLeft(total);
    if (!left)
        return {rateText(*rate)};
    return {rateText(*rate), durationText(*left) + QStringLiteral(" left")};
}

QString TransferRate::text(qint64 total, qint64 nowMs) const
{
    return parts(total, nowMs).join(QStringLiteral(", "));
}
