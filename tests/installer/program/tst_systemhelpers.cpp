/*
 * Checks the platform helpers the installer uses to decide on and perform a relaunch, split and
 * join command lines, parse the window's arguments, start programs and name system folders. Most
 * cases are data-driven: each X_data slot fills a table that slot X then reads row by row with
 * QFETCH. The tests that start programs copy the recorder into a temporary folder with
 * placeRecorder and read the log it appends to. That shows what actually reached the started
 * process: its working folder, each argument and, through a delay, whether the caller waited.
 * Tests that change process-wide state (the program-folder override, PATH, the current folder)
 * restore it before comparing, because a failing comparison returns from the slot at once.
 */
#include "InstallTestSupport.h"
#include "installer/shared/InstallDefaults.h"
#include "installer/window/WindowArguments.h"
#include "platform/CommandLine.h"
#include "platform/ProgramFolder.h"
#include "platform/Relaunch.h"
#include "platform/ShellLaunch.h"
#include "platform/SystemInfo.h"
#include "platform/VelmarError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace InstallTestSupport;

namespace {

// Decided at run time from QSysInfo, so the same test body picks the Windows or the other
// expectations.
bool onWindows()
{
    return QSysInfo::productType() == u"windows";
}

// The name a program file has on this system.
QString programName(const QString &name)
{
    // Adds ".exe" only on Windows, so programName(QString()) yields just the suffix, which the
    // existence-rule test puts in place of "$".
    return onWindows() ? name + u".exe"_qs : name;
}


} // namespace

// A Qt Test suite: each private slot is one test, and a slot named X_data supplies the rows that X
// runs once each.
class tst_SystemHelpers : public QObject
{
    Q_OBJECT

private slots:
    void versionClass_data();
    void versionClass();
    void elevationVerb_data();
    void elevationVerb();
    void relaunchDecision_data();
    void relaunchDecision();
    void relaunchProgram();
    void splitCommandLine_data();
    void splitCommandLine();
    void joinedCommandLineReachesTheProgram_data();
    void joinedCommandLineReachesTheProgram();
    void windowArguments_data();
    void windowArguments();
    void runasOnPosix_data();
    void runasOnPosix();
    void runAndWaitExistenceRule_data();
    void runAndWaitExistenceRule();
    void runElevatedWaitsWithParametersAsGiven();
    void shellStartDoesNotWait();
    void foldersOnPosix();
    void foldersOnWindows();

private:
    // The stand-in program (recorder.cpp) copied to `path`: it appends its working folder and
    // arguments to `log`, after `delay` milliseconds.
    static bool placeRecorder(const QString &path, const QString &log, int delay = 0);
};

// Sets the log and delay as variables of this process, which every program it starts afterwards
// inherits, so they hold for each recorder started until the next call, not only the copy made
// here. It returns false if the folder can't be made or the copy or permission change fails.
// QFile::copy also fails when `path` already exists, so each test copies into a fresh temporary
// folder.
bool tst_SystemHelpers::placeRecorder(const QString &path, const QString &log, int delay)
{
    qputenv("VELMAR_RECORDER_LOG", QDir::toNativeSeparators(log).toLocal8Bit());
    // Always set, so a zero delay given here clears a longer one left by an earlier call.
    qputenv("VELMAR_RECORDER_DELAY", QByteArray::number(delay));
    // The copy must stay removable with its temporary folder.
    return QDir().mkpath(QFileInfo(path).path())
           && QFile::copy(QStringLiteral(VELMAR_RECORDER_PROGRAM), path)
           && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Rows pair a major and minor version with the class windows_version_class must return; only the
// exact pairs listed get a nonzero class, so 5.2, 6.3 and 10.0 all give 0.
void tst_SystemHelpers::versionClass_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("versionClass");
    QTest::newRow("windows-95") << 4 << 0 << 1;
    QTest::newRow("windows-98") << 4 << 10 << 2;
    QTest::newRow("windows-me") << 4 << 90 << 3;
    QTest::newRow("windows-2000") << 5 << 0 << 4;
    QTest::newRow("windows-xp") << 5 << 1 << 5;
    QTest::newRow("windows-vista") << 6 << 0 << 6;
    QTest::newRow("windows-7") << 6 << 1 << 7;
    QTest::newRow("windows-8") << 6 << 2 << 8;
    QTest::newRow("windows-server-2003") << 5 << 2 << 0;
    QTest::newRow("windows-8-1") << 6 << 3 << 0;
    QTest::newRow("windows-10") << 10 << 0 << 0;
    // The minor version must be compared as a whole number: 4.1 must not be taken for the 4.10
    // row.
    QTest::newRow("minor-1-is-not-10") << 4 << 1 << 0;
    QTest::newRow("nothing") << 0 << 0 << 0;
}

