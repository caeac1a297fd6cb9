/*
 * Decides from the endpoint's scheme and host whether code delivered with the tree may run: an
 * override, https, or a host on this machine.
 */
#include "DownloadTrust.h"

#include "liveupdate/LiveUpdateSettings.h"

#include <QHostAddress>
#include <QUrl>

bool downloaded_code_may_run(const QUrl &endpoint, bool allow_insecure)
{
    if (allow_insecure || endpoint.scheme() == u"https")
        return true;
    const QString host = endpoint.host();
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    // A host given as a name gives a null address and is refused, unless it is localhost.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool downloaded_code_may_run(const LiveUpdateSettings &service)
{
    return downloaded_code_may_run(QUrl(service.url), service.allowInsecure);
}
