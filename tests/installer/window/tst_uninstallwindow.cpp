/*
 * Tests removing an installation through its windows: `uninstall_with_window` asks in a question
 * box, removes what was installed and not changed since, and reports what stays, while
 * `uninstall_quietly` and the installer program run with `--quiet` do the same without any window.
 * The `RemovalDialog` tests check what a screen reader reads in the progress window and how
 * stopping it is confirmed. `init` gives each test a fresh temporary folder and points
 * `ProgramFolder` into it, and `cleanup` undoes both. The `Boxes` helper polls for the suite's
 * modal boxes and answers them, so each test runs without a person.
 */
#include "InstallTestSupport.h"
#include "SuiteTree.h"
#include "installer/files/InstallRecord.h"
#include "installer/report/InstallLog.h"
#include "installer/report/InstallerTexts.h"
#include "installer/window/RemovalDialog.h"
#include "installer/window/UninstallWindow.h"
#include "msgbox/VsBoxForm.h"
#include "msgbox/VsMessageBoxLine.h"
#include "platform/ExitStatus.h"
#include "platform/ProgramFolder.h"
#include "support/ScreenReading.h"
#include "support/WhenShown.h"
#include "widgets/FormLook.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <optional>

// Registers TLanguage with the meta-type system so it can be a QTest data column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(TLanguage)

using InstallTestSupport::loggedSteps;

namespace {

// Saves a picture of the window under `name` when VELMAR_SCREENSHOTS names a folder.
void screenshot(QWidget *window, const QString &name)
{
    // An unset or empty variable saves nothing, so ordinary test runs write no pictures.
    const QString folder = qEnvironmentVariable("VELMAR_SCREENSHOTS");
    if (!folder.isEmpty())
        window->grab().save(QDir(folder).filePath(name));
}

// The steps an install log holds, each without the time it starts with.
// Answers every one of the suite's boxes shown while it lives with `answer` (as its buttons
// do), noting its heading and text and saving its picture under the next of `screenshots`;
// other windows, the removal's among them, are left alone.
class Boxes
{
public:
    // The timer fires every 5 ms while the code under test runs an event loop, as a modal box
    // does, so each box is answered from inside its own loop.
    explicit Boxes(int answer, QStringList screenshots = {})
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this, answer, screenshots] {
            auto *box = qobject_cast<TVsBoxForm *>(QApplication::activeModalWidget());
            // A box already answered can still be the active modal widget on a later tick;
            // comparing with `m_answered` skips it. Because `m_answered` is a QPointer it becomes
            // null once that box is destroyed, so a later box at the same address is still
            // answered.
            if (!box || !box->isVisible() || box == m_answered)
                return;
            m_answered = box;
            // The heading comes from the form's Label1 and the message from RichEdit1 as plain
            // text, so the tests compare words and not formatting.
            headings << box->findChild<QLabel *>(u"Label1"_qs)->text();
            texts << box->findChild<QTextEdit *>(u"RichEdit1"_qs)->toPlainText();
            // `texts.size() - 1` is this box's position among those answered, so the first box
            // takes the first name; `value()` gives an empty name past the end of the list.
            screenshot(box, screenshots.value(texts.size() - 1));
            // Ends the box's modal run with `answer` as its result, as clicking the button with
            // that result would.
            box->done(answer);
        });
        m_timer.start();
    }

    // Filled in the order the boxes appeared; `texts[i]` belongs to `headings[i]`.
    QStringList headings;
    QStringList texts;

private:
    QTimer m_timer;
    // The last box answered, used only to avoid answering it twice.
    QPointer<QWidget> m_answered;
};

// The files of the installation the tests remove, by their paths in it: the program's, one a
// person changes afterwards, and the site's data.
const QMap<QString, QByteArray> Installed = {
    {u"Velmar.exe"_qs, "MZ the suite"},   {u"a.txt"_qs, "alpha"},
    {u"Reports/Отчет.fr3"_qs, "report"},  {u"Reports/deep/b.txt"_qs, "beta"},
    {u"changed.ini"_qs, "as installed"},  {u"DataBases/Login_1234567.vs"_qs, "logins"},
    {u"DataBases/Склад.fdb"_qs, "stock"},
};

} // namespace

