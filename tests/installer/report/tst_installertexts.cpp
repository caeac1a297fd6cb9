/*
 * Checks the installer's texts in each language and the reports built from them: the
 * end-of-install report, exit statuses, the download progress line, the texts about updating and
 * removing an installation, and the removal report. The Languages table drives the per-language
 * rows. Several tests build the same value in a language and in Bulgarian and require the two to
 * differ, so a text left untranslated fails. The progress tests feed ProgressNumbers samples of
 * elapsed milliseconds and bytes received, then ask for the line at a given time. Reports are
 * compared as whole strings, which fixes their line breaks, separators and number formats in each
 * language.
 */
#include "installer/report/InstallEnding.h"
#include "installer/report/InstallerTexts.h"
#include "installer/report/ProgressNumbers.h"
#include "installer/report/RemovalEnding.h"
#include "platform/ExitStatus.h"

#include <QMetaEnum>
#include <QRegularExpression>
#include <QTest>

// Registered as metatypes so that QTest columns and QFETCH can carry these enum types.
Q_DECLARE_METATYPE(TLanguage)
Q_DECLARE_METATYPE(RemovalResult::Outcome)

using Samples = QList<std::pair<qint64, qint64>>; // (ms, bytes so far)

namespace {

// Each language with the name its rows use; tests that loop over it cover all three languages
// here.
constexpr std::pair<TLanguage, const char *> Languages[] = {
    {lBulgara, "bulgarian"}, {lEnglish, "english"}, {lRussian, "russian"}};

// One row per entry of Languages, named after it, for tests that need only the language.
void addLanguages()
{
    QTest::addColumn<TLanguage>("language");
    for (const auto &[language, name] : Languages)
        QTest::newRow(name) << language;
}

// "TreeNotFetched" as "tree-not-fetched".
QByteArray kebab(const char *name)
{
    // Puts a "-" before each upper-case letter except the first and lowers every letter:
    // "FolderNotCreated" gives f, then "-n", then "-c", so "folder-not-created". It reads one byte
    // at a time, so it suits plain ASCII names only.
    QByteArray row;
    for (const char *c = name; *c; ++c) {
        if (QChar::isUpper(uchar(*c)) && c != name)
            row += '-';
        row += char(QChar::toLower(uchar(*c)));
    }
    return row;
}

} // namespace

// A Qt Test suite for the texts and reports; each X_data slot fills the rows that X runs.
class tst_InstallerTexts : public QObject
{
    Q_OBJECT

private slots:
    void endingIsToldInEveryLanguage_data();
    void endingIsToldInEveryLanguage();
    void oddLettersAreKept();
    void explanationHasNoLineFeed_data();
    void explanationHasNoLineFeed();
    void otherLanguagesGiveBulgarian();
    void accessKeysMarkOneLetter_data();
    void accessKeysMarkOneLetter();
    void endingReport_data();
    void endingReport();
    void exitStatus_data();
    void exitStatus();
    void progressNumbers_data();
    void progressNumbers();
    void progressLineHasEveryPart_data();
    void progressLineHasEveryPart();
    void upkeepTextsInEveryLanguage_data();
    void upkeepTextsInEveryLanguage();
    void removalEnding_data();
    void removalEnding();
    void removalReport_data();
    void removalReport();
};

// Rows come from the enum's meta data, one per language and per outcome other than Installed, so
// an outcome added to the enum is tested without a new row.
void tst_InstallerTexts::endingIsToldInEveryLanguage_data()
{
    using Outcome = TInstallEnding::Outcome;
    QTest::addColumn<TLanguage>("language");
    QTest::addColumn<Outcome>("outcome");

    // Every way a run can end without everything installed, as the worker may report it.
    const QMetaEnum outcomes = QMetaEnum::fromType<Outcome>();
    for (const auto &[language, name] : Languages) {
        for (int i = 0; i < outcomes.keyCount(); ++i) {
            const auto outcome = Outcome(outcomes.value(i));
            if (outcome != Outcome::Installed)
                QTest::addRow("%s-%s", name, kebab(outcomes.key(i)).constData())
                    << language << outcome;
        }
    }
}

