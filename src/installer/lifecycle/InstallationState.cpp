#include "InstallationState.h"

#include "installer/files/StateFileNames.h"
#include "platform/FolderLock.h"
#include "platform/TrustedFolder.h"
#include "platform/VelmarError.h"

InstallationState InstallationState::take(const QString &folder, Asked asked)
{
    InstallationState state;
    state.m_folder = folder;
    // A check takes the lock too, so that it never reads a folder a run is rewriting; one that
    // may not write into the folder checks it all the same.
    auto lock = std::make_unique<FolderLock>(folder + InstallLockName);
    switch (lock->lock()) {
    case FolderLock::Result::Locked:
        state.m_lock = std::move(lock);
        break;
    case FolderLock::Result::Busy:
        state.m_busy = true;
        break;
    case FolderLock::Result::NotOwn:
    case FolderLock::Result::CannotWrite:
    case FolderLock::Result::Failed:
        state.m_lock_why = lock->why();
        break;
    }
    if (asked == Asked::Layout) {
        state.m_kind = Kind::Layout;
        return state;
    }
    // Where the system keeps the record's copy apart, the removal goes by that copy alone, and
    // whether the installation counts on the shared library is what it says.
    const QString trusted = trusted_folder(folder);
    std::optional<InstallRecord> kept;
    try {
        if (!trusted.isEmpty())
            kept = InstallRecord::read(trusted);
    } catch (const VelmarError &) {
        // Only administrators write there: a copy that does not read is as good as none.
    }
    if (asked == Asked::Uninstall && kept) {
        state.m_installed = std::move(kept);
        state.m_kind = Kind::Uninstall;
        return state;
    }
    try {
        state.m_installed = InstallRecord::read(folder);
        if (state.m_installed && !trusted.isEmpty())
            state.m_installed->runtime_library = kept && kept->runtime_library;
    } catch (const VelmarError &error) {
        // Installed afresh, the folder's record is replaced whatever it held.
        if (asked == Asked::Afresh) {
            state.m_kind = Kind::Afresh;
            return state;
        }
        state.m_kind = Kind::Unreadable;
        state.m_why = error.message();
        return state;
    }
    const bool installed = state.m_installed.has_value();
    switch (asked) {
    case Asked::Install:
        state.m_kind = installed ? Kind::Update : Kind::Install;
        break;
    case Asked::Repair:
        state.m_kind = installed ? Kind::Repair : Kind::NothingInstalled;
        break;
    case Asked::Uninstall:
        state.m_kind = installed ? Kind::Uninstall : Kind::NothingInstalled;
        break;
    case Asked::Verify:
        state.m_kind = installed ? Kind::Verify : Kind::NothingInstalled;
        break;
    case Asked::Afresh:
        state.m_kind = Kind::Afresh;
        break;
    case Asked::Layout:
        break;
    }
    return state;
}

InstallationState::InstallationState(InstallationState &&) noexcept = default;
InstallationState &InstallationState::operator=(InstallationState &&) noexcept = default;
InstallationState::~InstallationState() = default;

InstalledChoices InstallationState::installed_choices() const
{
    Q_ASSERT(m_installed);
    return ::installed_choices(m_installed->choices, m_folder);
}

void InstallationState::install_afresh()
{
    m_kind = Kind::Afresh;
}

std::unique_ptr<FolderLock> InstallationState::hand_over_lock()
{
    return std::move(m_lock);
}
