#include "StateFile.h"

#include "EntryKind_win_p.h"
#include "LongPath_p.h"
#include "StateFile_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// Opens `path` and hands the handle to `file` once it is seen to be a file on disk. The run's own
// (`own`) is opened by its long path without following a link at the name (the link itself is
// opened, and then refused), and must have one name; a file a site keeps is opened as named,
// a link followed, so that a device name (CON) is seen for what it is.
StateFileOpen open_with(QFile &file, const QString &path, DWORD access, DWORD disposition,
                        int flags, QIODevice::OpenMode mode, bool own, QString *why)
{
    const std::wstring name = own ? long_path(path) : QDir::toNativeSeparators(path).toStdWString();
    const HANDLE handle = CreateFileW(
        name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        disposition, FILE_ATTRIBUTE_NORMAL | (own ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if ((error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            && disposition != CREATE_NEW)
            return StateFileOpen::Missing;
        // A folder is not opened without asking for it: told by its attributes.
        const DWORD attributes = GetFileAttributesW(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES
            && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS
                || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))) {
            if (why)
                *why = attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)
                           ? entry_kind(attributes, 1)
                           : QStringLiteral("a file");
            return StateFileOpen::NotOwn;
        }
        if (why)
            *why = qt_error_string(int(error));
        return StateFileOpen::Failed;
    }
    // A device (CON, COM1) or a pipe opens like a file: the handle tells them apart.
    BY_HANDLE_FILE_INFORMATION information = {};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information)
        || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        || (own
            && ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                || information.nNumberOfLinks != 1))) {
        if (why)
            *why = entry_kind(information.dwFileAttributes, own ? information.nNumberOfLinks : 1);
        CloseHandle(handle);
        return StateFileOpen::NotOwn;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
    if (descriptor < 0) {
        CloseHandle(handle);
        if (why)
            *why = QStringLiteral("no descriptor for the file");
        return StateFileOpen::Failed;
    }
    if (!file.open(descriptor, mode | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        if (why)
            *why = file.errorString();
        _close(descriptor);
        return StateFileOpen::Failed;
    }
    return StateFileOpen::Opened;
}

} // namespace

StateFileOpen open_checked(QFile &file, const QString &path, StateFileAccess access, bool own,
                           QString *why)
{
    switch (access) {
    case StateFileAccess::Read:
        return open_with(file, path, GENERIC_READ, OPEN_EXISTING, _O_RDONLY | _O_BINARY,
                         QIODevice::ReadOnly, own, why);
    case StateFileAccess::Update:
        return open_with(file, path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING,
                         _O_RDWR | _O_BINARY, QIODevice::ReadWrite, own, why);
    case StateFileAccess::Append:
        return open_with(file, path, GENERIC_WRITE, OPEN_EXISTING,
                         _O_WRONLY | _O_APPEND | _O_BINARY,
                         QIODevice::WriteOnly | QIODevice::Append, own, why);
    }
    return StateFileOpen::Failed;
}

StateFileOpen create_state_file(QFile &file, const QString &path, QString *why)
{
    return open_with(file, path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, _O_RDWR | _O_BINARY,
                     QIODevice::ReadWrite, true, why);
}
