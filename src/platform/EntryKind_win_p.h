#pragma once

#include <QString>

#include <windows.h>

// What stands at a name where a file of the run's own was wanted, as its messages say it, from
// its attributes and its count of names.
inline QString entry_kind(DWORD attributes, DWORD links)
{
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return QStringLiteral("a link");
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return QStringLiteral("a folder");
    if (links > 1)
        return QStringLiteral("a file with other names");
    return QStringLiteral("a device");
}
