/*
 * Decides from the update endpoint whether downloaded code may run. The one-argument form reads
 * the profile setting and hands it to the two-argument rule.
 */
#include "DownloadTrust.h"

#include "liveupdate/LiveUpdateSettings.h"
#include "platform/ProfileIni.h"

#include <QHostAddress>
#include <QUrl>

bool downloaded_code_may_run(const QUrl &endpoint, bool allow_insecure)
{
    if (allow_insecure || endpoint.scheme() == u"https")
        return true;
    const QString host = endpoint.host();
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    // A host name other than localhost does not parse as an address, so it is refused.
    return !address.isNull() && address.isLoopback();
}

bool downloaded_code_may_run(const QUrl &endpoint)
{
    const QString setting =
        ProfileIni::read(LiveUpdateSettings::settingsFile(), QStringLiteral("liveupdate"),
                         QStringLiteral("allow_insecure"));
    // Only the exact value 1 allows insecure endpoints.
    return downloaded_code_may_run(endpoint, setting == u"1");
}
