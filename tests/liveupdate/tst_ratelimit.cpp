#include "liveupdate/LiveUpdateSettings.h"
#include "liveupdate/RateLimit.h"

#include <QTest>

using namespace std::chrono_literals;
using Clock = RateLimit::Clock;

namespace {

// Pieces of `size` bytes offered as soon as the cap lets them in, as transfers that are
// waiting are offered theirs again: the moment the last of `count` is let in.
Clock::duration timeToTake(qint64 rate, qint64 size, int count)
{
    const Clock::time_point start{};
    RateLimit limit;
    limit.setRate(rate, start);
    Clock::time_point now = start;
    for (int taken = 0; taken < count;) {
        if (limit.take(size, now)) {
            ++taken;
            continue;
        }
        const Clock::time_point next = limit.nextAllowance();
        if (next <= now)
            return Clock::duration::max(); // it would spin
        now = next;
    }
    return now - start;
}

} // namespace

class tst_RateLimit : public QObject
{
    Q_OBJECT

private slots:
    void keepsToTheRate_data();
    void keepsToTheRate();
    void idleTimeIsNotSavedUp();
    void noRateNoCap();
    void ratesAreRead_data();
    void ratesAreRead();
};

void tst_RateLimit::keepsToTheRate_data()
{
    QTest::addColumn<qint64>("rate");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("count");

    // Whatever the pieces, the bytes beyond the first tenth of a second's worth take their time.
    QTest::newRow("small-pieces") << qint64(4 << 20) << qint64(4096) << 10240;
    QTest::newRow("pieces-larger-than-the-bucket") << qint64(1 << 20) << qint64(256 << 10) << 40;
    QTest::newRow("a-slow-cap") << qint64(1000) << qint64(1500) << 30;
}

void tst_RateLimit::keepsToTheRate()
{
    QFETCH(qint64, rate);
    QFETCH(qint64, size);
    QFETCH(int, count);
    const double seconds = std::chrono::duration<double>(timeToTake(rate, size, count)).count();
    const double bytes = double(size) * count;
    const double burst = std::max(double(rate) / 10, 16384.0);
    // The last piece is let in once the ones before it are paid for, less the bucket's fill.
    const double least = (bytes - double(size) - burst) / double(rate);
    QVERIFY2(seconds >= least, qPrintable(u"%1 s, at least %2 s"_qs.arg(seconds).arg(least)));
    QVERIFY2(
        seconds <= least + 0.01 + double(size) / double(rate),
        qPrintable(u"%1 s, at most %2 s"_qs.arg(seconds).arg(least + double(size) / double(rate))));
}

void tst_RateLimit::idleTimeIsNotSavedUp()
{
    // A minute without transfers does not let the next megabytes through at once.
    RateLimit limit;
    const Clock::time_point start{};
    limit.setRate(1 << 20, start);
    const Clock::time_point later = start + 60s;
    qint64 taken = 0;
    while (limit.take(16384, later))
        taken += 16384;
    QVERIFY2(taken <= (1 << 20) / 10 + 16384, qPrintable(QString::number(taken)));
    QVERIFY(limit.nextAllowance() > later);
}

void tst_RateLimit::noRateNoCap()
{
    RateLimit limit;
    for (int i = 0; i < 1000; ++i)
        QVERIFY(limit.take(1 << 20, Clock::time_point{}));
    limit.setRate(1000, Clock::time_point{});
    limit.setRate(0, Clock::time_point{});
    for (int i = 0; i < 1000; ++i)
        QVERIFY(limit.take(1 << 20, Clock::time_point{}));
}

void tst_RateLimit::ratesAreRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("rate"); // -1: no rate

    QTest::newRow("bytes") << u"1000"_qs << qint64(1000);
    QTest::newRow("kibibytes") << u"64k"_qs << qint64(65536);
    QTest::newRow("mebibytes") << u" 4M "_qs << qint64(4194304);
    QTest::newRow("gibibytes") << u"1G"_qs << qint64(1073741824);
    QTest::newRow("fraction") << u"1.5M"_qs << qint64(1572864);
    QTest::newRow("zero-is-no-cap") << u"0"_qs << qint64(0);
    QTest::newRow("empty") << QString() << qint64(-1);
    QTest::newRow("unit-alone") << u"M"_qs << qint64(-1);
    QTest::newRow("negative") << u"-4M"_qs << qint64(-1);
    QTest::newRow("unknown-unit") << u"4T"_qs << qint64(-1);
    QTest::newRow("exponent") << u"1e9"_qs << qint64(-1);
    QTest::newRow("words") << u"fast"_qs << qint64(-1);
    QTest::newRow("beyond-reason") << u"99999999999G"_qs << qint64(-1);
}

void tst_RateLimit::ratesAreRead()
{
    QFETCH(QString, text);
    QFETCH(qint64, rate);
    const std::optional<qint64> read = LiveUpdateSettings::parseRate(text);
    QCOMPARE(read.value_or(-1), rate);
}

QTEST_GUILESS_MAIN(tst_RateLimit)
#include "tst_ratelimit.moc"
