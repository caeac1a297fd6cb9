#include "FolderLock.h"

#include "EntryKind_win_p.h"
#include "LongPath_p.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

void FolderLock::release()
{
    if (m_handle == -1)
        return;
    CloseHandle(reinterpret_cast<HANDLE>(m_handle));
    m_handle = -1;
}

// The lock is the file opened without sharing: no other process opens it while it is held, and
// the system closes it, and removes it, when the process ends however it does.
FolderLock::Result FolderLock::lock()
{
    release();
    const std::wstring name = long_path(m_path);
    // What has the name is looked at before anything opens it to take the lock: a file opened to
    // be removed when closed would take a link with it, and while it is open so, the system may
    // count its names one short.
    const HANDLE there = CreateFileW(
        name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (there != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION information = {};
        const bool own = GetFileInformationByHandle(there, &information)
                         && information.nNumberOfLinks == 1
                         && !(information.dwFileAttributes
                              & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
        CloseHandle(there);
        if (!own) {
            m_why = entry_kind(information.dwFileAttributes, information.nNumberOfLinks);
            return Result::NotOwn;
        }
    }
    const HANDLE file = CreateFileW(
        name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
            return Result::Busy;
        m_why = qt_error_string(int(error));
        return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ? Result::CannotWrite
                                                                            : Result::Failed;
    }
    // Something that took the name in between is no lock either.
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!GetFileInformationByHandle(file, &information)
        || (information.dwFileAttributes
            & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        m_why = entry_kind(information.dwFileAttributes, information.nNumberOfLinks);
        CloseHandle(file);
        return Result::NotOwn;
    }
    m_handle = reinterpret_cast<qintptr>(file);
    return Result::Locked;
}
