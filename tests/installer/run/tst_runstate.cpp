/*
 * Checks how RunState turns the events of an install run into one TInstallEnding, and that its
 * list of left-out files is capped. The data rows name events as short strings; verdict() replays
 * them in order through reached(), failed(), miss(), not_run() and stopped(), then asks for the
 * verdict once. A log callback collects every line RunState emits, so the tests can check that
 * each step not run and each miss is logged even when it is not kept.
 */
#include "installer/run/RunState.h"

#include <QTest>

using Outcome = TInstallEnding::Outcome;
using Obstacle = TInstallEnding::Obstacle;

// A run's verdict is taken once, from everything it came to: a stop before all, then the step
// that failed, then the files it left out.
class tst_RunState : public QObject
{
    Q_OBJECT

private slots:
    void verdict_data();
    void verdict();
    void missesAreBoundedAndAllLogged();
};

void tst_RunState::verdict_data()
{
    // Every row's failure column doubles as the expectation for the obstacle below: empty means
    // None.
    QTest::addColumn<QStringList>("events"); // "reached <Outcome>", "failed <why>", "miss <why>",
                                             // "not-run <why>", "stopped"
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("failure");

    QTest::newRow("nothing-went-wrong")
        << QStringList{u"reached TreeIncomplete"_qs} << Outcome::Installed << QString();
    // A step that did not run does not spoil the outcome: it is only listed in steps_not_run.
    QTest::newRow("a-step-after-the-files-did-not-run")
        << QStringList{u"reached LanguageNotWritten"_qs, u"not-run regsvr32"_qs}
        << Outcome::Installed << QString();
    // A failure with no stage reached yet lands on FolderNotCreated.
    QTest::newRow("before-the-first-byte")
        << QStringList{u"failed no folder"_qs} << Outcome::FolderNotCreated << u"no folder"_qs;
    // The failure outranks earlier misses: the outcome is the last stage reached before it, and
    // failure is its reason, not the missed file.
    QTest::newRow("where-it-failed")
        << QStringList{u"reached TreeIncomplete"_qs, u"miss a.dll"_qs,
                       u"reached ConfigurationNotWritten"_qs, u"failed read-only"_qs}
        << Outcome::ConfigurationNotWritten << u"read-only"_qs;
    // With no failure, misses keep TreeIncomplete and the first missed name becomes the failure
    // text.
    QTest::newRow("files-left-out-the-first-named")
        << QStringList{u"reached TreeIncomplete"_qs, u"miss a.dll"_qs, u"miss b.dll"_qs}
        << Outcome::TreeIncomplete << u"a.dll"_qs;
    QTest::newRow("stopped-whatever-came-before")
        << QStringList{u"reached TreeNotFetched"_qs, u"failed cut short"_qs, u"stopped"_qs}
        << Outcome::Stopped << QString();
}

void tst_RunState::verdict()
{
    QFETCH(QStringList, events);
    QFETCH(Outcome, outcome);
    QFETCH(QString, failure);

    QStringList logged;
    // The lambda holds logged by reference, so logged must outlive state; both live to the end of
    // this function.
    RunState state([&logged](const QString &line) { logged << line; });
    QStringList notRun;
    // Row names after "reached" must spell an Outcome key exactly, since keyToValue looks them up
    // by name.
    const QMetaEnum outcomes = QMetaEnum::fromType<Outcome>();
    for (const QString &event : events) {
        // The first word picks the call and everything after the first space is its argument, so
        // "failed cut short" passes "cut short".
        const QString what = event.section(u' ', 0, 0);
        const QString rest = event.section(u' ', 1);
        if (what == u"reached")
            state.reached(Outcome(outcomes.keyToValue(rest.toLatin1().constData())));
        else if (what == u"failed")
            state.failed(rest, Obstacle::ServiceUnreachable);
        else if (what == u"miss")
            state.miss(rest);
        else if (what == u"not-run")
            state.not_run(notRun.emplaceBack(rest));
        else if (what == u"stopped")
            state.stopped();
    }
    const TInstallEnding ending = state.verdict(true);
    QCOMPARE(ending.outcome, outcome);
    QCOMPARE(ending.failure, failure);
    // Misses never set an obstacle, so a TreeIncomplete ending with a file name as failure still
    // expects None.
    QCOMPARE(ending.obstacle, failure.isEmpty() || outcome == Outcome::TreeIncomplete
                                  ? Obstacle::None
                                  : Obstacle::ServiceUnreachable);
    QCOMPARE(ending.steps_not_run, notRun);
    QVERIFY(ending.code_may_run);
    // Every step that did not run, and every file left out, is in the log as well.
    for (const QString &step : notRun)
        QVERIFY(logged.contains(step));
    QCOMPARE(ending.miss_count, events.filter(u"miss "_qs).size());
}

void tst_RunState::missesAreBoundedAndAllLogged()
{
    qsizetype logged = 0;
    RunState state([&logged](const QString &) { ++logged; });
    // Five more than the cap, so the count and the kept list must differ.
    const qsizetype misses = RunState::MaxMissesKept + 5;
    for (qsizetype i = 0; i < misses; ++i)
        state.miss(QString::number(i));
    const TInstallEnding ending = state.verdict(false);
    QCOMPARE(ending.miss_count, misses);
    QCOMPARE(ending.misses.size(), RunState::MaxMissesKept);
    // The kept misses are the earliest ones, not the latest.
    QCOMPARE(ending.misses.constFirst(), u"0"_qs);
    // Each miss is logged, including those past the cap.
    QCOMPARE(logged, misses);
}

QTEST_GUILESS_MAIN(tst_RunState)
#include "tst_runstate.moc"
