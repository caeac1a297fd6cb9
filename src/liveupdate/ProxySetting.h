#pragma once

#include <QString>
#include <QUrl>

// Which proxy the requests to the live-update service go through: the one the system's settings
// name (the default), none, or one given by the site. Its login is given apart from it
// (HttpTransport::setProxyLogin), so that no password travels in an address.
struct ProxySetting
{
    enum class Mode {
        System, // the system's settings (SystemProxy)
        Direct, // straight to the service
        Given,  // through `address`
    };
    Mode mode = Mode::System;
    QUrl address; // Given: http, https, socks4, socks4a, socks5 or socks5h, without user info

    // "" is the system's proxy, "none" none, and anything else the proxy's address; one without
    // a scheme is an http proxy ("proxy.example:3128"). Raises VelmarError for an address that
    // names no proxy, or that holds a user or password.
    static ProxySetting parse(const QString &text);

    // For the log and messages: "system", "none" or the address.
    QString shown() const;
};
