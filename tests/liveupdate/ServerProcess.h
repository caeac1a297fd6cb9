#pragma once

#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <memory>

// A server program started for a test, which listens on 127.0.0.1 and any free port and says
// so with one line "listening on URL"; stopped with SIGTERM when the fixture goes.
class ServerProcess
{
public:
    // What the program writes to stderr goes to the test's own, or with MergedChannels into
    // output() with the rest of what it says before it listens.
    ServerProcess(const QString &program, const QStringList &arguments,
                  QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel);
    ~ServerProcess();

    bool isReady() const { return m_url.isValid(); }
    QUrl url() const { return m_url; }
    QString output() const { return m_output; }
    qint64 processId() const { return m_process.processId(); }

    // Ends the program with SIGTERM and returns its exit code, or -1 when it did not end
    // cleanly within a few seconds.
    int stop();

    // velmar_liveupdate_mirror in the build tree.
    static QString mirrorProgram();

    // A port of 127.0.0.1 that is free when asked for, for a program that must be told its port
    // (another program may take it first), or 0 when there is none.
    static quint16 freePort();
    // Ends `process`, when it runs, with SIGTERM, or kills it when it has not ended within a few
    // seconds.
    static void end(QProcess &process);

    // A mirror serving `root`: velmar_liveupdate_mirror started here, or, in a build without
    // one (Windows, under Wine), the mirror the test runner started natively, which serves the
    // folder VELMAR_MIRROR_ROOT at VELMAR_MIRROR_URL: `root` is copied there, and removed
    // again when the fixture goes, when the tree served before comes back. One such mirror
    // serves at a time: the last one made, until it goes.
    static std::unique_ptr<ServerProcess> mirror(const QString &root);
    // The same over https with server.pem and server.key of the folder `certificates`; the
    // runner's one serves VELMAR_TLS_MIRROR_ROOT at VELMAR_TLS_MIRROR_URL with its own.
    static std::unique_ptr<ServerProcess> tlsMirror(const QString &root,
                                                    const QString &certificates);

private:
    ServerProcess() = default;
    static std::unique_ptr<ServerProcess>
    runnersMirror(const QString &root, const char *urlVariable, const char *rootVariable);

    QString m_sharedRoot; // the runner's mirror: the folder it serves
    QString m_setAside;   // where the tree it served before this one waits
    QProcess m_process;
    QUrl m_url;
    QString m_output;
};
