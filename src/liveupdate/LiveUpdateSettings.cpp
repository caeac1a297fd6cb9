#include "LiveUpdateSettings.h"

#include "platform/ProfileIni.h"
#include "platform/ProgramFolder.h"
#include "platform/VelmarError.h"

#include <QDir>

QString LiveUpdateSettings::wsdlUrl() const
{
    return url + QStringLiteral("?wsdl");
}

LiveUpdateSettings LiveUpdateSettings::defaults()
{
    return {DefaultUrl, DefaultNamespace, DefaultIdleTimeout, QString(), DefaultConnections, {},
            {}};
}

QString LiveUpdateSettings::settingsFile()
{
    return ProgramFolder::path() + QStringLiteral("velmar_install.ini");
}

LiveUpdateSettings LiveUpdateSettings::load()
{
    LiveUpdateSettings settings = defaults();
    const ProfileIni ini(settingsFile());
    const QString section = QStringLiteral("liveupdate");
    // An empty value counts as none: an endpoint or namespace cannot be empty.
    const QString url = ini.readString(section, QStringLiteral("url"));
    if (!url.isEmpty())
        settings.url = url;
    const QString serviceNamespace = ini.readString(section, QStringLiteral("namespace"));
    if (!serviceNamespace.isEmpty())
        settings.serviceNamespace = serviceNamespace;
    bool ok = false;
    const int seconds = ini.readString(section, QStringLiteral("timeout")).toInt(&ok);
    if (ok && seconds > 0)
        settings.idleTimeout = std::chrono::seconds(seconds);
    const QString caFile = ini.readString(section, QStringLiteral("ca_file"));
    if (!caFile.isEmpty())
        settings.caFile = QDir(ProgramFolder::path()).absoluteFilePath(caFile);
    const int connections = ini.readString(section, QStringLiteral("connections")).toInt(&ok);
    if (ok && connections >= 1 && connections <= MaxConnections)
        settings.connections = connections;
    try {
        settings.proxy = ProxySetting::parse(ini.readString(section, QStringLiteral("proxy")));
    } catch (const VelmarError &error) {
        settings.problem =
            QStringLiteral("%1 [liveupdate] proxy: %2").arg(settingsFile(), error.message());
    }
    return settings;
}
