#pragma once

#include <QString>
#include <QStringView>

// Names in the live-update service's tree are outside input. Files are named with "\" between
// folders; the installer keeps only the last part, and only when it is a plain name.

// The part of a remote file name after its last "\".
QString last_path_component(const QString &file_name);

// Whether a folder or file name from the service may become a name inside the installation
// folder: not empty, not made of dots and spaces only (".", "..", and what Windows trims to
// them), without "/", "\", ":" (absolute paths, drives, alternate streams), without control
// characters and without the marks that reorder what is shown.
bool is_plain_remote_name(QStringView name);

// A name from the service as it may be printed, logged or shown: the characters that would
// break a line or reorder the text around them are written as "\uXXXX".
QString shown_name(QStringView name);

// Whether the installation keeps files of its own under `name` in a folder it writes: at the top
// of the folder (`top`) its lock, its journal, its record and a layout's manifest; anywhere the partial and
// new files it writes beside the files it fetches (".velmar-<random>.part", ".velmar-<random>.new").
// Case does not count, as on Windows. A service that lists such a name is refused, since the
// run's own file would take its place, and a mirror lists and serves none: it is no file of the
// suite's.
bool is_installers_own_name(QStringView name, bool top);
