#include "FaultServer.h"
#include "TestCompression.h"
#include "TestSupport.h"
#include "liveupdate/HttpTransport.h"
#include "liveupdate/LiveUpdateClient.h"
#include "liveupdate/LiveUpdateSettings.h"
#include "liveupdate/PendingStream.h"
#include "liveupdate/RequestWaiter.h"
#include "liveupdate/SoapReplyStream.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

using namespace std::chrono_literals;
using namespace TestSupport;
using TestCompression::Coding;

using Call = std::function<void(LiveUpdateClient &)>;
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(Coding)

namespace {

const QString Ns = LiveUpdateSettings::DefaultNamespace;

QByteArray envelope(const QByteArray &operation, const QByteArray &result)
{
    return soapEnvelope("<" + operation + "Response xmlns=\"" + Ns.toUtf8() + "\"><" + operation
                        + "Result>" + result + "</" + operation + "Result></" + operation
                        + "Response>");
}

// A reply of `body` that says it is in `coding`.
QByteArray saidToBe(const QByteArray &coding, const QByteArray &body)
{
    const QByteArray http = FaultServer::http(200, body);
    return QByteArray(http).insert(http.indexOf("\r\n") + 2,
                                   "Content-Encoding: " + coding + "\r\n");
}

// A reply whose body is `body` in `coding`, coded as `as`.
QByteArray coded(const QByteArray &body, const QByteArray &coding, Coding as)
{
    return saidToBe(coding, TestCompression::compressed(body, as));
}

QByteArray gzipped(const QByteArray &body)
{
    return coded(body, "gzip", Coding::Gzip);
}

QByteArray listing(qsizetype files)
{
    QByteArray result = "<name>root</name><files>";
    for (qsizetype i = 0; i < files; ++i) {
        result += "<file_information><file_name>document_" + QByteArray::number(i)
                  + ".dat</file_name><length>" + QByteArray::number(i) + "</length>"
                  + "</file_information>";
    }
    return envelope("get_install_files_information", result + "</files>");
}

} // namespace

class tst_CompressedReplies : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void decodedByteForByte_data();
    void decodedByteForByte();
    void serviceCompressesSomeReplies();
    void refused_data();
    void refused();
    void chunkMayHoldBlanksWithinItsBound();
    void rateCapCountsTheBytesOnTheNetwork();

private:
    LiveUpdateClient client();

    std::unique_ptr<FaultServer> m_server;
    std::shared_ptr<HttpTransport> m_transport;
};

void tst_CompressedReplies::init()
{
    m_server = std::make_unique<FaultServer>();
    m_server->setVersionScripted(true);
    m_transport = std::make_shared<HttpTransport>();
    m_transport->setIdleTimeout(10s);
}

void tst_CompressedReplies::cleanup()
{
    m_transport.reset();
    m_server.reset();
}

LiveUpdateClient tst_CompressedReplies::client()
{
    return LiveUpdateClient(m_server->url(), Ns, m_transport);
}

void tst_CompressedReplies::decodedByteForByte_data()
{
    QTest::addColumn<QByteArray>("coding");
    QTest::addColumn<Coding>("as");
    QTest::newRow("gzip") << QByteArray("gzip") << Coding::Gzip;
    QTest::newRow("deflate") << QByteArray("deflate") << Coding::Deflate;
    QTest::newRow("deflate-without-its-wrapping") << QByteArray("deflate") << Coding::RawDeflate;
}

