#pragma once

#include <QString>

// Gives the file `from` the name `to` in one step when nothing has that name: never over a
// file, a folder or a link that is there, whatever appears in between. Returns an empty string,
// or why it did not.
QString rename_no_replace(const QString &from, const QString &to);
