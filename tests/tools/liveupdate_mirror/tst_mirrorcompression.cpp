/*
 * Tests the mirror's reply compression at three levels: the gzip stream encoder on its own, the
 * ReplyCompression decision object fed hand-picked timings on a chosen clock, and a running mirror
 * process spoken to over a raw TCP socket. The in-process tests call noteDrain, noteCycle and
 * noteWork, then check what gzip, compressPiece and gzipPayload answer for a client address. The
 * process tests build HTTP requests by hand with onTheWire and read them back with readReply,
 * which undoes chunked framing but keeps the bytes as sent. They then compare the gunzipped body
 * with the files written under the temporary root. initTestCase must run first, since every other
 * test reads its data members or the files it writes.
 */
#include "ServerProcess.h"
#include "TestCompression.h"
#include "TestSupport.h"
#include "liveupdate/LiveUpdateSettings.h"
#include "liveupdate/SoapEnvelope.h"
#include "liveupdate/SoapXml.h"
#include "liveupdate_mirror/GzipStream.h"
#include "liveupdate_mirror/HttpRequestReader.h"
#include "liveupdate_mirror/ReplyCompression.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using namespace TestSupport;
using TestCompression::gunzipped;
using Clock = ReplyCompression::Clock;
using Mode = ReplyCompression::Mode;
// Needed so that Mode can be a column of QTest data, as in answersInTheCodingAsked_data.
Q_DECLARE_METATYPE(Mode)

namespace {

// The address under which the in-process tests make ReplyCompression learn a link; it is only ever
// compared with a second address.
const QHostAddress Client(u"192.0.2.7"_qs);

HttpRequest askingFor(const QByteArray &accepted)
{
    HttpRequest request;
    request.method = "POST";
    request.version = "HTTP/1.1";
    // A null array leaves the header out entirely; QByteArray("") is not null, so it would add the
    // header with an empty value.
    if (!accepted.isNull())
        request.headers.append({"Accept-Encoding", accepted});
    return request;
}

// One reply as it came off the wire: its head, and its body with any chunked framing undone.
struct Reply
{
    QByteArray head;
    QByteArray body;
    // For a chunked reply this includes the size lines and CRLFs, so comparing its size with the
    // plain size measures what really travelled.
    QByteArray wire; // the body's bytes as they came, framing and all

