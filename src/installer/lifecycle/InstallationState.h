#pragma once

#include "InstallRecording.h"
#include "installer/files/InstallRecord.h"

#include <QString>

#include <memory>
#include <optional>

class FolderLock;

// What a folder holds, and so what a run into it is to be: every front end asks this what kind
// of run the person's request makes. The record is read under the folder's lock, which is then
// held for the run the front end starts, so that no other run changes the folder between the
// look and the run.
class InstallationState
{
public:
    // What the person asks of the folder.
    enum class Asked { Install, Repair, Afresh, Layout, Uninstall, Verify };
    // What a run into it is.
    enum class Kind {
        Install,          // a new installation
        Update,           // the one there brought up to date, with the choices it was made with
        Repair,           // what the one there misses fetched again, with its choices
        Afresh,           // a new installation over the one there, with the choices given
        Layout,           // a site's copy of the service's tree
        Uninstall,        // the one there removed
        Verify,           // the one there compared with its record
        NothingInstalled, // a repair, removal or check of a folder without an installation
        Unreadable,       // the folder's record cannot be read (why()): nothing is decided
    };

    // Takes the folder's lock (`folder` ends with a separator), but to verify, which changes
    // nothing and may be done by whoever may read the folder; then reads its record, but for a
    // layout or a new installation over it, which go by none. Raises nothing: what could not be
    // had is in the state.
    static InstallationState take(const QString &folder, Asked asked);

    InstallationState(InstallationState &&) noexcept;
    InstallationState &operator=(InstallationState &&) noexcept;
    ~InstallationState();

    Kind kind() const { return m_kind; }
    const QString &folder() const { return m_folder; }
    // The installation there, as its record has it; none for a new one or a layout.
    const std::optional<InstallRecord> &installed() const { return m_installed; }
    // The choices the installation there was made with, for a run that updates or repairs it.
    // Raises VelmarError for choices that are none of this installer's.
    InstalledChoices installed_choices() const;
    // Why the record cannot be read (Unreadable).
    const QString &why() const { return m_why; }
    // The person chose to install anew over the installation there (the window asks).
    void install_afresh();

    // The folder's lock, for the run that works on the folder from now on; none when another
    // run holds it (busy()), or when it could not be taken (lock_why(): the folder is not there
    // yet, or takes no files).
    std::unique_ptr<FolderLock> hand_over_lock();
    bool busy() const { return m_busy; }
    const QString &lock_why() const { return m_lock_why; }

private:
    InstallationState() = default;

    QString m_folder;
    Kind m_kind = Kind::Install;
    std::optional<InstallRecord> m_installed;
    QString m_why;
    std::unique_ptr<FolderLock> m_lock;
    bool m_busy = false;
    QString m_lock_why;
};
