#pragma once

#include <QString>

// The main form's defaults, which the unattended front end shares. The database paths are
// paths on a Windows server and stay the same whatever system the installer runs on.
namespace InstallDefaults {

inline const QString DatabasePathX86 =
    QStringLiteral("C:\\Program Files (x86)\\Velmar Soft\\Velmar 6\\DataBases\\Login.gdb");
inline const QString DatabasePath =
    QStringLiteral("C:\\Program Files\\Velmar Soft\\Velmar 6\\DataBases\\Login.gdb");

// The window program's file name without the system's suffix for programs: the elevated copy
// that the program entry relaunches, whatever the running file is called.
inline const QString WindowProgram = QStringLiteral("velmar_install");

// The Firebird version whose login database an installation keeps: the window always installs
// this one.
constexpr int FirebirdVersion = 2;

// DatabasePathX86 for a 32-bit process on 64-bit Windows (is_wow64), else DatabasePath.
// Raises VelmarError "Invalid handle" as is_wow64 does.
QString database_path();

} // namespace InstallDefaults

// The installation folder offered before the user picks one, ending with a separator: the
// suite's folder below the system's program folder, "C:\Program Files (x86)\Velmar Soft\Velmar 6\"
// under is_wow64(), else "C:\Program Files\Velmar Soft\Velmar 6\"; "/opt/Velmar Soft/Velmar 6/"
// on other systems. Raises VelmarError "Invalid handle" as is_wow64 does.
QString default_install_folder();
