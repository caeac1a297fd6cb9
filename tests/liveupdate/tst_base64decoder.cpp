/*
 * Tests Base64Decoder both as a one-shot decode and as a stream fed in pieces through feed,
 * feedUntil and finish, where a sink receives the decoded blocks. Every test runs once per global
 * data row, which selects the vector or the portable path. Decoded output is checked against
 * QByteArray::fromBase64. Refused input must throw VelmarError with a message that names the
 * reason.
 */
#include "liveupdate/Base64Decoder.h"
#include "platform/VelmarError.h"

#include <QRandomGenerator>
#include <QTest>

class tst_Base64Decoder : public QObject
{
    Q_OBJECT

private slots:
    // Every test runs on each path: the vector one, where the processor has it, and the
    // portable one, which other machines take.
    void initTestCase_data();
    void init();
    void cleanupTestCase();
    void decodesValidText_data();
    void decodesValidText();
    void anySplitGivesTheSameBytes();
    void largeInputInSmallPieces_data();
    void largeInputInSmallPieces();
    void everyByteInEveryPlace();
    void stopsWhereTheCallerReadsOn();
    void refusesInvalidText_data();
    void refusesInvalidText();
};

void tst_Base64Decoder::initTestCase_data()
{
    QTest::addColumn<bool>("vectorised");
    QTest::newRow("vectorised") << true;
    QTest::newRow("portable") << false;
}

void tst_Base64Decoder::init()
{
    QFETCH_GLOBAL(bool, vectorised);
    // setVectorised reports the path actually in effect; when the processor cannot honour the
    // request, the row is skipped rather than testing the other path twice.
    if (Base64Decoder::setVectorised(vectorised) != vectorised)
        QSKIP("this processor has no vector path");
}

void tst_Base64Decoder::cleanupTestCase()
{
    // Leaves the vector path requested, since the "portable" row, which runs last, turned it off.
    Base64Decoder::setVectorised(true);
}

void tst_Base64Decoder::decodesValidText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty") << QByteArray() << QByteArray();
    // 'Q' is 16, so "QQ" gives the bits 010000 010000; the first eight, 01000001, are 'A', and the
    // four spare bits are zero.
    QTest::newRow("one-byte") << QByteArray("QQ==") << QByteArray("A");
    QTest::newRow("two-bytes") << QByteArray("QUI=") << QByteArray("AB");
    QTest::newRow("three-bytes") << QByteArray("QUJD") << QByteArray("ABC");
    // The expected bytes are built by the same loop, and the text comes from Qt's own encoder.
    QTest::newRow("all-byte-values") <<
        [] {
            QByteArray all;
            for (int i = 0; i < 256; ++i)
                all.append(char(i));
            return all.toBase64();
        }()
                                     << [] {
                                            QByteArray all;
                                            for (int i = 0; i < 256; ++i)
                                                all.append(char(i));
                                            return all;
                                        }();
    QTest::newRow("line-breaks-every-76") << QByteArray("QUJD\r\nREVG\r\n") << QByteArray("ABCDEF");
    QTest::newRow("whitespace-inside-a-group") << QByteArray(" Q U\tJ\nD ") << QByteArray("ABC");
    // Whitespace is skipped even between the two padding characters.
    QTest::newRow("whitespace-between-padding") << QByteArray("QQ= =") << QByteArray("A");
    QTest::newRow("whitespace-after-padding") << QByteArray("QQ==\n  ") << QByteArray("A");
    // Input made only of whitespace decodes to nothing rather than failing.
    QTest::newRow("only-whitespace") << QByteArray(" \r\n\t") << QByteArray();
}

void tst_Base64Decoder::decodesValidText()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(Base64Decoder::decode(text), expected);
}

void tst_Base64Decoder::anySplitGivesTheSameBytes()
{
    // The streaming path must not depend on where the network cuts the text.
    QByteArray bytes(1000, Qt::Uninitialized);
    QRandomGenerator generator(7);
    // Fills 250 32-bit words, which covers all 1000 bytes from a fixed seed, so any failure can be
    // reproduced.
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    // 1000, 998 and 999 bytes end in "==", "=" and no padding respectively; the last text adds
    // line breaks inside groups.
    for (const QByteArray &text :
         {bytes.toBase64(), bytes.left(998).toBase64(), bytes.left(999).toBase64(),
          bytes.toBase64().replace("AB", "A\r\nB")}) {
        const QByteArray expected = QByteArray::fromBase64(text);
        // Split runs from 0 to the full size inclusive, so either feed can be empty.
        for (qsizetype split = 0; split <= text.size(); ++split) {
            QByteArray out;
            Base64Decoder decoder([&out](QByteArrayView piece) { out.append(piece); });
            decoder.feed(QByteArrayView(text).first(split));
            decoder.feed(QByteArrayView(text).sliced(split));
            decoder.finish();
            QCOMPARE(out, expected);
            QCOMPARE(decoder.decodedBytes(), expected.size());
        }
    }
}

void tst_Base64Decoder::largeInputInSmallPieces_data()
{
    QTest::addColumn<int>("lineLength"); // 0: one line
    QTest::newRow("one-line") << 0;
    // Line breaks take the character-by-character path, which fills the buffer its own way.
    QTest::newRow("mime-lines") << 76;
}

