#pragma once

#include <QString>

// Giving a finished file its name. Neither follows a link at `to`: a link there is a name like
// any other, never a way to write elsewhere.

// Gives the file `from` the name `to` in one step when nothing has that name: never over a
// file, a folder or a link that is there, whatever appears in between. Returns an empty string,
// or why it did not.
QString rename_no_replace(const QString &from, const QString &to);

// Gives the file `from` the name `to` in one step, in place of the file or link of that name
// (never of a folder). Returns an empty string, or why it did not.
QString rename_replacing(const QString &from, const QString &to);
