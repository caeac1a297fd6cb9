/*
 * Keys a relative path folder by folder: each slash-separated step goes through file_system_key,
 * then the steps are joined with slashes again.
 */
#include "FileNames.h"

#include <QStringList>

QString path_key(QStringView relative)
{
    QStringList steps;
    for (const QStringView step : relative.tokenize(u'/'))
        steps << file_system_key(step);
    return steps.join(u'/');
}