void tst_Base64Decoder::largeInputInSmallPieces()
{
    QFETCH(int, lineLength);
    // More than the decoder's output block, fed in odd-sized pieces: the sink sees every byte
    // once, in order, in several blocks, while the decoder's buffer grows to its full size.
    QByteArray bytes(3 * 1024 * 1024 + 1, Qt::Uninitialized);
    QRandomGenerator generator(11);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    QByteArray text = bytes.toBase64();
    if (lineLength > 0) {
        QByteArray lines;
        for (qsizetype at = 0; at < text.size(); at += lineLength)
            lines += text.mid(at, lineLength) + "\r\n";
        text = lines;
    }
    QByteArray out;
    int blocks = 0;
    Base64Decoder decoder([&](QByteArrayView piece) {
        out.append(piece);
        ++blocks;
    });
    // The 4099-byte pieces make their boundaries fall at varying places inside groups and lines.
    for (qsizetype at = 0; at < text.size(); at += 4099)
        decoder.feed(QByteArrayView(text).sliced(at, std::min<qsizetype>(4099, text.size() - at)));
    decoder.finish();
    QCOMPARE(out, bytes);
    // More than one block shows that output is handed to the sink as it is decoded rather than all
    // at once at finish.
    QVERIFY(blocks > 1);
}

void tst_Base64Decoder::everyByteInEveryPlace()
{
    // Long runs of the alphabet are decoded many characters at a time: each byte value, in
    // each place of such a run, must be decoded or refused exactly as one at a time would.
    QByteArray bytes(96, Qt::Uninitialized);
    QRandomGenerator generator(5);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    const QByteArray valid = bytes.toBase64();
    const QByteArray alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // A whitespace byte leaves 127 significant characters, an unfinished group, and '=' in the
    // first 64 places is misplaced, so every byte outside the alphabet is expected to be refused.
    for (int value = 0; value < 256; ++value) {
        for (qsizetype place = 0; place < 64; ++place) {
            QByteArray text = valid;
            text[place] = char(value);
            const bool inAlphabet = alphabet.contains(char(value));
            try {
                const QByteArray decoded = Base64Decoder::decode(text);
                QVERIFY2(inAlphabet,
                         qPrintable(u"byte %1 at %2 accepted"_qs.arg(value).arg(place)));
                QCOMPARE(decoded, QByteArray::fromBase64(text));
            } catch (const VelmarError &) {
                QVERIFY2(!inAlphabet,
                         qPrintable(u"byte %1 at %2 refused"_qs.arg(value).arg(place)));
            }
        }
    }
}

void tst_Base64Decoder::stopsWhereTheCallerReadsOn()
{
    // The reader of XML text takes each "&" itself, wherever it comes: inside a run that the
    // fast paths decode many characters at a time, inside a group, between groups.
    QByteArray bytes(96, Qt::Uninitialized);
    QRandomGenerator(3).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    for (const QByteArray &text :
         {bytes.toBase64(), bytes.left(95).toBase64().replace("AB", "A\r\nB")}) {
        for (qsizetype place = 0; place <= text.size(); ++place) {
            const QByteArray stopped = QByteArray(text).insert(place, '&');
            QByteArray out;
            Base64Decoder decoder([&out](QByteArrayView piece) { out.append(piece); });
            // feedUntil returns how many bytes it consumed before the stop byte and leaves the '&'
            // to the caller.
            QCOMPARE(decoder.feedUntil(stopped, '&'), place);
            const QByteArrayView rest = QByteArrayView(stopped).sliced(place + 1);
            // With no '&' left, the whole rest is consumed.
            QCOMPARE(decoder.feedUntil(rest, '&'), rest.size());
            decoder.finish();
            QCOMPARE(out, QByteArray::fromBase64(text));
        }
    }
}

void tst_Base64Decoder::refusesInvalidText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");

    QTest::newRow("outside-alphabet") << QByteArray("QU$D") << u"outside the base64 alphabet"_qs;
    QTest::newRow("url-safe-alphabet") << QByteArray("QU-_") << u"outside the base64 alphabet"_qs;
    QTest::newRow("entity-reference") << QByteArray("QU&amp;") << u"outside the base64 alphabet"_qs;
    // The explicit length of 4 keeps the embedded NUL in the array.
    QTest::newRow("nul-byte") << QByteArray("QU\0D", 4) << u"outside the base64 alphabet"_qs;
    QTest::newRow("padding-first") << QByteArray("=QUJ") << u"misplaced"_qs;
    QTest::newRow("padding-after-one-char") << QByteArray("Q===") << u"misplaced"_qs;
    QTest::newRow("triple-padding") << QByteArray("QQ===") << u"misplaced"_qs;
    QTest::newRow("data-after-padding") << QByteArray("QQ==QUJD") << u"after the padding"_qs;
    QTest::newRow("missing-second-padding") << QByteArray("QQ=") << u"inside a group"_qs;
    // Six characters leave a group of two unfinished, and no padding completes it.
    QTest::newRow("unpadded-tail") << QByteArray("QUJDQQ") << u"inside a group"_qs;
    QTest::newRow("one-char-tail") << QByteArray("QUJDQ") << u"inside a group"_qs;
    // 'R' is 17, 010001, so after the eight bits of 'A' the spare bits are 0001 rather than zero.
    QTest::newRow("spare-bits-set-one-byte") << QByteArray("QR==") << u"non-zero bits"_qs;
    QTest::newRow("spare-bits-set-two-bytes") << QByteArray("QUJ=") << u"non-zero bits"_qs;
}

void tst_Base64Decoder::refusesInvalidText()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    try {
        Base64Decoder::decode(text);
        QFAIL("invalid base64 was accepted");
    } catch (const VelmarError &error) {
        // Only the reason phrase is checked, not the whole message.
        QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
    }
}

QTEST_APPLESS_MAIN(tst_Base64Decoder)
#include "tst_base64decoder.moc"
