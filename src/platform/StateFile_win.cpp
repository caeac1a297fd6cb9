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

// Opens without following a link at the name (the link itself is opened, and then refused) and
// hands the handle to `file` once it is seen to be a file on disk with one name.
StateFileOpen open_own(QFile &file, const QString &path, DWORD access, DWORD disposition, int flags,
                       QIODevice::OpenMode mode, QString *why)
{
    const std::wstring name = long_path(path);
    const HANDLE handle = CreateFileW(
        name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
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
    BY_HANDLE_FILE_INFORMATION information = {};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information)
        || (information.dwFileAttributes
            & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
        || information.nNumberOfLinks != 1) {
        if (why)
            *why = entry_kind(information.dwFileAttributes, information.nNumberOfLinks);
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

StateFileOpen open_state_file(QFile &file, const QString &path, StateFileAccess access,
                              QString *why)
{
    switch (access) {
    case StateFileAccess::Read:
        return open_own(file, path, GENERIC_READ, OPEN_EXISTING, _O_RDONLY | _O_BINARY,
                        QIODevice::ReadOnly, why);
    case StateFileAccess::Update:
        return open_own(file, path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING,
                        _O_RDWR | _O_BINARY, QIODevice::ReadWrite, why);
    case StateFileAccess::Append:
        return open_own(file, path, GENERIC_WRITE, OPEN_EXISTING, _O_WRONLY | _O_APPEND | _O_BINARY,
                        QIODevice::WriteOnly | QIODevice::Append, why);
    }
    return StateFileOpen::Failed;
}

StateFileOpen create_state_file(QFile &file, const QString &path, QString *why)
{
    return open_own(file, path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, _O_RDWR | _O_BINARY,
                    QIODevice::ReadWrite, why);
}
