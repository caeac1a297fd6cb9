/*
 * Runs the live-update mirror as a separate process through ServerProcess over temporary trees and
 * checks it from outside: through the product's own SOAP client, through QNetworkAccessManager
 * posts, and through raw sockets for what a well-behaved client never sends. initTestCase builds
 * one shared tree of awkward entries (links out of the root, bookkeeping files of a layout, a
 * Cyrillic folder) plus a separate root with one 16 MiB file, and starts one mirror on the shared
 * tree. Tests needing other options or trees start their own mirror, ended when it goes out of
 * scope. cleanupTestCase stops the shared mirror before dropping the program-folder override.
 */
#include "ServerProcess.h"
#include "TestCertificates.h"
#include "TestSupport.h"
#include "installer/files/LayoutManifest.h"
#include "liveupdate/HttpTransport.h"
#include "liveupdate/LiveUpdateSettings.h"
#include "liveupdate/ServiceDescription.h"
#include "liveupdate/SoapEnvelope.h"
#include "liveupdate/SoapXml.h"
#include "liveupdate/liveUpdate.h"
#include "platform/ProgramFolder.h"
#include "platform/VelmarError.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include <poll.h>
#include <sys/socket.h>

using Invocation = std::function<void(liveUpdateSoap &)>;
// Declared so that lambdas can travel through QTest data columns.
Q_DECLARE_METATYPE(Invocation)
// Something done to a file or folder of a tree, given its path.
using Change = std::function<void(const QString &)>;
Q_DECLARE_METATYPE(Change)

using namespace TestSupport;

namespace {

// The body of a request for the file `fileName`: get_stream_length, or get_stream of `count`
// bytes from `offset` when those are given.
QByteArray fileRequest(const QString &fileName, qint64 offset = -1, qint64 count = -1)
{
    // The offset picks the operation: the default of -1 asks get_stream_length with the file name
    // alone, while any offset of 0 or more asks get_stream with offset and count as 64-bit
    // integers.
    return SoapEnvelope::request(LiveUpdateSettings::DefaultNamespace,
                                 offset < 0 ? u"get_stream_length"_qs : u"get_stream"_qs,
                                 [&](SoapWriter &writer) {
                                     writer.text(u"file_name"_qs, fileName);
                                     if (offset >= 0) {
                                         writer.int64(u"offset"_qs, offset);
                                         writer.int64(u"count"_qs, count);
                                     }
                                 });
}

// A request with `body` for the mirror at `url`, as bytes on the wire.
QByteArray onTheWire(const QUrl &url, const QByteArray &body,
                     const QByteArray &extraHeaders = QByteArray())
{
    // Content-Length is counted from the body's bytes; each extra header must end in "\r\n", since
    // they all go before the empty line that ends the head.
    return "POST " + url.path().toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           + "Content-Type: text/xml; charset=utf-8\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
}

// A request of the contract for the mirror at `url`, as bytes on the wire.
QByteArray lengthRequest(const QUrl &url, const QByteArray &extraHeaders = QByteArray())
{
    // a.ini holds 10 bytes, so a mirror answering this puts 10 in get_stream_lengthResult.
    return onTheWire(url, fileRequest(u"a.ini"_qs), extraHeaders);
}

// A connection to the mirror at `url`, or a null pointer when none is made.
std::unique_ptr<QTcpSocket> connectTo(const QUrl &url)
{
    auto socket = std::make_unique<QTcpSocket>();
    // Only the URL's port is used; the host is always the local address.
    socket->connectToHost(QHostAddress::LocalHost, quint16(url.port()));
    if (!socket->waitForConnected(5000))
        return nullptr;
    return socket;
}

// Sends all of `bytes` before reading anything, as a client that reads its answer only once its
// request is out; false when the connection is reset first, or takes no bytes for 10 s.
bool sendWhole(QTcpSocket &socket, QByteArrayView bytes)
{
    // The raw descriptor bypasses Qt's write buffer, so bytes count as sent only once the system
    // has taken them.
    const int descriptor = int(socket.socketDescriptor());
    while (!bytes.isEmpty()) {
        pollfd writable{descriptor, POLLOUT, 0};
        // Waits up to 10000 ms for room; a timeout or poll error ends the sending as a failure.
        if (::poll(&writable, 1, 10000) <= 0)
            return false;
        // MSG_NOSIGNAL makes a reset connection return an error instead of raising SIGPIPE, which
        // would end the whole test process.
        const ssize_t sent = ::send(descriptor, bytes.data(), size_t(bytes.size()), MSG_NOSIGNAL);
        if (sent < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        // After EAGAIN or EINTR sent is -1, and max(sent, 0) slices off nothing, so the same bytes
        // are tried again.
        bytes = bytes.sliced(std::max<ssize_t>(sent, 0));
    }
    return true;
}

// Everything the server sends until it has sent `until` (or closes, or 10 s pass).
QByteArray readUntil(QTcpSocket &socket, const QByteArray &until)
{
    QByteArray received;
    const QDeadlineTimer deadline(10000);
    while (!received.contains(until) && !deadline.hasExpired()
           && socket.state() == QAbstractSocket::ConnectedState) {
        // At least 1 ms so that the wait never gets a zero or negative time while the loop runs.
        socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
        received += socket.readAll();
    }
    // The last readAll collects what arrived after the loop stopped, for instance once the peer
    // closed.
    return received + socket.readAll();
}

// A client that asks the mirror at `url` for the whole of large.bin and reads no more than the
// head of the reply, which the mirror is then still answering; or a null pointer when the
// reply does not begin as `statusLine`. `head`, when given, receives what came of the reply.
std::unique_ptr<QTcpSocket> stalledReader(const QUrl &url,
                                          const QByteArray &statusLine = "HTTP/1.1 200 ",
                                          QByteArray *head = nullptr)
{
    std::unique_ptr<QTcpSocket> socket = connectTo(url);
    if (!socket)
        return nullptr;
    // Qt would otherwise take the reply off the system's socket whenever events run.
    socket->setReadBufferSize(4096);
    // 50000000 bytes from offset 0 exceeds the 16 MiB of large.bin, so the reply is the whole file
    // and lasts as long as the client does not read it.
    socket->write(onTheWire(url, fileRequest(u"large.bin"_qs, 0, 50000000)));
    // Only up to the end of the reply's head; the body is left to fill the sockets.
    const QByteArray received = readUntil(*socket, "\r\n\r\n");
    if (head)
        *head = received;
    // A 503 or any other status yields a null pointer unless statusLine asks for that status.
    if (!received.startsWith(statusLine))
        return nullptr;
    return socket;
}

// The mirror's reply to a SOAP request with `body`, finished, or given up after 10 s.
std::unique_ptr<QNetworkReply> post(QNetworkAccessManager &manager, const QUrl &url,
                                    const QByteArray &body,
                                    const QByteArray &soapAction = QByteArray())
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("text/xml; charset=utf-8"));
    if (!soapAction.isEmpty())
        request.setRawHeader("SOAPAction", soapAction);
    std::unique_ptr<QNetworkReply> reply(manager.post(request, body));
    // qWaitFor runs the event loop; aborting after 10000 ms finishes the reply with an error, so
    // callers always get a finished reply.
    if (!QTest::qWaitFor([&reply] { return reply->isFinished(); }, 10000))
        reply->abort();
    return reply;
}

// The validator (ETag) of the mirror's reply to `body`, or what went wrong instead.
QByteArray validatorOf(const QUrl &url, const QByteArray &body)
{
    QNetworkAccessManager manager;
    const std::unique_ptr<QNetworkReply> reply = post(manager, url, body);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means no HTTP reply came; the text returned then shows the cause in a failing
    // comparison instead of an empty validator.
    if (status != 200)
        return "status " + QByteArray::number(status) + ": " + reply->readAll();
    return reply->rawHeader("ETag");
}

// A file of `bytes` at `path`, last written at `time`.
bool writeFileAt(const QString &path, const QByteArray &bytes, const QDateTime &time)
{
    QFile file(path);
    // mkpath first so nested folders exist; the time is set after writing, since writing moves it.
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly)
           && file.write(bytes) == bytes.size()
           && file.setFileTime(time, QFileDevice::FileModificationTime);
}

// The manifest velmar_install_cli --layout leaves at the top of `root`, of its file `name` as it
// is now.
void writeManifest(const QString &root, const QString &name)
{
    const QString path = root + u'/' + name;
    LayoutManifest manifest;
    manifest.service = u"http://vendor"_qs;
    // The key uses '/' and the stored name '\\'; size, SHA-256 and modified_ns are read from the
    // file as it is when this runs, so a later change to the file makes it disagree with the
    // manifest.
    manifest.files.insert(name, {QString(name).replace(u'/', u'\\'), QFileInfo(path).size(),
                                 sha256_of(path), QDateTime::currentDateTimeUtc(),
                                 "\"from-vendor\"", modified_ns_of(path)});
    manifest.write(root + u'/');
}

