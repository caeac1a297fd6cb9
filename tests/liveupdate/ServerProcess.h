#pragma once

#include <QProcess>
#include <QStringList>
#include <QUrl>

// A server program started for a test, which listens on 127.0.0.1 and any free port and says
// so with one line "listening on URL"; stopped with SIGTERM when the fixture goes.
class ServerProcess
{
public:
    ServerProcess(const QString &program, const QStringList &arguments);
    ~ServerProcess();

    bool isReady() const { return m_url.isValid(); }
    QUrl url() const { return m_url; }
    QString output() const { return m_output; }

    // Ends the program with SIGTERM and returns its exit code, or -1 when it did not end
    // cleanly within a few seconds.
    int stop();

    // velmar_liveupdate_mirror in the build tree.
    static QString mirrorProgram();

private:
    QProcess m_process;
    QUrl m_url;
    QString m_output;
};
