#pragma once

#include <QString>

#include <memory>

// Sets the system's proxy settings for the rest of the test program, the way a person or an
// administrator would: a proxy for every host but those in `bypass` (host names or addresses,
// separated by commas), and gives back the settings that were there before when it goes.
// Qt may read the settings once per process: set them before the first request.
class SystemProxySetting
{
public:
    SystemProxySetting(const QString &hostAndPort, const QString &bypass);
    ~SystemProxySetting();
    SystemProxySetting(const SystemProxySetting &) = delete;
    SystemProxySetting &operator=(const SystemProxySetting &) = delete;

    // What went wrong while setting them, or an empty string.
    QString failure() const { return m_failure; }

private:
    QString m_failure;
    struct Saved;
    std::unique_ptr<Saved> m_saved;
};
