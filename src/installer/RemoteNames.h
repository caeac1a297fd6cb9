#pragma once

#include <QString>
#include <QStringView>

// Names in the live-update service's tree are outside input. Files are named with "\" between
// folders; the installer keeps only the last part, and only when it is a plain name.

// The part of a remote file name after its last "\".
QString last_path_component(const QString &file_name);

// Whether a folder or file name from the service may become a name inside the installation
// folder: not empty, not made of dots and spaces only (".", "..", and what Windows trims to
// them), without "/", "\", ":" (absolute paths, drives, alternate streams) and without control
// characters.
bool is_plain_remote_name(QStringView name);
