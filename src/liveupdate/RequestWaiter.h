#pragma once

#include <QDeadlineTimer>

#include <memory>

class HttpTransport;
namespace Transfers {
class Driver;
}

// Where the requests one thread has in flight tell it that they have news: the thread sleeps in
// wait() until one of them has, or until a deadline. On the application's own thread the wait
// keeps the thread's events going, so that a server living there still answers.
//
// A waiter made for a transport moves its requests on that transport itself while it waits,
// instead of leaving them to the transport's network thread: for a thread that keeps many
// requests in flight and handles what they bring, which then needs no other thread in between.
// It must go before its transport.
class RequestWaiter
{
public:
    // Made on the thread that waits.
    RequestWaiter();
    explicit RequestWaiter(HttpTransport &transport);
    ~RequestWaiter();
    RequestWaiter(const RequestWaiter &) = delete;
    RequestWaiter &operator=(const RequestWaiter &) = delete;

    // Returns once wake() has been called since the last wait (at once when it already has),
    // or at the deadline; now and then without either.
    void wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

    // Thread-safe.
    void wake();

    // For the transport: the driver of this waiter's requests on the transport `key` names,
    // or none when they are the network thread's to drive.
    Transfers::Driver *driverFor(const void *key) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
