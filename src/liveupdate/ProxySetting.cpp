/*
 * Parses the proxy setting's text into one of three modes and checks a given address strictly.
 * shown renders the result for logs and messages.
 */
#include "ProxySetting.h"

#include "platform/VelmarError.h"

#include <QStringList>

ProxySetting ProxySetting::parse(const QString &text)
{
    const QString value = text.trimmed();
    ProxySetting setting;
    if (value.isEmpty())
        return setting;
    if (value.compare(u"none", Qt::CaseInsensitive) == 0) {
        setting.mode = Mode::Direct;
        return setting;
    }
    const QUrl address(value.contains(u"://") ? value : QStringLiteral("http://") + value,
                       QUrl::StrictMode);
    // Never the address as typed: it may hold a password.
    const QString shown = address.toDisplayString(QUrl::RemoveUserInfo);
    static const QStringList schemes = {QStringLiteral("http"),   QStringLiteral("https"),
                                        QStringLiteral("socks4"), QStringLiteral("socks4a"),
                                        QStringLiteral("socks5"), QStringLiteral("socks5h")};
    // Only an empty path or "/" passes, so a trailing slash is allowed; it is cleared before the
    // address is stored.
    if (!address.isValid() || address.host().isEmpty() || !schemes.contains(address.scheme())
        || !(address.path().isEmpty() || address.path() == u"/") || address.hasQuery()
        || address.hasFragment()) {
        throw VelmarError(QStringLiteral("\"%1\" is not a proxy's address: give "
                                         "[http://]host[:port], or socks5h://host:port.")
                              .arg(shown));
    }
    if (!address.userInfo().isEmpty()) {
        throw VelmarError(QStringLiteral("The proxy address %1 holds a user or password: give the "
                                         "user and password apart from it.")
                              .arg(shown));
    }
    setting.mode = Mode::Given;
    setting.address = address;
    setting.address.setPath(QString());
    return setting;
}

QString ProxySetting::shown() const
{
    switch (mode) {
    case Mode::System:
        return QStringLiteral("system");
    case Mode::Direct:
        return QStringLiteral("none");
    case Mode::Given:
        break;
    }
    // parse refuses addresses with user info, so a Given address prints in full.
    return address.toDisplayString();
}
