#include "FileKinds.h"

#include <QDir>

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
    // Needs the right to make links (an administrator, or developer mode).
    return CreateSymbolicLinkW(native(link).c_str(), native(target).c_str(),
                               SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)
           != 0;
}

bool makePipe(const QString &)
{
    return false; // named pipes live apart from the file system's folders
}

bool makeHardLink(const QString &existing, const QString &link)
{
    return CreateHardLinkW(native(link).c_str(), native(existing).c_str(), nullptr) != 0;
}

} // namespace FileKinds
