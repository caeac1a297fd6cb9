#pragma once

#include <QDate>
#include <QString>

#include <optional>

// An installation's entry in Windows's list of installed programs (Programs and Features), for
// the whole machine. Each installation folder has an entry of its own, so that two installations
// are listed, and removed, apart. Elsewhere there is no such list: nothing is written or read.
struct UninstallEntry
{
    // A text left empty is not written, and the value an earlier write left goes.
    QString display_name;
    QString display_version;
    QString publisher;
    QString install_location;       // the folder, native separators
    QDate install_date;             // an invalid date is not written
    qint64 estimated_size_kb = 0;   // KiB, within 0 to 4 GiB - 1 as the list takes it
    QString display_icon;           // "path of an .exe,0"
    QString uninstall_string;       // what the list runs to remove the installation
    QString quiet_uninstall_string; // the same without questions, for deployment tools

    friend bool operator==(const UninstallEntry &, const UninstallEntry &) = default;
};

// Whether the system keeps such a list (Windows).
bool system_lists_installations();

// The name of the folder's entry: "Velmar " and a hash of the folder's absolute path, which is
// the same however the path is written (separators, a trailing separator, case where the file
// system ignores it). It never changes, so that any later version finds the entry.
QString uninstall_entry_key(const QString &install_folder);

// Writes the folder's entry, in place of what an earlier write left there. Returns an empty
// string, or why it could not.
QString write_uninstall_entry(const QString &install_folder, const UninstallEntry &entry);

// Removes the folder's entry; that there is none is no failure. Returns an empty string, or why
// it could not.
QString remove_uninstall_entry(const QString &install_folder);

// The folder's entry as it stands, if there is one.
std::optional<UninstallEntry> read_uninstall_entry(const QString &install_folder);
