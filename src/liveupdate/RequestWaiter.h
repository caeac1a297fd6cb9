#pragma once

#include <QDeadlineTimer>

#include <memory>

// Where the requests one thread has in flight tell it that they have news: the thread sleeps in
// wait() until one of them has, or until a deadline. On the application's own thread the wait
// keeps the thread's events going, so that a server living there still answers.
class RequestWaiter
{
public:
    // Made on the thread that waits.
    RequestWaiter();
    ~RequestWaiter();
    RequestWaiter(const RequestWaiter &) = delete;
    RequestWaiter &operator=(const RequestWaiter &) = delete;

    // Returns once wake() has been called since the last wait (at once when it already has),
    // or at the deadline; now and then without either.
    void wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

    // Thread-safe.
    void wake();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
