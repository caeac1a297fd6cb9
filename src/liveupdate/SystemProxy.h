#pragma once

#include <QByteArray>

class QUrl;

// The proxy the system's settings name for a request to `url` (on Windows the Internet
// settings, automatic configuration included; elsewhere http_proxy, https_proxy and no_proxy),
// as libcurl takes it: "http://user:password@host:port", "socks5h://host:port", or an empty
// text for a direct connection.
QByteArray systemProxyFor(const QUrl &url);
