#include "FileKinds.h"

#include <QDir>
#include <QFile>

#include <windows.h>

namespace {

std::wstring native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

} // namespace

namespace FileKinds {

bool makeSymbolicLink(const QString &target, const QString &link)
{
    // Needs the right to make links (an administrator, or developer mode). Where the system
    // makes one that it then does not show as a link (Wine makes a link of its host's), there is
    // none of Windows' kind to test against.
    if (!CreateSymbolicLinkW(native(link).c_str(), native(target).c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        return false;
    const DWORD attributes = GetFileAttributesW(native(link).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return true;
    RemoveDirectoryW(native(link).c_str()) || DeleteFileW(native(link).c_str());
    return false;
}

bool makePipe(const QString &)
{
    return false; // named pipes live apart from the file system's folders
}

bool makeHardLink(const QString &existing, const QString &link)
{
    if (!CreateHardLinkW(native(link).c_str(), native(existing).c_str(), nullptr))
        return false;
    // Only where the system counts the file's names can a second one be told apart.
    const HANDLE file =
        CreateFileW(native(link).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    BY_HANDLE_FILE_INFORMATION information = {};
    const bool counted = file != INVALID_HANDLE_VALUE
                         && GetFileInformationByHandle(file, &information)
                         && information.nNumberOfLinks == 2;
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!counted)
        DeleteFileW(native(link).c_str());
    return counted;
}

} // namespace FileKinds
