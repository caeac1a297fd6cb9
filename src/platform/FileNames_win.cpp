/*
 * Drops trailing dots and spaces, then folds case, so "Readme.txt. " keys as "readme.txt".
 */
#include "FileNames.h"

QString file_system_key(QStringView name)
{
    qsizetype end = name.size();
    while (end > 0 && (name[end - 1] == u'.' || name[end - 1] == u' '))
        --end;
    return name.first(end).toString().toCaseFolded();
}
