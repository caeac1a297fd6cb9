#pragma once

#include <QtGlobal>

#include <chrono>

// One direction of the link the proxy stands for, shared by all its connections: what they hand
// it leaves one byte after the other at the link's rate, whichever connection it comes from, as
// a real link serialises it, and reaches the other end the link's delay after it left. It counts
// the bytes it carried.
class Link
{
public:
    using Clock = std::chrono::steady_clock;

    // A rate of 0 bytes a second carries any amount at once.
    Link(std::chrono::milliseconds delay, double bytesPerSecond);

    // Hands `bytes` to the link now; returns when the last of them has left, after all that was
    // handed to it before.
    Clock::time_point send(qint64 bytes);

    std::chrono::milliseconds delay() const { return m_delay; }
    qint64 carried() const { return m_carried; }

private:
    std::chrono::milliseconds m_delay;
    double m_bytesPerSecond;
    Clock::time_point m_idleFrom; // when all that was handed to it so far has left
    qint64 m_carried = 0;
};
