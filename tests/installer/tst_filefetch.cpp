#include "FaultServer.h"
#include "InstallTestSupport.h"
#include "TestSupport.h"
#include "installer/FileFetch.h"
#include "installer/InstallLogLines.h"
#include "installer/StallLimit.h"
#include "installer/StopFlag.h"
#include "installer/files/DownloadJournal.h"
#include "liveupdate/HttpTransport.h"
#include "liveupdate/LiveUpdateClient.h"
#include "liveupdate/LiveUpdateSettings.h"
#include "liveupdate/RequestWaiter.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using namespace InstallTestSupport;

namespace {

// The file a get_stream request asks for, and which of its bytes.
struct Asked
{
    qint64 offset = -1;
    qint64 count = -1;

    bool operator==(const Asked &) const = default;
};

Asked askedIn(const FaultServer::Request &request)
{
    static const QRegularExpression Offset(QStringLiteral("<(?:\\w+:)?offset>([0-9]+)<"));
    static const QRegularExpression Count(QStringLiteral("<(?:\\w+:)?count>([0-9]+)<"));
    const QString body = QString::fromUtf8(request.body);
    return {Offset.match(body).captured(1).toLongLong(),
            Count.match(body).captured(1).toLongLong()};
}

// One file's transfer in a folder of its own, against a FaultServer on this thread, moved on as
// the worker moves its files on; the transport's own thread drives the request, so that this
// thread's waits keep the server answering.
class Fetching
{
public:
    explicit Fetching(qint64 length)
        : file(remoteFile(QStringLiteral("f.bin"), length))
        , client(server.url(), LiveUpdateSettings::DefaultNamespace, transport)
        , journal(folder())
    {
        server.setKeepAlive(true);
        job.file = &file;
        job.folder = folder();
        job.name = *file.file_name;
        job.bytes = length;
    }

    QString folder() const { return dir.path() + u'/'; }

    // Serves the file's bytes as `served` has them, each request the part it asks for.
    void serve(const QByteArray &served)
    {
        server.setAnswer([served](const FaultServer::Request &request) {
            const Asked asked = askedIn(request);
            return chunkReply(served.mid(asked.offset, asked.count));
        });
    }

    // Moves the file on until it is done with; false when it is not within a few seconds.
    bool finish(FileFetch &fetch)
    {
        const QDeadlineTimer limit(10s);
        while (!fetch.perform()) {
            if (limit.hasExpired())
                return false;
            waiter.wait(std::min(fetch.retry_at(), QDeadlineTimer(100ms)));
        }
        return true;
    }

    QList<Asked> asked() const
    {
        QList<Asked> asked;
        for (const FaultServer::Request &request : server.requests())
            asked << askedIn(request);
        return asked;
    }

    QTemporaryDir dir;
    FaultServer server;
    const file_information file;
    const std::shared_ptr<HttpTransport> transport = std::make_shared<HttpTransport>();
    RequestWaiter waiter;
    const LiveUpdateClient client;
    DownloadJournal journal;
    StopFlag stop;
    StallLimit stall;
    qint64 arrived = 0;
    QStringList log;
    FetchContext context{client,
                         waiter,
                         journal,
                         stop,
                         stall,
                         arrived,
                         false,
                         false,
                         [this](const QString &line) { log << line; },
                         [](const FileJob &, qint64) {
                         }};
    FileJob job;
};

} // namespace

class tst_FileFetch : public QObject
{
    Q_OBJECT

private slots:
    void takesUpAPartialFile_data();
    void takesUpAPartialFile();
    void syncsEachFileWhereTheFileSystemCannotBeSyncedWhole_data();
    void syncsEachFileWhereTheFileSystemCannotBeSyncedWhole();
    void failedChunkIsAskedForAgainAfterAPause();
};

void tst_FileFetch::takesUpAPartialFile_data()
{
    QTest::addColumn<QByteArray>("partial");
    QTest::addColumn<QList<Asked>>("asked");
    QTest::addColumn<bool>("resumed");

    constexpr qint64 Length = 100000;
    const QByteArray data = TestSupport::pattern(Length);
    constexpr qint64 CheckFrom = 80000 - FileFetch::ResumeCheck;
    const Asked check = {CheckFrom, FileFetch::ResumeCheck};
    // The bytes before the point it is taken up at are asked for again and compared; on a
    // match the rest follows from there.
    QTest::newRow("same-bytes") << data.left(80000)
                                << QList<Asked>{check, {80000, FileFetch::ChunkSize}} << true;
    // A partial file that is not what the service has is fetched again from its first byte.
    QTest::newRow("other-bytes") << QByteArray(80000, 'x')
                                 << QList<Asked>{check, {0, FileFetch::ChunkSize}} << false;
    // Shorter than the check: all of it is checked.
    QTest::newRow("shorter-than-the-check")
        << data.left(30000) << QList<Asked>{{0, 30000}, {30000, FileFetch::ChunkSize}} << true;
}