void tst_SystemHelpers::versionClass()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, versionClass);
    QCOMPARE(int(windows_version_class(major, minor)), versionClass);
}

// Only class 5 gets a null verb; every other class here, including 0 for versions not recognised,
// gets "runas".
void tst_SystemHelpers::elevationVerb_data()
{
    QTest::addColumn<int>("versionClass");
    QTest::addColumn<QString>("verb");
    QTest::newRow("xp-default-verb") << 5 << QString();
    QTest::newRow("other") << 0 << u"runas"_qs;
    QTest::newRow("windows-2000") << 4 << u"runas"_qs;
    QTest::newRow("vista") << 6 << u"runas"_qs;
    QTest::newRow("windows-8") << 8 << u"runas"_qs;
}

void tst_SystemHelpers::elevationVerb()
{
    QFETCH(int, versionClass);
    QFETCH(QString, verb);
    const QString actual = elevation_verb(quint8(versionClass));
    QCOMPARE(actual, verb);
    // QString equality treats null and empty as equal, so null-ness is checked on its own: the
    // class 5 row needs a null string, not an empty one.
    QCOMPARE(actual.isNull(), verb.isNull());
}

// A relaunch is needed unless the first argument after the program's name is exactly "1"; "01",
// padded forms and a "1" in second place all still relaunch, while class 5 never relaunches
// whatever the arguments.
void tst_SystemHelpers::relaunchDecision_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("versionClass");
    QTest::addColumn<bool>("relaunch");

    const QString program = u"velmar_install"_qs;
    QTest::newRow("relaunched-copy") << QStringList{program, u"1"_qs} << 7 << false;
    QTest::newRow("no-argument") << QStringList{program} << 7 << true;
    QTest::newRow("leading-zero") << QStringList{program, u"01"_qs} << 7 << true;
    QTest::newRow("leading-space") << QStringList{program, u" 1"_qs} << 7 << true;
    QTest::newRow("trailing-space") << QStringList{program, u"1 "_qs} << 7 << true;
    // A "1" after another argument is not the mark, so this run still relaunches.
    QTest::newRow("only-the-first-counts") << QStringList{program, u"2"_qs, u"1"_qs} << 7 << true;
    QTest::newRow("windows-10") << QStringList{program} << 0 << true;
    QTest::newRow("xp-no-argument") << QStringList{program} << 5 << false;
    QTest::newRow("xp-other-argument") << QStringList{program, u"01"_qs} << 5 << false;
}

void tst_SystemHelpers::relaunchDecision()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, versionClass);
    QFETCH(bool, relaunch);
    QCOMPARE(relaunch_needed(arguments, quint8(versionClass)), relaunch);
}

// With the program folder overridden to a temporary one, relaunch_program must return that folder
// with one trailing separator, followed by the installer's file name for this system.
void tst_SystemHelpers::relaunchProgram()
{
    QTemporaryDir folder;
    ProgramFolder::setOverride(folder.path());
    const QString program = relaunch_program(InstallDefaults::WindowProgram);
    // Cleared before comparing, since a failed QCOMPARE returns at once and would leave the
    // override set for later tests.
    ProgramFolder::setOverride(QString());
    // Always the installer's name, not the running test program's.
    QCOMPARE(program, ProgramFolder::withTrailingSeparator(folder.path())
                          + (onWindows() ? u"velmar_install.exe"_qs : u"velmar_install"_qs));
}