void tst_InstallerTexts::endingIsToldInEveryLanguage()
{
    using Outcome = TInstallEnding::Outcome;
    QFETCH(TLanguage, language);
    QFETCH(Outcome, outcome);

    // Two files named of five left out, then why the run ended.
    const QString folder = u"C:\\Velmar 6\\"_qs;
    const QString failure = u"<failure>"_qs;
    const QStringList misses = {u"a.dll: <refused>"_qs, u"b.exe: <refused>"_qs};
    // Five files missed and two named, so the first line must hold 5 and the fourth 5 − 2 = 3
    // more.
    TInstallEnding ending;
    ending.outcome = outcome;
    ending.failure = failure;
    ending.misses = misses;
    ending.miss_count = 5;
    const auto report = [&](TLanguage in) {
        return ending_report(ending, installer_texts(in), folder);
    };
    const QStringList lines = report(language).split(u'\n');
    // The same ending in Bulgarian, used to tell whether the language's lines are its own.
    const QStringList bulgarian = report(lBulgara).split(u'\n');

    // The count, the files, how many more, and after a blank line the end, in words.
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines.mid(1, 2), misses);
    QVERIFY2(lines[0].contains(u'5') && lines[3].contains(u'3'), qPrintable(lines.join(u'\n')));
    // A blank line separates the files from the closing reason.
    QCOMPARE(lines[4], QString());
    if (outcome == Outcome::FolderNotCreated) {
        QCOMPARE(lines[5], failure); // the worker's own words, already in the person's language
    } else {
        // For every other outcome, the reason line must keep words of its own once the failure
        // text and the folder are taken out, so it is more than the worker's text.
        QVERIFY2(!QString(lines[5]).remove(failure).remove(folder).trimmed().isEmpty(),
                 qPrintable(lines[5]));
    }
    // Each language tells it in its own words.
    if (language != lBulgara) {
        for (int line : {0, 3, 5}) {
            if (line != 5 || outcome != Outcome::FolderNotCreated)
                QVERIFY2(lines[line] != bulgarian[line], qPrintable(lines[line]));
        }
    }
}

void tst_InstallerTexts::oddLettersAreKept()
{
    // Latin "Y" in a Russian word, Cyrillic "А" in an English one: as the suite shows them.
    QCOMPARE(installer_texts(lRussian).Button2.front(), QChar(u'Y'));
    QCOMPARE(installer_texts(lEnglish).nodes[9].front(), QChar(0x0410));
    // The Russian and Bulgarian Button5 captions must be identical.
    QCOMPARE(installer_texts(lRussian).Button5, installer_texts(lBulgara).Button5);
    // The Bulgarian server prompt quotes Label8's caption with its access-key "&" removed, so the
    // two texts must change together.
    QCOMPARE(installer_texts(lBulgara).msg_enter_server,
             u"Въведете \""_qs + QString(installer_texts(lBulgara).Label8).remove(u'&') + u'"');
}

void tst_InstallerTexts::explanationHasNoLineFeed_data()
{
    addLanguages();
}

// RichEdit2 marks its one paragraph break with "\r \r" and holds no line feed; it splits into
// exactly two parts, each ending with a blank.
void tst_InstallerTexts::explanationHasNoLineFeed()
{
    QFETCH(TLanguage, language);
    const QString text = installer_texts(language).RichEdit2;
    QVERIFY(!text.contains(u'\n'));
    const QStringList parts = text.split(u"\r \r"_qs);
    QCOMPARE(parts.size(), 2);
    for (const QString &part : parts)
        QVERIFY(part.endsWith(u' '));
}

// A TLanguage cast from 7 must still give a table, whose caption is compared with the fixed text.
void tst_InstallerTexts::otherLanguagesGiveBulgarian()
{
    QCOMPARE(installer_texts(TLanguage(7)).Caption, u"Велмар Софт 23.01161047"_qs);
}

void tst_InstallerTexts::accessKeysMarkOneLetter_data()
{
    addLanguages();
}