// The validator a mirror gives a file of `bytes` that a manifest vouches for.
QByteArray vouchedValidator(const QByteArray &bytes)
{
    // For pattern(1000) this is "\"sha256-" followed by 64 hex digits and a closing quote.
    return "\"sha256-" + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + '"';
}

// Removes the folder `root` with what is in it, whatever its permissions and names.
void removeTree(const QString &root)
{
    namespace fs = std::filesystem;
    // The error_code overloads keep the filesystem calls from throwing; an error simply stops the
    // walk.
    std::error_code error;
    // Each folder is opened to the owner before the walk goes into it.
    for (auto entry =
             fs::recursive_directory_iterator(QFile::encodeName(root).toStdString(), error);
         !error && entry != fs::recursive_directory_iterator(); entry.increment(error))
        fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(QFile::encodeName(root).toStdString(), error);
}

// The mirror's memory in use (VmRSS) in KiB, or -1 where the system does not tell it.
qint64 residentKiB(qint64 pid)
{
    // Read from /proc, which exists on Linux; elsewhere the open fails and -1 is returned.
    QFile status(u"/proc/%1/status"_qs.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace

// Each test either uses the shared mirror over m_root or starts its own ServerProcess with other
// options, which ends when the test returns.
class tst_LiveUpdateMirror : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void listsTheTree();
    void streamsFilesInChunks_data();
    void streamsFilesInChunks();
    void streamLength();
    void tagsRepliesWithTheFilesIdentity();
    void validatorFollowsTheFile_data();
    void validatorFollowsTheFile();
    void copiesAgreeOnTheValidator();
    void copiesLaidOutApartAgreeOnTheValidator();
    void manifestVouchesForTheFileAsItSawIt_data();
    void manifestVouchesForTheFileAsItSawIt();
    void manifestIsReadAgainWhenItChanges();
    void reportsWhatItCannotServe_data();
    void reportsWhatItCannotServe();
    void neverServesOutsideItsRoot_data();
    void neverServesOutsideItsRoot();
    void refusesOtherOperations_data();
    void refusesOtherOperations();
    void answersTheSuiteVersion_data();
    void answersTheSuiteVersion();
    void refusesBadRequests_data();
    void refusesBadRequests();
    void refusesHostileRequests_data();
    void refusesHostileRequests();
    void answersAClientThatIsStillSending_data();
    void answersAClientThatIsStillSending();
    void dropsWhatFollowsItsAnswerWithinABound();
    void closesIdleConnections();
    void givesTheHeadADeadlineOfItsOwn();
    void honoursConnectionClose_data();
    void honoursConnectionClose();
    void servesLegitimateClientsAtTheConnectionCap_data();
    void servesLegitimateClientsAtTheConnectionCap();
    void answers503WhenEveryConnectionIsBusy();
    void refusalReadsTheRequestAndSaysWhenToAskAgain();
    void capsConnectionsPerClient();
    void answersABalancersCheck_data();
    void answersABalancersCheck();
    void boundsWhatWaitsForStalledReaders();
    void servesItsServiceDescription();
    void otherNamespace();
    void commandLineErrors_data();
    void commandLineErrors();
    void endsCleanlyOnSigterm();

private:
    void writeFile(const QString &relative, const QByteArray &bytes);
    // A fresh SOAP client for the shared mirror at every call, as the installer makes one per
    // chunk.
    std::unique_ptr<liveUpdateSoap> client() const;

    QTemporaryDir m_dir;
    QString m_root;
    QString m_largeRoot; // one file, large.bin, larger than a socket holds
    // Started in initTestCase over m_root with no other option, and reset in cleanupTestCase.
    std::unique_ptr<ServerProcess> m_mirror;
};

void tst_LiveUpdateMirror::writeFile(const QString &relative, const QByteArray &bytes)
{
    // QVERIFY and QCOMPARE here return from writeFile only; the failure is still recorded for the
    // test.
    const QString path = m_root + u'/' + relative;
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

void tst_LiveUpdateMirror::initTestCase()
{
    // The override points the program folder at m_dir, where otherNamespace later writes and
    // removes a settings file.
    ProgramFolder::setOverride(m_dir.path()); // no settings file: the default namespace
    m_root = m_dir.filePath(u"root"_qs);
    writeFile(u"a.ini"_qs, "[s]\r\nk=v\r\n");
    writeFile(u"LOGIN.GDB"_qs, pattern(1000));
    // 1000001 bytes, so chunked reads do not divide it evenly.
    writeFile(u"Bin/big.bin"_qs, pattern(1000001));
    writeFile(u"Bin/empty.dat"_qs, QByteArray());
    // A Cyrillic folder name checks names beyond ASCII through listing and streaming.
    writeFile(u"Bin/\u041f\u0430\u043f\u043a\u0430/deep.txt"_qs, "deep");
    // What velmar_install_cli --layout keeps at the top of a site's copy, beside the suite.
    writeFile(u".velmar-layout.json"_qs, "{\"files\": []}");
    writeFile(u".velmar_install.journal"_qs, "velmar-install-journal 1\n");
    // Only the manifest at the top of the root is bookkeeping; this one is an ordinary 34-byte
    // file and is listed.
    writeFile(u"Bin/.velmar-layout.json"_qs, "a file of the suite's, deeper down");
    // A refresh of the copy going on: the partial file of Bin/new.bin.
    writeFile(u"Bin/.velmar-1a2b3c.part"_qs, "half of new.bin");
    QVERIFY(QDir().mkpath(m_root + u"/Options/Languages/Empty"_qs));
    // Written through "..", so outside.txt lies in m_dir beside the root, not inside it.
    writeFile(u"../outside.txt"_qs, "secret");
    // link.txt leads to the outside file and Bin/up to the root's parent; neither may lead the
    // mirror out of its root.
    QVERIFY(QFile::link(m_dir.filePath(u"outside.txt"_qs), m_root + u"/link.txt"_qs));
    QVERIFY(QFile::link(m_dir.path(), m_root + u"/Bin/up"_qs));
    m_largeRoot = m_dir.filePath(u"large"_qs);
    // The same "../" trick puts large.bin in m_largeRoot; at 16 MiB it is larger than sockets
    // hold, so a client that stops reading keeps its connection busy.
    writeFile(u"../large/large.bin"_qs, pattern(16 * 1024 * 1024));
    m_mirror = std::make_unique<ServerProcess>(ServerProcess::mirrorProgram(),
                                               QStringList{u"--root"_qs, m_root});
    QVERIFY2(m_mirror->isReady(), qPrintable(m_mirror->output()));
    QCOMPARE(m_mirror->url().host(), u"127.0.0.1"_qs);
    QCOMPARE(m_mirror->url().path(), u"/ComunicationService/liveUpdate.asmx"_qs);
}

void tst_LiveUpdateMirror::cleanupTestCase()
{
    // Stops the mirror before the override is cleared, while the folder it read is still set.
    m_mirror.reset();
    ProgramFolder::setOverride(QString());
}

std::unique_ptr<liveUpdateSoap> tst_LiveUpdateMirror::client() const
{
    // false asks for the plain endpoint; servesItsServiceDescription passes true with a "?wsdl"
    // URL instead.
    return get_live_update_service(false, m_mirror->url().toString());
}

void tst_LiveUpdateMirror::listsTheTree()
{
    const dir_info root = client()->get_install_files_information();
    QStringList files;
    for (const file_information &file : *root.files)
        files << *file.file_name + u':' + QString::number(file.length);
    // Only two files show at the top: the link to the outside file, the layout manifest and the
    // install journal are left out; "LOGIN.GDB" comes before "a.ini" in byte order.
    QCOMPARE(files, QStringList({u"LOGIN.GDB:1000"_qs, u"a.ini:10"_qs}));

    QStringList folders;
    for (const dir_info &folder : *root.directories)
        folders << *folder.name_;
    // Options is listed although it holds only empty folders.
    QCOMPARE(folders, QStringList({u"Bin"_qs, u"Options"_qs}));

    const dir_info &bin = root.directories->at(0);
    QStringList binFiles;
    for (const file_information &file : *bin.files)
        binFiles << *file.file_name + u':' + QString::number(file.length);
    // Names are paths from the root with backslashes; Bin's manifest-named file is listed while
    // the .part file of a refresh is not.
    QCOMPARE(binFiles, QStringList({u"Bin\\.velmar-layout.json:34"_qs, u"Bin\\big.bin:1000001"_qs,
                                    u"Bin\\empty.dat:0"_qs}));
    QCOMPARE(int(bin.directories->size()), 1); // the link leading up is not listed
    const dir_info &cyrillic = bin.directories->front();
    QCOMPARE(*cyrillic.name_, u"\u041f\u0430\u043f\u043a\u0430"_qs);
    QCOMPARE(*cyrillic.files->front().file_name,
             u"Bin\\\u041f\u0430\u043f\u043a\u0430\\deep.txt"_qs);

    // Three levels down to an empty folder, which lists no files and no subfolders.
    const dir_info &empty = root.directories->at(1).directories->front().directories->front();
    QCOMPARE(*empty.name_, u"Empty"_qs);
    // An empty folder leaves both elements unspecified rather than sending empty lists.
    QVERIFY(!empty.files.isSpecified());
    QVERIFY(!empty.directories.isSpecified());
}

void tst_LiveUpdateMirror::streamsFilesInChunks_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<qint64>("chunk");
    QTest::addColumn<QByteArray>("expected");

    // With chunks of 300001, big.bin comes as three full chunks (900003 bytes) and one of 99998,
    // then an empty chunk ends the loop.
    QTest::newRow("big-odd-chunks") << u"Bin\\big.bin"_qs << qint64(300001) << pattern(1000001);
    QTest::newRow("one-chunk") << u"LOGIN.GDB"_qs << qint64(50000000) << pattern(1000);
    // Ten calls of one byte each, then an eleventh that returns 0.
    QTest::newRow("chunk-of-one-byte") << u"a.ini"_qs << qint64(1) << QByteArray("[s]\r\nk=v\r\n");
    // The first call already returns 0, and the assembled file is empty.
    QTest::newRow("empty-file") << u"Bin\\empty.dat"_qs << qint64(50000000) << QByteArray();
    QTest::newRow("cyrillic-name")
        << u"Bin\\\u041f\u0430\u043f\u043a\u0430\\deep.txt"_qs << qint64(3) << QByteArray("deep");
}

void tst_LiveUpdateMirror::streamsFilesInChunks()
{
    QFETCH(QString, fileName);
    QFETCH(qint64, chunk);
    QFETCH(QByteArray, expected);
    // As the installer does: a fresh client per chunk until an empty chunk ends the file.
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    for (;;) {
        // The offset is what has arrived so far, so each chunk continues where the last one ended.
        const qint64 got = client()->get_stream_into(fileName, file.size(), chunk, file);
        QVERIFY(got <= chunk);
        if (got == 0)
            break;
    }
    QCOMPARE(file.data(), expected);
    // The plain call returns the same bytes.
    QCOMPARE(client()->get_stream(fileName, 0, chunk), expected.left(chunk));
    // An offset past the end, such as 1000006 for big.bin, gives no bytes rather than a failure.
    QCOMPARE(client()->get_stream(fileName, expected.size() + 5, chunk), QByteArray());
}

void tst_LiveUpdateMirror::streamLength()
{
    QCOMPARE(client()->get_stream_length(u"Bin\\big.bin"_qs), 1000001);
    QCOMPARE(client()->get_stream_length(u"Bin\\empty.dat"_qs), 0);
}

void tst_LiveUpdateMirror::tagsRepliesWithTheFilesIdentity()
{
    // Every reply about a file carries one strong validator: size (1000001 is f4241) and
    // modification time, in hex.
    const QUrl url = m_mirror->url();
    // 1000001 in hex is f4241, so the validator begins with "f4241-".
    const QByteArray validator = validatorOf(url, fileRequest(u"Bin\\big.bin"_qs, 0, 300001));
    QVERIFY2(QRegularExpression(u"^\"f4241-[0-9a-f]+\"$"_qs)
                 .match(QString::fromLatin1(validator))
                 .hasMatch(),
             validator.constData());
    // A chunk in the middle, a chunk from the very end (no bytes) and the length query all carry
    // the validator of the first chunk.
    QCOMPARE(validatorOf(url, fileRequest(u"Bin\\big.bin"_qs, 300001, 300001)), validator);
    QCOMPARE(validatorOf(url, fileRequest(u"Bin\\big.bin"_qs, 1000001, 300001)), validator);
    QCOMPARE(validatorOf(url, fileRequest(u"Bin\\big.bin"_qs)), validator);
    // a.ini differs in size, and so in validator.
    QVERIFY(validatorOf(url, fileRequest(u"a.ini"_qs, 0, 10)) != validator);
}

void tst_LiveUpdateMirror::validatorFollowsTheFile_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("changes");
    QTest::newRow("untouched") << Change([](const QString &) {}) << false;
    // Moves only the modification time 60 s back; the bytes stay the same.
    QTest::newRow("modified") << Change([](const QString &path) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(file.fileTime(QFileDevice::FileModificationTime).addSecs(-60),
                                 QFileDevice::FileModificationTime));
    }) << true;
    // Appending "!" grows the file from 1000 to 1001 bytes.
    QTest::newRow("grown") << Change([](const QString &path) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write("!"), 1);
    }) << true;
    // The same bytes in another file, put in its place.
    QTest::newRow("replaced") << Change([](const QString &path) {
        QVERIFY(QFile::copy(path, path + u".new"_qs));
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(path + u".new"_qs, path));
    }) << true;
}