// The rows follow the Windows C runtime rules: blanks separate words, quotes group text and are
// dropped, and backslashes are literal except directly before a quote.
void tst_SystemHelpers::splitCommandLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("blanks-only") << u" \t "_qs << QStringList();
    QTest::newRow("words") << u"a b\tc"_qs << QStringList{u"a"_qs, u"b"_qs, u"c"_qs};
    // A leading blank gives no empty first argument.
    QTest::newRow("leading-space") << u" c:\\windows\\system32\\midas.dll"_qs
                                   << QStringList{u"c:\\windows\\system32\\midas.dll"_qs};
    // A quote may end in the middle of a word: "everyone":(OI)(CI)M joins into one argument
    // without its quotes.
    QTest::newRow("icacls") << u"\"C:\\Program Files\\Velmar\" /grant \"everyone\":(OI)(CI)M"_qs
                            << QStringList{u"C:\\Program Files\\Velmar"_qs, u"/grant"_qs,
                                           u"everyone:(OI)(CI)M"_qs};
    // A pair of quotes with nothing between them gives an empty argument, which blanks alone never
    // do.
    QTest::newRow("empty-quotes") << u"\"\" x"_qs << QStringList{QString(), u"x"_qs};
    QTest::newRow("escaped-quote")
        << u"\"ab\\\"c\" \"\\\\\" d"_qs << QStringList{u"ab\"c"_qs, u"\\"_qs, u"d"_qs};
    // Three backslashes with no quote after them stay as three; d"e f"g joins into "de fg" because
    // the quoted blank does not split.
    QTest::newRow("lone-backslashes")
        << u"a\\\\\\b d\"e f\"g h"_qs << QStringList{u"a\\\\\\b"_qs, u"de fg"_qs, u"h"_qs};
    // Traced: three backslashes then a quote is an odd run, giving one backslash and a literal
    // quote (a\"b); that quote opens no quoted part, so the blanks still split.
    QTest::newRow("odd-backslashes-before-quote")
        << u"a\\\\\\\"b c d"_qs << QStringList{u"a\\\"b"_qs, u"c"_qs, u"d"_qs};
    // Traced: four backslashes then a quote is an even run, giving two backslashes; the quote then
    // opens a quoted part up to the next quote, so the result is a\\b c.
    QTest::newRow("even-backslashes-before-quote")
        << u"a\\\\\\\\\"b c\" d e"_qs << QStringList{u"a\\\\b c"_qs, u"d"_qs, u"e"_qs};
    // Inside quotes a doubled quote gives one literal quote and the text stays quoted, so the
    // blanks after it no longer split and the rest is one argument.
    QTest::newRow("doubled-quote-inside-quotes")
        << u"a\"b\"\" c d"_qs << QStringList{u"ab\" c d"_qs};
    // An unclosed quote runs to the end of the text without an error.
    QTest::newRow("unclosed-quote")
        << u"x \"open to the end"_qs << QStringList{u"x"_qs, u"open to the end"_qs};
    // A trailing backslash with no quote after it is kept.
    QTest::newRow("trailing-backslash") << u"c:\\temp\\"_qs << QStringList{u"c:\\temp\\"_qs};
    // No shell takes part: $, ;, *, | and backquotes pass through as text, and only blanks split.
    QTest::newRow("no-shell-meaning")
        << u"$HOME;rm -rf *|`x`"_qs << QStringList{u"$HOME;rm"_qs, u"-rf"_qs, u"*|`x`"_qs};
}

void tst_SystemHelpers::splitCommandLine()
{
    QFETCH(QString, text);
    QFETCH(QStringList, arguments);
    QCOMPARE(split_command_line(text), arguments);
}