// A caption on a control must hold exactly one "&", followed by a letter that becomes its access
// key, so "&&" or a trailing "&" fails. Texts shown where "&" is not interpreted must hold none.
void tst_InstallerTexts::accessKeysMarkOneLetter()
{
    QFETCH(TLanguage, language);
    const TInstallerTexts &t = installer_texts(language);
    // Captions underline one letter each.
    for (const QString &caption :
         {t.Label1, t.Label3, t.Label7, t.Label8, t.Label9, t.Label10, t.Button1, t.Button2,
          t.Button5, t.proxy_user, t.proxy_password, t.proxy_log_in}) {
        QCOMPARE(caption.count(u'&'), 1);
        QVERIFY2(caption.at(caption.indexOf(u'&') + 1).isLetter(), qPrintable(caption));
    }
    // Texts shown in boxes, lines and the tree would show an "&" as it is.
    QStringList plain = {t.Label2,
                         t.Label5,
                         t.Caption,
                         t.msg_enter_server,
                         t.msg_enter_database_path,
                         t.msg_confirm_cancel,
                         t.msg_downloading,
                         t.msg_cannot_create_folder,
                         t.proxy_login_heading,
                         t.end_cancelled,
                         t.reinstaller_missing,
                         t.log_place,
                         t.progress_megabytes};
    // The text of each tree node is checked as well.
    plain << QList<QString>(t.nodes.begin(), t.nodes.end());
    for (const QString &text : plain)
        QVERIFY2(!text.contains(u'&'), qPrintable(text));
}

// Whole expected reports. Installed gives an empty report. Otherwise the files left out come first
// (count, names, then how many more), then a blank line and the reason in the row's language,
// naming the folder.
void tst_InstallerTexts::endingReport_data()
{
    using Outcome = TInstallEnding::Outcome;
    QTest::addColumn<TLanguage>("language");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("misses");
    QTest::addColumn<qsizetype>("missCount");
    QTest::addColumn<QString>("report");

    QTest::newRow("installed") << lBulgara << Outcome::Installed << QString() << QStringList()
                               << qsizetype(0) << QString();
    QTest::newRow("cancelled")
        << lBulgara << Outcome::Stopped << QString() << QStringList() << qsizetype(0)
        << u"Инсталирането е прекъснато. Инсталацията в папката C:\\Velmar 6\\ не е завършена."_qs;
    // The files left out first, then why the run ended.
    QTest::newRow("files-then-cancelled")
        << lEnglish << Outcome::Stopped << QString() << QStringList{u"a.dll: refused"_qs}
        << qsizetype(1)
        << u"Not every file was installed (1 not):\na.dll: refused\n\nThe installation was "
           u"cancelled. The installation in the folder C:\\Velmar 6\\ is incomplete."_qs;
    // 250 missed and 2 named give "and 248 more" (250 − 2). No reason line follows here, where the
    // failure text matches the first named file, while the next row's "disk full" does get one.
    QTest::newRow("more-files-than-named")
        << lBulgara << Outcome::TreeIncomplete << u"a: x"_qs << QStringList{u"a: x"_qs, u"b: y"_qs}
        << qsizetype(250)
        << u"Не всички файлове са инсталирани (250 не са):\na: x\nb: y\nи още 248."_qs;
    QTest::newRow("failure-after-the-files")
        << lRussian << Outcome::TreeIncomplete << u"disk full"_qs << QStringList{u"a: x"_qs}
        << qsizetype(1)
        << u"Установлены не все файлы (не установлено: 1):\na: x\n\nУстановлены не все файлы: "
           u"disk full"_qs;
    // TreeNotFetched ends with the failure text after a colon and names no folder.
    QTest::newRow("tree-not-fetched")
        << lEnglish << Outcome::TreeNotFetched << u"Connection refused"_qs << QStringList()
        << qsizetype(0)
        << u"The list of the program's files could not be fetched: Connection refused"_qs;
    // FolderBusy names the folder but leaves out the failure text.
    QTest::newRow("busy")
        << lRussian << Outcome::FolderBusy << u"Another installation"_qs << QStringList()
        << qsizetype(0)
        << u"В папку C:\\Velmar 6\\ уже идёт другая установка. Повторите попытку, "
           u"когда она завершится."_qs;
    QTest::newRow("language-file")
        << lBulgara << Outcome::LanguageNotWritten << u"missing"_qs << QStringList() << qsizetype(0)
        << u"Езиковият файл не можа да бъде избран: missing"_qs;
}

void tst_InstallerTexts::endingReport()
{
    using Outcome = TInstallEnding::Outcome;
    QFETCH(TLanguage, language);
    QFETCH(Outcome, outcome);
    QFETCH(QString, failure);
    QFETCH(QStringList, misses);
    QFETCH(qsizetype, missCount);
    QFETCH(QString, report);

    // Designated initialisers set these four fields; the rest keep their defaults.
    const TInstallEnding ending{
        .outcome = outcome, .failure = failure, .misses = misses, .miss_count = missCount};
    QCOMPARE(ending_report(ending, installer_texts(language), u"C:\\Velmar 6\\"_qs), report);
}

