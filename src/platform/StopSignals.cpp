#include "StopSignals.h"
#include "StopSignals_p.h"

#include <QTimer>

#include <atomic>

namespace {

// Lock-free, so that a signal handler may set it.
std::atomic<bool> stopRequested = false;

} // namespace

namespace StopSignals {

void requestStop()
{
    stopRequested = true;
}

void watch(QObject *context, std::function<void()> onStop)
{
    installHandlers();
    auto *timer = new QTimer(context);
    QObject::connect(timer, &QTimer::timeout, context, [timer, onStop = std::move(onStop)] {
        if (!stopRequested)
            return;
        timer->stop();
        onStop();
    });
    timer->start(50);
}

} // namespace StopSignals
