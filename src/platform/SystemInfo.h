#pragma once

#include <QString>

// What the installer needs to know about the system it runs on: the Windows version class,
// the shell verb that asks for administrator rights, whether it is a 32-bit process on 64-bit
// Windows, and the folders that differ between systems.
//
// On other systems the version class is 0 ("other", elevated like Vista and later) and the
// process is never a 32-bit one on 64-bit Windows.

// The class of a Windows version number: 1 Windows 95 (4.0), 2 Windows 98 (4.10), 3 Windows Me
// (4.90), 4 Windows 2000 (5.0), 5 Windows XP (5.1), 6 Vista (6.0), 7 Windows 7 (6.1),
// 8 Windows 8 (6.2); 0 for every other number (5.2, 6.3, 10.0 and later among them).
quint8 windows_version_class(int major, int minor);
// The class of the running system.
quint8 windows_version_class();

inline constexpr quint8 WindowsXpClass = 5;

// The shell verb of every launch that may need administrator rights: "runas", or a null
// string (the shell's default verb) on Windows XP, where the installer runs as started.
QString elevation_verb(quint8 version_class);
QString elevation_verb();

// True for a 32-bit process on 64-bit Windows. Raises VelmarError "Invalid handle" when the
// system cannot answer for this process.
bool is_wow64();

// The folder that programs are installed below, ending with a separator:
// "C:\Program Files (x86)\" under is_wow64(), else "C:\Program Files\"; "/opt/" on other
// systems.
QString program_files_folder();

// The folder that receives the suite's runtime library, ending with a separator:
// "c:\windows\system32\" on Windows; elsewhere the setting "system_folder" of section
// "installer" in velmar_install.ini beside the program. Raises VelmarError when there is none.
QString system_folder();
// Whether there is such a folder: always on Windows; elsewhere only where a site (or a test)
// names one, since the Windows steps that use it have no meaning there otherwise.
bool has_system_folder();
