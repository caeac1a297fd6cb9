/*
 * Builds the shared read helpers and the one-key static calls on top of find(), writeString() and
 * save(), which each platform defines. Each static call opens the file afresh for its one key.
 */
#include "ProfileIni.h"

QString ProfileIni::readString(const QString &section, const QString &key,
                               const QString &defaultValue) const
{
    return find(section, key).value_or(defaultValue);
}

bool ProfileIni::containsKey(const QString &section, const QString &key) const
{
    return find(section, key).has_value();
}

QString ProfileIni::read(const QString &fileName, const QString &section, const QString &key,
                         const QString &defaultValue)
{
    return ProfileIni(fileName).readString(section, key, defaultValue);
}

void ProfileIni::write(const QString &fileName, const QString &section, const QString &key,
                       const QString &value)
{
    ProfileIni ini(fileName);
    ini.writeString(section, key, value);
    // When IniDocument handles the file, the written key is only in the object until this call,
    // and the object ends right after.
    ini.save();
}