// Rows that share a test are declared by the matching `_data` slot, and each row runs between its
// own `init` and `cleanup`.
class tst_UninstallWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void declinedRemovesNothing_data();
    void declinedRemovesNothing();
    void removesAndTellsWhatStays_data();
    void removesAndTellsWhatStays();
    void nothingToRemoveIsTold_data();
    void nothingToRemoveIsTold();
    void quietRemovesWithoutABox_data();
    void quietRemovesWithoutABox();
    void programRemovesQuietly_data();
    void programRemovesQuietly();
    void progressWindowIsRead_data();
    void progressWindowIsRead();
    void progressWindowStopsWhenAsked();

private:
    // Installs Installed into the test's folder with its record in `language`, and changes
    // changed.ini afterwards.
    bool install(const QString &language);
    QString folder() const;
    QString logFile() const { return QDir::toNativeSeparators(m_dir->filePath(u"install.log"_qs)); }

    // Optional, so `init` can make a new QTemporaryDir for each test and `cleanup` can destroy it,
    // which removes the folder.
    std::optional<QTemporaryDir> m_dir;
};

void tst_UninstallWindow::initTestCase()
{
    // A fixed style makes widget layout, and therefore the saved pictures, the same whichever
    // platform style would otherwise apply.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    install_font_substitutes();
}

void tst_UninstallWindow::init()
{
    // Named without the program's "_", which a screen reader check takes for a widget's name in
    // the texts that name the folder.
    m_dir.emplace(QDir::tempPath() + u"/uninstallwindow-XXXXXX"_qs);
    QDir(m_dir->path()).mkpath(u"program"_qs);
    // The code under test then finds its program folder inside the test's folder and not the real
    // one.
    ProgramFolder::setOverride(m_dir->filePath(u"program"_qs));
}

void tst_UninstallWindow::cleanup()
{
    // An empty override is set before the folder is removed, so no later test sees a path that no
    // longer exists.
    ProgramFolder::setOverride(QString());
    m_dir.reset();
}

QString tst_UninstallWindow::folder() const
{
    // Ends with the native separator so callers can append relative names directly, e.g. `folder()
    // + "changed.ini"`. It is native because it must match how the code under test prints the
    // folder in its texts and log.
    return QDir::toNativeSeparators(m_dir->filePath(u"Velmar 6"_qs)) + QDir::separator();
}

// The record lists the two Reports folders, and the removal is expected to delete those folders
// once they are empty.
bool tst_UninstallWindow::install(const QString &language)
{
    InstallRecord record;
    record.written = QDateTime::currentDateTimeUtc();
    record.version = u"6.0"_qs;
    record.choices.language = language;
    record.choices.mode = u"server"_qs;
    record.choices.firebird_version = 2;
    record.folders = {u"Reports"_qs, u"Reports/deep"_qs};
    // changed.ini is overwritten only after the installation is written, so its contents differ
    // from what the installation put there and the removal must keep it. The `&&` skips the edit
    // when writing the installation fails.
    return InstallTestSupport::writeInstallation(folder(), Installed, record)
           && InstallTestSupport::writeFile(folder() + u"changed.ini"_qs, "edited on site");
}

void tst_UninstallWindow::declinedRemovesNothing_data()
{
    QTest::addColumn<int>("answer");
    // Closing the box yields mrCancel, so both rows check that a removal that was not agreed to
    // leaves everything as it was.
    QTest::newRow("answered-no") << int(mrNo);
    QTest::newRow("box-closed") << int(mrCancel);
}

void tst_UninstallWindow::declinedRemovesNothing()
{
    QFETCH(int, answer);
    QVERIFY(install(u"bg"_qs));
    const QStringList before = SuiteTree::entries(folder());

    InstallLog log(logFile());
    Boxes boxes(answer);
    // Exactly one box is shown, the question. The tree is unchanged, and the log records no steps
    // at all.
    QCOMPARE(uninstall_with_window(folder(), &log), ExitStatus::Cancelled);
    QCOMPARE(boxes.texts, QStringList{installer_texts(lBulgara).uninstall_question.arg(folder())});
    QCOMPARE(SuiteTree::entries(folder()), before);
    QCOMPARE(loggedSteps(logFile()), QStringList());
}

