#pragma once

#include "installer/report/ProgressCode.h"

#include <QSemaphore>
#include <QString>

#include <functional>
#include <vector>

class QObject;
class StopFlag;

// Carries what a worker thread has to tell its holder onto the holder's thread, in order: many
// messages in one hand-over where there is one each to tell for thousands of small files, the
// worker going on while the holder handles them; and calls the holder answers there, such as a
// question to the person. Once the run is stopped nothing more reaches the holder, and the
// worker waits for it no longer: a holder that stops the worker may not handle anything more.
class HolderChannel
{
public:
    using Deliver = std::function<void(ProgressCode code, qint64 value, const QString &text)>;

    // `holder` lives on the holder's thread, which runs an event loop; the messages are handed
    // to `deliver` there.
    HolderChannel(QObject *holder, const StopFlag &stop, Deliver deliver);

    // Gathers a message, to be delivered in order with the others of the moment.
    void post(ProgressCode code, qint64 value, const QString &text);

    enum class Delivery {
        Posted, // on its way, or still gathered while the batch before is
        Handled // handled by the holder
    };
    // Hands the messages gathered over, or, with Handled, waits until the holder has handled
    // them. Raises Stopped once the run is stopped.
    void deliver(Delivery delivery = Delivery::Posted);

    // Runs `call` on the holder's thread and returns once it has. Raises Stopped once the run
    // is stopped meanwhile; a call that has not begun then never runs, so what it shares with
    // the worker must outlive the worker's wait (hold it by a shared pointer).
    void run_on_holder(std::function<void()> call);

private:
    // Takes `semaphore` once the holder has released it, or raises Stopped once the run is.
    void acquire_unless_stopped(QSemaphore &semaphore) const;

    struct Message
    {
        ProgressCode code;
        qint64 value;
        QString text;
    };

    QObject *m_holder;
    const StopFlag &m_stop;
    Deliver m_deliver;
    std::vector<Message> m_outbox; // posted, not yet delivered
    QSemaphore m_delivery_slot{1}; // free while no delivery is on its way
};
