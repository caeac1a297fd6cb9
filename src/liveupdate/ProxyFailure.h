#pragma once

#include "platform/VelmarError.h"

// A request that the proxy stopped: it wants a login (HTTP 407) that was not given or that it
// did not accept, or it cannot be reached. Asking the service again does not help; a login
// may (HttpTransport::setProxyLogin).
class ProxyFailure : public VelmarError
{
public:
    enum class Kind {
        LoginNeeded,  // 407, no login given
        LoginRefused, // 407 to the login given
        Unreachable,  // no connection to the proxy
    };

    ProxyFailure(Kind kind, QString proxy, QString message)
        : VelmarError(std::move(message))
        , m_kind(kind)
        , m_proxy(std::move(proxy))
    {
    }

    Kind kind() const { return m_kind; }
    // The proxy's address, without user info.
    const QString &proxy() const { return m_proxy; }

private:
    Kind m_kind;
    QString m_proxy;
};
