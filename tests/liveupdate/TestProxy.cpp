/*
 * Runs tinyproxy for a test, or adopts the one the test runner started. The constructor either
 * reads the URL and log from the environment or tries up to five free ports. start writes a
 * config, launches the program with its output going to a per-port log, and waits for the log line
 * saying it accepts connections. requests parses that same log, and the destructor ends the
 * process.
 */
#include "TestProxy.h"

#include "ServerProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

TestProxy::TestProxy()
{
    // With the runner's proxy there is no temporary folder and no process, and m_log names the
    // runner's log.
    if (qEnvironmentVariableIsSet("VELMAR_TEST_PROXY_URL")) {
        m_url = QUrl(qEnvironmentVariable("VELMAR_TEST_PROXY_URL"));
        m_log = qEnvironmentVariable("VELMAR_TEST_PROXY_LOG");
        return;
    }
    m_dir.emplace();
    // The port is free when asked for; another program may take it before the proxy does, so
    // a few are tried.
    for (int attempt = 0; attempt < 5 && !isReady(); ++attempt) {
        const quint16 port = ServerProcess::freePort();
        if (port == 0) {
            m_failure = QStringLiteral("no port of 127.0.0.1 is free");
            return;
        }
        if (start(port))
            m_url = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
    }
}

bool TestProxy::start(quint16 port)
{
    const QString config = m_dir->filePath(QStringLiteral("tinyproxy.conf"));
    // A new log for each port keeps the lines of a proxy that failed on an earlier port out of
    // requests().
    m_log = m_dir->filePath(QStringLiteral("tinyproxy-%1.log").arg(port));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_failure = file.errorString();
        return false;
    }
    // No ConnectPort line: tunnels to any port, the https mirror's among them.
    file.write(QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 30\nMaxClients 64\n"
                              "LogLevel Info\nAllow 127.0.0.1\nBasicAuth %2 %3\n")
                   .arg(port)
                   .arg(QLatin1String(User), QLatin1String(Password))
                   .toUtf8());
    file.close();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // Standard output and error both land in the log, which is what the readiness check and
    // requests() read.
    m_process.setStandardOutputFile(m_log);
    m_process.start(QStringLiteral("tinyproxy"),
                    {QStringLiteral("-d"), QStringLiteral("-c"), config});
    if (!m_process.waitForStarted(5000)) {
        m_failure = QStringLiteral("tinyproxy could not be started (Debian's tinyproxy-bin): %1")
                        .arg(m_process.errorString());
        return false;
    }
    const QDeadlineTimer deadline(5000);
    // Polls the log and waits up to 20 ms each round for the process to end. If it ends first, its
    // log becomes the failure text.
    while (!deadline.hasExpired()) {
        QFile log(m_log);
        if (log.open(QIODevice::ReadOnly) && log.readAll().contains("Accepting connections"))
            return true;
        if (m_process.waitForFinished(20)) {
            QFile failed(m_log);
            failed.open(QIODevice::ReadOnly);
            m_failure =
                QStringLiteral("tinyproxy ended: %1").arg(QString::fromUtf8(failed.readAll()));
            return false;
        }
    }
    m_failure = QStringLiteral("tinyproxy did not start listening within 5 seconds");
    m_process.kill();
    m_process.waitForFinished(5000);
    return false;
}

TestProxy::~TestProxy()
{
    ServerProcess::end(m_process);
}

QStringList TestProxy::requests() const
{
    QFile log(m_log);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression request(
        QStringLiteral("Request \\(file descriptor \\d+\\): (.*)$"),
        QRegularExpression::MultilineOption);
    QStringList requests;
    for (const QRegularExpressionMatch &match :
         request.globalMatch(QString::fromUtf8(log.readAll())))
        requests << match.captured(1).trimmed();
    return requests;
}