// Among these rows only Installed, Stopped and FolderBusy get statuses of their own;
// FolderNotCreated, TreeIncomplete and Running all map to Failed.
void tst_InstallerTexts::exitStatus_data()
{
    using Outcome = TInstallEnding::Outcome;
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("status");
    QTest::newRow("installed") << Outcome::Installed << ExitStatus::Installed;
    QTest::newRow("stopped") << Outcome::Stopped << ExitStatus::Cancelled;
    QTest::newRow("busy") << Outcome::FolderBusy << ExitStatus::Busy;
    QTest::newRow("folder-not-created") << Outcome::FolderNotCreated << ExitStatus::Failed;
    QTest::newRow("tree-incomplete") << Outcome::TreeIncomplete << ExitStatus::Failed;
    QTest::newRow("no-result") << Outcome::Running << ExitStatus::Failed;
}

void tst_InstallerTexts::exitStatus()
{
    QFETCH(TInstallEnding::Outcome, outcome);
    QFETCH(int, status);
    QCOMPARE(exit_status(outcome), status);
}

// Each row feeds samples of (milliseconds, bytes so far) with one total, then asks for the line at
// `now` with the percentage given, which is shown as passed, not computed. Megabytes are 1 000 000
// bytes, shown with one decimal in the language's decimal sign.
void tst_InstallerTexts::progressNumbers_data()
{
    QTest::addColumn<TLanguage>("language");
    QTest::addColumn<Samples>("samples");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("percent");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<QString>("line");

    // With no sample at all the line is empty.
    QTest::newRow("nothing-told") << lBulgara << Samples() << qint64(0) << qint64(0) << qint64(0)
                                  << QString();
    // After 200 ms no rate is shown yet, only the percentage and the megabytes: 100 000 bytes is
    // 0,1 of 10,0 MB.
    QTest::newRow("rate-not-known-yet")
        << lBulgara << Samples{{0, 0}, {200, 100000}} << qint64(10000000) << qint64(1)
        << qint64(200) << u"1%  ·  0,1 от 10,0 МБ"_qs;
    // 2 500 000 bytes in 1000 ms is 2,5 MB/s; the 7 500 000 left take 3 s, shown as 0:03.
    QTest::newRow("megabytes-a-second")
        << lBulgara << Samples{{0, 0}, {1000, 2500000}} << qint64(10000000) << qint64(25)
        << qint64(1000) << u"25%  ·  2,5 от 10,0 МБ  ·  2,5 МБ/с  ·  остават 0:03"_qs;
    // 500 000 bytes in a second is shown as 500 kB/s; the 500 000 bytes left take 1 s, shown as
    // 0:01.
    QTest::newRow("kilobytes-a-second-english")
        << lEnglish << Samples{{0, 0}, {1000, 500000}} << qint64(1000000) << qint64(50)
        << qint64(1000) << u"50%  ·  0.5 of 1.0 MB  ·  500 kB/s  ·  0:01 left"_qs;
    // Nothing for a while: said instead of a rate, counted from the last byte.
    QTest::newRow("stalled-russian")
        << lRussian << Samples{{0, 0}, {1000, 1000000}, {5000, 1000000}} << qint64(3000000)
        << qint64(33) << qint64(5500)
        << u"33%  ·  1,0 из 3,0 МБ  ·  нет данных 4 с, повторная попытка"_qs;
    // In the row before, bytes last grew at 1000 ms and 5500 − 1000 = 4500 ms shows as 4 s. Here
    // the only sample is at 0, so at 3000 ms the stall reads 3 s.
    QTest::newRow("stalled-from-the-start")
        << lEnglish << Samples{{0, 0}} << qint64(3000000) << qint64(0) << qint64(3000)
        << u"0%  ·  0.0 of 3.0 MB  ·  no data for 3 s, trying again"_qs;
    // Once every byte is in, the steps after the files are no stall.
    QTest::newRow("all-in") << lBulgara << Samples{{0, 0}, {1000, 1000000}, {9000, 1000000}}
                            << qint64(1000000) << qint64(99) << qint64(9000)
                            << u"99%  ·  1,0 от 1,0 МБ"_qs;
}

