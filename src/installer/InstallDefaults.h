#pragma once

#include <QString>

// The main form's defaults, which the unattended front end shares. The database paths are
// paths on a Windows server and stay the same whatever system the installer runs on.
namespace InstallDefaults {

inline const QString DatabasePathX86 =
    QStringLiteral("C:\\Program Files (x86)\\Velmar Soft\\Velmar 6\\DataBases\\Login.gdb");
inline const QString DatabasePath =
    QStringLiteral("C:\\Program Files\\Velmar Soft\\Velmar 6\\DataBases\\Login.gdb");

// The Firebird version whose login database an installation keeps: the window always installs
// this one.
constexpr int FirebirdVersion = 2;

// DatabasePathX86 for a 32-bit process on 64-bit Windows (is_wow64), else DatabasePath.
// Raises VelmarError "Invalid handle" as is_wow64 does.
QString database_path();

} // namespace InstallDefaults
