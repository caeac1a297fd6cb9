#pragma once

#include <QElapsedTimer>
#include <QString>

#include <chrono>

class VelmarError;

// How long a run may go without receiving anything before it gives up. Unattended runs have one;
// a person can stop a run, so with none (zero) it retries for as long as the run goes on.
class StallLimit
{
public:
    // Counts from now.
    explicit StallLimit(std::chrono::seconds limit = std::chrono::seconds(0));

    // Something was received.
    void progressed();
    // Raises VelmarError, naming `what` was being fetched and why it failed `last`, once nothing
    // has been received for longer than the limit.
    void check(const QString &what, const VelmarError &last) const;
    // How long a request may go without progress (the transport's own `idle` at most), so that
    // one that hears nothing ends by the time the run gives up, not a long while after.
    std::chrono::milliseconds request_timeout(std::chrono::milliseconds idle) const;

private:
    std::chrono::seconds m_limit;
    QElapsedTimer m_since_progress;
};
