#include "TestBalancer.h"

#include "ChildLifetime.h"
#include "ServerProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// The README's configuration, with the test's address and mirrors, and a log of its own: a
// line for each request passed on ("passed mirror1 40312 538": the mirror, the client's port,
// the bytes of the reply) and one for each mirror's health when it is first checked.
const char Configuration[] = R"(global
    log stdout format raw local0

defaults
    mode http
    log global
    log-format "passed %s %cp %B"
    option log-health-checks
    timeout connect 5s
    timeout client 90s
    timeout server 90s
    timeout http-request 10s
    timeout queue 30s
    option redispatch
    retries 3

frontend velmar
    bind 127.0.0.1:%1
    default_backend mirrors

backend mirrors
    balance leastconn
    option httpchk GET /health
)";

QString mirrorName(qsizetype index)
{
    return QStringLiteral("mirror%1").arg(index + 1);
}

} // namespace

TestBalancer::TestBalancer(const QList<QUrl> &mirrors)
{
    if (program().isEmpty()) {
        m_failure = QStringLiteral("haproxy is not installed (Debian's haproxy)");
        return;
    }
    // The port is free when asked for; another program may take it before haproxy does, so a
    // few are tried.
    for (int attempt = 0; attempt < 5 && !isReady(); ++attempt) {
        const quint16 port = ServerProcess::freePort();
        if (port == 0) {
            m_failure = QStringLiteral("no port of 127.0.0.1 is free");
            return;
        }
        if (start(mirrors, port))
            m_url = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
        else if (m_process.state() != QProcess::NotRunning)
            return; // it listens, and another port would not bring the mirrors up
    }
}

TestBalancer::~TestBalancer()
{
    ServerProcess::end(m_process);
}

QString TestBalancer::program()
{
    // Debian puts it where only the administrator's path looks.
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("haproxy"));
    if (!onPath.isEmpty())
        return onPath;
    return QStandardPaths::findExecutable(QStringLiteral("haproxy"),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
}

bool TestBalancer::start(const QList<QUrl> &mirrors, quint16 port)
{
    const QString config = m_dir.filePath(QStringLiteral("haproxy.cfg"));
    m_log = m_dir.filePath(QStringLiteral("haproxy-%1.log").arg(port));
    QString text = QString::fromLatin1(Configuration).arg(port);
    for (qsizetype i = 0; i < mirrors.size(); ++i) {
        text += QStringLiteral("    server %1 127.0.0.1:%2 check maxconn 250\n")
                    .arg(mirrorName(i))
                    .arg(mirrors[i].port());
    }
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_failure = file.errorString();
        return false;
    }
    file.write(text.toUtf8());
    file.close();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(m_log);
    end_with_this_process(m_process);
    // -db: in the foreground, as a child of the test, with its log on its standard output.
    m_process.start(program(), {QStringLiteral("-db"), QStringLiteral("-f"), config});
    if (!m_process.waitForStarted(5000)) {
        m_failure = QStringLiteral("haproxy could not be started: %1").arg(m_process.errorString());
        return false;
    }
    // Ready once every mirror has passed its first check, which haproxy makes within a couple
    // of seconds of its start.
    const auto allUp = [this, &mirrors] {
        const QString logged = log();
        for (qsizetype i = 0; i < mirrors.size(); ++i) {
            if (!logged.contains(QStringLiteral("Health check for server mirrors/%1 succeeded")
                                     .arg(mirrorName(i))))
                return false;
        }
        return true;
    };
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && !allUp()) {
        if (m_process.waitForFinished(50)) {
            m_failure = QStringLiteral("haproxy ended: %1").arg(log());
            return false;
        }
    }
    if (allUp())
        return true;
    m_failure =
        QStringLiteral("haproxy did not find every mirror up within 10 seconds: %1").arg(log());
    return false;
}

QString TestBalancer::log() const
{
    QFile file(m_log);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QList<TestBalancer::Passed> TestBalancer::passed() const
{
    static const QRegularExpression line(QStringLiteral("^passed (\\S+) (\\d+) (\\d+)$"),
                                         QRegularExpression::MultilineOption);
    QList<Passed> passed;
    for (const QRegularExpressionMatch &match : line.globalMatch(log()))
        passed.append({match.captured(1), quint16(match.captured(2).toUInt()),
                       match.captured(3).toLongLong()});
    return passed;
}