    // Matches a whole header line only: "Content-Encoding: gzip, br" does not count as
    // "Content-Encoding: gzip". The status line's CRLF and the blank line's CRLF let the first and
    // last headers match as well.
    bool has(const QByteArray &header) const { return head.contains("\r\n" + header + "\r\n"); }
};

// Reads one reply from `socket`, at most `pace` bytes every 10 ms when `pace` is given.
std::optional<Reply> readReply(QTcpSocket &socket, qint64 pace = 0)
{
    // Holds bytes read but not yet consumed; once the head is removed, every offset below is
    // counted from the start of the body.
    QByteArray buffer;
    // One 20 s deadline covers the whole reply; once it expires, or the socket is no longer
    // connected, more() returns false and readReply gives nullopt.
    const QDeadlineTimer deadline(20000);
    const auto more = [&] {
        if (deadline.hasExpired() || socket.state() != QAbstractSocket::ConnectedState)
            return false;
        // more() returns true even when the 100 ms wait brings nothing, so the callers keep
        // looping until data or the deadline arrives.
        if (socket.bytesAvailable() == 0)
            socket.waitForReadyRead(100);
        // Reading at most `pace` bytes each 10 ms caps the rate near pace × 100 a second: with 64
        // KiB that is 6,553,600 bytes a second.
        if (pace > 0) {
            QTest::qSleep(10);
            buffer += socket.read(pace);
        } else {
            buffer += socket.readAll();
        }
        return true;
    };
    while (!buffer.contains("\r\n\r\n")) {
        if (!more())
            return std::nullopt;
    }
    Reply reply;
    // The + 4 keeps the blank line in the head, which `has` relies on for the last header.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n") + 4;
    reply.head = buffer.first(headEnd);
    buffer.remove(0, headEnd);
    if (reply.has("Transfer-Encoding: chunked")) {
        // Offset of the next chunk's size line within the body bytes.
        qsizetype at = 0;
        for (;;) {
            while (buffer.indexOf("\r\n", at) < 0) {
                if (!more())
                    return std::nullopt;
            }
            const qsizetype lineEnd = buffer.indexOf("\r\n", at);
            bool ok = false;
            // The size line is hex, e.g. "1f40" is 8000 bytes; a line that is not plain hex fails
            // the parse and the read ends with nullopt.
            const qsizetype size = buffer.sliced(at, lineEnd - at).toLongLong(&ok, 16);
            if (!ok)
                return std::nullopt;
            // Waits for the size line, the data and the CRLF after it: with a size line ending at
            // 2 and size 0x10, the buffer must hold 2 + 2 + 16 + 2 = 22 bytes.
            while (buffer.size() < lineEnd + 2 + size + 2) {
                if (!more())
                    return std::nullopt;
            }
            reply.body += buffer.sliced(lineEnd + 2, size);
            at = lineEnd + 2 + size + 2;
            // For the final "0\r\n\r\n", `at` has already stepped past both of its CRLFs.
            if (size == 0)
                break;
        }
        // Bytes past `at` are dropped with the local buffer, so each call expects one reply per
        // request written.
        reply.wire = buffer.first(at);
        return reply;
    }
    // An unchunked reply takes its length from Content-Length; the value runs up to the CR that
    // ends its line.
    const qsizetype lengthAt = reply.head.indexOf("Content-Length: ") + 16;
    const qsizetype length =
        reply.head.sliced(lengthAt, reply.head.indexOf('\r', lengthAt) - lengthAt).toLongLong();
    while (buffer.size() < length) {
        if (!more())
            return std::nullopt;
    }
    reply.body = reply.wire = buffer.first(length);
    return reply;
}

// Asks get_stream for `count` bytes from offset 0; the tests pass a whole length, so the reply
// carries those bytes as base64 in get_streamResult.
QByteArray streamRequest(const QString &fileName, qint64 count)
{
    return SoapEnvelope::request(LiveUpdateSettings::DefaultNamespace, u"get_stream"_qs,
                                 [&](SoapWriter &writer) {
                                     writer.text(u"file_name"_qs, fileName);
                                     writer.int64(u"offset"_qs, 0);
                                     writer.int64(u"count"_qs, count);
                                 });
}

// The listing request carries no parameters.
QByteArray listingRequest()
{
    return SoapEnvelope::request(LiveUpdateSettings::DefaultNamespace,
                                 u"get_install_files_information"_qs, [](SoapWriter &) {});
}

// Each line in `headers` must end in CRLF, because only one more CRLF is added to close the head
// before the body.
QByteArray onTheWire(const QUrl &url, const QByteArray &body, const QByteArray &headers,
                     const QByteArray &version = "HTTP/1.1")
{
    return "POST " + url.path().toUtf8() + ' ' + version + "\r\nHost: 127.0.0.1\r\n"
           + "Content-Type: text/xml; charset=utf-8\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\n" + headers + "\r\n" + body;
}

} // namespace

// Holds the temporary root and the two source buffers, so each test can compare replies against
// the exact bytes the mirror serves.
class tst_MirrorCompression : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void gzipStreamSwitchesBetweenStoringAndCompressing();
    void takesWhatTheClientAccepts_data();
    void takesWhatTheClientAccepts();
    void learnsTheLinkOfEachClient();
    void compressingKeepsToItsBudget();
    void answersInTheCodingAsked_data();
    void answersInTheCodingAsked();
    void compressesOnceTheLinkShowsItselfSlow();

