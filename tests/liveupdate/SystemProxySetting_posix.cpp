/*
 * Sets a proxy through the environment variables that Qt reads on POSIX systems. The constructor
 * records each variable in Variables, clears it, and then sets the lowercase http, https and
 * no_proxy trio. The destructor puts every recorded value back.
 */
#include "SystemProxySetting.h"

#include <QByteArray>
#include <QList>

#include <optional>
#include <utility>

// The environment variables that Qt and most other programs read.
struct SystemProxySetting::Saved
{
    QList<std::pair<const char *, std::optional<QByteArray>>> variables;
};

namespace {
const char *const Variables[] = {"http_proxy",  "https_proxy", "no_proxy",  "HTTP_PROXY",
                                 "HTTPS_PROXY", "NO_PROXY",    "all_proxy", "ALL_PROXY"};
} // namespace

SystemProxySetting::SystemProxySetting(const QString &hostAndPort, const QString &bypass)
    : m_saved(std::make_unique<Saved>())
{
    // Clearing all eight first keeps an uppercase or all_proxy value inherited from the shell from
    // standing beside the ones set below.
    for (const char *name : Variables) {
        m_saved->variables.append(
            {name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
        qunsetenv(name);
    }
    const QByteArray proxy = "http://" + hostAndPort.toUtf8();
    qputenv("http_proxy", proxy);
    qputenv("https_proxy", proxy);
    qputenv("no_proxy", bypass.toUtf8());
}

SystemProxySetting::~SystemProxySetting()
{
    for (const auto &[name, value] : std::as_const(m_saved->variables)) {
        // An empty optional means the variable was unset before, so it is unset again rather than
        // set to an empty value.
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
}