void tst_CompressedReplies::decodedByteForByte()
{
    QFETCH(QByteArray, coding);
    QFETCH(Coding, as);
    // More than the transport hands over at a time once decoded, so that it comes in pieces.
    const QByteArray bytes = pattern(3000000);
    const QByteArray chunk = coded(envelope("get_stream", bytes.toBase64()), coding, as);
    QVERIFY(chunk.size() < bytes.size());
    m_server->setReplies({{chunk}, {chunk}, {coded(listing(5000), coding, as)}});
    LiveUpdateClient c = client();

    // As the installer asks for chunks: started, then pumped as news comes.
    RequestWaiter waiter;
    QByteArray received;
    const std::unique_ptr<PendingStream> pending = c.start_get_stream(
        u"f"_qs, 0, bytes.size(), [&received](QByteArrayView piece) { received.append(piece); },
        waiter);
    QString failure = failureOf([&] {
        while (!pending->pump())
            waiter.wait();
    });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(received == bytes);

    QVERIFY(c.get_stream(u"f"_qs, 0, bytes.size()) == bytes);

    const dir_info root = c.get_install_files_information();
    QCOMPARE(root.files->size(), 5000);
    QCOMPARE(*root.files->back().file_name, u"document_4999.dat"_qs);
    QCOMPARE(root.files->back().length, 4999);

    for (const FaultServer::Request &request : m_server->requests())
        QCOMPARE(request.header("accept-encoding"), QByteArray("gzip, deflate"));
}

void tst_CompressedReplies::serviceCompressesSomeReplies()
{
    // As a service behind a server that compresses some replies (by their size, or their
    // type) and not others, on one connection kept alive.
    m_server->setKeepAlive(true);
    const QByteArray first = pattern(200000);
    const QByteArray second = pattern(300);
    const QByteArray third = QByteArray(100000, 'z');
    m_server->setReplies({
        {gzipped(envelope("get_stream", first.toBase64()))},
        {FaultServer::http(200, envelope("get_stream", second.toBase64()))},
        {coded(envelope("get_stream", third.toBase64()), "deflate", Coding::Deflate)},
        {FaultServer::http(200, envelope("get_stream", second.toBase64()))},
    });
    LiveUpdateClient c = client();
    QVERIFY(c.get_stream(u"a"_qs, 0, first.size()) == first);
    QVERIFY(c.get_stream(u"b"_qs, 0, second.size()) == second);
    QVERIFY(c.get_stream(u"c"_qs, 0, third.size()) == third);
    QVERIFY(c.get_stream(u"b"_qs, 0, second.size()) == second);
    QCOMPARE(m_server->connections(), 1);
}

void tst_CompressedReplies::refused_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("failure");

    const Call chunk = [](LiveUpdateClient &c) {
        c.get_stream(u"f"_qs, 0, 1000);
    };
    const Call pendingChunk = [](LiveUpdateClient &c) {
        RequestWaiter waiter;
        const std::unique_ptr<PendingStream> pending = c.start_get_stream(
            u"f"_qs, 0, 1000, [](QByteArrayView) {}, waiter);
        while (!pending->pump())
            waiter.wait();
    };
    const Call length = [](LiveUpdateClient &c) {
        c.get_stream_length(u"f"_qs);
    };
    const Call listing = [](LiveUpdateClient &c) {
        c.get_install_files_information();
    };
    const QByteArray text = envelope("get_stream", pattern(1000).toBase64());
    const QByteArray gzip = TestCompression::compressed(text, Coding::Gzip);

    // Small on the network, each far past what its request may bring once decoded: refused
    // like a long reply, as it comes.
    const QByteArray bomb =
        gzipped(envelope("get_stream", QByteArray(90 * 1024 * 1024, 'A').append("==")));
    QTest::newRow("chunk-that-inflates-past-its-count")
        << bomb << chunk << u"carries more than the 1000 bytes asked for"_qs;
    QTest::newRow("pumped-chunk-that-inflates-past-its-count")
        << bomb << pendingChunk << u"carries more than the 1000 bytes asked for"_qs;
    QTest::newRow("reply-that-inflates-past-the-largest-reply")
        << gzipped(envelope("get_stream_length", QByteArray(40 * 1024 * 1024, ' ') + "7")) << length
        << u"The reply to get_stream_length is larger than 33554432 bytes."_qs;
    // Blanks take no memory once read, but reading what they inflate to takes time, and keeps
    // the transfer going: a reply holds no more text than the bytes asked for take, wherever
    // its blanks are.
    const QByteArray blanks(16 * 1024 * 1024, ' ');
    const QByteArray paddedChunk =
        gzipped(envelope("get_stream", pattern(1000).toBase64() + blanks));
    const QString pastTheText = u"The reply to get_stream is larger than 4195640 bytes"_qs;
    QTest::newRow("chunk-padded-past-what-its-count-takes") << paddedChunk << chunk << pastTheText;
    QTest::newRow("pumped-chunk-padded-past-what-its-count-takes")
        << paddedChunk << pendingChunk << pastTheText;
    QTest::newRow("page-padded-past-what-a-chunk-takes")
        << gzipped("<html><body>a & b" + blanks + "</body></html>") << chunk << pastTheText;
    QTest::newRow("listing-that-inflates-past-the-largest-listing")
        << gzipped(envelope("get_install_files_information",
                            ("<x>" + QByteArray(4000, ' ') + "</x>").repeated(70 * 256)))
        << listing << u"is larger than 67108864 bytes."_qs;

    // Bytes that are not what the header says.
    QTest::newRow("not-compressed")
        << saidToBe("gzip", text) << chunk
        << u"sent a compressed reply that cannot be decoded: incorrect header check."_qs;
    QTest::newRow("cut-short")
        << saidToBe("gzip", gzip.first(gzip.size() - 5)) << chunk
        << u"sent a compressed reply that ends before its compressed data does."_qs;
    QTest::newRow("bytes-after-its-end")
        << saidToBe("gzip", gzip + "<x/>") << chunk
        << u"cannot be decoded: bytes follow the end of its compressed data."_qs;
    QTest::newRow("coding-not-asked-for")
        << saidToBe("br", gzip) << chunk
        << u"sent its reply encoded as br, which was not asked for."_qs;
    QTest::newRow("two-codings-where-one-was-asked-for")
        << saidToBe("gzip, gzip", gzip) << chunk
        << u"sent its reply encoded as gzip, gzip, which was not asked for."_qs;
}

