#include "ShellLaunch_p.h"

#include <QDir>

#include <windows.h>

#include <shellapi.h>

namespace {

const wchar_t *wide(const QString &text)
{
    return reinterpret_cast<const wchar_t *>(text.utf16());
}

} // namespace

namespace ShellLaunchNative {

bool start(const QString &verb, const QString &file, const QString &parameters,
           const QString &folder, Window window, Wait wait)
{
    // The shell takes paths with native separators only.
    const QString nativeFile = QDir::toNativeSeparators(file);
    const QString nativeFolder = QDir::toNativeSeparators(folder);
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = wait == Wait::UntilEnded ? SEE_MASK_NOCLOSEPROCESS : 0;
    info.hwnd = nullptr;
    info.lpVerb = verb.isNull() ? nullptr : wide(verb);
    info.lpFile = wide(nativeFile);
    info.lpParameters = wide(parameters);
    info.lpDirectory = folder.isEmpty() ? nullptr : wide(nativeFolder);
    info.nShow = window == Window::Hidden ? SW_HIDE : SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info))
        return false;
    // A document opened in a running program gives no process to wait for.
    if (info.hProcess) {
        WaitForSingleObject(info.hProcess, INFINITE);
        CloseHandle(info.hProcess);
    }
    return true;
}

} // namespace ShellLaunchNative
