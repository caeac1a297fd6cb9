#pragma once

// Between StopSignals.cpp and its system's part.
namespace StopSignals {

// Called from a signal handler or the system's handler thread: only sets a flag.
void requestStop();
// Routes the system's requests to stop (signals, console events) to requestStop().
void installHandlers();

} // namespace StopSignals
