#include "liveupdate/TransferWatchdog.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// What happens to a transfer at a moment, in milliseconds from its start.
struct Event
{
    int at;
    enum Kind { Bytes, Hold, Resume } kind = Bytes;
    qint64 bytes = 0;
};

using Verdict = TransferWatchdog::Verdict;

} // namespace

Q_DECLARE_METATYPE(QList<Event>)

class tst_TransferWatchdog : public QObject
{
    Q_OBJECT

private slots:
    void givesUpWhenItShould_data();
    void givesUpWhenItShould();
};

void tst_TransferWatchdog::givesUpWhenItShould_data()
{
    QTest::addColumn<QList<Event>>("events");
    QTest::addColumn<int>("verdict"); // the first one that is not Fine
    QTest::addColumn<int>("at");      // when it is first given, checked every 10 ms

    // The idle timeout is one second: a least of 256 bytes in each second.
    const auto steady = [](int from, int to, qint64 bytes) {
        QList<Event> events;
        for (int at = from; at < to; at += 100)
            events << Event{at, Event::Bytes, bytes};
        return events;
    };
    QTest::newRow("no-reply-at-all") << QList<Event>() << int(Verdict::Idle) << 1000;
    QTest::newRow("headers-then-silence")
        << QList<Event>{{200}, {450}} << int(Verdict::Idle) << 1450;
    QTest::newRow("steady-then-silence") << steady(0, 3000, 4000) << int(Verdict::Idle) << 3900;
    QTest::newRow("a-byte-every-100-ms") << steady(0, 5000, 1) << int(Verdict::TooSlow) << 1000;
    QTest::newRow("fast-then-trickling")
        << steady(0, 2000, 100000) + steady(2000, 6000, 2) << int(Verdict::TooSlow) << 3000;
    // Just at the least speed a stretch passes.
    QTest::newRow("at-the-least-speed")
        << steady(0, 4000, 26) + QList<Event>{{4000, Event::Hold}} << int(Verdict::Fine) << 0;
    // A reader that is behind holds the transfer: the peer is not to blame, however long.
    QTest::newRow("held-for-long")
        << QList<Event>{{100, Event::Bytes, 10}, {200, Event::Hold}} << int(Verdict::Fine) << 0;
    QTest::newRow("silence-after-resuming")
        << QList<Event>{{100, Event::Bytes, 5000}, {200, Event::Hold}, {5000, Event::Resume}}
        << int(Verdict::Idle) << 6000;
    QTest::newRow("trickle-after-resuming")
        << QList<Event>{{100, Event::Bytes, 5000}, {200, Event::Hold}, {5000, Event::Resume}}
               + steady(5100, 9000, 1)
        << int(Verdict::TooSlow) << 6000;
}

void tst_TransferWatchdog::givesUpWhenItShould()
{
    QFETCH(QList<Event>, events);
    QFETCH(int, verdict);
    QFETCH(int, at);

    const TransferWatchdog::Clock::time_point start{};
    TransferWatchdog watchdog(1s, start);
    qsizetype next = 0;
    for (int now = 0; now <= 10000; now += 10) {
        const auto time = start + std::chrono::milliseconds(now);
        for (; next < events.size() && events[next].at <= now; ++next) {
            const Event &event = events[next];
            if (event.kind == Event::Hold)
                watchdog.hold();
            else if (event.kind == Event::Resume)
                watchdog.resume(time);
            else
                watchdog.progressed(event.bytes, time);
        }
        const Verdict given = watchdog.check(time);
        if (given != Verdict::Fine) {
            QCOMPARE(int(given), verdict);
            QCOMPARE(now, at);
            // Nothing to say before the moment it names.
            QVERIFY(watchdog.nextCheck() <= time);
            return;
        }
        QVERIFY(watchdog.nextCheck() > time);
    }
    QCOMPARE(int(Verdict::Fine), verdict);
}

QTEST_GUILESS_MAIN(tst_TransferWatchdog)
#include "tst_transferwatchdog.moc"