void tst_UninstallWindow::removesAndTellsWhatStays_data()
{
    QTest::addColumn<QString>("code"); // the record's language
    QTest::addColumn<TLanguage>("language");
    QTest::addColumn<QStringList>("headings");

    QTest::newRow("bulgarian") << u"bg"_qs << lBulgara
                               << QStringList{u"ВЪПРОС"_qs, u"ИНФОРМАЦИЯ"_qs};
    QTest::newRow("english") << u"en"_qs << lEnglish
                             << QStringList{u"QUESTION"_qs, u"INFORMATION"_qs};
    QTest::newRow("russian") << u"ru"_qs << lRussian << QStringList{u"ВОПРОС"_qs, u"ИНФОРМАЦИЯ"_qs};
    // An unrecognised language code in the record falls back to the Bulgarian texts and headings.
    QTest::newRow("unknown-language-is-bulgarian")
        << u"xx"_qs << lBulgara << QStringList{u"ВЪПРОС"_qs, u"ИНФОРМАЦИЯ"_qs};
}

void tst_UninstallWindow::removesAndTellsWhatStays()
{
    QFETCH(QString, code);
    QFETCH(TLanguage, language);
    QFETCH(QStringList, headings);
    QVERIFY(install(code));

    InstallLog log(logFile());
    // The row's tag names its pictures, e.g. `uninstall-question-english.png` and
    // `uninstall-end-english.png`.
    const QString tag = QLatin1String(QTest::currentDataTag());
    Boxes boxes(mrYes,
                {u"uninstall-question-%1.png"_qs.arg(tag), u"uninstall-end-%1.png"_qs.arg(tag)});
    // A finished removal returns ExitStatus::Installed, which the log records as exit status 0
    // (see its last line below).
    QCOMPARE(uninstall_with_window(folder(), &log), ExitStatus::Installed);

    // What the installation put there and nobody changed is gone, its folders with it; the
    // changed file and the data stay.
    const QString data = u"DataBases"_qs + QDir::separator();
    // Entries are relative and sorted. DataBases stays because files are still in it, while
    // Reports and Reports/deep are gone with their files.
    QCOMPARE(SuiteTree::entries(folder()),
             (QStringList{u"DataBases"_qs, u"DataBases/Login_1234567.vs"_qs,
                          u"DataBases/Склад.fdb"_qs, u"changed.ini"_qs}));
    // Asked, and told, in the suite's language, each kept file named.
    const TInstallerTexts &texts = installer_texts(language);
    QCOMPARE(boxes.headings, headings);
    QCOMPARE(boxes.texts.value(0), texts.uninstall_question.arg(folder()));
    // The "4" is the number removed: 7 installed files less changed.ini and the 2 data files. The
    // empty strings become blank lines between the parts, and the data files are named relative to
    // the folder with the native separator.
    QCOMPARE(boxes.texts.value(1),
             QStringList({texts.uninstall_done.arg(folder(), u"4"_qs), QString(),
                          texts.uninstall_kept_changed, u"changed.ini"_qs, QString(),
                          texts.uninstall_kept_data, data + u"Login_1234567.vs"_qs,
                          data + u"Склад.fdb"_qs, QString(), texts.log_place.arg(logFile())})
                 .join(u'\n'));
    // The log has each step, in English, and how it ended.
    const QStringList logged = loggedSteps(logFile());
    // The first step names the recorded version and the folder, and the last gives the outcome and
    // exit status.
    QCOMPARE(logged.value(0), u"Removing the installation of version 6.0 in %1."_qs.arg(folder()));
    QVERIFY(logged.contains(
        u"Kept %1changed.ini: it changed since the installation."_qs.arg(folder())));
    QCOMPARE(logged.constLast(), u"Finished: Removed; exit status 0."_qs);
}

void tst_UninstallWindow::nothingToRemoveIsTold_data()
{
    QTest::addColumn<QByteArray>("record"); // in the folder; none when empty
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("logged"); // the log's last line

    // With no record the result is NothingInstalled; a record that cannot be read gives Failed. In
    // both cases nothing is removed.
    QTest::newRow("no-record") << QByteArray() << ExitStatus::NothingInstalled
                               << u"Finished: NothingInstalled; exit status %1."_qs;
    QTest::newRow("unreadable-record") << QByteArray("not a record") << ExitStatus::Failed
                                       << u"Finished: Failed; exit status %1."_qs;
}

