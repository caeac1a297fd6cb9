#pragma once

#include <atomic>

// Thrown at the first checkpoint after a run was stopped; never caught where failures are.
struct Stopped
{
};

// Whether a run has been stopped, set from any thread and looked at between the run's steps.
class StopFlag
{
public:
    void stop() { m_stopped = true; }
    bool stopped() const { return m_stopped; }
    // Raises Stopped once stop() has been called.
    void check() const
    {
        if (m_stopped)
            throw Stopped();
    }

private:
    std::atomic<bool> m_stopped = false;
};
