#include "FileRemoval.h"

#include "LongPath_p.h"

#include <windows.h>

FileRemoval remove_file(const QString &path, QString *why)
{
    const std::wstring name = long_path(path);
    if (DeleteFileW(name.c_str()))
        return FileRemoval::Removed;
    DWORD error = GetLastError();
    // A read-only file is no file in use: it goes once it may.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES
        && (attributes & FILE_ATTRIBUTE_READONLY)
        && SetFileAttributesW(name.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY))) {
        if (DeleteFileW(name.c_str()))
            return FileRemoval::Removed;
        error = GetLastError();
    }
    // A program that runs, or holds the file open without letting others delete it: Windows
    // removes it before anything can open it again, as it next starts.
    if ((error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED
         || error == ERROR_LOCK_VIOLATION)
        && MoveFileExW(name.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
        return FileRemoval::AtRestart;
    if (why)
        *why = qt_error_string(int(error));
    return FileRemoval::Failed;
}

FileRemoval remove_folder(const QString &path, QString *why)
{
    const std::wstring name = long_path(path);
    if (RemoveDirectoryW(name.c_str()))
        return FileRemoval::Removed;
    const DWORD error = GetLastError();
    // Removals at the restart run in the order asked for: the files in it go before it.
    if (error == ERROR_DIR_NOT_EMPTY
        && MoveFileExW(name.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
        return FileRemoval::AtRestart;
    if (why)
        *why = qt_error_string(int(error));
    return FileRemoval::Failed;
}