void tst_UninstallWindow::nothingToRemoveIsTold()
{
    QFETCH(QByteArray, record);
    QFETCH(int, status);
    QFETCH(QString, logged);

    // A file that no installation put there; it must survive both rows.
    QVERIFY(InstallTestSupport::writeFile(folder() + u"notes.txt"_qs, "the site's"));
    if (!record.isEmpty())
        QVERIFY(InstallTestSupport::writeFile(folder() + InstallRecord::FileName, record));
    const QStringList before = SuiteTree::entries(folder());

    InstallLog log(logFile());
    const QString tag = QLatin1String(QTest::currentDataTag());
    // mrOk answers the single error box, and its picture is saved under the row's tag.
    Boxes boxes(mrOk, {u"uninstall-%1.png"_qs.arg(tag)});
    QCOMPARE(uninstall_with_window(folder(), &log), status);
    // Told in an error box, in Bulgarian: there is no record to tell the suite's language.
    const TInstallerTexts &texts = installer_texts(lBulgara);
    QCOMPARE(boxes.headings, QStringList{u"ГРЕШКА"_qs});
    // Only the text from its third line on is compared; the lines before it are not checked here.
    const QString told = boxes.texts.value(0).section(u'\n', 2);
    const QString expected = record.isEmpty() ? texts.uninstall_nothing.arg(folder())
                                              : texts.record_unreadable.arg(folder(), QString());
    QVERIFY2(told.startsWith(expected), qPrintable(told));
    QVERIFY2(told.endsWith(u"\n\n"_qs + texts.log_place.arg(logFile())), qPrintable(told));
    QCOMPARE(SuiteTree::entries(folder()), before);
    // Fills in the row's exit status, e.g. "Finished: Failed; exit status N." with N the Failed
    // value.
    QCOMPARE(loggedSteps(logFile()).constLast(), logged.arg(status));
}

void tst_UninstallWindow::quietRemovesWithoutABox_data()
{
    QTest::addColumn<QString>("installed"); // "installation", "nothing" or "unreadable"
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("left"); // of the folder, relative and sorted

    QTest::newRow("installation") << u"installation"_qs << ExitStatus::Installed
                                  << QStringList{u"DataBases"_qs, u"DataBases/Login_1234567.vs"_qs,
                                                 u"DataBases/Склад.fdb"_qs, u"changed.ini"_qs};
    QTest::newRow("nothing-installed")
        << u"nothing"_qs << ExitStatus::NothingInstalled << QStringList{u"notes.txt"_qs};
    // A record that cannot be read is not removed, so it remains next to notes.txt.
    QTest::newRow("unreadable-record") << u"unreadable"_qs << ExitStatus::Failed
                                       << QStringList{InstallRecord::FileName, u"notes.txt"_qs};
}

void tst_UninstallWindow::quietRemovesWithoutABox()
{
    QFETCH(QString, installed);
    QFETCH(int, status);
    QFETCH(QStringList, left);

    if (installed == u"installation")
        QVERIFY(install(u"en"_qs));
    else
        QVERIFY(InstallTestSupport::writeFile(folder() + u"notes.txt"_qs, "the site's"));
    // For the "unreadable" row the else branch has already written notes.txt; the record is
    // written after it.
    if (installed == u"unreadable")
        QVERIFY(InstallTestSupport::writeFile(folder() + InstallRecord::FileName, "not a record"));

    InstallLog log(logFile());
    bool shown = false;
    QTimer watch;
    // Any modal window that appears during a quiet removal marks the test as failed and is closed,
    // so the test ends instead of waiting on it.
    QObject::connect(&watch, &QTimer::timeout, [&shown] {
        if (QWidget *window = QApplication::activeModalWidget()) {
            shown = true;
            window->close();
        }
    });
    watch.start(5);
    QCOMPARE(uninstall_quietly(folder(), &log), status);
    QVERIFY(!shown);
    QCOMPARE(SuiteTree::entries(folder()), left);
    // Only the last step is checked because the steps differ between rows. On failure, the whole
    // log is printed.
    QVERIFY2(loggedSteps(logFile()).constLast().endsWith(u"exit status %1."_qs.arg(status)),
             qPrintable(loggedSteps(logFile()).join(u'\n')));
}

