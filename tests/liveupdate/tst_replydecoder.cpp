#include "TestCompression.h"
#include "TestSupport.h"
#include "liveupdate/ReplyDecoder.h"

#include <QTest>

using TestCompression::Coding;
Q_DECLARE_METATYPE(Coding)

namespace {

// What `decoder` makes of `coded` fed `piece` bytes at a time and taken `room` bytes at a
// time; the largest piece taken goes to `largest`.
QByteArray decodeAll(ReplyDecoder &decoder, const QByteArray &coded, qsizetype piece,
                     qsizetype room, qsizetype *largest = nullptr)
{
    QByteArray decoded;
    QByteArray output;
    for (qsizetype at = 0; at < coded.size(); at += piece) {
        QByteArray next = coded.mid(at, piece);
        decoder.feed(next);
        while (decoder.pending()) {
            if (!decoder.decode(output, room))
                return decoded;
            if (largest)
                *largest = std::max(*largest, output.size());
            decoded += output;
        }
    }
    return decoded;
}

} // namespace

class tst_ReplyDecoder : public QObject
{
    Q_OBJECT

private slots:
    void decodesWhatWasCoded_data();
    void decodesWhatWasCoded();
    void offersWhatItDecodes_data();
    void offersWhatItDecodes();
    void inflatesNoMoreThanTheRoom();
    void handsOverWhatOutgrewTheRoom_data();
    void handsOverWhatOutgrewTheRoom();
    void refusesBrokenData_data();
    void refusesBrokenData();
};

void tst_ReplyDecoder::decodesWhatWasCoded_data()
{
    QTest::addColumn<QByteArray>("coding");
    QTest::addColumn<Coding>("as");
    QTest::addColumn<qsizetype>("piece"); // bytes fed at a time

    QTest::newRow("gzip") << QByteArray("gzip") << Coding::Gzip << qsizetype(65536);
    QTest::newRow("x-gzip") << QByteArray("x-gzip") << Coding::Gzip << qsizetype(65536);
    QTest::newRow("deflate") << QByteArray("deflate") << Coding::Deflate << qsizetype(65536);
    QTest::newRow("deflate-without-wrapping")
        << QByteArray("Deflate") << Coding::RawDeflate << qsizetype(65536);
    // The wrapping of a deflate body is told from its first two bytes, which may come apart.
    QTest::newRow("deflate-a-byte-at-a-time")
        << QByteArray("deflate") << Coding::Deflate << qsizetype(1);
    QTest::newRow("raw-deflate-a-byte-at-a-time")
        << QByteArray("deflate") << Coding::RawDeflate << qsizetype(1);
    QTest::newRow("gzip-a-byte-at-a-time") << QByteArray("gzip") << Coding::Gzip << qsizetype(1);
}

void tst_ReplyDecoder::decodesWhatWasCoded()
{
    QFETCH(QByteArray, coding);
    QFETCH(Coding, as);
    QFETCH(qsizetype, piece);
    // Some of it compresses and some does not, as a suite's files do.
    const QByteArray bytes = TestSupport::pattern(100000) + QByteArray(50000, 'x')
                             + TestSupport::pattern(70001).toBase64();
    ReplyDecoder decoder(coding);
    QCOMPARE(decodeAll(decoder, TestCompression::compressed(bytes, as), piece, 4096), bytes);
    QVERIFY2(decoder.problem().isEmpty(), qPrintable(decoder.problem()));
    QVERIFY(decoder.ended());
}

void tst_ReplyDecoder::offersWhatItDecodes_data()
{
    QTest::addColumn<QByteArray>("coding");
    QTest::addColumn<bool>("decodes");
    QTest::newRow("gzip") << QByteArray("gzip") << true;
    QTest::newRow("capitals") << QByteArray("GZIP") << true;
    QTest::newRow("x-gzip") << QByteArray("x-gzip") << true;
    QTest::newRow("deflate") << QByteArray(" deflate ") << true;
    QTest::newRow("brotli") << QByteArray("br") << false;
    QTest::newRow("compress") << QByteArray("compress") << false;
    QTest::newRow("two-codings") << QByteArray("gzip, gzip") << false;
    QTest::newRow("gzip-prefix") << QByteArray("gzipped") << false;
}

void tst_ReplyDecoder::offersWhatItDecodes()
{
    QFETCH(QByteArray, coding);
    QFETCH(bool, decodes);
    QCOMPARE(ReplyDecoder::decodes(coding), decodes);
    for (const QByteArray &offered : ReplyDecoder::Offered.toByteArray().split(','))
        QVERIFY(ReplyDecoder::decodes(offered));
}