void tst_InstallerTexts::progressNumbers()
{
    QFETCH(TLanguage, language);
    QFETCH(Samples, samples);
    QFETCH(qint64, total);
    QFETCH(qint64, percent);
    QFETCH(qint64, now);
    QFETCH(QString, line);

    // A fresh ProgressNumbers per row; received() gets each sample in order, with the total.
    ProgressNumbers numbers(installer_texts(language));
    for (const auto &[ms, bytes] : samples)
        numbers.received(ms, bytes, total);
    QCOMPARE(numbers.line(percent, now), line);
}

// For each language, the two rows with a rate give four parts (percentage, megabytes, rate, time
// left); the stalled row gives three, because the stall message replaces both rate and time left.
void tst_InstallerTexts::progressLineHasEveryPart_data()
{
    QTest::addColumn<TLanguage>("language");
    QTest::addColumn<Samples>("samples");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<int>("parts"); // the percentage and the megabytes, then the rest

    for (const auto &[language, name] : Languages) {
        // A rate and the time left.
        QTest::addRow("%s-kilobytes-a-second", name)
            << language << Samples{{0, 0}, {1000, 500000}} << qint64(1000000) << qint64(1000) << 4;
        QTest::addRow("%s-megabytes-a-second", name) << language << Samples{{0, 0}, {1000, 2500000}}
                                                     << qint64(10000000) << qint64(1000) << 4;
        // Or, in place of both, for how long nothing has come.
        QTest::addRow("%s-stalled", name)
            << language << Samples{{0, 0}, {1000, 1000000}, {5000, 1000000}} << qint64(3000000)
            << qint64(5500) << 3;
    }
}

void tst_InstallerTexts::progressLineHasEveryPart()
{
    QFETCH(TLanguage, language);
    QFETCH(Samples, samples);
    QFETCH(qint64, total);
    QFETCH(qint64, now);
    QFETCH(int, parts);

    // Builds the line for any language from the same samples at 10 percent, so each language's
    // line can be compared with the Bulgarian one.
    const auto line = [&](TLanguage in) {
        ProgressNumbers numbers(installer_texts(in));
        for (const auto &[ms, bytes] : samples)
            numbers.received(ms, bytes, total);
        return numbers.line(10, now);
    };
    const QStringList shown = line(language).split(u"  ·  "_qs);
    QCOMPARE(shown.size(), parts);
    // Each part says something besides its number.
    for (const QString &part : shown.mid(1)) {
        QVERIFY2(std::any_of(part.cbegin(), part.cend(), [](QChar c) { return c.isLetter(); }),
                 qPrintable(line(language)));
    }
    if (language != lBulgara)
        QVERIFY2(line(language) != line(lBulgara), qPrintable(line(language)));
}

void tst_InstallerTexts::upkeepTextsInEveryLanguage_data()
{
    addLanguages();
}

void tst_InstallerTexts::upkeepTextsInEveryLanguage()
{
    QFETCH(TLanguage, language);

    // The texts about an installation already in the folder and its removal, each with its
    // arguments ("%1", "%2", …) once.
    const auto table = [](const TInstallerTexts &t) {
        // The name, the text and how many numbered arguments it takes. Built by a function so that
        // the Bulgarian table yields the same rows in the same order, and index i names the same
        // text in both.
        return QList<std::tuple<const char *, QString, int>>{
            {"update_question", t.update_question, 3},
            {"update_version", t.update_version, 1},
            {"update_afresh", t.update_afresh, 0},
            {"update_heading", t.update_heading, 0},
            {"record_unreadable", t.record_unreadable, 2},
            {"uninstall_nothing", t.uninstall_nothing, 1},
            {"uninstall_question", t.uninstall_question, 1},
            {"uninstall_heading", t.uninstall_heading, 0},
            {"uninstall_removing", t.uninstall_removing, 1},
            {"uninstall_bar", t.uninstall_bar, 0},
            {"uninstall_confirm_cancel", t.uninstall_confirm_cancel, 0},
            {"uninstall_done", t.uninstall_done, 2},
            {"uninstall_kept_changed", t.uninstall_kept_changed, 0},
            {"uninstall_kept_data", t.uninstall_kept_data, 0},
            {"uninstall_at_restart", t.uninstall_at_restart, 0},
            {"uninstall_stopped", t.uninstall_stopped, 2},
            {"uninstall_not_removed", t.uninstall_not_removed, 1},
            {"uninstall_failed", t.uninstall_failed, 2},
        };
    };
    const auto texts = table(installer_texts(language));
    const auto bulgarian = table(installer_texts(lBulgara));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const auto &[name, text, arguments] = texts[i];
        // Letters must remain once the "%1"… markers are removed, so no text is made of its
        // arguments alone.
        const QString words = QString(text).remove(QRegularExpression(u"%\\d"_qs)).trimmed();
        QVERIFY2(std::any_of(words.cbegin(), words.cend(), [](QChar c) { return c.isLetter(); }),
                 name);
        // u"%%1"_qs.arg(n) builds the marker: arg replaces "%1" and keeps the first "%", so n = 2
        // gives "%2". Each marker from %1 to %n must appear exactly once.
        for (int n = 1; n <= arguments; ++n)
            QVERIFY2(text.count(u"%%1"_qs.arg(n)) == 1, name);
        // The next number up must be absent: a text taking 2 arguments may not hold "%3".
        QVERIFY2(!text.contains(u"%%1"_qs.arg(arguments + 1)), name);
        // Shown in boxes and lines, where an "&" shows as it is.
        QVERIFY2(!text.contains(u'&'), name);
        if (language != lBulgara)
            QVERIFY2(text != std::get<1>(bulgarian[i]), name);
    }
    // The question box's third button has room for a few words only.
    QVERIFY(installer_texts(language).update_afresh.size() <= 20);
}