void tst_CompressedReplies::refused()
{
    QFETCH(QByteArray, reply);
    QFETCH(Call, call);
    QFETCH(QString, failure);
    m_server->setReply({reply});
    LiveUpdateClient c = client();
    const QString message = failureOf([&] { call(c); });
    QVERIFY2(message.contains(failure), qPrintable(message));
}

void tst_CompressedReplies::chunkMayHoldBlanksWithinItsBound()
{
    // Lines broken as some senders break them, and blanks up to what the envelope may hold.
    const QByteArray bytes = pattern(1000);
    QByteArray text = bytes.toBase64();
    for (qsizetype at = 76; at < text.size(); at += 78)
        text.insert(at, "\r\n");
    text += QByteArray(SoapReplyStream::MaxEnvelopeSize - 1024, '\n');
    m_server->setReply({gzipped(envelope("get_stream", text))});
    QVERIFY(client().get_stream(u"f"_qs, 0, bytes.size()) == bytes);
}

void tst_CompressedReplies::rateCapCountsTheBytesOnTheNetwork()
{
    // Some 450 KB that do not compress and 6 MB that nearly vanish: at the cap, the time the
    // bytes on the network take, far less than the decoded bytes would.
    QByteArray payload(450 * 1024, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(payload.data()), payload.size() / 4);
    payload += QByteArray(6 * 1024 * 1024, '\0');
    const QByteArray reply = gzipped(envelope("get_stream", payload.toBase64()));
    const qint64 onTheNetwork = reply.size();
    QVERIFY(onTheNetwork < 700 * 1024);
    m_server->setReply({reply});
    constexpr qint64 Rate = 96 * 1024;
    m_transport->setRateLimit(Rate);
    LiveUpdateClient c = client();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(c.get_stream(u"f"_qs, 0, payload.size()) == payload);
    const qint64 took = clock.elapsed();
    // The bucket's first fill comes at once, and so does the last piece read, whatever it
    // leaves owing.
    const qint64 least = (onTheNetwork - 16 * 1024 - Rate) * 1000 / Rate;
    QVERIFY2(took >= least, qPrintable(u"%1 ms, at least %2"_qs.arg(took).arg(least)));
    // Counting the decoded bytes would take some 85 s.
    QVERIFY2(took < 30000, qPrintable(u"%1 ms"_qs.arg(took)));
}

QTEST_GUILESS_MAIN(tst_CompressedReplies)
#include "tst_compressedreplies.moc"
