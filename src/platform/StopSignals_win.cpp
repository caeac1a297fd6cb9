#include "StopSignals_p.h"

#include <windows.h>

namespace {

BOOL WINAPI onConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        StopSignals::requestStop();
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        StopSignals::requestStop();
        // The system ends the process as soon as this returns: waiting here lets the program
        // stop and exit on its own, within the few seconds the system allows.
        Sleep(INFINITE);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void StopSignals::installHandlers()
{
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}