// Each row needs quoting or escaping when joined: blanks, empty strings, quotes, backslashes
// before quotes, trailing backslashes (which would escape a closing quote unless doubled), a tab
// and shell signs.
void tst_SystemHelpers::joinedCommandLineReachesTheProgram_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("relaunch-mark") << QStringList{u"1"_qs};
    QTest::newRow("log-with-blanks")
        << QStringList{u"1"_qs, u"--log"_qs, u"C:\\Program Files\\Velmar\\install log.txt"_qs};
    QTest::newRow("empty") << QStringList{u"a"_qs, QString(), u"b"_qs};
    QTest::newRow("quotes") << QStringList{u"say \"hi\""_qs, u"\""_qs, u"a\"b"_qs};
    QTest::newRow("backslashes-before-quote")
        << QStringList{u"a\\\"b"_qs, u"a\\\\\"b c"_qs};
    QTest::newRow("trailing-backslashes")
        << QStringList{u"C:\\Velmar 6\\"_qs, u"x\\\\"_qs, u"\\ \\"_qs};
    QTest::newRow("tab") << QStringList{u"a\tb"_qs};
    QTest::newRow("shell-signs") << QStringList{u"$HOME;rm -rf *|`x` & %PATH%"_qs};
}

// What the relaunch joins reaches the program started with it as the same arguments: as
// split_command_line() splits it, and as the C runtime of a program started with it does.
void tst_SystemHelpers::joinedCommandLineReachesTheProgram()
{
    QFETCH(QStringList, arguments);
    const QString text = join_command_line(arguments);
    // First check: the joined text splits back into the same list.
    QCOMPARE(split_command_line(text), arguments);

    QTemporaryDir dir;
    const QString log = dir.filePath(u"log"_qs);
    const QString program = dir.filePath(programName(u"tool"_qs));
    // Second check: a real process started with the text gets the same arguments.
    QVERIFY(placeRecorder(program, log));
    QCOMPARE(run_and_wait(QString(), program, text, dir.path()), RunOutcome::Ended);
    // The recorder writes its working folder with "/" separators, the same form
    // QTemporaryDir::path uses, so the expected line starts with dir.path().
    QString recorded = dir.path();
    for (const QString &argument : arguments)
        recorded += u" <"_qs + argument + u'>';
    QCOMPARE(QString::fromUtf8(readFile(log)), recorded + u'\n');
}

