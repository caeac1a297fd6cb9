#pragma once

#include <QtGlobal>

// The exit statuses of the unattended installer, in the convention that the system's
// deployment tools read: Windows Installer's codes on Windows (what software distribution
// expects of any installer there), the shell's elsewhere.
namespace ExitStatus {

constexpr int Installed = 0;
#ifdef Q_OS_WIN
constexpr int Failed = 1603;    // ERROR_INSTALL_FAILURE
constexpr int Usage = 1639;     // ERROR_INVALID_COMMAND_LINE
constexpr int Cancelled = 1602; // ERROR_INSTALL_USEREXIT
constexpr int Busy = 1618;      // ERROR_INSTALL_ALREADY_RUNNING
constexpr int NothingInstalled = 1605; // ERROR_UNKNOWN_PRODUCT: no installation's record there
constexpr int Damaged = 1392;          // ERROR_FILE_CORRUPT: files missing or changed
constexpr int RestartNeeded = 3010;    // ERROR_SUCCESS_REBOOT_REQUIRED: files in use remain
#else
constexpr int Failed = 1;
constexpr int Usage = 2;
constexpr int Cancelled = 130; // 128 + SIGINT, as shells report an interrupted command
constexpr int Busy = 75;       // EX_TEMPFAIL: try again once the other run has ended
constexpr int NothingInstalled = 66; // EX_NOINPUT: no installation's record there
constexpr int Damaged = 65;          // EX_DATAERR: files missing or changed
// A file in use goes at once here: a removal never waits for a restart.
constexpr int RestartNeeded = Installed;
#endif

} // namespace ExitStatus