private:
    // Every mode other than Always and Off becomes "auto" on the mirror's command line.
    std::unique_ptr<ServerProcess> startMirror(Mode mode);

    // Its "root" folder is what every mirror started here serves.
    QTemporaryDir m_dir;
    QByteArray m_text;   // compresses well
    QByteArray m_random; // does not
};

void tst_MirrorCompression::initTestCase()
{
    QVERIFY(QDir().mkpath(m_dir.filePath(u"root"_qs)));
    // Builds numbered, repeating lines until there are at least 6 MiB (6,291,456 bytes); the
    // repetition is what makes the text compress well.
    for (int line = 0; m_text.size() < 6 * 1024 * 1024; ++line)
        m_text += "Line " + QByteArray::number(line) + " of a text that repeats itself.\r\n";
    m_random.resize(300000);
    // A fixed seed of 11 gives the same bytes on every run; 300000 / 4 = 75000 words fill the
    // buffer exactly.
    QRandomGenerator(11).fillRange(reinterpret_cast<quint32 *>(m_random.data()),
                                   m_random.size() / 4);
    for (const auto &[name, bytes] :
         {std::pair{u"text.txt"_qs, m_text}, std::pair{u"random.bin"_qs, m_random}}) {
        QFile file(m_dir.filePath(u"root/"_qs + name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    // Enough of them for a listing worth compressing.
    QVERIFY(QDir().mkpath(m_dir.filePath(u"root/Many"_qs)));
    // Empty files named file0 to file39; the listing test looks for the last of them.
    for (int i = 0; i < 40; ++i) {
        QFile file(m_dir.filePath(u"root/Many/file%1.txt"_qs.arg(i)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

std::unique_ptr<ServerProcess> tst_MirrorCompression::startMirror(Mode mode)
{
    const QString when = mode == Mode::Always ? u"always"_qs
                         : mode == Mode::Off  ? u"off"_qs
                                              : u"auto"_qs;
    return std::make_unique<ServerProcess>(
        ServerProcess::mirrorProgram(),
        QStringList{u"--root"_qs, m_dir.filePath(u"root"_qs), u"--compression"_qs, when});
}

void tst_MirrorCompression::gzipStreamSwitchesBetweenStoringAndCompressing()
{
    GzipStream stream;
    QByteArray coded;
    QByteArray plain;
    // Pieces stored and compressed by turns, some of them empty, as a reply's blocks are.
    for (int piece = 0; piece < 40; ++piece) {
        // Slices of 49152 bytes start 50000 apart, so pieces are not contiguous; the last, piece
        // 39, starts at 1,950,000, well inside the text.
        const QByteArray bytes =
            piece % 5 == 4 ? QByteArray() : m_text.sliced(piece * 50000, 49152);
        // The flag is false for pieces 0, 3, 6 and so on, and true for the rest, so the stream
        // switches setting several times, across empty pieces as well.
        stream.write(bytes, piece % 3 != 0, coded);
        plain += bytes;
    }
    stream.finish(coded);
    // Of 32 non-empty pieces, 1,572,864 bytes in all, 11 go with the flag false (540,672 bytes),
    // so the rest must shrink a great deal to get under half.
    QVERIFY(coded.size() < plain.size() / 2);
    QVERIFY(gunzipped(coded) == plain);
    QVERIFY(gunzipped(GzipStream::compressed(m_random)) == m_random);
    QVERIFY(gunzipped(GzipStream::compressed(QByteArray())).isEmpty());
}

// Rows cover q=0 refusals with and without blanks, letter case, the x-gzip alias, the "*"
// wildcard, and a token that only begins with "gzip".
void tst_MirrorCompression::takesWhatTheClientAccepts_data()
{
    QTest::addColumn<QByteArray>("accepted");
    QTest::addColumn<bool>("gzip");
    QTest::newRow("none") << QByteArray() << false;
    QTest::newRow("gzip") << QByteArray("gzip") << true;
    QTest::newRow("as-the-client-offers") << QByteArray("gzip, deflate") << true;
    QTest::newRow("x-gzip") << QByteArray("x-gzip") << true;
    QTest::newRow("weighted") << QByteArray("deflate;q=1.0, GZIP;q=0.5") << true;
    QTest::newRow("refused") << QByteArray("gzip;q=0, deflate") << false;
    QTest::newRow("refused-with-blanks") << QByteArray("gzip ; q=0.000") << false;
    QTest::newRow("anything") << QByteArray("*") << true;
    QTest::newRow("anything-but-gzip") << QByteArray("*, gzip;q=0") << false;
    QTest::newRow("deflate-only") << QByteArray("deflate, br") << false;
    QTest::newRow("identity-only") << QByteArray("identity") << false;
    QTest::newRow("gzip-lookalike") << QByteArray("gzipped") << false;
}

void tst_MirrorCompression::takesWhatTheClientAccepts()
{
    QFETCH(QByteArray, accepted);
    QFETCH(bool, gzip);
    ReplyCompression compression(Mode::Always);
    // With Mode::Always the answer depends on the Accept-Encoding header alone.
    QCOMPARE(compression.gzip(Client, askingFor(accepted)), gzip);
    compression.setMode(Mode::Off);
    // Off refuses even the requests that Always accepted.
    QVERIFY(!compression.gzip(Client, askingFor(accepted)));
}

void tst_MirrorCompression::learnsTheLinkOfEachClient()
{
    ReplyCompression compression;
    const HttpRequest request = askingFor("gzip, deflate");
    const Clock::time_point now = Clock::now();
    const QHostAddress other(u"192.0.2.8"_qs);

    // Not known yet: gzip, but only stored until the link shows itself, and none for a payload
    // so large that storing it would cost a fast link's ends more than a slow link gains.
    QVERIFY(compression.gzip(Client, request));
    QVERIFY(!compression.compressPiece(Client, now));
    // LargestUnknown is the largest payload still gzipped while the link is unknown; one byte more
    // is not.
    QVERIFY(compression.gzipPayload(Client, ReplyCompression::LargestUnknown));
    QVERIFY(!compression.gzipPayload(Client, ReplyCompression::LargestUnknown + 1));

    // Slow to take a reply's bytes: far, and compressed from then on.
    compression.noteDrain(Client, 1024 * 1024, 1s, now);
    QVERIFY(compression.gzip(Client, request));
    QVERIFY(compression.compressPiece(Client, now));
    // Once the link is known to be slow, even a 50 MB payload is gzipped, past the unknown-link
    // limit.
    QVERIFY(compression.gzipPayload(Client, 50'000'000));
    // Too few bytes to tell anything, and a slow answer: still far.
    compression.noteDrain(Client, 1000, 1ms, now);
    compression.noteCycle(Client, 40ms, now);
    QVERIFY(compression.compressPiece(Client, now));
    // Another client is not this one.
    QVERIFY(!compression.compressPiece(other, now));

    // Quick to ask again: near, and answered as it is.
    compression.noteCycle(Client, 300us, now);
    // The request still asks for gzip, yet a 300 µs cycle is enough to turn it down.
    QVERIFY(!compression.gzip(Client, request));
    // Fast to take a reply's bytes: near too.
    compression.noteDrain(other, 4 * 1024 * 1024, 10ms, now);
    QVERIFY(!compression.gzip(other, request));

    // Forgotten after a while.
    compression.noteDrain(Client, 1024 * 1024, 1s, now);
    QVERIFY(compression.compressPiece(Client, now + 5min));
    QVERIFY(!compression.compressPiece(Client, now + 11min));
    // gzip takes no time argument, so `other` keeps the near verdict from its fast drain.
    QVERIFY(!compression.gzip(other, request));
}

void tst_MirrorCompression::compressingKeepsToItsBudget()
{
    ReplyCompression compression;
    Clock::time_point now = Clock::now();
    compression.noteDrain(Client, 1024 * 1024, 1s, now);
    QVERIFY(compression.compressPiece(Client, now));
    // Half of the mirror's time goes to compressing, and no more.
    for (int i = 0; i < 6; ++i) {
        compression.noteWork(100ms, now);
        now += 100ms;
    }
    QVERIFY(compression.compressPiece(Client, now));
    for (int i = 0; i < 6; ++i) {
        compression.noteWork(100ms, now);
        now += 100ms;
    }
    // After 1.2 s of work within 1.2 s, the next piece is refused.
    QVERIFY(!compression.compressPiece(Client, now));
    // Once the mirror has had time of its own, compressing goes on.
    QVERIFY(compression.compressPiece(Client, now + 2s));
    // A mirror told to compress always does.
    compression.setMode(Mode::Always);
    compression.noteWork(10s, now);
    QVERIFY(compression.compressPiece(Client, now));
}

void tst_MirrorCompression::answersInTheCodingAsked_data()
{
    // Rows cover Always with gzip asked, not asked and refused, then Off, then HTTP/1.0.
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("gzip");
    const QByteArray asks = "Accept-Encoding: gzip, deflate\r\n";
    QTest::newRow("always") << Mode::Always << asks << QByteArray("HTTP/1.1") << true;
    QTest::newRow("always-but-not-asked")
        << Mode::Always << QByteArray() << QByteArray("HTTP/1.1") << false;
    QTest::newRow("always-but-refused")
        << Mode::Always << QByteArray("Accept-Encoding: gzip;q=0\r\n") << QByteArray("HTTP/1.1")
        << false;
    QTest::newRow("off") << Mode::Off << asks << QByteArray("HTTP/1.1") << false;
    // Without chunks, a reply made as it is sent can only go out as it is.
    QTest::newRow("http-1.0") << Mode::Always << asks << QByteArray("HTTP/1.0") << false;
}

void tst_MirrorCompression::answersInTheCodingAsked()
{
    QFETCH(Mode, mode);
    QFETCH(QByteArray, headers);
    QFETCH(QByteArray, version);
    QFETCH(bool, gzip);
    const std::unique_ptr<ServerProcess> mirror = startMirror(mode);
    QVERIFY2(mirror->isReady(), qPrintable(mirror->output()));
    const QUrl url = mirror->url();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(url.port()));
    QVERIFY(socket.waitForConnected(5000));

    const QByteArray expected = m_text.first(2000000).toBase64();
    // HTTP/1.0 needs this header so that the same socket can carry all three requests below.
    const QByteArray keepAlive = version == "HTTP/1.0" ? "Connection: keep-alive\r\n" : "";
    for (const QString &file : {u"text.txt"_qs, u"random.bin"_qs}) {
        // The text reply uses the first 2,000,000 bytes; random.bin goes whole, all 300,000 bytes.
        const QByteArray bytes = file == u"text.txt" ? m_text.first(2000000) : m_random;
        socket.write(
            onTheWire(url, streamRequest(file, bytes.size()), headers + keepAlive, version));
        const std::optional<Reply> reply = readReply(socket);
        QVERIFY(reply);
        QVERIFY2(reply->head.startsWith("HTTP/1.1 200 OK\r\n"), reply->head.constData());
        QCOMPARE(reply->has("Content-Encoding: gzip"), gzip);
        QVERIFY(reply->head.contains("\r\nETag: \""));
        const QByteArray body = gzip ? gunzipped(reply->body) : reply->body;
        QVERIFY(body.contains("<get_streamResult>" + bytes.toBase64() + "</get_streamResult>"));
        if (gzip && file == u"text.txt")
            QVERIFY(reply->wire.size() < body.size() / 4);
    }

    // The listing, made whole before it is sent.
    socket.write(onTheWire(url, listingRequest(), headers + keepAlive, version));
    const std::optional<Reply> listing = readReply(socket);
    QVERIFY(listing);
    QVERIFY(!listing->has("Transfer-Encoding: chunked"));
    // In the http-1.0 row the streams come plain, yet the listing is gzipped, since a reply made
    // whole needs no chunks to carry a coding.
    QCOMPARE(listing->has("Content-Encoding: gzip"), gzip || version == "HTTP/1.0");
    const QByteArray body =
        listing->has("Content-Encoding: gzip") ? gunzipped(listing->body) : listing->body;
    QVERIFY2(body.contains("<file_name>random.bin</file_name>"), body.constData());
    // The listing names a file in a subfolder with a backslash between folder and file name.
    QVERIFY(body.contains("<file_name>Many\\file39.txt</file_name>"));
}

void tst_MirrorCompression::compressesOnceTheLinkShowsItselfSlow()
{
    const std::unique_ptr<ServerProcess> mirror = startMirror(Mode::Auto);
    QVERIFY2(mirror->isReady(), qPrintable(mirror->output()));
    const QUrl url = mirror->url();
    const QByteArray asks = "Accept-Encoding: gzip, deflate\r\n";
    const QByteArray request = onTheWire(url, streamRequest(u"text.txt"_qs, m_text.size()), asks);
    // The base64 of the whole text, about 8.4 MB, against which the wire sizes are measured.
    const qsizetype plain = m_text.toBase64().size();

    // A client that takes the reply's bytes slowly, as over a slow link (some 6 MB a second):
    // the first reply, before its link is known, goes out stored, then compressed as soon as
    // the link shows; the next one compressed whole.
    QTcpSocket slow;
    slow.setReadBufferSize(64 * 1024);
    // Small buffers on both sides keep the mirror from sending far ahead, so it sees the paced
    // read as a slow drain.
    slow.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 64 * 1024);
    slow.connectToHost(QHostAddress::LocalHost, quint16(url.port()));
    QVERIFY(slow.waitForConnected(5000));
    slow.write(request);
    std::optional<Reply> reply = readReply(slow, 64 * 1024);
    QVERIFY(reply);
    QVERIFY(reply->has("Content-Encoding: gzip"));
    QVERIFY(gunzipped(reply->body).contains(m_text.toBase64()));
    const qsizetype first = reply->wire.size();
    // Less than three quarters of the plain size shows that part of the first reply went out
    // compressed.
    QVERIFY2(first < plain * 3 / 4, qPrintable(u"%1 of %2"_qs.arg(first).arg(plain)));
    slow.write(request);
    reply = readReply(slow, 64 * 1024);
    QVERIFY(reply);
    // With the link already known, the second reply must come in under a fifth of the plain size.
    QVERIFY(reply->wire.size() < plain / 5);
    QVERIFY(gunzipped(reply->body).contains(m_text.toBase64()));

    // A client that asks again at once is near: answered as it is once that shows, which may
    // take a few replies on a busy machine, and as it is from then on.
    const QByteArray small = onTheWire(url, streamRequest(u"random.bin"_qs, 1000), asks);
    QTcpSocket near;
    near.connectToHost(QHostAddress::LocalHost, quint16(url.port()));
    QVERIFY(near.waitForConnected(5000));
    QByteArray codings;
    for (int i = 0; i < 12; ++i) {
        near.write(small);
        reply = readReply(near);
        QVERIFY(reply);
        codings += reply->has("Content-Encoding: gzip") ? 'g' : 'i';
    }
    // The pattern asks for at least one gzip reply first, then only plain ones: once a reply goes
    // out plain, none after it may be gzipped.
    QVERIFY2(QRegularExpression(u"^g+i+$"_qs).match(QString::fromLatin1(codings)).hasMatch(),
             codings.constData());
}

// Runs the tests without a GUI application; the moc include follows because the Q_OBJECT class is
// declared in this file.
QTEST_GUILESS_MAIN(tst_MirrorCompression)
#include "tst_mirrorcompression.moc"