void tst_UninstallWindow::programRemovesQuietly_data()
{
    // `@folder` and `@log` are placeholders replaced with the test's paths before the program
    // starts.
    QTest::addColumn<QStringList>("arguments"); // @folder, @log
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("removed");

    const QStringList quiet = {u"--uninstall"_qs, u"@folder"_qs, u"--quiet"_qs};
    QTest::newRow("removes") << quiet << ExitStatus::Installed << true;
    QTest::newRow("with-its-log") << quiet + QStringList{u"--log"_qs, u"@log"_qs}
                                  << ExitStatus::Installed << true;
    // Neither waits for a person: no box tells what was wrong.
    QTest::newRow("bad-command-line")
        << quiet + QStringList{u"/S"_qs} << ExitStatus::Usage << false;
    // `--quiet` without `--uninstall` is also a usage error and removes nothing.
    QTest::newRow("quiet-alone") << QStringList{u"--quiet"_qs} << ExitStatus::Usage << false;
}

void tst_UninstallWindow::programRemovesQuietly()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(bool, removed);

    // As a deployment tool runs the QuietUninstallString: without the relaunched copy's mark,
    // waiting for the exit status of the program it started.
    QVERIFY(install(u"bg"_qs));
    // Done after `install()` because `folder()` is only meaningful once `init` has set up the
    // folder.
    arguments.replaceInStrings(u"@folder"_qs, folder());
    arguments.replaceInStrings(u"@log"_qs, logFile());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The window's own log, which it keeps when none is named, in the test's folder.
    environment.insert(u"HOME"_qs, m_dir->path());
    environment.insert(u"XDG_DATA_HOME"_qs, m_dir->path());
    program.setProcessEnvironment(environment);
    // VELMAR_INSTALL_PROGRAM is the path of the installer program, given at build time.
    program.start(QStringLiteral(VELMAR_INSTALL_PROGRAM), arguments);
    // 30 s is enough for a removal, and the test does not hang if the program waits for a person.
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    // The program file is gone only when the row expects a removal; the data file stays in every
    // row, including the usage errors.
    QCOMPARE(QFileInfo::exists(folder() + u"Velmar.exe"_qs), !removed);
    QVERIFY(QFileInfo::exists(folder() + u"DataBases/Login_1234567.vs"_qs));
    // The log can only be read back when the row names one in the test's folder.
    if (arguments.contains(u"--log"_qs))
        QCOMPARE(loggedSteps(logFile()).constLast(), u"Finished: Removed; exit status 0."_qs);
}

void tst_UninstallWindow::progressWindowIsRead_data()
{
    QTest::addColumn<TLanguage>("language");
    QTest::newRow("bulgarian") << lBulgara;
    QTest::newRow("english") << lEnglish;
    QTest::newRow("russian") << lRussian;
}