void tst_LiveUpdateMirror::validatorFollowsTheFile()
{
    QFETCH(Change, change);
    QFETCH(bool, changes);
    QTemporaryDir root;
    const QString path = root.filePath(u"file.dat"_qs);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(pattern(1000)), 1000);
    file.close();
    ServerProcess mirror(ServerProcess::mirrorProgram(), {u"--root"_qs, root.path()});
    QVERIFY2(mirror.isReady(), qPrintable(mirror.output()));
    const QByteArray request = fileRequest(u"file.dat"_qs, 0, 500);
    // Taken with the mirror already running, so the mirror must notice the change on its own.
    const QByteArray before = validatorOf(mirror.url(), request);
    QVERIFY(before.startsWith('"'));
    change(path);
    // A failed check inside the change returns only from its lambda, so the test stops here
    // instead of comparing.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(validatorOf(mirror.url(), request) != before, changes);
}

void tst_LiveUpdateMirror::copiesAgreeOnTheValidator()
{
    // Two mirrors over copies of one tree, as behind one balancer: every chunk of a file may
    // come from either, so both must name its version alike.
    const QString cp = QStandardPaths::findExecutable(u"cp"_qs);
    if (cp.isEmpty())
        QSKIP("No cp here.");
    QTemporaryDir copies;
    const QString first = copies.filePath(u"first"_qs);
    const QString second = copies.filePath(u"second"_qs);
    QVERIFY(QDir().mkpath(first));
    {
        QFile file(first + u"/file.dat"_qs);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(pattern(1000)) == 1000);
    }
    // cp -a keeps the modification time, so both copies share size and time.
    QCOMPARE(QProcess::execute(cp, {u"-a"_qs, first, second}), 0);
    ServerProcess one(ServerProcess::mirrorProgram(), {u"--root"_qs, first});
    ServerProcess other(ServerProcess::mirrorProgram(), {u"--root"_qs, second});
    QVERIFY2(one.isReady() && other.isReady(), qPrintable(one.output() + other.output()));
    const QByteArray request = fileRequest(u"file.dat"_qs, 0, 500);
    const QByteArray validator = validatorOf(one.url(), request);
    QVERIFY(validator.startsWith('"'));
    QCOMPARE(validatorOf(other.url(), request), validator);
}

void tst_LiveUpdateMirror::copiesLaidOutApartAgreeOnTheValidator()
{
    // Two copies of one tree, each laid out from the service on its own: the same bytes, written
    // at other times.
    QTemporaryDir copies;
    const QString first = copies.filePath(u"first"_qs);
    const QString second = copies.filePath(u"second"_qs);
    // The same bytes, written 60 s apart: without manifests the two size-and-time validators would
    // differ.
    const QDateTime time = QDateTime::currentDateTimeUtc();
    const QByteArray bytes = pattern(1000);
    QVERIFY(writeFileAt(first + u"/Bin/file.dat"_qs, bytes, time));
    QVERIFY(writeFileAt(second + u"/Bin/file.dat"_qs, bytes, time.addSecs(-60)));
    // Each manifest records its own copy's time and hash, so each vouches for its own file.
    writeManifest(first, u"Bin/file.dat"_qs);
    writeManifest(second, u"Bin/file.dat"_qs);
    ServerProcess one(ServerProcess::mirrorProgram(), {u"--root"_qs, first});
    ServerProcess other(ServerProcess::mirrorProgram(), {u"--root"_qs, second});
    QVERIFY2(one.isReady() && other.isReady(), qPrintable(one.output() + other.output()));
    for (const QByteArray &request :
         {fileRequest(u"Bin\\file.dat"_qs), fileRequest(u"Bin\\file.dat"_qs, 500, 500)}) {
        QCOMPARE(validatorOf(one.url(), request), vouchedValidator(bytes));
        QCOMPARE(validatorOf(other.url(), request), vouchedValidator(bytes));
    }
}

