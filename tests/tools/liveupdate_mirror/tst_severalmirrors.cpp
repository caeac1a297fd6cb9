#include "InstallTestSupport.h"
#include "ServerProcess.h"
#include "SuiteTree.h"
#include "TestBalancer.h"
#include "TestSupport.h"
#include "installer/fetch/FileFetch.h"
#include "liveupdate/liveUpdate.h"
#include "platform/ExitStatus.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// A file of three chunks, the last a short one.
constexpr qint64 LargeFile = 2 * FileFetch::ChunkSize + 1000;
// Installations at once, after a first one alone.
constexpr int AtOnce = 24;

} // namespace

// Mirrors over copies of one layout behind a real balancer, set up as the README's "Several
// mirrors" says: every request may go to another mirror, and installations come whole all the
// same.
class tst_SeveralMirrors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void balancesEveryRequest();
    void installsThroughTheBalancer();

private:
    QUrl endpoint() const;
    // Runs `count` installations at once through the balancer, each into a folder of its own,
    // and compares each with the layout; returns the first failure, or an empty string.
    QString install(int count);

    QTemporaryDir m_dir;
    QString m_layout; // what the mirrors serve copies of
    std::vector<std::unique_ptr<ServerProcess>> m_mirrors;
    std::unique_ptr<TestBalancer> m_balancer;
};

void tst_SeveralMirrors::initTestCase()
{
    if (TestBalancer::program().isEmpty())
        QSKIP("haproxy is not installed (Debian's haproxy, which scripts/setup installs)");
    m_layout = m_dir.filePath(u"mirror1"_qs);
    const QString written = SuiteTree::write(m_layout);
    QVERIFY2(written.isEmpty(), qPrintable(written));
    QVERIFY(InstallTestSupport::writeFile(m_layout + u"/Big/large.bin"_qs,
                                          TestSupport::pattern(LargeFile)));
    const QString copy = m_dir.filePath(u"mirror2"_qs);
    QCOMPARE(QProcess::execute(u"cp"_qs, {u"-a"_qs, m_layout, copy}), 0);
    QList<QUrl> urls;
    for (const QString &root : {m_layout, copy}) {
        // Behind the balancer every connection comes from its address.
        m_mirrors.push_back(std::make_unique<ServerProcess>(
            ServerProcess::mirrorProgram(),
            QStringList{u"--root"_qs, root, u"--max-per-client"_qs, u"256"_qs}));
        QVERIFY2(m_mirrors.back()->isReady(), qPrintable(m_mirrors.back()->output()));
        urls << m_mirrors.back()->url();
    }
    m_balancer = std::make_unique<TestBalancer>(urls);
    QVERIFY2(m_balancer->isReady(), qPrintable(m_balancer->failure()));
}

QUrl tst_SeveralMirrors::endpoint() const
{
    QUrl url = m_balancer->url();
    url.setPath(m_mirrors.front()->url().path());
    return url;
}

void tst_SeveralMirrors::balancesEveryRequest()
{
    // Not each connection: an installation keeps its few connections for all of its requests.
    const qsizetype before = m_balancer->passed().size();
    const std::unique_ptr<liveUpdateSoap> client =
        get_live_update_service(false, endpoint().toString());
    for (int i = 0; i < 4; ++i)
        QCOMPARE(client->get_stream_length(u"a.txt"_qs), 7);
    QTRY_COMPARE(m_balancer->passed().size(), before + 4);
    QSet<quint16> connections;
    QSet<QString> mirrors;
    for (const TestBalancer::Passed &passed : m_balancer->passed().mid(before)) {
        connections << passed.clientPort;
        mirrors << passed.mirror;
    }
    QCOMPARE(connections.size(), 1);
    QCOMPARE(mirrors, QSet<QString>({u"mirror1"_qs, u"mirror2"_qs}));
}

QString tst_SeveralMirrors::install(int count)
{
    QTemporaryDir work(m_dir.filePath(u"work-XXXXXX"_qs));
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < count; ++i) {
        // A program folder each, for the configuration every run writes beside the program; a
        // second name of the program there saves a copy of it.
        const QString program = work.filePath(u"program%1"_qs.arg(i));
        const QString file = program + u"/velmar_install_cli"_qs;
        if (!QDir().mkpath(program)
            || (link(VELMAR_INSTALL_CLI_PROGRAM, QFile::encodeName(file).constData()) != 0
                && !QFile::copy(QStringLiteral(VELMAR_INSTALL_CLI_PROGRAM), file)))
            return u"cannot put the program into %1"_qs.arg(program);
        auto &process = processes.emplace_back(std::make_unique<QProcess>());
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(file, {u"--folder"_qs, work.filePath(u"inst%1"_qs.arg(i)), u"--url"_qs,
                              endpoint().toString()});
    }
    const QDeadlineTimer deadline(std::chrono::minutes(2));
    for (int i = 0; i < count; ++i) {
        QProcess &process = *processes[i];
        if (!process.waitForFinished(int(std::max<qint64>(deadline.remainingTime(), 1))))
            return u"installation %1 did not end within 2 minutes"_qs.arg(i);
        if (process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != ExitStatus::Installed)
            return u"installation %1 failed: %2"_qs.arg(i).arg(
                QString::fromUtf8(process.readAll()));
        // Each compared and removed as it ends: the installations do not all stay on the disk.
        const QString folder = work.filePath(u"inst%1"_qs.arg(i));
        const QString difference = SuiteTree::compare(m_layout, folder, 2);
        if (!difference.isEmpty())
            return u"installation %1: %2"_qs.arg(i).arg(difference);
        QDir(folder).removeRecursively();
    }
    return QString();
}

void tst_SeveralMirrors::installsThroughTheBalancer()
{
    const qsizetype before = m_balancer->passed().size();
    QString failure = install(1);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    failure = install(AtOnce);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Each whole chunk of the large file came once, from either mirror: none was fetched again
    // because the copies named its version differently, and both mirrors served some.
    QMap<QString, int> wholeChunks;
    for (const TestBalancer::Passed &passed : m_balancer->passed().mid(before)) {
        if (passed.replyBytes > FileFetch::ChunkSize)
            ++wholeChunks[passed.mirror];
    }
    const QString counted = u"mirror1 %1, mirror2 %2"_qs.arg(wholeChunks.value(u"mirror1"_qs))
                                .arg(wholeChunks.value(u"mirror2"_qs));
    QVERIFY2(wholeChunks.value(u"mirror1"_qs) > 0 && wholeChunks.value(u"mirror2"_qs) > 0,
             qPrintable(counted));
    QVERIFY2(wholeChunks.value(u"mirror1"_qs) + wholeChunks.value(u"mirror2"_qs)
                 == 2 * (1 + AtOnce),
             qPrintable(counted));
}

QTEST_GUILESS_MAIN(tst_SeveralMirrors)
#include "tst_severalmirrors.moc"
