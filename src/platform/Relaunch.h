#pragma once

#include <QString>
#include <QStringList>

// The program entry's one decision: go on as the installer, or start an elevated copy of it
// and end. A copy started with the argument "1" never relaunches, and Windows XP (version
// class 5) runs the installer as started.

// The argument that marks the relaunched copy.
inline const QString RelaunchArgument = QStringLiteral("1");

// Whether to relaunch: the first argument after the program's own name (none counts as an
// empty one) differs from "1", compared exactly, and the system is not Windows XP.
// `arguments` is the command line as QCoreApplication::arguments() gives it.
bool relaunch_needed(const QStringList &arguments, quint8 version_class);

// The file the relaunch starts: `program_name` with the system's suffix for programs (".exe"
// on Windows), in the running program's folder, whatever the running file itself is called.
// Needs the application object (ProgramFolder).
QString relaunch_program(const QString &program_name);

// Starts relaunch_program(program_name) with the elevation verb, the argument "1" followed by
// `options` (each reaching the copy as given, whatever blanks, quotes or backslashes it holds)
// and the program's folder as working folder, in a normal window, without waiting. Returns
// whether it started; the relauncher ends either way and shows nothing.
bool start_relaunch(const QString &program_name, const QStringList &options = {});