void tst_LiveUpdateMirror::manifestVouchesForTheFileAsItSawIt_data()
{
    QTest::addColumn<Change>("change"); // to the copy's root, after its manifest was written
    QTest::addColumn<bool>("vouched");

    // Where a copy keeps its layout manifest, at the top of its root.
    const auto manifest = [](const QString &root) {
        return root + u"/.velmar-layout.json"_qs;
    };
    QTest::newRow("as-laid-out") << Change([](const QString &) {}) << true;
    // Changed by hand since: the same size, another time.
    QTest::newRow("written-since") << Change([](const QString &root) {
        // pattern(999) plus "!" keeps the 1000 bytes but not the contents or time the manifest
        // recorded.
        QVERIFY(writeFileAt(root + u"/file.dat"_qs, pattern(999) + "!",
                            QDateTime::currentDateTimeUtc().addSecs(-60)));
    }) << false;
    QTest::newRow("manifest-not-json") << Change([manifest](const QString &root) {
        QFile file(manifest(root));
        // The manifest cut off in the middle, so it is no longer JSON.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("{\"files\": [ oops") > 0);
    }) << false;
    QTest::newRow("manifest-of-another-format") << Change([manifest](const QString &root) {
        QFile file(manifest(root));
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray json = file.readAll();
        QVERIFY(json.startsWith("{\"format\":2,"));
        // {"format":2, is exactly 12 bytes, so writing {"format":3, over it from position 0 leaves
        // the rest of the manifest untouched.
        QVERIFY(file.seek(0) && file.write(QByteArray(json).replace(0, 12, "{\"format\":3,")));
    }) << false;
    // What a link leads to is none of the copy's, whatever it says.
    QTest::newRow("manifest-through-a-link") << Change([manifest](const QString &root) {
        // The manifest leaves the root for its parent, and a link to it takes its place.
        QVERIFY(QFile::rename(manifest(root), root + u"/../elsewhere.json"_qs));
        QVERIFY(QFile::link(root + u"/../elsewhere.json"_qs, manifest(root)));
    }) << false;
}

void tst_LiveUpdateMirror::manifestVouchesForTheFileAsItSawIt()
{
    QFETCH(Change, change);
    QFETCH(bool, vouched);
    QTemporaryDir dir;
    const QString root = dir.filePath(u"copy"_qs);
    QVERIFY(writeFileAt(root + u"/file.dat"_qs, pattern(1000), QDateTime::currentDateTimeUtc()));
    writeManifest(root, u"file.dat"_qs);
    change(root);
    if (QTest::currentTestFailed())
        return;
    ServerProcess mirror(ServerProcess::mirrorProgram(), {u"--root"_qs, root});
    QVERIFY2(mirror.isReady(), qPrintable(mirror.output()));
    const QByteArray validator = validatorOf(mirror.url(), fileRequest(u"file.dat"_qs));
    if (vouched) {
        QCOMPARE(validator, vouchedValidator(pattern(1000)));
    } else {
        // The file's size (1000 is 3e8) and time.
        QVERIFY2(validator.startsWith("\"3e8-"), validator.constData());
    }
}

void tst_LiveUpdateMirror::manifestIsReadAgainWhenItChanges()
{
    QTemporaryDir root;
    QVERIFY(
        writeFileAt(root.filePath(u"file.dat"_qs), pattern(1000), QDateTime::currentDateTimeUtc()));
    ServerProcess mirror(ServerProcess::mirrorProgram(), {u"--root"_qs, root.path()});
    QVERIFY2(mirror.isReady(), qPrintable(mirror.output()));
    const QByteArray request = fileRequest(u"file.dat"_qs);
    // No manifest yet, so the validator is the size-and-time one beginning with "3e8-".
    QVERIFY(validatorOf(mirror.url(), request).startsWith("\"3e8-"));
    // A layout of the copy ends with its manifest, while the mirror serves it.
    writeManifest(root.path(), u"file.dat"_qs);
    // Polls up to 5000 ms with a new request each time until the running mirror picks up the
    // manifest written beside it.
    QVERIFY(QTest::qWaitFor(
        [&] { return validatorOf(mirror.url(), request) == vouchedValidator(pattern(1000)); },
        5000));
}

void tst_LiveUpdateMirror::reportsWhatItCannotServe_data()
{
    QTest::addColumn<Change>("makeGaps");
    QTest::addColumn<QStringList>("named");
    QTest::addColumn<QString>("more");
    QTest::addColumn<QString>("unreadableFile");

    const auto unreadable = [](const QString &path) {
        // No permission bits at all, for owner, group or others.
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    };
    const auto write = [](const QString &path) {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    };
    QTest::newRow("folder-it-cannot-read") << Change([=](const QString &root) {
        write(root + u"/Bin/Locked/inside.dat"_qs);
        unreadable(root + u"/Bin/Locked"_qs);
    }) << QStringList{u"the folder \"Bin\\Locked\" cannot be read: "_qs}
                                           << QString() << QString();
    // Qt cannot make such a name; the C library takes the bytes as they are.
    QTest::newRow("name-not-utf-8") << Change([](const QString &root) {
        // The expected message shows this byte escaped as \xE9.
        std::FILE *file = std::fopen(QFile::encodeName(root + u"/Bin/"_qs) + "caf\xe9.txt", "w");
        QVERIFY(file);
        std::fclose(file);
    }) << QStringList{u"the name \"Bin\\caf\\xE9.txt\" is not valid UTF-8"_qs}
                                    << QString() << QString();
    QTest::newRow("file-it-cannot-read") << Change([=](const QString &root) {
        write(root + u"/Bin/secret.dat"_qs);
        unreadable(root + u"/Bin/secret.dat"_qs);
    }) << QStringList{u"the file \"Bin\\secret.dat\" cannot be read"_qs}
                                         << QString() << u"Bin\\secret.dat"_qs;
    // Eight unreadable files: the listing names the first five and ends "; and 3 more." (8 - 5).
    QStringList many;
    for (int i = 1; i <= 8; ++i)
        many << u"the file \"Bin\\secret%1.dat\" cannot be read"_qs.arg(i);
    QTest::newRow("more-than-a-fault-names") << Change([=](const QString &root) {
        for (int i = 1; i <= 8; ++i) {
            write(root + u"/Bin/secret%1.dat"_qs.arg(i));
            unreadable(root + u"/Bin/secret%1.dat"_qs.arg(i));
        }
    }) << many << u"; and 3 more."_qs << u"Bin\\secret8.dat"_qs;
}

void tst_LiveUpdateMirror::reportsWhatItCannotServe()
{
    QFETCH(Change, makeGaps);
    QFETCH(QStringList, named);
    QFETCH(QString, more);
    QFETCH(QString, unreadableFile);
    QTemporaryDir dir;
    const QString root = dir.filePath(u"root"_qs);
    QVERIFY(QDir().mkpath(root + u"/Bin"_qs));
    QFile ini(root + u"/a.ini"_qs);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    QCOMPARE(ini.write("[s]\r\nk=v\r\n"), 10);
    ini.close();
    // Set up before the gaps are made, so the tree is removed with its permissions opened again
    // however the test returns.
    const auto cleanUp = qScopeGuard([&root] { removeTree(root); });
    makeGaps(root);
    if (QTest::currentTestFailed())
        return;

    // Permission bits do not bind root, whom the tests may run as: the mirror then runs as
    // nobody, for whom they do, and who must be able to reach the tree.
    QString program = ServerProcess::mirrorProgram();
    QStringList arguments = {u"--root"_qs, root};
    QFile probe(dir.filePath(u"probe"_qs));
    QVERIFY(probe.open(QIODevice::WriteOnly));
    probe.close();
    QVERIFY(probe.setPermissions(QFileDevice::Permissions()));
    // A file without permission bits that still opens for reading means the test runs as a user
    // those bits do not bind.
    if (probe.open(QIODevice::ReadOnly)) {
        const QString setpriv = QStandardPaths::findExecutable(u"setpriv"_qs);
        if (setpriv.isEmpty())
            QSKIP("runs as a user whom permissions do not bind, and has no setpriv to be another");
        // setpriv runs the mirror as user and group 65534 with no other groups; the mirror program
        // and its arguments follow setpriv's own.
        arguments =
            QStringList{u"--reuid=65534"_qs, u"--regid=65534"_qs, u"--clear-groups"_qs, program}
            + arguments;
        program = setpriv;
        // Execute permission for others lets that user pass through the temporary folder into the
        // tree.
        QVERIFY(QFile::setPermissions(dir.path(),
                                      QFile::permissions(dir.path()) | QFileDevice::ExeOther));
    }

    // It starts, and says at once what it cannot serve.
    const ServerProcess mirror(program, arguments, QProcess::MergedChannels);
    QVERIFY2(mirror.isReady(), qPrintable(mirror.output()));
    for (const QString &gap : named)
        QVERIFY2(mirror.output().contains(gap), qPrintable(mirror.output()));

    // Its listing is a fault that names the first few; its other files are served.
    const std::unique_ptr<liveUpdateSoap> client =
        get_live_update_service(false, mirror.url().toString());
    const QString failure = failureOf([&] { client->get_install_files_information(); });
    QVERIFY2(failure.startsWith(u"The live-update service reported a fault: The mirror cannot "
                                "serve all of its tree: "_qs),
             qPrintable(failure));
    // The fault names at most five gaps; min covers rows with fewer.
    for (const QString &gap : named.first(std::min<qsizetype>(named.size(), 5)))
        QVERIFY2(failure.contains(gap), qPrintable(failure));
    // With no "more" text, the fault ends with a plain full stop.
    QVERIFY2(failure.endsWith(more.isEmpty() ? u"."_qs : more), qPrintable(failure));
    // An empty failure means the call succeeded: a.ini is still served.
    QCOMPARE(failureOf([&] { client->get_stream_length(u"a.ini"_qs); }), QString());
    if (!unreadableFile.isEmpty()) {
        const QString readFailure = failureOf([&] { client->get_stream(unreadableFile, 0, 10); });
        QVERIFY2(readFailure.contains(u"The mirror cannot read \"%1\""_qs.arg(unreadableFile)),
                 qPrintable(readFailure));
    }
}

