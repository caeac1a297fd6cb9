#pragma once

#include <QString>

// Where an installation keeps what an administrator's program runs or believes of it: the
// programs that remove it, and the copy of its record they go by. The installation's own folder
// is everyone's to change; this one only administrators write: under the system's program files
// folder, one per installation folder, its permissions set on it alone (the system and the
// administrators full control, the users read), none inherited. Windows only: elsewhere the
// system keeps no list of installations to remove them from, and these return empty strings.

// The folder of the installation in `install_folder` (ends with a separator), whether it is
// there or not.
QString trusted_folder(const QString &install_folder);

// Makes the folder of the installation in `install_folder`, or takes the one there, with its
// permissions as said. Returns an empty string, or why it could not.
QString make_trusted_folder(const QString &install_folder);
