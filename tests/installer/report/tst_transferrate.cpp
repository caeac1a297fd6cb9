/*
 * Tests TransferRate, which is fed samples of (milliseconds, bytes so far) through add() and then
 * asked for bytesPerSecond(), secondsLeft(total) and a one-line text(total, now). The rows fix
 * when no rate is known, that only recent samples count, how the time left is rounded, and the
 * week past which no time is given. They also fix the units and digits of the text and when it
 * reports a stall instead of a rate.
 */
#include "installer/report/TransferRate.h"

#include <QTest>

#include <optional>

using Samples = QList<std::pair<qint64, qint64>>; // (ms, bytes so far)
// Lets the expected time left be a QTest column; an empty optional means no estimate.
Q_DECLARE_METATYPE(std::optional<qint64>)

class tst_TransferRate : public QObject
{
    Q_OBJECT

private slots:
    void rateAndTimeLeft_data();
    void rateAndTimeLeft();
    void text_data();
    void text();
    void stall_data();
    void stall();
};

void tst_TransferRate::rateAndTimeLeft_data()
{
    QTest::addColumn<Samples>("samples");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<double>("rate"); // bytes a second; negative: none yet
    QTest::addColumn<std::optional<qint64>>("left");

    QTest::newRow("nothing-yet") << Samples() << qint64(1000) << -1.0 << std::optional<qint64>();
    QTest::newRow("one-sample") << Samples{{0, 500}} << qint64(1000) << -1.0
                                << std::optional<qint64>();
    // Samples only 400 ms apart give no rate, however many bytes they show.
    QTest::newRow("too-short-to-tell")
        << Samples{{0, 0}, {400, 400000}} << qint64(1000000) << -1.0 << std::optional<qint64>();
    // 10,000,000 bytes in all, less 1,000,000 received at 1e6 bytes a second, leaves 9 s.
    QTest::newRow("steady") << Samples{{0, 0}, {500, 500000}, {1000, 1000000}} << qint64(10000000)
                            << 1e6 << std::optional<qint64>(9);
    // 1500 bytes left at 1000 a second is 1.5 s, reported as 2.
    QTest::newRow("left-rounds-up")
        << Samples{{0, 0}, {1000, 1000}} << qint64(2500) << 1000.0 << std::optional<qint64>(2);
    QTest::newRow("done") << Samples{{0, 0}, {1000, 1000}} << qint64(1000) << 1000.0
                          << std::optional<qint64>(0);
    // A rate of zero gives no time left rather than dividing by it.
    QTest::newRow("stalled") << Samples{{0, 700}, {3000, 700}} << qint64(1000) << 0.0
                             << std::optional<qint64>();
    // A burst long ago says nothing of the link now: only the last five seconds count.
    QTest::newRow("window-slides")
        << Samples{{0, 0}, {100, 50000000}, {6000, 50000000}, {8000, 50002000}, {11000, 50005000}}
        << qint64(60000000) << 1000.0 << std::optional<qint64>(9995);
    // The sample at 1500 ms comes after one at 2000 and is ignored, so the rate is 1000 B/s from
    // the first two samples, and 2000 bytes left take 2 s.
    QTest::newRow("earlier-time-ignored") << Samples{{1000, 0}, {2000, 1000}, {1500, 9999999}}
                                          << qint64(3000) << 1000.0 << std::optional<qint64>(2);
    // At 1 byte a second, 999,999,999 s are left, more than a week, so a rate is given but no
    // time.
    QTest::newRow("more-than-a-week-left")
        << Samples{{0, 0}, {1000, 1}} << qint64(1000000000) << 1.0 << std::optional<qint64>();
}

void tst_TransferRate::rateAndTimeLeft()
{
    QFETCH(Samples, samples);
    QFETCH(qint64, total);
    QFETCH(double, rate);
    QFETCH(std::optional<qint64>, left);

    TransferRate transfer;
    for (const auto &[ms, bytes] : samples)
        transfer.add(ms, bytes);
    const std::optional<double> measured = transfer.bytesPerSecond();
    // qFuzzyCompare fails against zero, so both sides are shifted by 1.0 to let the stalled row's
    // rate of 0 match.
    if (rate < 0)
        QVERIFY(!measured);
    else
        QVERIFY2(measured && qFuzzyCompare(*measured + 1.0, rate + 1.0),
                 qPrintable(QString::number(measured.value_or(-1.0))));
    QCOMPARE(transfer.secondsLeft(total), left);
}