void tst_LiveUpdateMirror::neverServesOutsideItsRoot_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("parent") << u"..\\outside.txt"_qs;
    QTest::newRow("parent-inside-path") << u"Bin\\..\\..\\outside.txt"_qs;
    QTest::newRow("forward-slashes") << u"Bin/../../outside.txt"_qs;
    // An absolute path to the very file that lies outside the root.
    QTest::newRow("absolute-posix") << m_dir.filePath(u"outside.txt"_qs);
    QTest::newRow("absolute-windows") << u"C:\\Windows\\win.ini"_qs;
    QTest::newRow("leading-backslash") << u"\\etc\\passwd"_qs;
    QTest::newRow("link-to-outside-file") << u"link.txt"_qs;
    QTest::newRow("through-linked-folder") << u"Bin\\up\\outside.txt"_qs;
    QTest::newRow("folder-not-file") << u"Bin"_qs;
    QTest::newRow("missing") << u"nothing.txt"_qs;
    QTest::newRow("empty") << QString();
    QTest::newRow("control-character") << u"a.ini\n"_qs;
    // Bookkeeping files at the top of the root, and the partial file of a refresh, are never
    // served, though they lie inside.
    QTest::newRow("layout-manifest") << u".velmar-layout.json"_qs;
    QTest::newRow("install-journal") << u".velmar_install.journal"_qs;
    QTest::newRow("partial-file") << u"Bin\\.velmar-1a2b3c.part"_qs;
}

void tst_LiveUpdateMirror::neverServesOutsideItsRoot()
{
    QFETCH(QString, fileName);
    // Every case gets the same "has no file" answer, whether the file exists outside, is a folder,
    // or is missing.
    const QString expected = u"The live-update service reported a fault: The mirror has no file"_qs;
    QString failure = failureOf([&] { client()->get_stream(fileName, 0, 100); });
    QVERIFY2(failure.startsWith(expected), qPrintable(failure));
    failure = failureOf([&] { client()->get_stream_length(fileName); });
    QVERIFY2(failure.startsWith(expected), qPrintable(failure));
}

void tst_LiveUpdateMirror::refusesOtherOperations_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<Invocation>("invoke");
    QTest::newRow("send_email") << u"send_email"_qs << Invocation([](liveUpdateSoap &c) {
        c.send_email({}, {}, {}, {}, {});
    });
    QTest::newRow("get_print_install_files_information")
        << u"get_print_install_files_information"_qs
        << Invocation([](liveUpdateSoap &c) { c.get_print_install_files_information(); });
    QTest::newRow("get_predefine_database_data_fb4")
        << u"get_predefine_database_data_fb4"_qs << Invocation([](liveUpdateSoap &c) {
               c.get_predefine_database_data_fb4({}, {}, false, {});
           });
    // Offered only when the mirror is given the suite's version.
    QTest::newRow("get_live_update_version")
        << u"get_live_update_version"_qs
        << Invocation([](liveUpdateSoap &c) { c.get_live_update_version(false, 0); });
}

void tst_LiveUpdateMirror::refusesOtherOperations()
{
    QFETCH(QString, operation);
    QFETCH(Invocation, invoke);
    // A fresh client for each call, as client() gives.
    const QString failure = failureOf([&] { invoke(*client()); });
    QCOMPARE(failure,
             u"The live-update service reported a fault: The live-update mirror does not offer "_qs
                 + operation + u'.');
}

void tst_LiveUpdateMirror::answersTheSuiteVersion_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<double>("version");
    // 6.12 has no exact binary form, so the answer must equal the double that the literal yields.
    QTest::newRow("decimals") << u"6.12"_qs << 6.12;
    QTest::newRow("whole-number") << u"7"_qs << 7.0;
    // Zero is accepted, while -1 is refused in commandLineErrors.
    QTest::newRow("zero") << u"0"_qs << 0.0;
}

void tst_LiveUpdateMirror::answersTheSuiteVersion()
{
    QFETCH(QString, option);
    QFETCH(double, version);
    ServerProcess mirror(ServerProcess::mirrorProgram(),
                         {u"--root"_qs, m_root, u"--suite-version"_qs, option});
    QVERIFY2(mirror.isReady(), qPrintable(mirror.output()));
    const std::unique_ptr<liveUpdateSoap> client =
        get_live_update_service(false, mirror.url().toString());
    // Every edition and level is told the version of the one copy the mirror serves; the very
    // number given, not one near it.
    for (const auto &[demo, firmLevel] : {std::pair(false, 0), std::pair(true, 7)}) {
        const double answered = client->get_live_update_version(demo, firmLevel);
        // 17 significant digits show any difference between the answer and the expected double.
        QVERIFY2(answered == version, qPrintable(QString::number(answered, 'g', 17)));
    }
}

void tst_LiveUpdateMirror::refusesBadRequests_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("soapAction");
    QTest::addColumn<QString>("fault");

    const QByteArray start =
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>";
    const QByteArray end = "</soap:Body></soap:Envelope>";
    QTest::newRow("not-xml") << QByteArray("hello") << QByteArray() << u"not well-formed"_qs;
    // Refused for the declaration itself, though the document is well-formed; the entity is never
    // expanded.
    QTest::newRow("doctype") << QByteArray("<!DOCTYPE a [<!ENTITY b \"c\">]><a>&b;</a>")
                             << QByteArray() << u"document type declaration"_qs;
    QTest::newRow("other-namespace") << start + "<get_stream xmlns=\"urn:x\"/>" + end
                                     << QByteArray() << u"not in the service namespace"_qs;
    // The right namespace, so the refusal comes from the unknown operation name.
    QTest::newRow("unknown-operation")
        << start + "<format_disk xmlns=\"http://tempuri.org/\"/>" + end << QByteArray()
        << u"has no operation format_disk"_qs;
    QTest::newRow("missing-parameter")
        << start
               + "<get_stream "
                 "xmlns=\"http://tempuri.org/\"><file_name>a.ini</file_name></get_stream>"
               + end
        << QByteArray() << u"lacks the parameter \"offset\""_qs;
    QTest::newRow("negative-offset")
        << start
               + "<get_stream xmlns=\"http://tempuri.org/\"><file_name>a.ini</file_name>"
                 "<offset>-1</offset><count>5</count></get_stream>"
               + end
        << QByteArray() << u"must not be negative"_qs;
    // The SOAPAction header names get_stream while the body asks get_stream_length.
    QTest::newRow("soapaction-of-other-operation")
        << start
               + "<get_stream_length "
                 "xmlns=\"http://tempuri.org/\"><file_name>a.ini</file_name></get_stream_length>"
               + end
        << QByteArray("\"http://tempuri.org/get_stream\"") << u"does not name the operation"_qs;
}

void tst_LiveUpdateMirror::refusesBadRequests()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, soapAction);
    QFETCH(QString, fault);
    QNetworkAccessManager manager;
    const std::unique_ptr<QNetworkReply> reply = post(manager, m_mirror->url(), body, soapAction);
    QVERIFY(reply->isFinished());
    // Every refusal here comes as a SOAP fault with status 500.
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 500);
    const XmlElement document = parseXmlDocument(reply->readAll(), u"The reply"_qs);
    const QString failure = failureOf([&] {
        // Each reply here is a fault, which responseElement turns into a failure carrying its
        // text; the operation name "x" is never reached.
        SoapEnvelope::responseElement(document, LiveUpdateSettings::DefaultNamespace, u"x"_qs);
    });
    QVERIFY2(failure.contains(fault), qPrintable(failure));
}

