#pragma once

#include <functional>

class QObject;

// Lets a console program end cleanly on Ctrl+C, and on SIGTERM (POSIX) or Ctrl+Break and the
// console window being closed (Windows). A handler may only set a flag, so the event loop of
// `context`'s thread looks at it every 50 ms and calls `onStop` once when it is set.
namespace StopSignals {

void watch(QObject *context, std::function<void()> onStop);

} // namespace StopSignals
