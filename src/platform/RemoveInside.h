#pragma once

#include <QString>

// Removes the file (or the link itself) `relative`, with "/" between folders, inside `folder`,
// never through a link or junction on the way: a folder of it that a link has taken the place of
// leads elsewhere, and nothing there is the folder's to remove. Never removes a folder. Returns
// whether it removed it.
bool remove_inside(const QString &folder, const QString &relative);