void tst_LiveUpdateMirror::refusesHostileRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("statusLine");
    QTest::addColumn<QByteArray>("text");

    const qsizetype deep = 30000;
    // 30000 nested elements are 210000 bytes, well under 1 MiB, so the depth bound of 512 refuses
    // them, not the size.
    const QByteArray nested = QByteArray("<a>").repeated(deep) + QByteArray("</a>").repeated(deep);
    const QByteArray post = "POST /ComunicationService/liveUpdate.asmx HTTP/1.1\r\n"
                            "Host: 127.0.0.1\r\nContent-Type: text/xml\r\n";
    QTest::newRow("deep-nesting") << post + "Content-Length: " + QByteArray::number(nested.size())
                                         + "\r\n\r\n" + nested
                                  << QByteArray("HTTP/1.1 500 ")
                                  << QByteArray("The request nests elements more than 512 deep.");
    // Refused on its length alone: none of the body is ever sent.
    QTest::newRow("body-of-a-gigabyte")
        << post + "Content-Length: 1073741824\r\n\r\n"
        << QByteArray("HTTP/1.1 413 ") << QByteArray("larger than 1048576 bytes");
    QByteArray chunked = post + "Transfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 20; ++i)
        chunked += "10000\r\n" + QByteArray(0x10000, ' ') + "\r\n";
    QTest::newRow("chunked-body-past-the-bound")
        << chunked << QByteArray("HTTP/1.1 413 ") << QByteArray("larger than 1048576 bytes");
    QTest::newRow("head-past-the-bound")
        << post + "X-Filler: " + QByteArray(20000, 'x') + "\r\n\r\n"
        << QByteArray("HTTP/1.1 431 ") << QByteArray("head is larger than 16384 bytes");
    // Both a length and a chunked coding make the body's end ambiguous, so the request is a 400.
    QTest::newRow("length-and-chunked")
        << post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"
        << QByteArray("HTTP/1.1 400 ") << QByteArray("both a length and a transfer coding");
}

void tst_LiveUpdateMirror::refusesHostileRequests()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, statusLine);
    QFETCH(QByteArray, text);
    const std::unique_ptr<QTcpSocket> socket = connectTo(m_mirror->url());
    QVERIFY(socket);
    socket->write(request);
    const QByteArray reply = readUntil(*socket, text);
    QVERIFY2(reply.startsWith(statusLine), reply.left(200).constData());
    QVERIFY2(reply.contains(text), reply.left(2000).constData());
    // The mirror is still there for the next client.
    QCOMPARE(client()->get_stream_length(u"a.ini"_qs), 10);
}

void tst_LiveUpdateMirror::answersAClientThatIsStillSending_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("statusLine");
    QTest::addColumn<QByteArray>("text");

    // Each far more than the sockets between client and mirror hold, sent in one go: the
    // answer comes while the client is still sending.
    const QByteArray post = "POST /ComunicationService/liveUpdate.asmx HTTP/1.1\r\n"
                            "Host: 127.0.0.1\r\nContent-Type: text/xml\r\n";
    // 196608 lines of 32 bytes make a head of 6 MiB, far more than the sockets hold.
    QTest::newRow("head-of-many-lines")
        << post + QByteArray("Accept-Encoding: gzip, deflate\r\n").repeated(192 * 1024) + "\r\n"
        << QByteArray("HTTP/1.1 431 ") << QByteArray("head is larger than 16384 bytes");
    // A body of 6 MiB behind a head that announces it.
    const QByteArray body(6 * 1024 * 1024, ' ');
    QTest::newRow("body-past-the-bound")
        << post + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body
        << QByteArray("HTTP/1.1 413 ") << QByteArray("larger than 1048576 bytes");
}

void tst_LiveUpdateMirror::answersAClientThatIsStillSending()
{
    // A connection closed with bytes of the client's unread ends in a reset, which fails the
    // client's sending and may drop the answer before the client reads it: the mirror ends its
    // side once it has answered, and takes in and drops what the client still sends.
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, statusLine);
    QFETCH(QByteArray, text);
    const std::unique_ptr<QTcpSocket> socket = connectTo(m_mirror->url());
    QVERIFY(socket);
    // Sending must succeed in full: the mirror keeps taking in bytes after its answer instead of
    // resetting.
    QVERIFY(sendWhole(*socket, request));
    const QByteArray reply = readUntil(*socket, text);
    QVERIFY2(reply.startsWith(statusLine), reply.left(200).constData());
    QVERIFY2(reply.contains(text), reply.left(2000).constData());
}

void tst_LiveUpdateMirror::dropsWhatFollowsItsAnswerWithinABound()
{
    // A client that sends on and on after its answer is not read for ever.
    const std::unique_ptr<QTcpSocket> socket = connectTo(m_mirror->url());
    QVERIFY(socket);
    // Announces 1 GiB and sends 64 MiB of it without reading.
    const QByteArray endless = "POST /ComunicationService/liveUpdate.asmx HTTP/1.1\r\n"
                               "Content-Length: 1073741824\r\n\r\n"
                               + QByteArray(64 * 1024 * 1024, ' ');
    // Sending must fail, by reset or by 10 s without room, so the mirror stops taking bytes
    // somewhere short of 64 MiB.
    QVERIFY(!sendWhole(*socket, endless));
    // The 413 head still reaches the client.
    QVERIFY(readUntil(*socket, "\r\n\r\n").startsWith("HTTP/1.1 413 "));
    // The shared mirror still answers afterwards.
    QCOMPARE(client()->get_stream_length(u"a.ini"_qs), 10);
}

void tst_LiveUpdateMirror::closesIdleConnections()
{
    // An idle timeout of 1 s.
    ServerProcess mirror(ServerProcess::mirrorProgram(),
                         {u"--root"_qs, m_root, u"--idle-timeout"_qs, u"1"_qs});
    QVERIFY2(mirror.isReady(), qPrintable(mirror.output()));
    const std::unique_ptr<QTcpSocket> silent = connectTo(mirror.url());
    const std::unique_ptr<QTcpSocket> slow = connectTo(mirror.url());
    QVERIFY(silent && slow);
    // A request that never ends is no activity either, however it trickles.
    slow->write("POST /ComunicationService/liveUpdate.asmx HTTP/1.1\r\n");
    // Up to 30 header lines, each followed by a 100 ms wait, about 3 s: three times the timeout.
    for (int i = 0; i < 30 && slow->state() == QAbstractSocket::ConnectedState; ++i) {
        slow->write("X-Slow: 1\r\n");
        slow->waitForDisconnected(100);
    }
    QCOMPARE(slow->state(), QAbstractSocket::UnconnectedState);
    // The silent connection must close within a further 5 s.
    QVERIFY(silent->state() == QAbstractSocket::UnconnectedState
            || silent->waitForDisconnected(5000));
}

void tst_LiveUpdateMirror::givesTheHeadADeadlineOfItsOwn()
{
    ServerProcess mirror(ServerProcess::mirrorProgram(),
                         {u"--root"_qs, m_root, u"--head-timeout"_qs, u"1"_qs});
    QVERIFY2(mirror.isReady(), qPrintable(mirror.output()));
    const std::unique_ptr<QTcpSocket> silent = connectTo(mirror.url());
    const std::unique_ptr<QTcpSocket> bodyless = connectTo(mirror.url());
    const std::unique_ptr<QTcpSocket> trickling = connectTo(mirror.url());
    QVERIFY(silent && bodyless && trickling);
    // A whole head with part of a body: the head deadline no longer applies, only the idle
    // timeout.
    bodyless->write("POST /ComunicationService/liveUpdate.asmx HTTP/1.1\r\nContent-Length: 100"
                    "\r\n\r\n<soap");
    // A head that trickles in is closed once its own deadline has passed, however it trickles.
    const QByteArray head =
        "POST /ComunicationService/liveUpdate.asmx HTTP/1.1\r\nX: " + QByteArray(100, 'x');
    // One byte per 100 ms of a head over a hundred bytes long, more than ten seconds if never
    // closed, against a head deadline of 1 s.
    for (int i = 0; i < head.size() && trickling->state() == QAbstractSocket::ConnectedState; ++i) {
        trickling->write(head.mid(i, 1));
        trickling->waitForDisconnected(100);
    }
    // A connection that has sent nothing is not in a head yet, so the head deadline spares it.
    QCOMPARE(trickling->state(), QAbstractSocket::UnconnectedState);
    // The others wait for the idle timeout: a minute.
    QCOMPARE(silent->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(bodyless->state(), QAbstractSocket::ConnectedState);
    // Neither closes within another 100 ms.
    QVERIFY(!silent->waitForDisconnected(100) && !bodyless->waitForDisconnected(100));
}

void tst_LiveUpdateMirror::honoursConnectionClose_data()
{
    QTest::addColumn<QByteArray>("connectionHeader");
    QTest::addColumn<bool>("keptOpen");
    QTest::newRow("close") << QByteArray("Connection: close\r\n") << false;
    QTest::newRow("kept-alive") << QByteArray() << true;
}

void tst_LiveUpdateMirror::honoursConnectionClose()
{
    QFETCH(QByteArray, connectionHeader);
    QFETCH(bool, keptOpen);
    const std::unique_ptr<QTcpSocket> socket = connectTo(m_mirror->url());
    QVERIFY(socket);
    socket->write(lengthRequest(m_mirror->url(), connectionHeader));
    // a.ini holds 10 bytes.
    QVERIFY(readUntil(*socket, "</soap:Envelope>").contains("<get_stream_lengthResult>10<"));
    // Kept open means still connected and no close within 300 ms after the answer.
    QCOMPARE(socket->state() == QAbstractSocket::ConnectedState
                 && !socket->waitForDisconnected(300),
             keptOpen);
    if (keptOpen) {
        // A second request on the same connection is answered as well.
        socket->write(lengthRequest(m_mirror->url()));
        QVERIFY(readUntil(*socket, "</soap:Envelope>").contains("<get_stream_lengthResult>10<"));
    }
}

void tst_LiveUpdateMirror::servesLegitimateClientsAtTheConnectionCap_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("silent") << QByteArray();
    QTest::newRow("half-a-request-line") << QByteArray("POST /ComunicationService/liveUp");
    QTest::newRow("head-without-its-body")
        << QByteArray("POST /ComunicationService/liveUpdate.asmx HTTP/1.1\r\nContent-Length: 100"
                      "\r\n\r\n<soap");
}

