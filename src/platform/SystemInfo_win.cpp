#include "SystemInfo.h"

#include "VelmarError.h"

#include <windows.h>

namespace {

// GetProcAddress returns a generic function pointer; the entry's real type is known here.
template <typename Function> Function entry(const wchar_t *module, const char *name)
{
    const HMODULE handle = GetModuleHandleW(module);
    return handle ? reinterpret_cast<Function>(
               reinterpret_cast<void (*)()>(GetProcAddress(handle, name)))
                  : nullptr;
}

// RtlGetVersion reports the real version whatever the program's manifest declares.
bool realVersion(int &major, int &minor)
{
    using RtlGetVersionFunction = LONG(WINAPI *)(OSVERSIONINFOW *);
    const auto rtlGetVersion = entry<RtlGetVersionFunction>(L"ntdll.dll", "RtlGetVersion");
    if (!rtlGetVersion)
        return false;
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    if (rtlGetVersion(&info) != 0)
        return false;
    major = int(info.dwMajorVersion);
    minor = int(info.dwMinorVersion);
    return true;
}

} // namespace

quint8 windows_version_class()
{
    int major = 0;
    int minor = 0;
    return realVersion(major, minor) ? windows_version_class(major, minor) : 0;
}

bool is_wow64()
{
    // Looked up at run time: systems before XP SP2 lack the entry, and are never 64-bit.
    using IsWow64ProcessFunction = BOOL(WINAPI *)(HANDLE, PBOOL);
    const auto isWow64Process = entry<IsWow64ProcessFunction>(L"kernel32.dll", "IsWow64Process");
    if (!isWow64Process)
        return false;
    BOOL wow64 = FALSE;
    if (!isWow64Process(GetCurrentProcess(), &wow64))
        throw VelmarError(QStringLiteral("Invalid handle"));
    return wow64 != FALSE;
}

QString program_files_folder()
{
    return is_wow64() ? QStringLiteral("C:\\Program Files (x86)\\")
                      : QStringLiteral("C:\\Program Files\\");
}

QString system_folder()
{
    return QStringLiteral("c:\\windows\\system32\\");
}

bool has_system_folder()
{
    return true;
}
