/*
 * Writes, reads and removes an installation's entry in the machine's Uninstall registry key. Each
 * field is mapped to a value name through the Texts table and the fixed value names, so writing
 * and reading go by the same names. A write stops at the first failing value and reports that
 * failure. Removal empties the key and then deletes it, and a missing entry counts as success.
 */
#include "UninstallEntry.h"

#include "MachineRegistry_win_p.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The key lives under HKEY_LOCAL_MACHINE, with one subkey for each installation folder, named
// after the hash of the folder's path.
QString entry_path(const QString &install_folder)
{
    return QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\")
           + uninstall_entry_key(install_folder);
}

// The entry's texts by the names the list reads them under.
const std::pair<QString, QString UninstallEntry::*> Texts[] = {
    {QStringLiteral("DisplayName"), &UninstallEntry::display_name},
    {QStringLiteral("DisplayVersion"), &UninstallEntry::display_version},
    {QStringLiteral("Publisher"), &UninstallEntry::publisher},
    {QStringLiteral("InstallLocation"), &UninstallEntry::install_location},
    {QStringLiteral("DisplayIcon"), &UninstallEntry::display_icon},
    {QStringLiteral("UninstallString"), &UninstallEntry::uninstall_string},
    {QStringLiteral("QuietUninstallString"), &UninstallEntry::quiet_uninstall_string},
};
// The value names below are shared by writing and reading, so the two cannot drift apart.
const QString InstallDateName = QStringLiteral("InstallDate");
// Eight digits, year then month then day, as the list expects.
const QString DateFormat = QStringLiteral("yyyyMMdd");
const QString EstimatedSizeName = QStringLiteral("EstimatedSize");

// An empty text removes the value, so nothing from an earlier write is left behind. The byte count
// includes the terminating null: 5 characters give (5+1)*2 = 12 bytes.
LSTATUS write_text(const MachineRegistry::Key &key, const QString &name, const QString &text)
{
    if (text.isEmpty())
        return MachineRegistry::remove_value(key, name);
    return RegSetValueExW(key.get(), MachineRegistry::wide(name), 0, REG_SZ,
                          reinterpret_cast<const BYTE *>(text.utf16()),
                          DWORD((text.size() + 1) * sizeof(wchar_t)));
}

// A text that is not there, or not text, reads as empty.
QString read_text(const MachineRegistry::Key &key, const QString &name)
{
    // The first call only asks for the size in bytes.
    DWORD size = 0;
    if (RegGetValueW(key.get(), nullptr, MachineRegistry::wide(name), RRF_RT_REG_SZ, nullptr,
                     nullptr, &size)
        != ERROR_SUCCESS)
        return QString();
    // One element more than the reported size. If the value has grown between the two calls, the
    // second call fails and the text reads as empty.
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1);
    size = DWORD(text.size() * sizeof(wchar_t));
    if (RegGetValueW(key.get(), nullptr, MachineRegistry::wide(name), RRF_RT_REG_SZ, nullptr,
                     text.data(), &size)
        != ERROR_SUCCESS)
        return QString();
    return QString::fromWCharArray(text.data());
}

} // namespace

bool system_lists_installations()
{
    return true;
}

QString write_uninstall_entry(const QString &install_folder, const UninstallEntry &entry)
{
    MachineRegistry::Key key;
    LSTATUS status =
        MachineRegistry::create(entry_path(install_folder), KEY_QUERY_VALUE | KEY_SET_VALUE, key);
    // Once a call fails, all later writes are skipped and that first error is the one reported; a
    // failed create skips them all.
    for (const auto &[name, text] : Texts) {
        if (status == ERROR_SUCCESS)
            status = write_text(key, name, entry.*text);
    }
    if (status == ERROR_SUCCESS)
        status = write_text(key, InstallDateName,
                            entry.install_date.isValid() ? entry.install_date.toString(DateFormat)
                                                         : QString());
    // The list has nothing to change or mend in an installation: it offers removal alone.
    const std::pair<QString, DWORD> numbers[] = {
        {EstimatedSizeName, DWORD(std::clamp<qint64>(entry.estimated_size_kb, 0, MAXDWORD))},
        {QStringLiteral("NoModify"), 1},
        {QStringLiteral("NoRepair"), 1},
    };
    for (const auto &[name, number] : numbers) {
        if (status == ERROR_SUCCESS)
            status = MachineRegistry::write_dword(key, name, number);
    }
    return status == ERROR_SUCCESS ? QString() : qt_error_string(int(status));
}

QString remove_uninstall_entry(const QString &install_folder)
{
    const QString path = entry_path(install_folder);
    MachineRegistry::Key key;
    LSTATUS status = MachineRegistry::open(
        path, DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE, key);
    // A key goes only once it is empty; the tree's deletion empties it in this same view.
    if (status == ERROR_SUCCESS)
        status = RegDeleteTreeW(key.get(), nullptr);
    // The handle is closed before the key itself is deleted.
    key.reset();
    if (status == ERROR_SUCCESS)
        status =
            RegDeleteKeyExW(HKEY_LOCAL_MACHINE, MachineRegistry::wide(path), KEY_WOW64_64KEY, 0);
    // ERROR_FILE_NOT_FOUND, whether from opening or from deleting, means there was no entry, which
    // is no failure.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? QString()
                                                                     : qt_error_string(int(status));
}

std::optional<UninstallEntry> read_uninstall_entry(const QString &install_folder)
{
    MachineRegistry::Key key;
    // Values that are absent read as empty texts, an invalid date, and a size of 0.
    if (MachineRegistry::open(entry_path(install_folder), KEY_QUERY_VALUE, key) != ERROR_SUCCESS)
        return std::nullopt;
    UninstallEntry entry;
    for (const auto &[name, text] : Texts)
        entry.*text = read_text(key, name);
    entry.install_date = QDate::fromString(read_text(key, InstallDateName), DateFormat);
    DWORD size = 0;
    if (MachineRegistry::read_dword(key, EstimatedSizeName, size) == ERROR_SUCCESS)
        entry.estimated_size_kb = size;
    return entry;
}
