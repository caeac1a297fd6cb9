/*
 * Maps a Windows major and minor version to its class through a fixed table, and chooses the
 * elevation verb from that class.
 */
#include "SystemInfo.h"

quint8 windows_version_class(int major, int minor)
{
    struct Version
    {
        int major;
        int minor;
        quint8 versionClass;
    };
    static constexpr Version Known[] = {
        {4, 0, 1}, {4, 10, 2}, {4, 90, 3}, {5, 0, 4}, {5, 1, 5}, {6, 0, 6}, {6, 1, 7}, {6, 2, 8},
    };
    // Both numbers must match exactly, so 6.3 or 10.0 falls through to 0.
    for (const Version &known : Known) {
        if (known.major == major && known.minor == minor)
            return known.versionClass;
    }
    return 0;
}

QString elevation_verb(quint8 version_class)
{
    return version_class == WindowsXpClass ? QString() : QStringLiteral("runas");
}

QString elevation_verb()
{
    return elevation_verb(windows_version_class());
}
