/*
 * Turns the system's proxy setting for a URL into a proxy URL as encoded bytes, with scheme, host,
 * port and any user and password, and returns an empty array for a direct connection. The system's
 * list is walked in order and the first usable entry decides.
 */
#include "SystemProxy.h"

#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QUrl>

QByteArray systemProxyFor(const QUrl &url)
{
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
    for (const QNetworkProxy &proxy : proxies) {
        QUrl address;
        switch (proxy.type()) {
        case QNetworkProxy::NoProxy:
        case QNetworkProxy::DefaultProxy:
            // A no-proxy or default entry ends the search at once with a direct connection, even
            // when later entries name a proxy.
            return QByteArray();
        case QNetworkProxy::HttpProxy:
        case QNetworkProxy::HttpCachingProxy:
            address.setScheme(QStringLiteral("http"));
            break;
        case QNetworkProxy::Socks5Proxy:
            // The proxy resolves the host name, as it would for a browser.
            address.setScheme(QStringLiteral("socks5h"));
            break;
        case QNetworkProxy::FtpCachingProxy:
            // An FTP caching proxy cannot carry this request, so the next entry is tried.
            continue;
        }
        address.setHost(proxy.hostName());
        address.setPort(proxy.port());
        // User and password travel inside the URL, and toEncoded percent-encodes them.
        address.setUserName(proxy.user());
        address.setPassword(proxy.password());
        return address.toEncoded();
    }
    // An empty list, or one with only FTP caching proxies, means a direct connection.
    return QByteArray();
}
