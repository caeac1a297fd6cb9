/*
 * Removes a file in one call through FileInside; only FileRemoval::Removed counts as success.
 */
#include "FileInside.h"

bool remove_inside(const QString &folder, const QString &relative)
{
    return FileInside(folder, relative).remove() == FileRemoval::Removed;
}