void tst_TransferRate::text_data()
{
    QTest::addColumn<qint64>("bytesPerSecond");
    QTest::addColumn<qint64>("left");
    QTest::addColumn<QString>("text");

    // Bytes are shown whole; larger rates step by 1000 through kB, MB and GB, with one decimal
    // below 100 and none from 100 up, so 12345 gives 12.3 kB/s.
    QTest::newRow("bytes") << qint64(950) << qint64(0) << u"950 B/s, 0:00 left"_qs;
    QTest::newRow("kilobytes") << qint64(12345) << qint64(65) << u"12.3 kB/s, 1:05 left"_qs;
    QTest::newRow("megabytes") << qint64(123456789) << qint64(600) << u"123 MB/s, 10:00 left"_qs;
    QTest::newRow("gigabytes") << qint64(1500000000) << qint64(59) << u"1.5 GB/s, 0:59 left"_qs;
    // Past an hour the time left becomes h:mm:ss: 11225 s gives 3:07:05.
    QTest::newRow("hours") << qint64(1000000) << qint64(3 * 3600 + 7 * 60 + 5)
                           << u"1.0 MB/s, 3:07:05 left"_qs;
}

void tst_TransferRate::text()
{
    QFETCH(qint64, bytesPerSecond);
    QFETCH(qint64, left);
    QFETCH(QString, text);

    TransferRate transfer;
    // Two samples a second apart make the rate exactly bytesPerSecond, and a total of
    // bytesPerSecond plus left times it leaves left seconds to go.
    transfer.add(0, 0);
    transfer.add(1000, bytesPerSecond);
    QCOMPARE(transfer.text(bytesPerSecond + left * bytesPerSecond, 1000), text);
    // With no samples there is no rate, so the text is empty.
    QVERIFY(TransferRate().text(1000, 1000).isEmpty());
}

void tst_TransferRate::stall_data()
{
    QTest::addColumn<Samples>("samples");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<QString>("text");

    // A rate of nothing says no more than no rate at all.
    QTest::newRow("nothing-since-the-first-sample")
        << Samples{{0, 0}, {1000, 0}} << qint64(1000) << QString();
    // With no byte yet, the stall is counted from the first sample, here 3000 ms before.
    QTest::newRow("before-the-first-byte") << Samples{{0, 0}} << qint64(3000) << u"stalled 3 s"_qs;
    // 2999 ms since the last byte at 1000 ms is not yet a stall, so the rate and time left are
    // shown.
    QTest::newRow("just-under-a-stall")
        << Samples{{0, 0}, {1000, 1000}} << qint64(3999) << u"1.0 kB/s, 0:02 left"_qs;
    // At 3000 ms since the last byte the text turns to a stall, counted in whole seconds.
    QTest::newRow("stalled") << Samples{{0, 0}, {1000, 1000}} << qint64(4000) << u"stalled 3 s"_qs;
    // Samples that bring nothing new do not end the stall.
    QTest::newRow("counted-from-the-last-byte")
        << Samples{{0, 0}, {1000, 1000}, {5000, 1000}, {9000, 1000}} << qint64(13999)
        << u"stalled 12 s"_qs;
    // The byte at 10000 ms ends the stall; the expected 111 B/s equals the 1000 bytes gained since
    // 1000 ms over those 9 s, and the remaining 1000 bytes give 0:09.
    QTest::newRow("over-once-bytes-come")
        << Samples{{0, 0}, {1000, 1000}, {9000, 1000}, {10000, 2000}} << qint64(10000)
        << u"111 B/s, 0:09 left"_qs;
}

void tst_TransferRate::stall()
{
    QFETCH(Samples, samples);
    QFETCH(qint64, now);
    QFETCH(QString, text);

    TransferRate transfer;
    for (const auto &[ms, bytes] : samples)
        transfer.add(ms, bytes);
    // Every row asks for the text with a total of 3000 bytes at the row's time.
    QCOMPARE(transfer.text(3000, now), text);
}

QTEST_APPLESS_MAIN(tst_TransferRate)
#include "tst_transferrate.moc"
