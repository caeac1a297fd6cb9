/*
 * Checks the installer's texts in each of its three languages: the end-of-run report built from a
 * TInstallEnding, the exit status of each outcome, the access-key marks in captions, and the
 * progress line ProgressNumbers builds from timed byte counts. Data functions build rows, often
 * one per language from the Languages table. Each test fetches a row and compares a built string
 * either with the expected text or with the Bulgarian one. Many checks look at the shape of a
 * text, or at whether it differs from the Bulgarian, rather than at its exact words.
 */
#include "installer/InstallEnding.h"
#include "installer/InstallerTexts.h"
#include "installer/ProgressNumbers.h"
#include "platform/ExitStatus.h"

#include <QMetaEnum>
#include <QTest>

// Registers TLanguage with the meta-type system so that it can be a QTest data column read back by
// QFETCH.
Q_DECLARE_METATYPE(TLanguage)

using Samples = QList<std::pair<qint64, qint64>>; // (ms, bytes so far)

namespace {

// The three languages and their row names; the data functions that loop over this table give a
// language added here rows of its own.
constexpr std::pair<TLanguage, const char *> Languages[] = {
    {lBulgara, "bulgarian"}, {lEnglish, "english"}, {lRussian, "russian"}};

// Adds a single language column with one row per entry of Languages, for tests that need nothing
// else.
void addLanguages()
{
    QTest::addColumn<TLanguage>("language");
    for (const auto &[language, name] : Languages)
        QTest::newRow(name) << language;
}

// "TreeNotFetched" as "tree-not-fetched".
QByteArray kebab(const char *name)
{
    QByteArray row;
    for (const char *c = name; *c; ++c) {
        // The first letter is lowered with no hyphen before it, so the row starts "tree" and not
        // "-tree"; every later capital gets a hyphen.
        if (QChar::isUpper(uchar(*c)) && c != name)
            row += '-';
        row += char(QChar::toLower(uchar(*c)));
    }
    return row;
}

} // namespace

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
};

void tst_InstallerTexts::endingIsToldInEveryLanguage_data()
{
    using Outcome = TInstallProgram::Outcome;
    QTest::addColumn<TLanguage>("language");
    QTest::addColumn<Outcome>("outcome");

    // Every way a run can end without everything installed, as the worker may report it.
    const QMetaEnum outcomes = QMetaEnum::fromType<Outcome>();
    for (const auto &[language, name] : Languages) {
        // Walks every key of the Outcome enum through its meta-object, so a new outcome gets a row
        // in each language without this list changing.
        for (int i = 0; i < outcomes.keyCount(); ++i) {
            const auto outcome = Outcome(outcomes.value(i));
            // Installed is left out because its report is empty (the "installed" row of
            // endingReport_data), so there is nothing to tell.
            if (outcome != Outcome::Installed)
                QTest::addRow("%s-%s", name, kebab(outcomes.key(i)).constData())
                    << language << outcome;
        }
    }
}

