#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <utility>

// The rate of a download over its last few seconds, and the time left at that rate, for the
// progress line of a terminal or of the installer's window. Fed with the bytes received so far
// and when they were counted.
class TransferRate
{
public:
    // What the rate looks back over; shorter, it jumps with every pause of the link.
    static constexpr qint64 WindowMs = 5000;
    // Less than this is too short to tell a rate from a burst.
    static constexpr qint64 LeastSpanMs = 500;
    // This long without a byte, the download is told as stalled rather than by a rate that
    // dwindles to nothing.
    static constexpr qint64 StallMs = 3000;

    // `bytes` received in all at `atMs` (a monotonic clock); earlier times are ignored.
    void add(qint64 atMs, qint64 bytes);

    // None until the samples span LeastSpanMs.
    std::optional<double> bytesPerSecond() const;
    // None while the rate is unknown or nothing moves.
    std::optional<qint64> secondsLeft(qint64 total) const;
    // At `nowMs`: for how long nothing has arrived, once that is StallMs or more.
    std::optional<qint64> stalledMs(qint64 nowMs) const;

    // At `nowMs`: "12.3 MB/s, 1:05 left", or what of it is known; "stalled 12 s" when nothing
    // has arrived for StallMs; empty when nothing is known.
    QString text(qint64 total, qint64 nowMs) const;
    // The same in its parts, for a line that has room for only some: {"12.3 MB/s", "1:05 left"}.
    QStringList parts(qint64 total, qint64 nowMs) const;

    // A time left as "1:05", or "3:07:05" from an hour on.
    static QString durationText(qint64 seconds);

private:
    std::deque<std::pair<qint64, qint64>> m_samples; // (ms, bytes), oldest first
    qint64 m_grewAtMs = 0; // when the bytes last grew, or the first sample came
};
