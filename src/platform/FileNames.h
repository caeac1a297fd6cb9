#pragma once

#include <QString>
#include <QStringView>

// The name under which the file system here keeps a file or folder called `name` in its folder:
// two names with the same key are one file. On Windows case does not count and trailing dots and
// spaces are dropped ("Readme.txt", "README.TXT" and "readme.txt. " are one file); elsewhere a
// name is itself.
QString file_system_key(QStringView name);

// The key of `relative` ("/" between folders), folder by folder: two paths with the same key
// lead to one file.
QString path_key(QStringView relative);
