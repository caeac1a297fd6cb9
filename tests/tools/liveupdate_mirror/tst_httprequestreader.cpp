/*
 * Tests an incremental HTTP/1.x request reader from outside. readAll feeds bytes into a
 * HttpRequestReader in slices, drains every whole request with next() after each slice, and
 * catches the HttpRefusal that ends reading, giving back the bodies read and the refusal's status.
 * readsRequests runs each table row twice, byte by byte and all at once, so no result may depend
 * on how the bytes were split. keepAlive checks what each request says of its connection, and
 * tellsTheHeadFromTheBody steps one request through byte by byte to check inHead and inRequest at
 * every boundary.
 */
#include "liveupdate_mirror/HttpRequestReader.h"

#include <QTest>

namespace {

// What the reader makes of `bytes`, fed `piece` bytes at a time (1, as a slow network would, by
// default): the requests' bodies, then the refusal's status or 0.
std::pair<QByteArrayList, int> readAll(const QByteArray &bytes, QList<bool> *keepAlive = nullptr,
                                       qsizetype piece = 1)
{
    HttpRequestReader reader;
    QByteArrayList bodies;
    try {
        for (qsizetype i = 0; i < bytes.size(); i += piece) {
            // std::min keeps the last slice inside the bytes: with 10 bytes and a piece of 4 the
            // slices are 4, 4 and 2.
            reader.append(QByteArrayView(bytes).sliced(i, std::min(piece, bytes.size() - i)));
            // Draining in a loop after each slice matters when one slice completes more than one
            // pipelined request.
            while (std::optional<HttpRequest> request = reader.next()) {
                bodies << request->body;
                if (keepAlive)
                    keepAlive->append(request->keepsAlive());
            }
        }
    } catch (const HttpRefusal &refusal) {
        // The refusal ends the reading; bodies of requests completed before it are still returned
        // beside its status.
        return {bodies, refusal.status};
    }
    return {bodies, 0};
}

const QByteArray Post = "POST /ComunicationService/liveUpdate.asmx HTTP/1.1\r\nHost: h\r\n";

} // namespace

class tst_HttpRequestReader : public QObject
{
    Q_OBJECT

private slots:
    void readsRequests_data();
    void readsRequests();
    void keepAlive_data();
    void keepAlive();
    void tellsTheHeadFromTheBody();
};

void tst_HttpRequestReader::readsRequests_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArrayList>("bodies");
    QTest::addColumn<int>("refusal");

    QTest::newRow("content-length")
        << Post + "Content-Length: 5\r\n\r\nhello" << QByteArrayList{"hello"} << 0;
    QTest::newRow("no-body") << QByteArray("GET /x?wsdl HTTP/1.1\r\n\r\n") << QByteArrayList{""}
                             << 0;
    QTest::newRow("chunked-with-extension-and-trailer")
        << Post + "Transfer-Encoding: chunked\r\n\r\n5;x=y\r\nhello\r\n1\r\n!\r\n0\r\nT: t\r\n\r\n"
        << QByteArrayList{"hello!"} << 0;
    // The "\r\n" after the first body lies past its length of 1, so the reader must pass over it
    // as an empty line before the second request, giving "a" then "b".
    QTest::newRow("pipelined-after-blank-line")
        << Post + "Content-Length: 1\r\n\r\na\r\n" + Post + "Content-Length: 1\r\n\r\nb"
        << QByteArrayList{"a", "b"} << 0;
    // A negative length is refused as a bad request, not read as an empty or endless body.
    QTest::newRow("length-not-a-number") << Post + "Content-Length: -1\r\n\r\n"
                                         << QByteArrayList() << 400;
    QTest::newRow("two-lengths") << Post + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nab"
                                 << QByteArrayList() << 400;
    QTest::newRow("other-coding") << Post + "Transfer-Encoding: gzip\r\n\r\n"
                                  << QByteArrayList() << 501;
    QTest::newRow("other-version")
        << QByteArray("GET / HTTP/2.0\r\n\r\n") << QByteArrayList() << 505;
    QTest::newRow("malformed-request-line")
        << QByteArray("GET /\r\n\r\n") << QByteArrayList() << 400;
    QTest::newRow("header-without-colon") << Post + "NoColon\r\n\r\n" << QByteArrayList() << 400;
    QTest::newRow("chunk-size-not-hex") << Post + "Transfer-Encoding: chunked\r\n\r\nzz\r\n"
                                        << QByteArrayList() << 400;
    QTest::newRow("chunk-without-its-line-end")
        << Post + "Transfer-Encoding: chunked\r\n\r\n1\r\naXY" << QByteArrayList() << 400;
    // A chunk's line is at most 1024 bytes before its line end, and a trailer at most the
    // head's 16 KiB from the last chunk's line end to the empty line's end.
    const QByteArray chunked = Post + "Transfer-Encoding: chunked\r\n\r\n";
    const auto chunkLine = [](qsizetype length) {
        // chunkLine(1024) is "1;" plus 1022 'x' bytes, 1024 bytes before its "\r\n", exactly at
        // the bound; chunkLine(1025) is one byte past it.
        return "1;" + QByteArray(length - 2, 'x') + "\r\n";
    };
    QTest::newRow("chunk-line-at-the-bound")
        << chunked + chunkLine(1024) + "a\r\n0\r\n\r\n" << QByteArrayList{"a"} << 0;
    QTest::newRow("chunk-line-past-the-bound")
        << chunked + chunkLine(1025) + "a\r\n0\r\n\r\n" << QByteArrayList() << 400;
    const auto trailer = [](qsizetype size) {
        // "\r\n" + "T: " + value + "\r\n\r\n" from the last chunk's line end.
        return "0\r\nT: " + QByteArray(size - 9, 't') + "\r\n\r\n";
    };
    QTest::newRow("trailer-at-the-bound")
        << chunked + trailer(16384) << QByteArrayList{""} << 0;
    QTest::newRow("trailer-past-the-bound")
        << chunked + trailer(16385) << QByteArrayList() << 431;
    // 1048577 is one byte past 1 MiB, refused as 413 on the length alone, with no body sent.
    QTest::newRow("body-past-the-bound") << Post + "Content-Length: 1048577\r\n\r\n"
                                         << QByteArrayList() << 413;
    // No empty line ever comes: "X: " plus 16384 bytes already exceeds the 16 KiB head bound, so
    // 431 follows.
    QTest::newRow("head-past-the-bound")
        << Post + "X: " + QByteArray(16384, 'x') << QByteArrayList() << 431;
}

