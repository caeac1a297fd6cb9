/*
 * Runs a mirror server for tests, either as a child program that reports its address on a
 * "listening on <url>" line or as a mirror already running beside the tests and named by
 * environment variables. For the shared mirror, the test's tree is copied into the folder it
 * serves, after any tree already there has been set aside; the destructor removes the copy and
 * puts the set-aside tree back. The collected output explains why `url()` may be empty.
 */
#include "ServerProcess.h"

#include "ChildLifetime.h"
#include "TestSupport.h"
#include "TreeCopy.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTcpServer>

ServerProcess::ServerProcess(const QString &program, const QStringList &arguments,
                             QProcess::ProcessChannelMode channels)
{
    m_process.setProcessChannelMode(channels);
    // Must come before `start`, as end_with_this_process requires.
    end_with_this_process(m_process);
    m_process.start(program, arguments);
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
        // When no full line arrives in time, the loop goes round again, where the deadline or the
        // exited process ends it.
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(int(deadline.remainingTime())))
            continue;
        const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
        m_output += line + u'\n';
        if (line.startsWith(u"listening on ")) {
            // 13 is the length of "listening on ", so the rest of the line is the URL.
            m_url = QUrl(line.mid(13));
            return;
        }
    }
    // Reached on timeout or exit; the URL stays empty and the remaining output is kept for the
    // failure message.
    m_output += QString::fromUtf8(m_process.readAll());
}

ServerProcess::~ServerProcess()
{
    if (!m_sharedRoot.isEmpty()) {
        // Removes the copy first so the set-aside tree can be renamed back into place.
        QDir(m_sharedRoot).removeRecursively();
        if (!m_setAside.isEmpty())
            QDir().rename(m_setAside, m_sharedRoot);
    }
    end(m_process);
}

quint16 ServerProcess::freePort()
{
    QTcpServer probe;
    // The probe closes on return, freeing the port; another process may still take it before it is
    // used.
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

void ServerProcess::end(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    // Asks the process to end first and kills it only if it has not finished within 5 s.
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(5000);
}

int ServerProcess::stop()
{
    // The shared mirror is not this object's to stop, so 0 is returned without acting.
    if (!m_sharedRoot.isEmpty())
        return 0;
    m_process.terminate();
    // -1 when the server has not ended within 5 s or has crashed; otherwise its own exit code.
    if (!m_process.waitForFinished(5000) || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

QString ServerProcess::mirrorProgram()
{
#ifdef VELMAR_MIRROR_PROGRAM
    return QStringLiteral(VELMAR_MIRROR_PROGRAM);
#else
    return QString();
#endif
}

std::unique_ptr<ServerProcess> ServerProcess::mirror(const QString &root)
{
    const QString program = mirrorProgram();
    // A build with a mirror program starts its own; otherwise the shared mirror named by the
    // environment is used.
    if (!program.isEmpty())
        return std::make_unique<ServerProcess>(program, QStringList{u"--root"_qs, root});
    return runnersMirror(root, "VELMAR_MIRROR_URL", "VELMAR_MIRROR_ROOT");
}

std::unique_ptr<ServerProcess> ServerProcess::tlsMirror(const QString &root,
                                                        const QString &certificates)
{
    const QString program = mirrorProgram();
    if (!program.isEmpty()) {
        return std::make_unique<ServerProcess>(
            program,
            QStringList{u"--root"_qs, root, u"--tls-cert"_qs, certificates + u"/server.pem"_qs,
                        u"--tls-key"_qs, certificates + u"/server.key"_qs});
    }
    return runnersMirror(root, "VELMAR_TLS_MIRROR_URL", "VELMAR_TLS_MIRROR_ROOT");
}

std::unique_ptr<ServerProcess>
ServerProcess::runnersMirror(const QString &root, const char *urlVariable, const char *rootVariable)
{
    // Starts no process; `end` in the destructor then does nothing.
    std::unique_ptr<ServerProcess> shared(new ServerProcess);
    const QString url = qEnvironmentVariable(urlVariable);
    const QString served = qEnvironmentVariable(rootVariable);
    // Without both variables the URL stays empty and the output names them.
    if (url.isEmpty() || served.isEmpty()) {
        shared->m_output = u"this build has no mirror: %1 and %2 name the one to use"_qs.arg(
            QLatin1String(urlVariable), QLatin1String(rootVariable));
        return shared;
    }
    // A mirror in use meanwhile (a fixture's, for the whole program) gets its tree back when
    // this one goes.
    if (QFileInfo::exists(served)) {
        // Tries `.aside1`, `.aside2` and so on, stopping after the 101st failed try with nothing
        // set aside.
        for (int n = 1; shared->m_setAside.isEmpty(); ++n) {
            const QString aside = served + u".aside"_qs + QString::number(n);
            if (!QFileInfo::exists(aside) && QDir().rename(served, aside))
                shared->m_setAside = aside;
            else if (n > 100)
                break;
        }
    }
    // Cleared even when it could not be set aside, so only the copied tree is served.
    QDir(served).removeRecursively();
    shared->m_sharedRoot = served;
    // The copy's error text, empty when it succeeded; only then is the URL set.
    shared->m_output = TestSupport::copyTree(root, served);
    if (shared->m_output.isEmpty())
        shared->m_url = QUrl(url);
    return shared;
}
