#pragma once

#include <QString>

// The system's own way of starting a program, chosen in CMake (ShellLaunch_win.cpp,
// ShellLaunch_posix.cpp). Returns whether the program started.
namespace ShellLaunchNative {

enum class Window { Normal, Hidden };
enum class Wait { No, UntilEnded };

bool start(const QString &verb, const QString &file, const QString &parameters,
           const QString &folder, Window window, Wait wait);

} // namespace ShellLaunchNative