// Rows give the arguments after the program's name and the expected parse: the log file and
// uninstall folder relative to the current folder (the test makes them absolute), the quiet and
// help flags, and the error text, which is empty when the arguments are accepted.
void tst_SystemHelpers::windowArguments_data()
{
    QTest::addColumn<QStringList>("arguments"); // after the program's name
    QTest::addColumn<QString>("logFile");       // relative to the current folder
    QTest::addColumn<QString>("uninstall");     // the folder, relative to the current one
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<bool>("help");
    QTest::addColumn<QString>("error");

    const QString needsFile = u"--log needs the name of a file."_qs;
    const QString needsFolder = u"--uninstall needs a folder."_qs;
    QTest::newRow("none") << QStringList() << QString() << QString() << false << false << QString();
    QTest::newRow("relaunched") << QStringList{u"1"_qs} << QString() << QString() << false << false
                                << QString();
    QTest::newRow("log") << QStringList{u"--log"_qs, u"a b.log"_qs} << u"a b.log"_qs << QString()
                         << false << false << QString();
    QTest::newRow("log-equals") << QStringList{u"--log=x.log"_qs} << u"x.log"_qs << QString()
                                << false << false << QString();
    QTest::newRow("relaunched-with-log") << QStringList{u"1"_qs, u"--log"_qs, u"x.log"_qs}
                                         << u"x.log"_qs << QString() << false << false << QString();
    QTest::newRow("help") << QStringList{u"--help"_qs} << QString() << QString() << false << true
                          << QString();
    QTest::newRow("log-without-file")
        << QStringList{u"--log"_qs} << QString() << QString() << false << false << needsFile;
    QTest::newRow("log-empty") << QStringList{u"--log="_qs} << QString() << QString() << false
                               << false << needsFile;
    // A second --log is an error, but the first value is kept.
    QTest::newRow("log-twice") << QStringList{u"--log=a"_qs, u"--log"_qs, u"b"_qs} << u"a"_qs
                               << QString() << false << false
                               << u"--log is given more than once."_qs;
    QTest::newRow("unknown") << QStringList{u"/S"_qs} << QString() << QString() << false << false
                             << u"Unknown argument \"/S\"."_qs;
    // Only the first argument marks the relaunched copy.
    QTest::newRow("mark-later") << QStringList{u"--log=a"_qs, u"1"_qs} << u"a"_qs << QString()
                                << false << false << u"Unknown argument \"1\"."_qs;
    // The folder to remove ends with a separator, however it was given.
    QTest::newRow("uninstall") << QStringList{u"--uninstall"_qs, u"Velmar 6"_qs} << QString()
                               << u"Velmar 6"_qs << false << false << QString();
    // Given with a trailing "/", the expected folder is built from the name without it plus one
    // separator, so the parse must not double the separator.
    QTest::newRow("uninstall-equals-with-separator")
        << QStringList{u"--uninstall=Velmar 6/"_qs} << QString() << u"Velmar 6"_qs << false << false
        << QString();
    // The expected folder is the name without "v/..", so the parse must resolve ".." itself;
    // QDir::absoluteFilePath in the test does not remove "..", which is why the column holds the
    // cleaned form.
    QTest::newRow("relaunched-quiet-uninstall-with-log")
        << QStringList{u"1"_qs,     u"--quiet"_qs, u"--uninstall"_qs, u"v/../Velmar 6"_qs,
                       u"--log"_qs, u"x.log"_qs}
        << u"x.log"_qs << u"Velmar 6"_qs << true << false << QString();
    QTest::newRow("uninstall-without-folder") << QStringList{u"--uninstall"_qs} << QString()
                                              << QString() << false << false << needsFolder;
    QTest::newRow("uninstall-twice")
        << QStringList{u"--uninstall=a"_qs, u"--uninstall=b"_qs} << QString() << u"a"_qs << false
        << false << u"--uninstall is given more than once."_qs;
    // No box for a deployment tool that asked for quiet, not even for what it got wrong.
    QTest::newRow("quiet-alone") << QStringList{u"--quiet"_qs} << QString() << QString() << true
                                 << false << u"--quiet goes with --uninstall only."_qs;
    // --quiet comes after the unknown argument and is still reported, together with the uninstall
    // folder before it, so an error does not hide quiet.
    QTest::newRow("quiet-after-an-error")
        << QStringList{u"--uninstall"_qs, u"a"_qs, u"/S"_qs, u"--quiet"_qs} << QString() << u"a"_qs
        << true << false << u"Unknown argument \"/S\"."_qs;
}

// Parses the row's arguments behind a fixed program name and checks each field. For accepted
// arguments it also checks that options() gives them back in absolute form, and that a relaunched
// copy parsing the mark plus those options gets the same values.
void tst_SystemHelpers::windowArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, logFile);
    QFETCH(QString, uninstall);
    QFETCH(bool, quiet);
    QFETCH(bool, help);
    QFETCH(QString, error);

    const WindowArguments given = WindowArguments::parse(QStringList{u"velmar_install"_qs} + arguments);
    QCOMPARE(given.error, error);
    QCOMPARE(given.help, help);
    QCOMPARE(given.quiet, quiet);
    // Absolute, so that the relaunched copy, which starts in the program's folder, writes the
    // same file and removes the same folder.
    const QString absolute =
        logFile.isEmpty() ? QString() : QDir::toNativeSeparators(QDir::current().absoluteFilePath(logFile));
    QCOMPARE(given.log_file, absolute);
    // Native separators and exactly one trailing separator, whatever form the row gave.
    const QString folder =
        uninstall.isEmpty() ? QString()
                            : QDir::toNativeSeparators(QDir::current().absoluteFilePath(uninstall))
                                  + QDir::separator();
    QCOMPARE(given.uninstall_folder, folder);
    // Only accepted arguments are handed on to a relaunch, so options() is checked only when there
    // is no error.
    if (error.isEmpty()) {
        // Expected order: --log, then --uninstall, then --quiet, each only when set; --help is
        // never handed on.
        QStringList options;
        if (!absolute.isEmpty())
            options << u"--log"_qs << absolute;
        if (!folder.isEmpty())
            options << u"--uninstall"_qs << folder;
        if (quiet)
            options << u"--quiet"_qs;
        QCOMPARE(given.options(), options);
        // The relaunched copy, given the mark and these options, is asked the same.
        const WindowArguments relaunched = WindowArguments::parse(
            QStringList{u"velmar_install"_qs, RelaunchArgument} + given.options());
        QCOMPARE(relaunched.log_file, given.log_file);
        QCOMPARE(relaunched.uninstall_folder, given.uninstall_folder);
        QCOMPARE(relaunched.quiet, given.quiet);
        QCOMPARE(relaunched.error, QString());
    }
}

