/*
 * Here names are compared exactly as written, so each name is its own key.
 */
#include "FileNames.h"

QString file_system_key(QStringView name)
{
    return name.toString();
}