// Each removal outcome with its exit status and log line; Removed shares the Installed status. The
// log line names the outcome as the enum spells it, and the test fills in the status number with
// arg.
void tst_InstallerTexts::removalEnding_data()
{
    using Outcome = RemovalResult::Outcome;
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("logged");

    QTest::newRow("removed") << Outcome::Removed << ExitStatus::Installed
                             << u"Finished: Removed; exit status %1."_qs;
    QTest::newRow("restart-needed") << Outcome::RestartNeeded << ExitStatus::RestartNeeded
                                    << u"Finished: RestartNeeded; exit status %1."_qs;
    QTest::newRow("nothing-installed") << Outcome::NothingInstalled << ExitStatus::NothingInstalled
                                       << u"Finished: NothingInstalled; exit status %1."_qs;
    QTest::newRow("busy") << Outcome::Busy << ExitStatus::Busy
                          << u"Finished: Busy; exit status %1."_qs;
    QTest::newRow("stopped") << Outcome::Stopped << ExitStatus::Cancelled
                             << u"Finished: Stopped; exit status %1."_qs;
    QTest::newRow("failed") << Outcome::Failed << ExitStatus::Failed
                            << u"Finished: Failed; exit status %1."_qs;
}

void tst_InstallerTexts::removalEnding()
{
    QFETCH(RemovalResult::Outcome, outcome);
    QFETCH(int, status);
    QFETCH(QString, logged);

    const RemovalEnding ending = removal_ending(outcome);
    QCOMPARE(ending.status, status);
    QCOMPARE(ending.log_line(), logged.arg(status));
}

