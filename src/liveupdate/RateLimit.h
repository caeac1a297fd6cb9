#pragma once

#include <QtGlobal>

#include <chrono>

// A cap on the bytes a second that all of a transport's transfers receive together: a bucket
// that fills at the rate, up to a tenth of a second's worth, and that each piece received is
// taken from. A piece is never split: one that finds the bucket with anything in it is taken
// whole and may leave it in debt, which the next ones wait out, so the average over a few
// seconds keeps to the rate. Not thread-safe: the transport's mutex guards it.
class RateLimit
{
public:
    using Clock = std::chrono::steady_clock;

    // Bytes a second; 0 lifts the cap.
    void setRate(qint64 bytesPerSecond, Clock::time_point now);
    qint64 rate() const { return m_rate; }

    // Takes `bytes` that have arrived, or returns false when the transfer must wait until
    // nextAllowance() before it takes them.
    bool take(qint64 bytes, Clock::time_point now);
    // When the bucket next has something in it.
    Clock::time_point nextAllowance() const;

private:
    void refill(Clock::time_point now);

    qint64 m_rate = 0;
    double m_tokens = 0; // bytes; negative while in debt
    double m_burst = 0;
    Clock::time_point m_filled;
};
