#pragma once

#include <QtGlobal>

#include <chrono>

// Decides when a transfer that has stopped making progress is given up: nothing at all sent
// or received for the idle timeout, or fewer than LowSpeedLimit bytes a second over each
// stretch of the idle timeout's length (a peer that sends a byte now and then would otherwise
// keep a request going for ever). While the reader is behind, the transfer waits on us, not
// on the peer: no verdict then, and the next stretch starts when the reader has caught up.
class TransferWatchdog
{
public:
    using Clock = std::chrono::steady_clock;

    enum class Verdict {
        Fine,
        Idle,    // no progress for the idle timeout
        TooSlow, // some progress, but less than the least speed over a stretch
    };

    // Bytes a second below which a reply that keeps trickling is ended.
    static constexpr qint64 LowSpeedLimit = 256;

    TransferWatchdog(std::chrono::milliseconds timeout, Clock::time_point start);

    // Something arrived: `bytes` of the reply's body, or a line of its headers (no bytes).
    void progressed(qint64 bytes, Clock::time_point now);
    // The reader stopped taking the reply, or took it up again.
    void hold();
    void resume(Clock::time_point now);

    Verdict check(Clock::time_point now);
    // When check() may next have something to say.
    Clock::time_point nextCheck() const;

private:
    std::chrono::milliseconds m_timeout;
    qint64 m_leastBytes;
    Clock::time_point m_lastProgress;
    Clock::time_point m_stretchStart;
    qint64 m_stretchBytes = 0;
    bool m_held = false;
};
