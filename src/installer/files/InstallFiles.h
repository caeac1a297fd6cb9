#pragma once

#include "StateFileNames.h"

#include <QString>
#include <QStringList>

// The file steps of an installation. Folders end with the native separator; relative names
// that the suite writes with "\" ("Options\Languages\bg\information.ini") are joined with the
// native one.

// `folder` (ending with a separator) followed by `relative` with its "\" made native.
QString native_path(const QString &folder, const QString &relative);

// Whether `path`, relative with "/" between folders, names something inside the folder it is
// taken from: every step a plain name (is_plain_remote_name), so no empty, "." or ".." step,
// nothing absolute, no drive.
bool is_relative_inside(const QString &path);

// Creates `folder` with every missing parent. Returns an empty string when it is there
// afterwards, else the system's reason. `made`, when given, receives the folders this made,
// outermost first.
QString create_folder(const QString &folder, QStringList *made = nullptr);

// Creates `folder` with every missing parent. Raises VelmarError with `message`, a space, the
// folder and the system's reason when it does not exist afterwards. `made` as above.
void make_directory_path(const QString &folder, const QString &message,
                         QStringList *made = nullptr);

// Whether `path` is a symbolic link or a junction: a name for something elsewhere, which the
// installation never writes through.
bool is_link(const QString &path);

// Copies `from` over `to` (or over a link of that name, never through it), replacing it only
// once the copy is complete and on the disk, so a failed copy leaves the old file as it was.
// Raises VelmarError naming the file that failed.
void copy_file_replacing(const QString &from, const QString &to);