void tst_FileFetch::takesUpAPartialFile()
{
    QFETCH(QByteArray, partial);
    QFETCH(QList<Asked>, asked);
    QFETCH(bool, resumed);

    const QByteArray data = TestSupport::pattern(100000);
    Fetching fetching(data.size());
    fetching.serve(data);
    const QString part = fetching.folder() + u".velmar-earlier.part"_qs;
    QVERIFY(writeFile(part, partial));
    fetching.job.resume_part = part;
    fetching.job.resume_at = partial.size();

    FileFetch fetch(fetching.job, fetching.context);
    QVERIFY(fetch.open());
    QVERIFY(fetching.finish(fetch));
    QVERIFY2(fetching.job.result.miss.isEmpty(), qPrintable(fetching.job.result.miss));
    QCOMPARE(fetching.asked(), asked);
    QCOMPARE(readFile(fetching.job.target()), data);
    QVERIFY(!QFileInfo::exists(part));
    const QString target = fetching.job.target();
    QCOMPARE(fetching.log, QStringList(resumed ? InstallLogLines::resumed(target, partial.size())
                                               : InstallLogLines::started_over(target)));
    // Every byte is counted once in the overall bar, whatever was fetched twice.
    QCOMPARE(fetching.arrived, data.size());
}

void tst_FileFetch::syncsEachFileWhereTheFileSystemCannotBeSyncedWhole_data()
{
    QTest::addColumn<bool>("inNewFolder");
    QTest::addColumn<bool>("resumed");
    QTest::addColumn<bool>("sync");

    QTest::newRow("beside") << false << false << true;
    QTest::newRow("in-place") << true << false << true;
    QTest::newRow("resumed") << false << true << true;
    // Where the file system is synced whole at the end, a new file needs no sync of its own.
    QTest::newRow("beside-synced-whole") << false << false << false;
    QTest::newRow("resumed-synced-whole") << false << true << false;
}

void tst_FileFetch::syncsEachFileWhereTheFileSystemCannotBeSyncedWhole()
{
    QFETCH(bool, inNewFolder);
    QFETCH(bool, resumed);
    QFETCH(bool, sync);

    Fetching fetching(10);
    fetching.context.sync = sync;
    fetching.job.in_new_folder = inNewFolder;
    if (resumed) {
        const QString part = fetching.folder() + u".velmar-earlier.part"_qs;
        QVERIFY(writeFile(part, "01234"));
        fetching.job.resume_part = part;
        fetching.job.resume_at = 5;
    }
    FileFetch fetch(fetching.job, fetching.context);
    QVERIFY(fetch.open());
    QCOMPARE(fetch.target().part_path().isEmpty(), inNewFolder);
    QCOMPARE(fetch.target().syncs(), sync);
}

void tst_FileFetch::failedChunkIsAskedForAgainAfterAPause()
{
    const QByteArray data = TestSupport::pattern(1000);
    Fetching fetching(data.size());
    const QByteArray whole = chunkReply(data).bytes;
    fetching.server.setReplies(
        {{whole, FaultServer::Behaviour::DropAfter, whole.size() / 2}, {whole}});

    FileFetch fetch(fetching.job, fetching.context);
    QVERIFY(fetch.open());
    const QDeadlineTimer limit(10s);
    while (fetching.server.requests().isEmpty() || fetch.retry_at().isForever()) {
        QVERIFY(!fetch.perform());
        QVERIFY(!limit.hasExpired());
        fetching.waiter.wait(QDeadlineTimer(100ms));
    }
    // Not at once: a service that is down is not flooded.
    QCOMPARE_GT(fetch.retry_at().remainingTime(), 100);
    QVERIFY(!fetch.perform());
    QCOMPARE(fetching.server.requests().size(), 1);

    QVERIFY(fetching.finish(fetch));
    QCOMPARE(fetching.server.requests().size(), 2);
    QCOMPARE(readFile(fetching.job.target()), data);
    QCOMPARE(fetching.job.result.line,
             InstallLogLines::file(fetching.job.target(), data.size(), 1, true));
}

QTEST_GUILESS_MAIN(tst_FileFetch)
#include "tst_filefetch.moc"
