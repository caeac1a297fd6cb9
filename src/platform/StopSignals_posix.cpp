/*
 * Routes SIGINT and SIGTERM to StopSignals::requestStop through std::signal.
 */
#include "StopSignals_p.h"

#include <csignal>

namespace {

void onSignal(int)
{
    StopSignals::requestStop();
}

} // namespace

void StopSignals::installHandlers()
{
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}