void tst_InstallerTexts::endingIsToldInEveryLanguage()
{
    using Outcome = TInstallProgram::Outcome;
    QFETCH(TLanguage, language);
    QFETCH(Outcome, outcome);

    // Two files named of five left out, then why the run ended.
    const QString folder = u"C:\\Velmar 6\\"_qs;
    const QString failure = u"<failure>"_qs;
    const QStringList misses = {u"a.dll: <refused>"_qs, u"b.exe: <refused>"_qs};
    TInstallEnding ending;
    ending.outcome = outcome;
    ending.failure = failure;
    ending.misses = misses;
    // Five left out but only two named: the report has to count the other three itself.
    ending.miss_count = 5;
    const auto report = [&](TLanguage in) {
        return ending_report(ending, installer_texts(in), folder);
    };
    const QStringList lines = report(language).split(u'\n');
    const QStringList bulgarian = report(lBulgara).split(u'\n');

    // The count, the files, how many more, and after a blank line the end, in words.
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines.mid(1, 2), misses);
    // lines[0] carries the total 5 and lines[3] the 5 - 2 = 3 files not named.
    QVERIFY2(lines[0].contains(u'5') && lines[3].contains(u'3'), qPrintable(lines.join(u'\n')));
    QCOMPARE(lines[4], QString());
    if (outcome == Outcome::FolderNotCreated) {
        QCOMPARE(lines[5], failure); // the worker's own words, already in the person's language
    } else {
        // Once the failure, the folder and the blanks are removed, words must remain, so the end
        // is told in the language's own text and not only through the names put into it.
        QVERIFY2(!QString(lines[5]).remove(failure).remove(folder).trimmed().isEmpty(),
                 qPrintable(lines[5]));
    }
    // Each language tells it in its own words.
    if (language != lBulgara) {
        // Only the count, the more-files line and the end are compared: lines[1], lines[2] and
        // lines[4] are the misses and a blank, alike in every language, and for FolderNotCreated
        // lines[5] is the failure itself.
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
    // The Russian cancel caption is the Bulgarian one, word for word.
    QCOMPARE(installer_texts(lRussian).Button5, installer_texts(lBulgara).Button5);
    // The message quotes the server caption as it reads: Label8 with its '&' removed, inside
    // double quotes.
    QCOMPARE(installer_texts(lBulgara).msg_enter_server,
             u"Въведете \""_qs + QString(installer_texts(lBulgara).Label8).remove(u'&') + u'"');
}

void tst_InstallerTexts::explanationHasNoLineFeed_data()
{
    addLanguages();
}

void tst_InstallerTexts::explanationHasNoLineFeed()
{
    QFETCH(TLanguage, language);
    const QString text = installer_texts(language).RichEdit2;
    QVERIFY(!text.contains(u'\n'));
    // Paragraphs are separated by CR, a space and CR, and there must be exactly two of them.
    const QStringList parts = text.split(u"\r \r"_qs);
    QCOMPARE(parts.size(), 2);
    for (const QString &part : parts)
        QVERIFY(part.endsWith(u' '));
}

void tst_InstallerTexts::otherLanguagesGiveBulgarian()
{
    // TLanguage(7) is none of the three languages, and it still gives the Bulgarian texts.
    QCOMPARE(installer_texts(TLanguage(7)).Caption, u"Велмар Софт 23.01161047"_qs);
}

void tst_InstallerTexts::accessKeysMarkOneLetter_data()
{
    addLanguages();
}

