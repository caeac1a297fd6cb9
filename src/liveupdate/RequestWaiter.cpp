#include "RequestWaiter.h"

#include "HttpTransport.h"
#include "TransferDriver.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <optional>

struct RequestWaiter::Private
{
    std::mutex mutex;
    std::condition_variable condition;
    bool woken = false;
    std::optional<QEventLoop> loop; // on the application's thread
    bool quitPosted = false;
    HttpTransport *transport = nullptr;
    std::unique_ptr<Transfers::Driver> driver; // moves this waiter's requests on, when it does
};

RequestWaiter::RequestWaiter()
    : d(std::make_unique<Private>())
{
    const QCoreApplication *application = QCoreApplication::instance();
    if (application && QThread::currentThread() == application->thread())
        d->loop.emplace();
}

RequestWaiter::RequestWaiter(HttpTransport &transport)
    : d(std::make_unique<Private>())
{
    d->transport = &transport;
    d->driver = transport.newDriver();
    d->driver->drive(std::this_thread::get_id());
}

RequestWaiter::~RequestWaiter()
{
    if (d->driver)
        d->transport->dropDriver(d->driver.get());
}

Transfers::Driver *RequestWaiter::driverFor(const void *key) const
{
    return d->driver && d->transport->key() == key ? d->driver.get() : nullptr;
}

void RequestWaiter::wake()
{
    std::lock_guard lock(d->mutex);
    d->woken = true;
    if (d->driver) {
        // The driving thread hears of it when its step is over; another thread ends the step.
        if (!d->driver->drivenHere())
            d->driver->wakeUp();
    } else if (!d->loop) {
        d->condition.notify_one();
    } else if (!d->quitPosted) {
        d->quitPosted = true;
        // Queued to the waiting thread, where the loop lives. A wake after this one has run
        // posts another, so that none is lost while the loop is on its way out.
        QMetaObject::invokeMethod(
            &*d->loop,
            [this] {
                std::lock_guard lock(d->mutex);
                d->quitPosted = false;
                d->loop->quit();
            },
            Qt::QueuedConnection);
    }
}

void RequestWaiter::wait(QDeadlineTimer deadline)
{
    if (d->driver) {
        const auto until = deadline.isForever() ? Transfers::Clock::time_point::max()
                                                : deadline.deadline<std::chrono::steady_clock>();
        const auto woken = [this] {
            std::lock_guard lock(d->mutex);
            return d->woken;
        };
        while (!woken() && !deadline.hasExpired())
            d->driver->step(until, woken);
        std::lock_guard lock(d->mutex);
        d->woken = false;
        return;
    }
    std::unique_lock lock(d->mutex);
    if (!d->loop) {
        if (deadline.isForever())
            d->condition.wait(lock, [this] { return d->woken; });
        else
            d->condition.wait_until(lock, deadline.deadline<std::chrono::steady_clock>(),
                                    [this] { return d->woken; });
        d->woken = false;
        return;
    }
    if (std::exchange(d->woken, false))
        return;
    lock.unlock();
    QTimer timer;
    if (!deadline.isForever()) {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &*d->loop, &QEventLoop::quit);
        timer.start(std::max<qint64>(deadline.remainingTime(), 0));
    }
    d->loop->exec(QEventLoop::ExcludeUserInputEvents);
    lock.lock();
    // A quit still on its way ends the next wait early, which callers take in their stride.
    d->woken = false;
}