// Rows give the verb, whether the process is root, the pkexec path found and the expected program
// followed by its arguments. Only "runas" from a non-root process with a pkexec path goes through
// pkexec, which then gets the tool and its arguments; in every other row the tool starts directly.
void tst_SystemHelpers::runasOnPosix_data()
{
    QTest::addColumn<QString>("verb");
    QTest::addColumn<bool>("root");
    QTest::addColumn<QString>("pkexec");
    QTest::addColumn<QStringList>("command");

    const QString pkexec = u"/usr/bin/pkexec"_qs;
    QTest::newRow("runas-as-root")
        << u"runas"_qs << true << pkexec << QStringList{u"/opt/tool"_qs, u"a b"_qs};
    QTest::newRow("runas-through-pkexec")
        << u"runas"_qs << false << pkexec << QStringList{pkexec, u"/opt/tool"_qs, u"a b"_qs};
    QTest::newRow("runas-without-pkexec")
        << u"runas"_qs << false << QString() << QStringList{u"/opt/tool"_qs, u"a b"_qs};
    QTest::newRow("default-verb") << QString() << false << pkexec
                                  << QStringList{u"/opt/tool"_qs, u"a b"_qs};
}

void tst_SystemHelpers::runasOnPosix()
{
    QFETCH(QString, verb);
    QFETCH(bool, root);
    QFETCH(QString, pkexec);
    QFETCH(QStringList, command);
    const LaunchCommand launch =
        posix_launch_command(verb, u"/opt/tool"_qs, {u"a b"_qs}, root, pkexec);
    QCOMPARE(QStringList{launch.program} + launch.arguments, command);
}

// Each row sets a current folder and a program name, then expects either the recorder's line (its
// working folder and two arguments) or an empty log and a failure outcome. Together the rows show
// that a bare name is looked up only in the current folder, never along PATH, and never with an
// extension added.
void tst_SystemHelpers::runAndWaitExistenceRule_data()
{
    QTest::addColumn<QString>("current");  // relative to the temporary folder
    QTest::addColumn<QString>("program");  // "@" stands for the temporary folder, "$" for
                                           // the system's program suffix
    QTest::addColumn<QString>("folder");   // the working folder; "@" as above
    QTest::addColumn<QString>("expected"); // the log; "@" as above
    QTest::addColumn<int>("outcome");      // RunOutcome

    // The two arguments the parameter string "a b" c\"d splits into, as the recorder writes them.
    const QString args = u" <a b> <c\"d>"_qs;
    const int ended = int(RunOutcome::Ended);
    const int noFile = int(RunOutcome::NoProgramFile);
    QTest::newRow("name-in-current-folder")
        << u"bin"_qs << u"tool$"_qs << QString() << u"@/bin"_qs + args + u'\n' << ended;
    QTest::newRow("relative-path")
        << QString() << u"bin/tool$"_qs << QString() << u"@"_qs + args + u'\n' << ended;
    QTest::newRow("absolute-path")
        << u"other"_qs << u"@/bin/tool$"_qs << QString() << u"@/other"_qs + args + u'\n' << ended;
    // A working folder given overrides the current one for the run, while the program is still
    // found in the current folder.
    QTest::newRow("working-folder")
        << u"bin"_qs << u"tool$"_qs << u"@/other"_qs << u"@/other"_qs + args + u'\n' << ended;
    // The test puts bin on PATH, so failing to find tool from other shows PATH is not searched.
    QTest::newRow("no-search-along-the-path")
        << u"other"_qs << u"tool$"_qs << QString() << QString() << noFile;
    // bin/tool2.exe exists on every system, so failing on "tool2" shows no extension is appended.
    QTest::newRow("no-extension-added")
        << u"bin"_qs << u"tool2"_qs << QString() << QString() << noFile;
    QTest::newRow("missing") << u"bin"_qs << u"missing"_qs << QString() << QString() << noFile;
    // A folder does not count as a program file.
    QTest::newRow("a-folder-is-no-program")
        << QString() << u"bin"_qs << QString() << QString() << noFile;
    // bin/plain exists but holds text, so the outcome is NotStarted rather than the NoProgramFile
    // a missing file gives.
    QTest::newRow("not-startable")
        << u"bin"_qs << u"plain"_qs << QString() << QString() << int(RunOutcome::NotStarted);
}