void tst_InstallerTexts::accessKeysMarkOneLetter()
{
    QFETCH(TLanguage, language);
    const TInstallerTexts &t = installer_texts(language);
    // Captions underline one letter each.
    for (const QString &caption :
         {t.Label1, t.Label3, t.Label7, t.Label8, t.Label9, t.Label10, t.Button1, t.Button2,
          t.Button5, t.proxy_user, t.proxy_password, t.proxy_log_in}) {
        // Exactly one '&' per caption, so a doubled "&&" fails as well; the character after it
        // must be a letter, not a space or a digit.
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
    // The caption of every tree node is checked as plain text too.
    plain << QList<QString>(t.nodes.begin(), t.nodes.end());
    for (const QString &text : plain)
        QVERIFY2(!text.contains(u'&'), qPrintable(text));
}

void tst_InstallerTexts::endingReport_data()
{
    using Outcome = TInstallProgram::Outcome;
    QTest::addColumn<TLanguage>("language");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("misses");
    QTest::addColumn<qsizetype>("missCount");
    QTest::addColumn<QString>("report");

    // Installed gives an empty report, so no box text at all.
    QTest::newRow("installed") << lBulgara << Outcome::Installed << QString() << QStringList()
                               << qsizetype(0) << QString();
    // With no misses the report is only the end sentence, with no count before it and no blank
    // line.
    QTest::newRow("cancelled")
        << lBulgara << Outcome::Stopped << QString() << QStringList() << qsizetype(0)
        << u"Инсталирането е прекъснато. Инсталацията в папката C:\\Velmar 6\\ не е завършена."_qs;
    // The files left out first, then why the run ended.
    QTest::newRow("files-then-cancelled")
        << lEnglish << Outcome::Stopped << QString() << QStringList{u"a.dll: refused"_qs}
        << qsizetype(1)
        << u"Not every file was installed (1 not):\na.dll: refused\n\nThe installation was "
           u"cancelled. The installation in the folder C:\\Velmar 6\\ is incomplete."_qs;
    // 250 left out with two named gives "и още 248" (250 - 2). Here the failure is the same text
    // as the first miss, and the expected report has no blank line or failure line after the
    // files.
    QTest::newRow("more-files-than-named")
        << lBulgara << Outcome::TreeIncomplete << u"a: x"_qs << QStringList{u"a: x"_qs, u"b: y"_qs}
        << qsizetype(250)
        << u"Не всички файлове са инсталирани (250 не са):\na: x\nb: y\nи още 248."_qs;
    // One named miss, then a blank line, then the outcome's words followed by the failure text.
    QTest::newRow("failure-after-the-files")
        << lRussian << Outcome::TreeIncomplete << u"disk full"_qs << QStringList{u"a: x"_qs}
        << qsizetype(1)
        << u"Установлены не все файлы (не установлено: 1):\na: x\n\nУстановлены не все файлы: "
           u"disk full"_qs;
    QTest::newRow("tree-not-fetched")
        << lEnglish << Outcome::TreeNotFetched << u"Connection refused"_qs << QStringList()
        << qsizetype(0)
        << u"The list of the program's files could not be fetched: Connection refused"_qs;
    // The busy report names the folder, and the failure given does not appear in it.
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
    using Outcome = TInstallProgram::Outcome;
    QFETCH(TLanguage, language);
    QFETCH(Outcome, outcome);
    QFETCH(QString, failure);
    QFETCH(QStringList, misses);
    QFETCH(qsizetype, missCount);
    QFETCH(QString, report);

    const TInstallEnding ending{
        .outcome = outcome, .failure = failure, .misses = misses, .miss_count = missCount};
    // The whole report is compared character for character with the row's text.
    QCOMPARE(ending_report(ending, installer_texts(language), u"C:\\Velmar 6\\"_qs), report);
}

void tst_InstallerTexts::exitStatus_data()
{
    using Outcome = TInstallProgram::Outcome;
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("status");
    QTest::newRow("installed") << Outcome::Installed << ExitStatus::Installed;
    QTest::newRow("stopped") << Outcome::Stopped << ExitStatus::Cancelled;
    QTest::newRow("busy") << Outcome::FolderBusy << ExitStatus::Busy;
    // A folder not created and an incomplete tree both map to the same Failed status.
    QTest::newRow("folder-not-created") << Outcome::FolderNotCreated << ExitStatus::Failed;
    QTest::newRow("tree-incomplete") << Outcome::TreeIncomplete << ExitStatus::Failed;
    // Running, an outcome the worker has not replaced, also counts as failed.
    QTest::newRow("no-result") << Outcome::Running << ExitStatus::Failed;
}

void tst_InstallerTexts::exitStatus()
{
    QFETCH(TInstallProgram::Outcome, outcome);
    QFETCH(int, status);
    QCOMPARE(exit_status(outcome), status);
}

void tst_InstallerTexts::progressNumbers_data()
{
    QTest::addColumn<TLanguage>("language");
    QTest::addColumn<Samples>("samples");
    QTest::addColumn<qint64>("total");
    // The percent is passed in by the caller, not worked out from the samples.
    QTest::addColumn<qint64>("percent");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<QString>("line");

    // With no samples and no total the line is empty.
    QTest::newRow("nothing-told") << lBulgara << Samples() << qint64(0) << qint64(0) << qint64(0)
                                  << QString();
    // Only 200 ms of samples is too little for a rate, so the line stops after the megabytes.
    // 100000 of 10000000 bytes shows as 0,1 of 10,0 MB, taking a megabyte as 1000000 bytes.
    QTest::newRow("rate-not-known-yet")
        << lBulgara << Samples{{0, 0}, {200, 100000}} << qint64(10000000) << qint64(1)
        << qint64(200) << u"1%  ·  0,1 от 10,0 МБ"_qs;
    // 2500000 bytes in 1000 ms is 2,5 MB/s; the 7500000 bytes left take 3 s at that rate, shown as
    // 0:03.
    QTest::newRow("megabytes-a-second")
        << lBulgara << Samples{{0, 0}, {1000, 2500000}} << qint64(10000000) << qint64(25)
        << qint64(1000) << u"25%  ·  2,5 от 10,0 МБ  ·  2,5 МБ/с  ·  остават 0:03"_qs;
    // English writes a decimal point. 500000 bytes a second is under a megabyte, so it shows as
    // 500 kB/s, and the 500000 bytes left take 0:01.
    QTest::newRow("kilobytes-a-second-english")
        << lEnglish << Samples{{0, 0}, {1000, 500000}} << qint64(1000000) << qint64(50)
        << qint64(1000) << u"50%  ·  0.5 of 1.0 MB  ·  500 kB/s  ·  0:01 left"_qs;
    // Nothing for a while: said instead of a rate, counted from the last byte.
    QTest::newRow("stalled-russian")
        << lRussian << Samples{{0, 0}, {1000, 1000000}, {5000, 1000000}} << qint64(3000000)
        << qint64(33) << qint64(5500)
        << u"33%  ·  1,0 из 3,0 МБ  ·  нет данных 4 с, повторная попытка"_qs;
    // A single sample at 0 ms with nothing in. At 3000 ms that is 3 s without data, and the
    // megabytes still show 0.0 of 3.0.
    QTest::newRow("stalled-from-the-start")
        << lEnglish << Samples{{0, 0}} << qint64(3000000) << qint64(0) << qint64(3000)
        << u"0%  ·  0.0 of 3.0 MB  ·  no data for 3 s, trying again"_qs;
    // Once every byte is in, the steps after the files are no stall.
    QTest::newRow("all-in") << lBulgara << Samples{{0, 0}, {1000, 1000000}, {9000, 1000000}}
                            << qint64(1000000) << qint64(99) << qint64(9000)
                            << u"99%  ·  1,0 от 1,0 МБ"_qs;
}

// Feeds every sample in order, then asks for the line at `now` with the row's percent.
void tst_InstallerTexts::progressNumbers()
{
    QFETCH(TLanguage, language);
    QFETCH(Samples, samples);
    QFETCH(qint64, total);
    QFETCH(qint64, percent);
    QFETCH(qint64, now);
    QFETCH(QString, line);

    ProgressNumbers numbers(installer_texts(language));
    for (const auto &[ms, bytes] : samples)
        numbers.received(ms, bytes, total);
    QCOMPARE(numbers.line(percent, now), line);
}

void tst_InstallerTexts::progressLineHasEveryPart_data()
{
    QTest::addColumn<TLanguage>("language");
    QTest::addColumn<Samples>("samples");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<int>("parts"); // the percentage and the megabytes, then the rest

    // Three rows per language: two with a rate and a time left, one stalled.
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

    const auto line = [&](TLanguage in) {
        ProgressNumbers numbers(installer_texts(in));
        for (const auto &[ms, bytes] : samples)
            numbers.received(ms, bytes, total);
        // The percent is fixed at 10, since only the parts after it are checked.
        return numbers.line(10, now);
    };
    // Parts are split on the same "  ·  " separator that the expected lines in
    // progressNumbers_data use.
    const QStringList shown = line(language).split(u"  ·  "_qs);
    QCOMPARE(shown.size(), parts);
    // Each part says something besides its number.
    for (const QString &part : shown.mid(1)) {
        QVERIFY2(std::any_of(part.cbegin(), part.cend(), [](QChar c) { return c.isLetter(); }),
                 qPrintable(line(language)));
    }
    // The whole line must differ from the Bulgarian one, so at least one part is translated.
    if (language != lBulgara)
        QVERIFY2(line(language) != line(lBulgara), qPrintable(line(language)));
}

QTEST_GUILESS_MAIN(tst_InstallerTexts)
#include "tst_installertexts.moc"
