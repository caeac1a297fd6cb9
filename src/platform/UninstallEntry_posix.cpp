#include "UninstallEntry.h"

// No list of installed programs to be in here.

bool system_lists_installations()
{
    return false;
}

QString write_uninstall_entry(const QString &, const UninstallEntry &)
{
    return QString();
}

QString remove_uninstall_entry(const QString &)
{
    return QString();
}

std::optional<UninstallEntry> read_uninstall_entry(const QString &)
{
    return std::nullopt;
}
