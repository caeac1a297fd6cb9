#include "ServerProcess.h"

#include <QDeadlineTimer>

ServerProcess::ServerProcess(const QString &program, const QStringList &arguments)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, arguments);
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(int(deadline.remainingTime())))
            continue;
        const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
        m_output += line + u'\n';
        if (line.startsWith(u"listening on ")) {
            m_url = QUrl(line.mid(13));
            return;
        }
    }
    m_output += QString::fromUtf8(m_process.readAll());
}

ServerProcess::~ServerProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
}

int ServerProcess::stop()
{
    m_process.terminate();
    if (!m_process.waitForFinished(5000) || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

QString ServerProcess::mirrorProgram()
{
    return QStringLiteral(VELMAR_MIRROR_PROGRAM);
}
