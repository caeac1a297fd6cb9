#include "StopSignals.h"

#include <QTimer>

#include <csignal>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

} // namespace

namespace StopSignals {

void watch(QObject *context, std::function<void()> onStop)
{
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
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
