#include "RemoveInside.h"

#include "LongPath_p.h"

#include <QStringList>

#include <windows.h>

bool remove_inside(const QString &folder, const QString &relative)
{
    const QStringList steps = relative.split(u'/');
    std::wstring path = long_path(folder);
    for (qsizetype i = 0; i + 1 < steps.size(); ++i) {
        path += L'\\' + steps[i].toStdWString();
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)
            || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return false;
    }
    path += L'\\' + steps.last().toStdWString();
    // A link itself is removed, never what it names; a folder is not removed at all.
    return DeleteFileW(path.c_str()) != 0;
}
