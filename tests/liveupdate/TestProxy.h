#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <optional>

// A real proxy for a test: Debian's tinyproxy, asking for a Basic login (User, Password),
// started on a free port of 127.0.0.1 and stopped when the fixture goes. Under Wine, where it
// cannot be started from a Windows program, it is the one the test runner started natively:
// VELMAR_TEST_PROXY_URL, logging to VELMAR_TEST_PROXY_LOG, with the same login.
class TestProxy
{
public:
    static constexpr char User[] = "velmar";
    static constexpr char Password[] = "s3cret-pass";

    TestProxy();
    ~TestProxy();
    TestProxy(const TestProxy &) = delete;
    TestProxy &operator=(const TestProxy &) = delete;

    bool isReady() const { return m_url.isValid(); }
    // Why it is not ready.
    QString failure() const { return m_failure; }
    // "http://127.0.0.1:port".
    QUrl url() const { return m_url; }
    // The requests it has taken so far (each a line "Request (file descriptor n): ..." of its
    // log), those it refused for want of a login included.
    QStringList requests() const;

private:
    bool start(quint16 port);

    std::optional<QTemporaryDir> m_dir;
    QProcess m_process;
    QString m_log;
    QUrl m_url;
    QString m_failure;
};
