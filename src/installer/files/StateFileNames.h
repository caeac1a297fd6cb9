#pragma once

#include <QString>

// The names an installation or a site's layout keeps its own files under at the top of the
// folder it works on. A service that lists one of them is refused, and a mirror serves none.

// The lock a run holds in the folder while it runs (FolderLock).
inline const QString InstallLockName = QStringLiteral(".velmar_install.lock");
// The folder that holds the programs that remove the installation.
inline const QString UninstallerFolder = QStringLiteral(".velmar_uninstall");
// What an interrupted run leaves for the next one to take up (DownloadJournal).
inline const QString JournalFileName = QStringLiteral(".velmar_install.journal");
// What a successful installation leaves of itself (InstallRecord).
inline const QString RecordFileName = QStringLiteral(".velmar_install.record");
// A site's copy's list of its files (LayoutManifest).
inline const QString ManifestFileName = QStringLiteral(".velmar-layout.json");