void tst_LiveUpdateMirror::servesLegitimateClientsAtTheConnectionCap()
{
    // Clients that have sent all or part of nothing make room for one that sends a request.
    QFETCH(QByteArray, sent);
    // 40 connections below are five times the cap of 8, each holding nothing, a broken request
    // line, or a head without its body.
    ServerProcess mirror(ServerProcess::mirrorProgram(),
                         {u"--root"_qs, m_root, u"--max-connections"_qs, u"8"_qs});
    QVERIFY2(mirror.isReady(), qPrintable(mirror.output()));
    std::vector<std::unique_ptr<QTcpSocket>> waiting;
    for (int i = 0; i < 40; ++i) {
        waiting.push_back(connectTo(mirror.url()));
        QVERIFY(waiting.back());
        waiting.back()->write(sent);
        // Empty rows write nothing, so no wait for bytes is needed.
        QVERIFY(sent.isEmpty() || waiting.back()->waitForBytesWritten(5000));
    }
    QTest::qWait(200); // let the mirror read what they sent
    // Three real clients must each be served despite the 40 held connections.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(failureOf([&] {
                     get_live_update_service(false, mirror.url().toString())
                         ->get_stream_length(u"a.ini"_qs);
                 }),
                 QString());
    }
}

void tst_LiveUpdateMirror::answers503WhenEveryConnectionIsBusy()
{
    ServerProcess mirror(ServerProcess::mirrorProgram(),
                         {u"--root"_qs, m_largeRoot, u"--max-connections"_qs, u"4"_qs});
    QVERIFY2(mirror.isReady(), qPrintable(mirror.output()));
    std::vector<std::unique_ptr<QTcpSocket>> busy;
    for (int i = 0; i < 4; ++i) {
        busy.push_back(stalledReader(mirror.url()));
        QVERIFY(busy.back());
    }
    const std::unique_ptr<QTcpSocket> late = connectTo(mirror.url());
    QVERIFY(late);
    late->write(lengthRequest(mirror.url()));
    // A fifth connection is refused with 503 while all four are busy.
    QVERIFY(readUntil(*late, "\r\n\r\n").startsWith("HTTP/1.1 503 "));
    // Once a busy one has gone, the next client is served.
    busy.front()->abort();
    const auto served = [&] {
        return failureOf([&] {
                   get_live_update_service(false, mirror.url().toString())
                       ->get_stream_length(u"large.bin"_qs);
               })
            .isEmpty();
    };
    QTRY_VERIFY(served());
}

void tst_LiveUpdateMirror::refusalReadsTheRequestAndSaysWhenToAskAgain()
{
    // A mirror that closed a connection it has no room for with the request unread ended it
    // with a reset, and the client lost the 503 and took the service for out of reach.
    ServerProcess mirror(ServerProcess::mirrorProgram(),
                         {u"--root"_qs, m_largeRoot, u"--max-connections"_qs, u"1"_qs});
    QVERIFY2(mirror.isReady(), qPrintable(mirror.output()));
    const std::unique_ptr<QTcpSocket> busy = stalledReader(mirror.url());
    QVERIFY(busy);
    const std::unique_ptr<QTcpSocket> late = connectTo(mirror.url());
    QVERIFY(late);
    const QByteArray request = lengthRequest(mirror.url());
    late->write(request.left(request.size() / 2));
    // Half the request draws nothing within 300 ms: the refusal waits for the whole request.
    QVERIFY(!late->waitForReadyRead(300)); // nothing said before the request is whole
    late->write(request.mid(request.size() / 2));
    // "\n\n" is not part of the head's "\r\n\r\n", so reading goes on until the mirror sends it or
    // closes.
    const QByteArray answer = readUntil(*late, "\n\n");
    QVERIFY2(answer.startsWith("HTTP/1.1 503 "), answer.constData());
    QVERIFY2(answer.contains("\r\nRetry-After: 1\r\n"), answer.constData());
    QVERIFY2(answer.contains("serves as many clients as it may"), answer.constData());
    // Ended by the mirror as a finished answer ends.
    QVERIFY(late->state() == QAbstractSocket::UnconnectedState || late->waitForDisconnected(5000));
    // The socket reports the peer closing the connection.
    QCOMPARE(late->error(), QAbstractSocket::RemoteHostClosedError);
}

void tst_LiveUpdateMirror::capsConnectionsPerClient()
{
    ServerProcess mirror(ServerProcess::mirrorProgram(),
                         {u"--root"_qs, m_largeRoot, u"--max-per-client"_qs, u"2"_qs});
    QVERIFY2(mirror.isReady(), qPrintable(mirror.output()));
    const std::unique_ptr<QTcpSocket> first = stalledReader(mirror.url());
    const std::unique_ptr<QTcpSocket> second = stalledReader(mirror.url());
    QVERIFY(first && second);
    // A third from the same address finds both of its others busy, with room in the mirror
    // (256 connections) all the same.
    QByteArray refused;
    // The third reader is expected to get 503, and its head is kept for the message.
    QVERIFY(stalledReader(mirror.url(), "HTTP/1.1 503 ", &refused));
    QVERIFY2(refused.contains("from this address"), refused.constData());
}

void tst_LiveUpdateMirror::answersABalancersCheck_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("busy"); // connections being answered, of the mirror's two
    QTest::addColumn<QByteArray>("reply");

    // As a balancer sends it: HTTP/1.0, no Host.
    const QByteArray check = "GET /health HTTP/1.0\r\n\r\n";
    // With a cap of 2: 0 or 1 busy connections give 200, and 2 give 503.
    QTest::newRow("with-room") << check << 0 << QByteArray("HTTP/1.1 200 OK\r\n");
    QTest::newRow("with-one-place-left") << check << 1 << QByteArray("HTTP/1.1 200 OK\r\n");
    QTest::newRow("full") << check << 2 << QByteArray("HTTP/1.1 503 Service Unavailable\r\n");
    const QByteArray post = "POST /health HTTP/1.0\r\nContent-Length: 0\r\n\r\n";
    QTest::newRow("other-method") << post << 0 << QByteArray("HTTP/1.1 405 Method Not Allowed\r\n");
}

void tst_LiveUpdateMirror::answersABalancersCheck()
{
    QFETCH(QByteArray, request);
    QFETCH(int, busy);
    QFETCH(QByteArray, reply);
    ServerProcess mirror(ServerProcess::mirrorProgram(),
                         {u"--root"_qs, m_largeRoot, u"--max-connections"_qs, u"2"_qs});
    QVERIFY2(mirror.isReady(), qPrintable(mirror.output()));
    std::vector<std::unique_ptr<QTcpSocket>> answered;
    for (int i = 0; i < busy; ++i) {
        answered.push_back(stalledReader(mirror.url()));
        QVERIFY(answered.back());
    }
    const std::unique_ptr<QTcpSocket> checker = connectTo(mirror.url());
    QVERIFY(checker);
    checker->write(request);
    // The mirror ends the check's connection after answering, so everything can be read once it
    // has closed.
    QVERIFY(checker->waitForDisconnected(5000));
    const QByteArray received = checker->readAll();
    QVERIFY2(received.startsWith(reply), received.constData());
    if (reply.contains(" 200 "))
        QVERIFY2(received.endsWith("\r\n\r\nok\n"), received.constData());
}

void tst_LiveUpdateMirror::boundsWhatWaitsForStalledReaders()
{
#ifdef __SANITIZE_ADDRESS__
    QSKIP("The address sanitizer's own memory hides what the mirror holds.");
#endif
    const ServerProcess mirror(ServerProcess::mirrorProgram(),
                               {u"--root"_qs, m_largeRoot, u"--max-per-client"_qs, u"100"_qs});
    QVERIFY2(mirror.isReady(), qPrintable(mirror.output()));
    const qint64 before = residentKiB(mirror.processId());
    if (before < 0)
        QSKIP("the system does not tell a program's memory in /proc");
    // Replies wait in the sockets, which hold some hundreds of KiB of them, not in the mirror.
    constexpr int Readers = 40;
    std::vector<std::unique_ptr<QTcpSocket>> readers;
    for (int i = 0; i < Readers; ++i) {
        readers.push_back(stalledReader(mirror.url()));
        QVERIFY(readers.back());
    }
    const qint64 growth = residentKiB(mirror.processId()) - before;
    // The growth must stay under 40 × 1024 KiB, 40 MiB.
    QVERIFY2(growth < Readers * 1024, qPrintable(u"%1 KiB more"_qs.arg(growth)));
    // And once they have gone, the mirror gives most of it back.
    readers.clear();
    // After the readers go, the extra memory must drop below a quarter of its peak, retried until
    // the QTRY timeout.
    QTRY_VERIFY2(
        residentKiB(mirror.processId()) - before < growth / 4,
        qPrintable(u"%1 KiB more after %2 KiB more"_qs.arg(residentKiB(mirror.processId()) - before)
                       .arg(growth)));
}

