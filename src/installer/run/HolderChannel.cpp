#include "HolderChannel.h"

#include "installer/shared/StopFlag.h"

#include <QMetaObject>
#include <QObject>
#include <QScopeGuard>

#include <atomic>
#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// How often a worker waiting for its holder looks whether it has been stopped.
constexpr std::chrono::milliseconds StopPoll = 50ms;
// The messages that may gather while a batch is on its way to the holder, a few thousand
// files' worth, before the worker waits for the holder to take it.
constexpr size_t MaxWaitingMessages = 4096;

} // namespace

HolderChannel::HolderChannel(QObject *holder, const StopFlag &stop, Deliver deliver)
    : m_holder(holder)
    , m_stop(stop)
    , m_deliver(std::move(deliver))
{
}

void HolderChannel::post(ProgressCode code, qint64 value, const QString &text)
{
    m_outbox.push_back({code, value, text});
}

// One batch is on its way at a time; what comes while it is waits for a later hand-over (the
// download hands over at least ten times a second) instead of the worker waiting for the
// holder, unless MaxWaitingMessages have gathered: the worker is never more than that ahead of
// what the person sees. A stop from one of them drops the rest.
void HolderChannel::deliver(Delivery delivery)
{
    if (!m_outbox.empty()) {
        if (delivery == Delivery::Handled || m_outbox.size() >= MaxWaitingMessages) {
            acquire_unless_stopped(m_delivery_slot);
        } else if (!m_delivery_slot.tryAcquire()) {
            m_stop.check();
            return;
        }
        QMetaObject::invokeMethod(
            m_holder,
            [this, messages = std::exchange(m_outbox, {})] {
                for (const Message &message : messages) {
                    if (m_stop.stopped())
                        break;
                    m_deliver(message.code, message.value, message.text);
                }
                m_delivery_slot.release();
            },
            Qt::QueuedConnection);
    }
    if (delivery == Delivery::Handled) {
        acquire_unless_stopped(m_delivery_slot);
        m_delivery_slot.release();
    }
    // The holder may have stopped the worker while it handled them.
    m_stop.check();
}

void HolderChannel::run_on_holder(std::function<void()> call)
{
    struct Pending
    {
        std::atomic<bool> abandoned = false;
        QSemaphore done;
    };
    const auto pending = std::make_shared<Pending>();
    QMetaObject::invokeMethod(
        m_holder,
        [pending, call = std::move(call)] {
            if (!pending->abandoned)
                call();
            pending->done.release();
        },
        Qt::QueuedConnection);
    const auto abandon = qScopeGuard([&pending] { pending->abandoned = true; });
    acquire_unless_stopped(pending->done);
}

void HolderChannel::acquire_unless_stopped(QSemaphore &semaphore) const
{
    while (!semaphore.tryAcquire(1, int(StopPoll.count())))
        m_stop.check();
}