void tst_ReplyDecoder::inflatesNoMoreThanTheRoom()
{
    // A thousand times its size: the reader gets it a piece at a time, and the coded bytes it
    // has not reached yet wait as they came.
    const QByteArray bomb =
        TestCompression::compressed(QByteArray(64 * 1024 * 1024, '\0'), Coding::Gzip, 9);
    QVERIFY(bomb.size() < 128 * 1024);
    ReplyDecoder decoder("gzip");
    QByteArray coded = bomb;
    decoder.feed(coded);
    QByteArray output;
    QVERIFY(decoder.decode(output, 1024 * 1024));
    QCOMPARE(output.size(), 1024 * 1024);
    QVERIFY(decoder.pending());
    QVERIFY(!decoder.ended());

    qsizetype largest = 0;
    ReplyDecoder whole("gzip");
    QCOMPARE(decodeAll(whole, bomb, bomb.size(), 65536, &largest).size(), 64 * 1024 * 1024);
    QCOMPARE(largest, 65536);
    QVERIFY(whole.ended());
}

void tst_ReplyDecoder::handsOverWhatOutgrewTheRoom_data()
{
    QTest::addColumn<Coding>("as");
    QTest::newRow("gzip") << Coding::Gzip;
    QTest::newRow("deflate") << Coding::Deflate;
    QTest::newRow("deflate-without-wrapping") << Coding::RawDeflate;
}

void tst_ReplyDecoder::handsOverWhatOutgrewTheRoom()
{
    // The data ends in a repeat: zlib takes in the last coded bytes, the end mark among them,
    // while the room is still too small for what they copy, and holds the rest within itself.
    // Without a wrapping, no checksum comes after to be waited for, so nothing is left to feed:
    // the reply is whole only once the decoder has handed that rest over too.
    QFETCH(Coding, as);
    for (const qsizetype repeat : {40, 120, 270}) {
        const QByteArray bytes = TestSupport::pattern(300) + QByteArray(repeat, 'a');
        const QByteArray coded = TestCompression::compressed(bytes, as);
        for (qsizetype room = 1; room <= bytes.size(); ++room) {
            ReplyDecoder decoder(as == Coding::Gzip ? "gzip" : "deflate");
            QCOMPARE(decodeAll(decoder, coded, coded.size(), room), bytes);
            QVERIFY2(decoder.ended(), qPrintable(QStringLiteral("room %1").arg(room)));
        }
    }
}

void tst_ReplyDecoder::refusesBrokenData_data()
{
    QTest::addColumn<QByteArray>("coding");
    QTest::addColumn<QByteArray>("coded");
    QTest::addColumn<QString>("problem"); // empty: none, but the data has not ended
    const QByteArray text = TestSupport::pattern(20000);
    const QByteArray gzip = TestCompression::compressed(text, Coding::Gzip);
    const QByteArray deflate = TestCompression::compressed(text, Coding::Deflate);

    QTest::newRow("not-compressed")
        << QByteArray("gzip") << QByteArray("QUJD") << QStringLiteral("incorrect header check");
    QTest::newRow("deflate-of-nothing-sensible")
        << QByteArray("deflate") << QByteArray("\xff\xff\xff\xff", 4)
        << QStringLiteral("invalid block type");
    QByteArray badChecksum = gzip;
    badChecksum[badChecksum.size() - 6] = char(badChecksum[badChecksum.size() - 6] ^ 1);
    QTest::newRow("gzip-checksum-wrong")
        << QByteArray("gzip") << badChecksum << QStringLiteral("incorrect data check");
    QTest::newRow("bytes-after-the-end") << QByteArray("gzip") << gzip + "tail"
                                         << QStringLiteral("bytes follow the end of its "
                                                           "compressed data");
    QTest::newRow("a-second-gzip-member")
        << QByteArray("gzip") << gzip + gzip
        << QStringLiteral("bytes follow the end of its compressed data");
    QTest::newRow("cut-short") << QByteArray("gzip") << gzip.first(gzip.size() - 4) << QString();
    QTest::newRow("deflate-cut-short")
        << QByteArray("deflate") << deflate.first(deflate.size() / 2) << QString();
    QTest::newRow("one-byte-of-deflate") << QByteArray("deflate") << deflate.first(1) << QString();
}

void tst_ReplyDecoder::refusesBrokenData()
{
    QFETCH(QByteArray, coding);
    QFETCH(QByteArray, coded);
    QFETCH(QString, problem);
    ReplyDecoder decoder(coding);
    decodeAll(decoder, coded, 7000, 65536);
    QCOMPARE(decoder.problem(), problem);
    QVERIFY(!decoder.ended() || !problem.isEmpty());
    // Once broken, nothing more comes out of it.
    if (!problem.isEmpty()) {
        QByteArray more = TestCompression::compressed("more", Coding::Gzip);
        decoder.feed(more);
        QByteArray output;
        QVERIFY(!decoder.decode(output, 65536));
        QVERIFY(output.isEmpty());
        QVERIFY(!decoder.pending());
    }
}

QTEST_GUILESS_MAIN(tst_ReplyDecoder)
#include "tst_replydecoder.moc"