// Columns hold paths relative to the folder; the test puts the folder in front, and the report
// must give them back relative. Every row's result has 7 files removed.
void tst_InstallerTexts::removalReport_data()
{
    using Outcome = RemovalResult::Outcome;
    QTest::addColumn<TLanguage>("language");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QStringList>("changed");    // kept, in the folder
    QTest::addColumn<QStringList>("data");       // kept, in the folder
    QTest::addColumn<QStringList>("atRestart");  // in the folder
    QTest::addColumn<QStringList>("notRemoved"); // in the folder, each with why
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("report");

    const QStringList none;
    // A plain removal: the folder, then the count.
    QTest::newRow("removed") << lEnglish << Outcome::Removed << none << none << none << none
                             << QString()
                             << u"Velmar was removed from the folder C:\\Velmar 6\\\n"
                                u"Files removed: 7"_qs;
    // Changed files and data files are listed in two blocks, each after a blank line; the flag on
    // each kept entry decides the block.
    QTest::newRow("removed-files-kept")
        << lBulgara << Outcome::Removed << QStringList{u"a.txt"_qs}
        << QStringList{u"DataBases\\Login_1234567.vs"_qs, u"DataBases\\Склад.fdb"_qs} << none
        << none << QString()
        << u"Програма Велмар е премахната от папката C:\\Velmar 6\\\nПремахнати файлове: 7\n\n"
           u"Останаха, защото са променени след инсталирането:\na.txt\n\n"
           u"Останаха базите данни:\nDataBases\\Login_1234567.vs\nDataBases\\Склад.fdb"_qs;
    // Twelve names, f01 to f12: arg with width 2 and fill "0" pads 1 to 01.
    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve << u"f%1.txt"_qs.arg(i, 2, 10, QChar(u'0'));
    // Only the first ten are named; 12 − 10 gives "and 2 more".
    QTest::newRow("more-kept-than-named")
        << lEnglish << Outcome::Removed << twelve << none << none << none << QString()
        << u"Velmar was removed from the folder C:\\Velmar 6\\\nFiles removed: 7\n\n"
           u"Kept, as they changed since the installation:\n"_qs
               + twelve.first(10).join(u'\n') + u"\nand 2 more."_qs;
    // Files to be removed at the next restart get a block of their own.
    QTest::newRow("in-use-at-restart")
        << lRussian << Outcome::RestartNeeded << none << none << QStringList{u"Velmar.exe"_qs}
        << none << QString()
        << u"Программа Velmar удалена из папки C:\\Velmar 6\\\nУдалено файлов: 7\n\n"
           u"Используемые файлы будут удалены при следующем запуске Windows:\nVelmar.exe"_qs;
    // Stopped gives the count removed (7) and the folder, without listing files.
    QTest::newRow("stopped") << lEnglish << Outcome::Stopped << none << none << none << none
                             << QString()
                             << u"The removal was stopped. The files removed (7) are not brought "
                                u"back; to remove the rest from the folder C:\\Velmar 6\\, run "
                                u"the removal again."_qs;
    // The failure text "no record" does not appear in the report.
    QTest::newRow("nothing-installed")
        << lBulgara << Outcome::NothingInstalled << none << none << none << none << u"no record"_qs
        << u"В папката C:\\Velmar 6\\ няма инсталация на програма Велмар."_qs;
    QTest::newRow("busy") << lRussian << Outcome::Busy << none << none << none << none
                          << u"Another installation"_qs
                          << u"В папку C:\\Velmar 6\\ уже идёт другая установка. Повторите "
                             u"попытку, когда она завершится."_qs;
    // Files not removed are listed, each with its reason, after the explanation.
    QTest::newRow("files-not-removed")
        << lEnglish << Outcome::Failed << none << none << none
        << QStringList{u"b.dll: Access is denied."_qs} << QString()
        << u"Not every file in the folder C:\\Velmar 6\\ could be removed. The installation's "
           u"record stays, so that they can be removed later:\nb.dll: Access is denied."_qs;
    // Failed with no files listed puts the failure text on the line after the folder.
    QTest::newRow("failed-with-why")
        << lBulgara << Outcome::Failed << none << none << none << none
        << u"Cannot lock the folder"_qs
        << u"Програма Велмар не можа да бъде премахната от папката C:\\Velmar 6\\\n"
           u"Cannot lock the folder"_qs;
}

void tst_InstallerTexts::removalReport()
{
    QFETCH(TLanguage, language);
    QFETCH(RemovalResult::Outcome, outcome);
    QFETCH(QStringList, changed);
    QFETCH(QStringList, data);
    QFETCH(QStringList, atRestart);
    QFETCH(QStringList, notRemoved);
    QFETCH(QString, failure);
    QFETCH(QString, report);

    // The removal names files by their full paths; the report by their paths in the folder.
    const QString folder = u"C:\\Velmar 6\\"_qs;
    RemovalResult result;
    result.outcome = outcome;
    result.failure = failure;
    result.removed = 7;
    // The flag is false for the changed column and true for the data column.
    for (const QString &path : changed)
        result.kept.append({folder + path, false});
    for (const QString &path : data)
        result.kept.append({folder + path, true});
    for (const QString &path : atRestart)
        result.at_restart << folder + path;
    // Each entry holds its reason after the file name, so putting the folder in front gives the
    // full path followed by the reason.
    for (const QString &why : notRemoved)
        result.not_removed << folder + why;
    QCOMPARE(removal_report(result, installer_texts(language), folder), report);
}

// Runs the suite with a non-GUI application object.
QTEST_GUILESS_MAIN(tst_InstallerTexts)
#include "tst_installertexts.moc"