void tst_HttpRequestReader::readsRequests()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArrayList, bodies);
    QFETCH(int, refusal);
    const auto [read, status] = readAll(bytes);
    QCOMPARE(read, bodies);
    QCOMPARE(status, refusal);
    // The same at once: what is read never depends on how the bytes arrive.
    const auto [readAtOnce, statusAtOnce] = readAll(bytes, nullptr, bytes.size());
    QCOMPARE(readAtOnce, bodies);
    QCOMPARE(statusAtOnce, refusal);
}

void tst_HttpRequestReader::keepAlive_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("keptAlive");
    QTest::newRow("http-1.1") << QByteArray("GET / HTTP/1.1\r\n\r\n") << true;
    QTest::newRow("http-1.1-close")
        << QByteArray("GET / HTTP/1.1\r\nConnection: Close\r\n\r\n") << false;
    QTest::newRow("close-among-options")
        << QByteArray("GET / HTTP/1.1\r\nConnection: upgrade, close\r\n\r\n") << false;
    QTest::newRow("http-1.0") << QByteArray("GET / HTTP/1.0\r\n\r\n") << false;
    QTest::newRow("http-1.0-keep-alive")
        << QByteArray("GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n") << true;
}

void tst_HttpRequestReader::keepAlive()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, keptAlive);
    QList<bool> keepAlive;
    // readAll's own result is not needed here; only the flags, one per request read, are compared.
    readAll(head, &keepAlive);
    QCOMPARE(keepAlive, QList<bool>{keptAlive});
}

void tst_HttpRequestReader::tellsTheHeadFromTheBody()
{
    // The connection gives the head a deadline of its own: the reader says, byte by byte, while
    // the head is not complete, and no longer once the body is awaited or the request is whole.
    const QByteArray head = Post + "Content-Length: 2\r\n\r\n";
    const QByteArray request = head + "ab";
    HttpRequestReader reader;
    // Before any byte the reader counts as in no head, so a connection that has sent nothing is
    // not held to the head deadline.
    QVERIFY(!reader.inHead());
    for (qsizetype i = 0; i < request.size(); ++i) {
        reader.append(QByteArrayView(request).sliced(i, 1));
        const bool complete = reader.next().has_value();
        QCOMPARE(complete, i == request.size() - 1);
        // inHead holds through the byte before the head's last: at i == head.size() - 1 the empty
        // line ends and the reader awaits the 2-byte body.
        QCOMPARE(reader.inHead(), i < head.size() - 1);
        // inRequest stays true through head and body and turns false only once next() has handed
        // out the whole request.
        QCOMPARE(reader.inRequest(), !complete);
    }
}

QTEST_APPLESS_MAIN(tst_HttpRequestReader)
#include "tst_httprequestreader.moc"