void tst_LiveUpdateMirror::servesItsServiceDescription()
{
    HttpTransport transport;
    QUrl wsdl = m_mirror->url();
    wsdl.setQuery(u"wsdl"_qs);
    const QByteArray description = transport.get(wsdl);
    // The description's endpoint is the mirror's own URL.
    QCOMPARE(ServiceDescription::endpoint(description), m_mirror->url().toString());
    QVERIFY(description.contains("targetNamespace=\"http://tempuri.org/\""));
    // The client's description mode finds the mirror through it.
    QCOMPARE(get_live_update_service(true, wsdl.toString())->get_stream_length(u"a.ini"_qs), 10);
}

void tst_LiveUpdateMirror::otherNamespace()
{
    ServerProcess mirror(ServerProcess::mirrorProgram(),
                         {u"--root"_qs, m_root, u"--namespace"_qs, u"urn:velmar:mirror:"_qs});
    QVERIFY2(mirror.isReady(), qPrintable(mirror.output()));
    // A client set up for another namespace is told so rather than reading nothing.
    QString failure = failureOf([&] {
        // The default client uses tempuri, so the mirror refuses it and names its own namespace.
        get_live_update_service(false, mirror.url().toString())->get_stream_length(u"a.ini"_qs);
    });
    QVERIFY2(failure.contains(u"not in the service namespace urn:velmar:mirror:"_qs),
             qPrintable(failure));

    QFile ini(m_dir.filePath(u"velmar_install.ini"_qs));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // A settings file in the program folder gives the default client the mirror's namespace and
    // URL.
    ini.write("[liveupdate]\nnamespace=urn:velmar:mirror:\nurl=" + mirror.url().toEncoded() + "\n");
    ini.close();
    const qint64 length = get_live_update_service()->get_stream_length(u"a.ini"_qs);
    // Removed before the comparison, so that later tests see no settings file and keep the default
    // namespace.
    QFile::remove(ini.fileName());
    QCOMPARE(length, 10);
    const QByteArray description = HttpTransport().get(QUrl(mirror.url().toString() + u"?wsdl"_qs));
    QVERIFY(description.contains("targetNamespace=\"urn:velmar:mirror:\""));
    // The namespace reaches the soapAction values as well as targetNamespace, and tempuri appears
    // nowhere.
    QVERIFY(description.contains("soapAction=\"urn:velmar:mirror:get_stream\""));
    QVERIFY(!description.contains("tempuri"));
}

void tst_LiveUpdateMirror::commandLineErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no-root") << QStringList() << u"--root is required"_qs;
    QTest::newRow("missing-root") << QStringList{u"--root"_qs, u"/nonexistent/velmar"_qs}
                                  << u"is not a readable folder"_qs;
    QTest::newRow("bad-address") << QStringList{u"--root"_qs, u"."_qs, u"--listen"_qs, u"here"_qs}
                                 << u"is not an IP address"_qs;
    // 70000 exceeds the largest port number, 65535.
    QTest::newRow("bad-port") << QStringList{u"--root"_qs, u"."_qs, u"--port"_qs, u"70000"_qs}
                              << u"is not a port number"_qs;
    QTest::newRow("bad-compression")
        << QStringList{u"--root"_qs, u"."_qs, u"--compression"_qs, u"sometimes"_qs}
        << u"--compression takes auto, always or off."_qs;
    QTest::newRow("tls-key-alone") << QStringList{u"--root"_qs, u"."_qs, u"--tls-key"_qs, u"k"_qs}
                                   << u"--tls-cert and --tls-key go together"_qs;
    QTest::newRow("tls-cert-unreadable")
        << QStringList{u"--root"_qs,     u"."_qs,
                       u"--tls-cert"_qs, u"/nonexistent/velmar.pem"_qs,
                       u"--tls-key"_qs,  u"/nonexistent/velmar.key"_qs}
        << u"Cannot read /nonexistent/velmar.pem"_qs;
    const QString notPem = m_root + u"/a.ini"_qs;
    QTest::newRow("tls-cert-not-pem")
        << QStringList{u"--root"_qs, u"."_qs, u"--tls-cert"_qs, notPem, u"--tls-key"_qs, notPem}
        << notPem + u" holds no certificate in PEM form"_qs;
    QTest::newRow("tls-key-not-a-key")
        << QStringList{u"--root"_qs, u"."_qs,         u"--tls-cert"_qs,
                       u"@cert"_qs,  u"--tls-key"_qs, notPem}
        << notPem + u" holds no unencrypted RSA, EC or DSA private key"_qs;
    QTest::newRow("tls-key-of-another-certificate")
        << QStringList{u"--root"_qs, u"."_qs,         u"--tls-cert"_qs,
                       u"@cert"_qs,  u"--tls-key"_qs, u"@other-key"_qs}
        << u"Cannot serve https with the certificate @cert and the key @other-key: "_qs;
    // 0 and 86401 lie just outside 1 to 86400.
    QTest::newRow("bad-idle-timeout")
        << QStringList{u"--root"_qs, u"."_qs, u"--idle-timeout"_qs, u"0"_qs}
        << u"--idle-timeout takes 1 to 86400 seconds"_qs;
    QTest::newRow("bad-head-timeout")
        << QStringList{u"--root"_qs, u"."_qs, u"--head-timeout"_qs, u"86401"_qs}
        << u"--head-timeout takes 1 to 86400 seconds"_qs;
    QTest::newRow("bad-max-connections")
        << QStringList{u"--root"_qs, u"."_qs, u"--max-connections"_qs, u"none"_qs}
        << u"--max-connections takes a number of connections"_qs;
    QTest::newRow("bad-max-per-client")
        << QStringList{u"--root"_qs, u"."_qs, u"--max-per-client"_qs, u"0"_qs}
        << u"--max-per-client takes a number of connections"_qs;
    // Letters, a sign, nan, an overflowing exponent, 400 nines, two points and an empty string are
    // all refused with one message.
    const QList<std::pair<const char *, QString>> badVersions = {
        {"bad-suite-version-letters", u"abc"_qs},
        {"bad-suite-version-negative", u"-1"_qs},
        {"bad-suite-version-nan", u"nan"_qs},
        {"bad-suite-version-exponent", u"1e400"_qs},
        {"bad-suite-version-too-large", QString(400, u'9')},
        {"bad-suite-version-two-points", u"6.1.2"_qs},
        {"bad-suite-version-empty", QString()},
    };
    for (const auto &[row, version] : badVersions) {
        QTest::newRow(row) << QStringList{u"--root"_qs, u"."_qs, u"--suite-version"_qs, version}
                           << u"--suite-version takes a number such as 6.12"_qs;
    }
}

void tst_LiveUpdateMirror::commandLineErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // Rows naming @cert need real certificates, made here and put in place of the placeholders.
    if (arguments.contains(u"@cert"_qs)) {
        if (TestCertificates::openssl().isEmpty())
            QSKIP("makes its certificate with the openssl command, which this machine lacks");
        const QString made = TestCertificates::make(m_dir.path(), u"IP:127.0.0.1"_qs);
        // make returns an empty string on success, otherwise the reason.
        QVERIFY2(made.isEmpty(), qPrintable(made));
        // The authority's key is a key of another certificate.
        for (const auto &[placeholder, file] : {std::pair(u"@cert"_qs, u"server.pem"_qs),
                                                std::pair(u"@other-key"_qs, u"ca.key"_qs)}) {
            // ca.key is the authority's key, which does not belong to server.pem.
            arguments.replaceInStrings(placeholder, m_dir.filePath(file));
            message.replace(placeholder, m_dir.filePath(file));
        }
    }
    QProcess process;
    process.start(ServerProcess::mirrorProgram(), arguments);
    QVERIFY(process.waitForFinished(5000));
    // A bad command line ends with exit code 2, nothing on standard output, and the reason on
    // standard error.
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardOutput().isEmpty());
    const QString error = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(error.contains(message), qPrintable(error));
}

void tst_LiveUpdateMirror::endsCleanlyOnSigterm()
{
    ServerProcess mirror(ServerProcess::mirrorProgram(), {u"--root"_qs, m_root});
    QVERIFY(mirror.isReady());
    // The mirror must exit with status 0 when stop() ends it.
    QCOMPARE(mirror.stop(), 0);
}

QTEST_GUILESS_MAIN(tst_LiveUpdateMirror)
#include "tst_liveupdatemirror.moc"
