#include "FaultServer.h"
#include "InstallTestSupport.h"
#include "TestSupport.h"
#include "installer/fetch/ByteCounts.h"
#include "installer/fetch/FileFetch.h"
#include "installer/fetch/StallLimit.h"
#include "installer/files/DownloadJournal.h"
#include "installer/report/InstallLogLines.h"
#include "installer/shared/StopFlag.h"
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

    // Serves the file's bytes as `served` has them, each request the part it asks for, with
    // `etag` as their version when it is not empty.
    void serve(const QByteArray &served, const QByteArray &etag = QByteArray())
    {
        server.setAnswer([served, etag](const FaultServer::Request &request) {
            const Asked asked = askedIn(request);
            return chunkReply(served.mid(asked.offset, asked.count), etag);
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
    ByteTally tally;
    QStringList log;
    FetchContext context{.client = client,
                         .waiter = waiter,
                         .journal = journal,
                         .stop = stop,
                         .stall = stall,
                         .tally = tally,
                         .log = [this](const QString &line) { log << line; },
                         .chunk_came =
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
    void keepsAFileInPlaceOnlyWhenTheServiceConfirmsIt_data();
    void keepsAFileInPlaceOnlyWhenTheServiceConfirmsIt();
    void checkOfAFileInPlaceThatFailsIsAskedForAgain();
    void syncsEachFileWhereTheFileSystemCannotBeSyncedWhole_data();
    void syncsEachFileWhereTheFileSystemCannotBeSyncedWhole();
    void failedChunkIsAskedForAgainAfterAPause();
};

namespace {

constexpr qint64 Probe = FileFetch::ProbeSize;
constexpr qint64 Check = FileFetch::ByteCheck;
constexpr qint64 Chunk = FileFetch::ChunkSize;

QByteArray changedAt(QByteArray bytes, qsizetype at)
{
    bytes[at] = char(bytes[at] ^ 0x55);
    return bytes;
}

} // namespace

void tst_FileFetch::takesUpAPartialFile_data()
{
    QTest::addColumn<QByteArray>("partial");
    QTest::addColumn<QByteArray>("recorded"); // the version the journal has of its bytes
    QTest::addColumn<QByteArray>("served");   // the version the service names now
    QTest::addColumn<QList<Asked>>("asked");
    QTest::addColumn<bool>("resumed");

    const QByteArray data = TestSupport::pattern(300000);
    const QByteArray taken = data.left(200000);
    const QByteArray v1 = "\"v1\"";
    const QByteArray v2 = "\"v2\"";
    // Without versions, the first and the last bytes before the point it is taken up at are
    // asked for again and compared; on a match the rest follows from there.
    const QList<Asked> bytesChecked = {{0, Check}, {200000 - Check, Check}};
    QTest::newRow("same-bytes") << taken << QByteArray() << QByteArray()
                                << bytesChecked + QList<Asked>{{200000, Chunk}} << true;
    // A partial file that is not what the service has is fetched again from its first byte.
    QTest::newRow("other-bytes-at-the-start")
        << changedAt(taken, 1000) << QByteArray() << QByteArray()
        << QList<Asked>{{0, Check}, {0, Chunk}} << false;
    QTest::newRow("other-bytes-before-the-point")
        << changedAt(taken, 199999) << QByteArray() << QByteArray()
        << bytesChecked + QList<Asked>{{0, Chunk}} << false;
    // Few bytes: all of them are checked.
    QTest::newRow("shorter-than-the-checks") << data.left(30000) << QByteArray() << QByteArray()
                                             << QList<Asked>{{0, 30000}, {30000, Chunk}} << true;
    // The version the journal recorded settles it where the service names one.
    QTest::newRow("same-version") << taken << v1 << v1 << QList<Asked>{{0, Probe}, {200000, Chunk}}
                                  << true;
    QTest::newRow("other-version-same-bytes")
        << taken << v1 << v2 << QList<Asked>{{0, Probe}, {0, Chunk}} << false;
    QTest::newRow("version-no-longer-named")
        << taken << v1 << QByteArray()
        << QList<Asked>{{0, Probe}} + bytesChecked + QList<Asked>{{200000, Chunk}} << true;
    QTest::newRow("version-named-first-now")
        << taken << QByteArray() << v1 << bytesChecked + QList<Asked>{{200000, Chunk}} << true;
}

void tst_FileFetch::takesUpAPartialFile()
{
    QFETCH(QByteArray, partial);
    QFETCH(QByteArray, recorded);
    QFETCH(QByteArray, served);
    QFETCH(QList<Asked>, asked);
    QFETCH(bool, resumed);

    const QByteArray data = TestSupport::pattern(300000);
    Fetching fetching(data.size());
    fetching.serve(data, served);
    const QString part = fetching.folder() + u".velmar-earlier.part"_qs;
    QVERIFY(writeFile(part, partial));
    fetching.job.resume_part = part;
    fetching.job.resume_at = partial.size();
    fetching.job.version = recorded;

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
    QCOMPARE(fetching.tally.done, data.size());
    // The part taken up did not come now: not in the rate.
    QCOMPARE(fetching.tally.not_fetched, resumed ? qint64(partial.size()) : 0);
    // What the file is now is known for the next run.
    QCOMPARE(fetching.job.version, served);
}

void tst_FileFetch::keepsAFileInPlaceOnlyWhenTheServiceConfirmsIt_data()
{
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("changedAt"); // of the file in place; -1 for none
    QTest::addColumn<QByteArray>("recorded");
    QTest::addColumn<QByteArray>("served");
    QTest::addColumn<QList<Asked>>("asked");
    QTest::addColumn<bool>("kept");

    const QByteArray v1 = "\"v1\"";
    const QByteArray v2 = "\"v2\"";
    constexpr qint64 Large = 200000;
    const QList<Asked> ends = {{0, Check}, {Large - Check, Check}};
    // Without versions a small file is compared whole, a large one at both ends.
    QTest::newRow("small-same") << qint64(1000) << qint64(-1) << QByteArray() << QByteArray()
                                << QList<Asked>{{0, 1000}} << true;
    QTest::newRow("small-changed") << qint64(1000) << qint64(500) << QByteArray() << QByteArray()
                                   << QList<Asked>{{0, 1000}, {0, Chunk}} << false;
    QTest::newRow("large-same") << Large << qint64(-1) << QByteArray() << QByteArray() << ends
                                << true;
    QTest::newRow("large-changed-at-its-end") << Large << Large - 1 << QByteArray() << QByteArray()
                                              << ends + QList<Asked>{{0, Chunk}} << false;
    // A version recorded settles it with a few bytes.
    QTest::newRow("same-version") << Large << qint64(-1) << v1 << v1 << QList<Asked>{{0, Probe}}
                                  << true;
    // A new build of the same length and the same first bytes is no longer the file in place.
    QTest::newRow("other-version")
        << Large << qint64(-1) << v1 << v2 << QList<Asked>{{0, Probe}, {0, Chunk}} << false;
    QTest::newRow("other-version-small")
        << qint64(1000) << qint64(-1) << v1 << v2 << QList<Asked>{{0, 1000}, {0, Chunk}} << false;
    QTest::newRow("empty") << qint64(0) << qint64(-1) << v1 << v2 << QList<Asked>{} << true;
}

void tst_FileFetch::keepsAFileInPlaceOnlyWhenTheServiceConfirmsIt()
{
    QFETCH(qint64, length);
    QFETCH(qint64, changedAt);
    QFETCH(QByteArray, recorded);
    QFETCH(QByteArray, served);
    QFETCH(QList<Asked>, asked);
    QFETCH(bool, kept);

    const QByteArray data = TestSupport::pattern(length);
    Fetching fetching(length);
    fetching.serve(data, served);
    const QString target = fetching.job.target();
    QVERIFY(writeFile(target, changedAt < 0 ? data : ::changedAt(data, changedAt)));
    fetching.job.confirm_in_place = true;
    fetching.job.version = recorded;
    const QString keptLine = InstallLogLines::kept(target, length);
    fetching.job.result.line = keptLine;

    FileFetch fetch(fetching.job, fetching.context);
    if (fetch.open())
        QVERIFY(fetching.finish(fetch));
    QVERIFY(fetching.job.fetched);
    QCOMPARE(fetching.asked(), asked);
    QCOMPARE(readFile(target), data);
    QCOMPARE(fetching.job.result.line,
             kept ? keptLine : InstallLogLines::file(target, length, 0, true));
    QCOMPARE(fetching.log,
             kept ? QStringList() : QStringList(InstallLogLines::changed_since(target)));
    QCOMPARE(fetching.job.version, length > 0 ? served : recorded);
    // The next run knows the file is there, and of which version.
    fetching.journal.flush();
    const DownloadJournal::Contents journal =
        DownloadJournal::parse(readFile(fetching.folder() + DownloadJournal::FileName));
    QCOMPARE(journal.finished.value(u"f.bin"_qs).version, length > 0 ? served : QByteArray());
}

void tst_FileFetch::checkOfAFileInPlaceThatFailsIsAskedForAgain()
{
    const QByteArray data = TestSupport::pattern(1000);
    Fetching fetching(data.size());
    const QByteArray whole = chunkReply(data).bytes;
    fetching.server.setReplies(
        {{whole, FaultServer::Behaviour::DropAfter, whole.size() / 2}, {whole}});
    const QString target = fetching.job.target();
    QVERIFY(writeFile(target, data));
    fetching.job.confirm_in_place = true;
    fetching.job.result.line = InstallLogLines::kept(target, data.size());

    FileFetch fetch(fetching.job, fetching.context);
    QVERIFY(fetch.open());
    QVERIFY(fetching.finish(fetch));
    QCOMPARE(fetching.asked(), (QList<Asked>{{0, 1000}, {0, 1000}}));
    QCOMPARE(fetching.job.result.line, InstallLogLines::kept(target, data.size()));
    QCOMPARE(readFile(target), data);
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