// Builds the same tree for every row, all logging to one file: bin/plain, the recorder as bin/tool
// with this system's suffix and as bin/tool2.exe, and an empty folder named other.
void tst_SystemHelpers::runAndWaitExistenceRule()
{
    QFETCH(QString, current);
    QFETCH(QString, program);
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    QFETCH(int, outcome);

    QTemporaryDir dir;
    const QString log = dir.filePath(u"log"_qs);
    QVERIFY(writeFile(dir.filePath(u"bin/plain"_qs), "not a program\n"));
    QVERIFY(placeRecorder(dir.filePath(programName(u"bin/tool"_qs)), log));
    QVERIFY(placeRecorder(dir.filePath(u"bin/tool2.exe"_qs), log));
    QVERIFY(QDir().mkpath(dir.filePath(u"other"_qs)));
    // PATH is extended, not replaced, so the system's own programs can still be found; the old
    // value is put back after the run.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QDir::toNativeSeparators(dir.filePath(u"bin"_qs)).toLocal8Bit()
                        + QDir::listSeparator().toLatin1() + path);
    const QString before = QDir::currentPath();
    // The row's current folder; the previous one is restored after the run.
    QVERIFY(QDir::setCurrent(dir.filePath(current)));

    // Placeholders: "@" becomes the temporary folder and "$" the suffix, so "tool$" becomes
    // tool.exe on Windows and tool elsewhere.
    program.replace(u'@', dir.path()).replace(u'$', programName(QString()));
    const RunOutcome ran =
        run_and_wait(QString(), program, u"\"a b\" c\\\"d"_qs, folder.replace(u'@', dir.path()));

    // Current folder and PATH are restored before any comparison, since a failed QCOMPARE leaves
    // the slot at once.
    QDir::setCurrent(before);
    qputenv("PATH", path);
    // run_and_wait returns once the program has ended: its record is complete by then.
    QCOMPARE(QString::fromUtf8(readFile(log)), expected.replace(u'@', dir.path()));
    QCOMPARE(int(ran), outcome);
}

// The elevated run (ShellExecuteExW with "runas" on Windows) starts the program with the
// parameters exactly as given, in the folder given, and returns only once it has ended.
void tst_SystemHelpers::runElevatedWaitsWithParametersAsGiven()
{
#ifdef Q_OS_UNIX
    if (geteuid() != 0)
        QSKIP("starting a program with \"runas\" asks for rights unless already root");
#endif
    QTemporaryDir dir;
    const QString log = dir.filePath(u"log"_qs);
    // A folder named with Cyrillic letters checks that a non-ASCII program path starts;
    // placeRecorder creates the folder.
    const QString program = dir.filePath(programName(u"Велмар/reInstall"_qs));
    // A 700 ms delay: the log is read as soon as the call returns, so it is complete only if the
    // call waited for the program to end.
    QVERIFY(placeRecorder(program, log, 700));
    // The quoted part with blanks must arrive as one argument.
    run_elevated_and_wait(program, u"1000 \"C:\\Program Files\\Velmar\" x"_qs, dir.path());
    QCOMPARE(QString::fromUtf8(readFile(log)),
             dir.path() + u" <1000> <C:\\Program Files\\Velmar> <x>\n"_qs);
}

