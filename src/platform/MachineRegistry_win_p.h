#pragma once

#include <QString>

#include <windows.h>

#include <memory>
#include <type_traits>

// Keys of HKEY_LOCAL_MACHINE, always in the registry's 64-bit view: the one the system's own
// tools show, whatever this program's build.
namespace MachineRegistry {

struct CloseKey
{
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using Key = std::unique_ptr<std::remove_pointer_t<HKEY>, CloseKey>;

inline const wchar_t *wide(const QString &text)
{
    return reinterpret_cast<const wchar_t *>(text.utf16());
}

// Each returns ERROR_SUCCESS or the system's error code.

inline LSTATUS open(const QString &path, REGSAM access, Key &key)
{
    HKEY opened = nullptr;
    const LSTATUS status =
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, wide(path), 0, access | KEY_WOW64_64KEY, &opened);
    key.reset(opened);
    return status;
}

// Opens the key, made first where there is none.
inline LSTATUS create(const QString &path, REGSAM access, Key &key)
{
    HKEY opened = nullptr;
    const LSTATUS status =
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, wide(path), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        access | KEY_WOW64_64KEY, nullptr, &opened, nullptr);
    key.reset(opened);
    return status;
}

inline LSTATUS read_dword(const Key &key, const QString &name, DWORD &value)
{
    DWORD size = sizeof value;
    return RegGetValueW(key.get(), nullptr, wide(name), RRF_RT_REG_DWORD, nullptr, &value, &size);
}

inline LSTATUS write_dword(const Key &key, const QString &name, DWORD value)
{
    return RegSetValueExW(key.get(), wide(name), 0, REG_DWORD,
                          reinterpret_cast<const BYTE *>(&value), sizeof value);
}

// A value that is not there is removed as well.
inline LSTATUS remove_value(const Key &key, const QString &name)
{
    const LSTATUS status = RegDeleteValueW(key.get(), wide(name));
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

} // namespace MachineRegistry
