/*
 * Checks that Sha256 gives the same digest as QCryptographicHash's SHA-256 for the same bytes,
 * however they are split among addData() calls. Each row gives the bytes and a piece size. The
 * test feeds slices of that size, the last one possibly shorter, then compares the two hex
 * digests.
 */
#include "platform/Sha256.h"

#include <QCryptographicHash>
#include <QTest>

class tst_Sha256 : public QObject
{
    Q_OBJECT

private slots:
    void sameAsTheStandardsHash_data();
    void sameAsTheStandardsHash();
};

void tst_Sha256::sameAsTheStandardsHash_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("piece"); // the bytes are added this many at a time

    QTest::newRow("nothing") << QByteArray() << 1;
    QTest::newRow("abc") << QByteArray("abc") << 3;
    // 56 bytes need a block more for the length: the padding's edge.
    QTest::newRow("two-blocks") << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
                                << 7;
    // Each byte is computed from its own index, so every run hashes the same data. The 3145745
    // bytes split into 47 full 65537-byte slices and a last slice of 65506.
    QByteArray large(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char((i * 131) ^ (i >> 9));
    QTest::newRow("large-in-odd-pieces") << large << 65537;
    QTest::newRow("large-at-once") << large << int(large.size());
}

void tst_Sha256::sameAsTheStandardsHash()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, piece);
    Sha256 hash;
    // An empty array never enters the loop, so the "nothing" row compares the digests of no data
    // at all.
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        hash.addData(QByteArrayView(bytes).sliced(at, std::min<qsizetype>(piece, bytes.size() - at)));
    QCOMPARE(hash.result().toHex(),
             QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QTEST_GUILESS_MAIN(tst_Sha256)
#include "tst_sha256.moc"