void tst_SystemHelpers::shellStartDoesNotWait()
{
    QTemporaryDir dir;
    const QString log = dir.filePath(u"log"_qs);
    const QString program = dir.filePath(programName(u"slow"_qs));
    // It records only after its caller has had time to go on, which a waiting start would not.
    QVERIFY(placeRecorder(program, log, 1000));
    QVERIFY(shell_start(QString(), program, u"1000"_qs, dir.path()));
    // Checked right after the call: with a one-second delay in the recorder, the log can't exist
    // yet unless shell_start waited.
    QVERIFY(!QFile::exists(log));
    // QTRY_COMPARE polls until the line appears or its timeout passes, five seconds by default,
    // which covers the delay.
    QTRY_COMPARE(QString::fromUtf8(readFile(log)), dir.path() + u" <1000>\n"_qs);
    // A missing program makes shell_start return false.
    QVERIFY(!shell_start(QString(), dir.filePath(u"missing"_qs), QString(), dir.path()));
}

// Off Windows the version class is 0, the verb is "runas" and the folders are fixed under /opt/;
// the system folder comes only from velmar_install.ini in the program folder.
void tst_SystemHelpers::foldersOnPosix()
{
    if (onWindows())
        QSKIP("Windows has its own folders.");
    QVERIFY(!is_wow64());
    QCOMPARE(int(windows_version_class()), 0);
    QCOMPARE(elevation_verb(), u"runas"_qs);
    QCOMPARE(program_files_folder(), u"/opt/"_qs);
    QCOMPARE(default_install_folder(), u"/opt/Velmar Soft/Velmar 6/"_qs);

    QTemporaryDir program;
    ProgramFolder::setOverride(program.path());
    // system_folder is first called with no settings file in the overridden program folder, where
    // it must throw a VelmarError naming the missing key; raised stays false if it returns
    // instead.
    bool raised = false;
    try {
        system_folder();
    } catch (const VelmarError &error) {
        raised = error.message().contains(u"system_folder");
    }
    // Written into the same overridden folder, the setting is then read back with a trailing "/"
    // added.
    QVERIFY(writeFile(program.filePath(u"velmar_install.ini"_qs),
                      "[installer]\nsystem_folder=/srv/system\n"));
    const QString folder = system_folder();
    // The override is cleared before the checks so that a failure does not leave it set.
    ProgramFolder::setOverride(QString());
    QVERIFY(raised);
    QCOMPARE(folder, u"/srv/system/"_qs);
}

// The folders as the suite's files and the system's programs name them: native separators,
// a separator at the end.
void tst_SystemHelpers::foldersOnWindows()
{
    if (!onWindows())
        QSKIP("Other systems have their own folders.");
    QVERIFY(!is_wow64()); // a 64-bit build
    QCOMPARE(elevation_verb(), u"runas"_qs);
    QCOMPARE(program_files_folder(), u"C:\\Program Files\\"_qs);
    QCOMPARE(default_install_folder(), u"C:\\Program Files\\Velmar Soft\\Velmar 6\\"_qs);
    // Compared as an exact string, so the case of the letters counts.
    QCOMPARE(system_folder(), u"c:\\windows\\system32\\"_qs);
    const QString program = ProgramFolder::path();
    // With no override the program folder is this test program's own folder, in native form with a
    // trailing backslash; QDir comparison then ignores the trailing separator.
    QVERIFY2(program.endsWith(u'\\') && !program.contains(u'/'), qPrintable(program));
    QCOMPARE(QDir(program), QDir(QCoreApplication::applicationDirPath()));
}

// Runs the suite with a non-GUI application object, so no display is needed.
QTEST_GUILESS_MAIN(tst_SystemHelpers)
#include "tst_systemhelpers.moc"