void tst_UninstallWindow::progressWindowIsRead()
{
    QFETCH(TLanguage, language);
    const TInstallerTexts &texts = installer_texts(language);

    // A removal that has dealt with 3 files of 10 and stands still until it is stopped.
    RemovalDialog dialog(texts, folder());
    // The removal reports 3 of 10 and then waits for the stop flag, giving up after 10 s so the
    // test ends even if the stop never arrives; it returns Stopped with 3 removed.
    const auto removal = [](const RemovalOptions &options, const StopFlag &stop) {
        options.progress(3, 10);
        const QDeadlineTimer deadline(10000);
        while (!stop.stopped() && !deadline.hasExpired())
            QThread::msleep(5);
        RemovalResult stopped;
        stopped.outcome = RemovalResult::Outcome::Stopped;
        stopped.removed = 3;
        return stopped;
    };
    QStringList read;
    QStringList unread;
    const QString tag = QLatin1String(QTest::currentDataTag());
    // Runs once the dialog is shown, inside the event loop that `dialog.run` runs below.
    whenShown<RemovalDialog>([&](RemovalDialog *shown) {
        auto *bar = shown->findChild<QProgressBar *>();
        // Repeats until the bar shows the reported 3, because the progress may reach the bar only
        // after the dialog is already shown.
        QTRY_COMPARE(bar->value(), 3);
        QCOMPARE(bar->maximum(), 10);
        screenshot(shown, u"uninstall-progress-%1.png"_qs.arg(tag));
        // Only parts with a name are kept, and the text before " (" holds the role and the quoted
        // name.
        for (QAccessibleInterface *part : ScreenReading::parts(shown, true)) {
            if (!part->text(QAccessible::Name).isEmpty())
                read << ScreenReading::describe(*part).section(u" ("_qs, 0, 0);
        }
        unread = ScreenReading::unreadable(shown);
        // Answers "yes" to the confirmation that clicking the button brings up; it lives until
        // this callback returns.
        Boxes stop(mrYes);
        // The dialog's first push button, the cancel button named Button1 below.
        QTest::mouseClick(shown->findChild<QPushButton *>(), Qt::LeftButton);
    });
    // `run` returns the removal's result once the stop has been confirmed.
    QCOMPARE(dialog.run(removal, {}).outcome, RemovalResult::Outcome::Stopped);

    // Everything a screen reader reads, in the language, in the order shown.
    const auto reads = [](const char *role, const QString &name) {
        // Builds the form `Role "Name"`, e.g. `Button "Cancel"`.
        return u"%1 \"%2\""_qs.arg(QLatin1String(role), name);
    };
    QCOMPARE(read, (QStringList{reads("Dialog", texts.uninstall_heading),
                                reads("StaticText", texts.uninstall_removing.arg(folder())),
                                reads("ProgressBar", texts.uninstall_bar),
                                reads("Button", QString(texts.Button1).remove(u'&'))}));
    QVERIFY2(unread.isEmpty(), qPrintable(unread.join(u'\n')));
}

void tst_UninstallWindow::progressWindowStopsWhenAsked()
{
    const TInstallerTexts &texts = installer_texts(lEnglish);
    RemovalDialog dialog(texts, folder());
    // Counts how many times the removal's wait loop has ended; it must stay 0 until "yes" is
    // given.
    std::atomic<int> checks = 0; // made by the removal after it was asked to stop
    const auto removal = [&checks](const RemovalOptions &, const StopFlag &stop) {
        const QDeadlineTimer deadline(10000);
        while (!stop.stopped() && !deadline.hasExpired())
            QThread::msleep(5);
        ++checks;
        RemovalResult stopped;
        stopped.outcome = RemovalResult::Outcome::Stopped;
        return stopped;
    };
    QStringList asked;
    bool stillRunning = false;
    whenShown<RemovalDialog>([&](RemovalDialog *shown) {
        // Cancel asks; "no" goes on.
        {
            // Scoped so this helper, and its timer, is gone before the "yes" helper starts and
            // cannot answer the second box with "no".
            Boxes no(mrNo);
            QTest::mouseClick(shown->findChild<QPushButton *>(), Qt::LeftButton);
            asked << no.texts;
        }
        // Waits 50 ms. `stillRunning` is true only if, after "no", the dialog is still shown and
        // the removal has not ended.
        QTest::qWait(50);
        stillRunning = shown->isVisible() && checks == 0;
        // Esc, and the title bar's button, ask as Cancel does; "yes" stops.
        Boxes yes(mrYes);
        // Escape brings up the same confirmation that the Cancel button does.
        QTest::keyClick(shown, Qt::Key_Escape);
        asked << yes.texts;
    });
    QCOMPARE(dialog.run(removal, {}).outcome, RemovalResult::Outcome::Stopped);
    QVERIFY(stillRunning);
    // The same confirmation text was asked twice, once for each way of stopping.
    QCOMPARE(asked, QStringList(2, texts.uninstall_confirm_cancel));
    // The removal ended exactly once, after the "yes".
    QCOMPARE(checks, 1);
    QVERIFY(!dialog.isVisible());
}

QTEST_MAIN(tst_UninstallWindow)
#include "tst_uninstallwindow.moc"
