#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

// A real balancer for a test: Debian's haproxy in front of mirrors, set up as the README's
// "Several mirrors" sets it up, on a free port of 127.0.0.1; ready once its health check has
// found every mirror up, and stopped when the fixture goes. Its log tells which mirror answered
// each request.
class TestBalancer
{
public:
    // The mirrors' names in the log: mirror1, mirror2, ...
    explicit TestBalancer(const QList<QUrl> &mirrors);
    ~TestBalancer();
    TestBalancer(const TestBalancer &) = delete;
    TestBalancer &operator=(const TestBalancer &) = delete;

    // haproxy, or an empty string where it is not installed.
    static QString program();

    bool isReady() const { return m_url.isValid(); }
    // Why it is not ready.
    QString failure() const { return m_failure; }
    // "http://127.0.0.1:port".
    QUrl url() const { return m_url; }

    // A request it passed on, as its log tells it.
    struct Passed
    {
        QString mirror;
        quint16 clientPort = 0; // of the connection the request came on
        qint64 replyBytes = 0;  // what the mirror's reply held, head and body
    };
    QList<Passed> passed() const;

private:
    bool start(const QList<QUrl> &mirrors, quint16 port);
    QString log() const;

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_log;
    QUrl m_url;
    QString m_failure;
};
