#include "RegularFile.h"

#include <QDir>
#include <QScopeGuard>

#include <windows.h>

RegularFileRead read_regular_file(const QString &fileName, qint64 maxSize, QByteArray &bytes)
{
    bytes.clear();
    const QString native = QDir::toNativeSeparators(fileName);
    const auto *path = reinterpret_cast<const wchar_t *>(native.utf16());
    // Others may go on reading, writing and renaming the file, as they can while the profile
    // functions read it.
    const HANDLE file =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const auto closing = qScopeGuard([file] {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    });
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return RegularFileRead::Missing;
        // A folder is not opened without asking for it; it is still no file to read.
        const DWORD attributes = GetFileAttributesW(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return RegularFileRead::NotRegular;
        return RegularFileRead::Unreadable;
    }
    // A device (CON, COM1) or a pipe opens like a file: the handle tells them apart.
    BY_HANDLE_FILE_INFORMATION information = {};
    if (GetFileType(file) != FILE_TYPE_DISK)
        return RegularFileRead::NotRegular;
    if (!GetFileInformationByHandle(file, &information))
        return RegularFileRead::Unreadable;
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return RegularFileRead::NotRegular;
    const qint64 size = (qint64(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    if (size > maxSize)
        return RegularFileRead::TooLarge;

    // What the size said when the file was opened is read, no more: a file that grows meanwhile
    // cannot take the read past the bound.
    bytes.resize(qsizetype(size));
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        DWORD count = 0;
        if (!ReadFile(file, bytes.data() + filled, DWORD(bytes.size() - filled), &count, nullptr)) {
            bytes.clear();
            return RegularFileRead::Unreadable;
        }
        if (count == 0)
            break;
        filled += count;
    }
    bytes.resize(filled);
    return RegularFileRead::Read;
}
