/*
 * Drives the command-line installer as a child process and judges each run by its exit status, its
 * standard output and error, its log and the folder it leaves. The runs go against a served suite,
 * in-thread fault servers, mirror processes and a test proxy. m_served supplies the suite tree,
 * the work, program and installation folders and the address, and init() renews it before every
 * test. run() and runAgainst() launch the copy of the program placed in the program folder;
 * runAgainst() polls, so that a FaultServer living on this thread can answer. Pseudo-terminals
 * stand in for a person's terminal where line width and the drawing of progress are judged.
 */
#include "FaultServer.h"
#include "InstallTestSupport.h"
#include "ServerProcess.h"
#include "SuiteTree.h"
#include "TestCertificates.h"
#include "TestProxy.h"
#include "TestSupport.h"
#include "TreeCopy.h"
#include "installer/files/InstallRecord.h"
#include "installer/shared/InstallDefaults.h"
#include "liveupdate/LiveUpdateSettings.h"
#include "platform/ExitStatus.h"
#include "platform/ProfileIni.h"
#include "platform/UninstallEntry.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

using namespace InstallTestSupport;

namespace {

// The outcome of one run. exitCode stays -1, and out and err stay empty, when the run timed out or
// did not end normally. Otherwise both streams are decoded as UTF-8 with CR LF turned into LF.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

#ifdef Q_OS_UNIX
// A terminal of `columns` for a program's standard error, as a person's is: what the program
// learns of it (that it is a terminal, its width) is real, and what it writes is read back.
class PseudoTerminal
{
public:
    // Opens the master side without making it this process's controlling terminal, grants and
    // unlocks the slave, and makes reads non-blocking so drain() returns at once when nothing
    // waits. Any failing step leaves m_name empty and isOpen() false, and the calling test then
    // skips.
    explicit PseudoTerminal(int columns)
        : m_master(posix_openpt(O_RDWR | O_NOCTTY))
    {
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0
            || fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK) != 0)
            return;
        // Only the column count matters to the tests; 24 rows is an ordinary height. The slave's
        // name is kept only once the size is set, so a terminal of the wrong width is never handed
        // out.
        winsize size{};
        size.ws_row = 24;
        size.ws_col = (unsigned short)columns;
        if (ioctl(m_master, TIOCSWINSZ, &size) == 0)
            m_name = ptsname(m_master);
    }
    // Closes the master even when the setup stopped part-way; a negative descriptor means
    // posix_openpt itself failed.
    ~PseudoTerminal()
    {
        if (m_master >= 0)
            close(m_master);
    }
    bool isOpen() const { return !m_name.isEmpty(); }

    // Starts `process` with this terminal for its standard error, and with `output` for its
    // standard output too.
    void start(QProcess &process, const QString &program, const QStringList &arguments,
               bool output = false)
    {
        // TERM tells the program what kind of terminal it draws on; the rest of the environment is
        // this process's.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"TERM"_qs, u"xterm"_qs);
        process.setProcessEnvironment(environment);
        // The name is copied into the lambda because the modifier runs in the child after fork,
        // where it must not reach back into this object.
        const QByteArray name = m_name;
        process.setChildProcessModifier([name, output] {
            // Opening the slave by name in the child and duplicating it over standard error (and
            // output) makes the program's terminal and window-size queries see this terminal. If
            // the open fails, the child keeps the pipes QProcess gave it.
            const int terminal = open(name.constData(), O_RDWR | O_NOCTTY);
            if (terminal >= 0) {
                dup2(terminal, STDERR_FILENO);
                if (output)
                    dup2(terminal, STDOUT_FILENO);
                // The extra descriptor is closed once duplicated, so only the standard streams
                // hold the slave.
                close(terminal);
            }
        });
        process.start(program, arguments);
    }

    // What the program has written, read until `enough` (when given) holds of it, the program
    // ends or `timeoutMs` pass; the event loop runs meanwhile, for the servers of this thread.
    QString follow(QProcess &process, const std::function<bool(const QString &)> &enough,
                   int timeoutMs)
    {
        // An empty `enough`, as nullptr gives, means reading until the program ends or the
        // deadline passes.
        const QDeadlineTimer deadline(timeoutMs);
        while (!(enough && enough(written())) && process.state() != QProcess::NotRunning
               && !deadline.hasExpired()) {
            // qWait runs this thread's event loop, so a FaultServer here keeps answering while the
            // program waits on it.
            QTest::qWait(20);
            drain();
        }
        // One more drain after the loop collects what the program wrote just before it ended, or
        // after `enough` was last asked.
        drain();
        return written();
    }

private:
    void drain()
    {
        // At most 256 reads of 4096 bytes, 1 MiB a call. A read of zero or an error, as from the
        // non-blocking master with nothing waiting, ends it early.
        char buffer[4096];
        // Bounded: a program that writes without end is caught by follow()'s deadline.
        for (int i = 0; i < 256; ++i) {
            const ssize_t count = read(m_master, buffer, sizeof buffer);
            if (count <= 0)
                return;
            m_written.append(buffer, count);
        }
    }
    // Decoded from the start each time, so a UTF-8 character split between two reads comes out
    // whole once both halves are in.
    QString written() const { return QString::fromUtf8(m_written); }

    // The master descriptor, negative when posix_openpt failed.
    int m_master;
    // The slave device path, empty unless every setup step succeeded.
    QByteArray m_name;
    // Every byte read from the master so far, in order.
    QByteArray m_written;
};

// The progress bar's drawings in what a terminal was sent, each as it showed on its line, and
// how many lines were left with a bar on them.
struct Bars
{
    QStringList drawn;
    int lines = 0;
};

// Splits the text into lines, drops the erase-to-end-of-line sequences, and cuts each line at
// carriage returns into drawings; only pieces that start like a bar count. For example "\r[##..]
// 10%\033[K\r[####] 20%\033[K\n" gives two drawings on one line.
Bars barsOf(const QString &written)
{
    // A drawing is a bar when it begins with a bracketed run of '#' and '.', one or more blanks
    // and a percentage, such as "[###...]  42%".
    static const QRegularExpression Bar(u"^\\[[#.]+\\] +\\d+%"_qs);
    Bars bars;
    for (QString line : written.split(u'\n')) {
        // Each drawing goes back to the line's start and clears what was left after it.
        bool barred = false;
        for (const QString &drawing : line.remove(u"\033[K"_qs).split(u'\r', Qt::SkipEmptyParts)) {
            if (Bar.match(drawing).hasMatch()) {
                bars.drawn << drawing;
                barred = true;
            }
        }
        // A line counts once however many bars were drawn on it, so lines is 1 when every redraw
        // stayed on one terminal line.
        bars.lines += barred;
    }
    return bars;
}
#endif

// A listing with one file of 1000 bytes whose first chunk never completes.
void stallFirstChunk(FaultServer &server)
{
    // The first reply answers the listing. The second answers the first chunk request with a 200
    // that FaultServer then stalls. A test that waits for two requests thus knows the program has
    // listed the tree and is stuck in the middle of f.bin.
    server.setReplies({listingReply(remoteFolder(QString(), {remoteFile(u"f.bin"_qs, 1000)})),
                       {FaultServer::http(200, "<?xml version=\"1.0\"?>"),
                        FaultServer::Behaviour::StallAfter, 10}});
}

} // namespace

// Each private slot is a test that QTest runs in declaration order. A slot named X_data supplies
// the rows of X by name, wherever it is declared.
class tst_InstallCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void help();
    void usageErrors_data();
    void usageErrors();
    void installs_data();
    void installs();
    void failures_data();
    void failures();
    void interruptionStopsTheInstallation();
    void oneRunAtATimeIntoAFolder();
    void logRecordsEachStep();
    void untrustedServiceIsTold();
    void installsOverHttps_data();
    void installsOverHttps();
    void manyInstallsAtOnceFromOneMirror();
    void missesAreSaidFirst();
    void logThatCannotBeOpened_data();
    void logThatCannotBeOpened();
    void killedRunLeavesItsTrail();
    void givesUpWithoutProgress();
    void rateCapHoldsEveryConnection();
    void resumesAfterAKill_data();
    void resumesAfterAKill();
    void layoutCopiesTheTreeAsListed();
    void layoutIsBroughtUpToDate_data();
    void layoutIsBroughtUpToDate();
    void layoutIntoAFolderThatTakesNoFiles();
    void throughAProxy_data();
    void throughAProxy();
    void helpFitsTheTerminal_data();
    void helpFitsTheTerminal();
    void failuresNameTheNextStep_data();
    void failuresNameTheNextStep();
    void progressFitsTheTerminal_data();
    void progressFitsTheTerminal();
    void noBarAfterAFolderThatCannotBeMade();
    void stallIsTold();
    void verifiesAnInstallation_data();
    void verifiesAnInstallation();
    void repairsWhatIsMissingOrChanged();
    void repairOfABuildNoLongerOffered();
    void updatesOnlyWhatChanged();
    void updateOnAListingThatDropsMostOfIt_data();
    void partialUpdateRecordsWhatItChanged();
    void buildPublishedDuringTheRun();
    void updateTurnsAFileIntoAFolderAndBack();
    void updateOnAListingThatDropsMostOfIt();
    void aFolderWithAnInstallation_data();
    void aFolderWithAnInstallation();
    void uninstalls_data();
    void uninstalls();

private:
    // Runs the program with "@folder" and "@url" in the arguments replaced.
    Run run(QStringList arguments, const QUrl &url = QUrl()) const;
    // Starts the program installing from `server` into folder(), with `more` arguments.
    void start(QProcess &process, const FaultServer &server, QStringList more = {}) const;
    // The same, waiting for its end while `server` answers on this thread.
    Run runAgainst(const FaultServer &server, QStringList more = {}) const;
    // The served fixture's installation folder; "@folder" in run() arguments stands for it.
    QString folder() const { return m_served.installFolder(); }
    // Copies the served suite to `tree`, for a test to change, and installs it from there into
    // folder(); returns what went wrong, if anything.
    QString installFromCopy(const QString &tree) const;
    // The copy of the program the tests run, in the program folder: velmarsoft.conf goes
    // beside it.
    QString programFile() const { return m_served.programFolder() + u"/velmar_install_cli"_qs; }

    // A run killed half-way through a large file: its installation folder, and the tree it
    // came from (the suite with Big/large.bin).
    QString killedHalfway();

    // The served suite with its work, program and installation folders and its address.
    // initTestCase starts it once, and init renews it for each test.
    SuiteTree::ServedSuite m_served;
    // The folder of the kill done for resumesAfterAKill. It is made on the first row and reused by
    // later rows, so the slow interrupted download runs once.
    std::unique_ptr<QTemporaryDir> m_killed;
};

// Every test depends on the served suite, so a failure to start it stops the run here, with its
// text as the message.
void tst_InstallCli::initTestCase()
{
    const QString failure = m_served.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // A copy of its own, so that what it writes beside itself stays out of the build tree.
    QVERIFY(QFile::copy(QStringLiteral(VELMAR_INSTALL_CLI_PROGRAM), programFile()));
}

// QTest calls init before each test function and each data row, so every row starts from a renewed
// fixture.
void tst_InstallCli::init()
{
    m_served.renew();
}

// Starts without waiting. The caller polls, or uses QTRY, so that a FaultServer on this thread
// keeps answering.
void tst_InstallCli::start(QProcess &process, const FaultServer &server, QStringList more) const
{
    process.start(programFile(),
                  QStringList{u"--folder"_qs, folder(), u"--url"_qs, server.url().toString()}
                      + more);
}

// Copies the suite to `tree`, serves the copy from a mirror process and installs from it. The
// mirror lives only for this first installation; a test that then changes the tree serves it again
// with a new mirror.
QString tst_InstallCli::installFromCopy(const QString &tree) const
{
    if (const QString why = TestSupport::copyTree(m_served.root(), tree); !why.isEmpty())
        return why;
    const auto mirror = ServerProcess::mirror(tree);
    if (!mirror->isReady())
        return mirror->output();
    // Any status other than Installed returns the run's standard error as the reason.
    const Run first = run({u"--folder"_qs, u"@folder"_qs, u"--url"_qs, u"@url"_qs}, mirror->url());
    return first.exitCode == ExitStatus::Installed ? QString() : first.err;
}

// Polls every 20 ms with qWait rather than waitForFinished. waitForFinished would block this
// thread's event loop, the FaultServer living here could not answer, and the program would wait on
// it until the deadline.
Run tst_InstallCli::runAgainst(const FaultServer &server, QStringList more) const
{
    QProcess process;
    start(process, server, std::move(more));
    QDeadlineTimer deadline(60000);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(20);
    Run result;
    // A run still going at the deadline, or one that crashed, returns the default Run with
    // exitCode -1. The QProcess destructor kills whatever is left.
    if (process.state() != QProcess::NotRunning || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput()).replace(u"\r\n"_qs, u"\n"_qs);
    result.err = QString::fromUtf8(process.readAllStandardError()).replace(u"\r\n"_qs, u"\n"_qs);
    return result;
}

// Each argument is searched for the placeholders, so "@folder/elsewhere" becomes the installation
// folder followed by /elsewhere. An empty url means the served suite's own address.
Run tst_InstallCli::run(QStringList arguments, const QUrl &url) const
{
    for (QString &argument : arguments) {
        argument.replace(u"@folder"_qs, folder());
        argument.replace(u"@url"_qs, (url.isEmpty() ? m_served.url() : url).toString());
    }
    QProcess process;
    // The work folder is the current directory. Relative arguments such as the folder "inst" or
    // the password file "nothing-here" are taken from there, and the post-install steps look there
    // for their programs.
    process.setWorkingDirectory(m_served.workFolder());
    process.start(programFile(), arguments);
    Run result;
    // waitForFinished runs no event loop while it waits, which is why tests with a FaultServer on
    // this thread use runAgainst instead.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    // Windows programs end their lines with CR LF.
    result.out = QString::fromUtf8(process.readAllStandardOutput()).replace(u"\r\n"_qs, u"\n"_qs);
    result.err = QString::fromUtf8(process.readAllStandardError()).replace(u"\r\n"_qs, u"\n"_qs);
    return result;
}

void tst_InstallCli::help()
{
    // --help ends with the same status as a successful installation.
    const Run result = run({u"--help"_qs});
    QCOMPARE(result.exitCode, ExitStatus::Installed);
    // Each option must appear with its argument placeholder exactly as written, and so must the
    // environment variable that holds the proxy password.
    for (const char *option :
         {"--folder <DIR>", "--language <bg|en|ru>", "--mode <server|client>", "--server <ADDR>",
          "--database-path <PATH>", "--shortcuts", "--url <URL>", "--namespace <NS>",
          "--log <FILE>", "--give-up-after <SECONDS>", "--connections <N>",
          "--limit-rate <RATE>", "--proxy <URL>", "--no-proxy", "--proxy-user <USER>",
          "--proxy-password-file <FILE>", "VELMAR_PROXY_PASSWORD", "--layout <DIR>", "--verify", "--allow-removal",
          "--firebird-version <2|4>"})
        QVERIFY2(result.out.contains(QLatin1String(option)), option);
    // In groups, an option told in its own: the choices of an installation, looking after one,
    // a site's copy, and the network.
    const auto group = [&result](const QString &heading) {
        // A heading counts only with a blank line before it and a line end after it. indexOf gives
        // -1 for a missing heading, which the check below catches through 0 < installing.
        return result.out.indexOf(u"\n\n"_qs + heading + u'\n');
    };
    const qsizetype installing = group(u"Installing:"_qs);
    const qsizetype maintenance = group(u"Checking, mending, removing:"_qs);
    const qsizetype copy = group(u"A site's own copy:"_qs);
    const qsizetype network = group(u"Network:"_qs);
    // The four groups must come in this order, each after the one before.
    QVERIFY2(0 < installing && installing < maintenance && maintenance < copy && copy < network,
             qPrintable(result.out));
    // Options are indented two blanks; --repair must fall between its group's heading and the next
    // one.
    const qsizetype repair = result.out.indexOf(u"\n  --repair "_qs);
    QVERIFY(maintenance < repair && repair < copy);
    const qsizetype proxy = result.out.indexOf(u"\n  --proxy <URL>"_qs);
    // After this check, each shortcut is matched as a regular expression, where the '+' makes it
    // the name, one or more blanks, then its caption, as a whole line.
    QVERIFY(network < proxy);
    // Each shortcut with its caption in the window.
    for (const char *shortcut : {"ascProgramaVelmar +Store", "ascHotel +Hotel",
                                 "ascPotvyrjdavane_na_priemaneto +Confirmation of acceptance",
                                 "ascOtchitane_na_oborot +Reporting turnover"})
        QVERIFY2(QRegularExpression(u"\n  "_qs + QLatin1String(shortcut) + u'\n')
                     .match(result.out)
                     .hasMatch(),
                 shortcut);
    // Broken at blanks only, within 80 columns: an address is whole on its line.
    const QStringList lines = result.out.split(u'\n');
    // Every line is under 80 characters. The two checks after it ask that the default address and
    // the default database path each sit whole on exactly one line.
    for (const QString &line : lines)
        QVERIFY2(line.size() < 80, qPrintable(line));
    QVERIFY(lines.filter(LiveUpdateSettings::DefaultUrl).size() == 1);
    QVERIFY(lines.filter(InstallDefaults::database_path()).size() == 1);
    // No non-breaking space may stand in for a blank to keep words together.
    QVERIFY(!result.out.contains(QChar::Nbsp));
    // Printing the help creates nothing at the installation folder.
    QVERIFY(!QFileInfo::exists(folder()));
}

// Each row gives a command line that must be refused before anything is done, and a piece of the
// message that standard error must contain. Most rows start from a valid --folder, so that only
// the added option is at fault.
void tst_InstallCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    const QStringList f = {u"--folder"_qs, u"@folder"_qs};
    QTest::newRow("unknown-option")
        << f + QStringList{u"--colour"_qs} << u"Unknown option 'colour'."_qs;
    QTest::newRow("positional-argument")
        << f + QStringList{u"extra"_qs} << u"Unexpected argument \"extra\"."_qs;
    QTest::newRow("blank-folder") << QStringList{u"--folder"_qs, u" "_qs}
                                  << u"--folder needs a folder."_qs;
    QTest::newRow("unknown-language")
        << f + QStringList{u"--language"_qs, u"de"_qs} << u"--language is bg, en or ru."_qs;
    QTest::newRow("unknown-mode") << f + QStringList{u"--mode"_qs, u"desktop"_qs}
                                  << u"--mode is server or client."_qs;
    QTest::newRow("client-without-server")
        << f + QStringList{u"--mode"_qs, u"client"_qs} << u"--mode client needs --server ADDR."_qs;
    QTest::newRow("client-blank-server")
        << f + QStringList{u"--mode"_qs, u"client"_qs, u"--server"_qs, u"  "_qs}
        << u"--server needs an address."_qs;
    QTest::newRow("client-blank-database-path")
        << f + QStringList{u"--mode"_qs, u"client"_qs,          u"--server"_qs,
                           u"srv"_qs,    u"--database-path"_qs, u" "_qs}
        << u"--database-path needs a path."_qs;
    QTest::newRow("server-with-address")
        << f + QStringList{u"--server"_qs, u"srv"_qs}
        << u"--server and --database-path are for --mode client."_qs;
    QTest::newRow("firebird-version-3") << f + QStringList{u"--firebird-version"_qs, u"3"_qs}
                                        << u"--firebird-version is 2 or 4."_qs;
    QTest::newRow("give-up-after-not-seconds") << f + QStringList{u"--give-up-after"_qs, u"soon"_qs}
                                               << u"--give-up-after takes a number of seconds."_qs;
    // The rows "0" and "17" probe just outside the range 1 to 16, and "many" a value that is no
    // number.
    const QString connections = u"--connections takes a number from 1 to 16."_qs;
    QTest::newRow("connections-not-a-number")
        << f + QStringList{u"--connections"_qs, u"many"_qs} << connections;
    QTest::newRow("no-connections") << f + QStringList{u"--connections"_qs, u"0"_qs} << connections;
    QTest::newRow("too-many-connections")
        << f + QStringList{u"--connections"_qs, u"17"_qs} << connections;
    QTest::newRow("unknown-shortcut")
        << f + QStringList{u"--shortcuts"_qs, u"ascProgramaVelmar,ascNothing"_qs}
        << u"\"ascNothing\" is no shortcut."_qs;
    QTest::newRow("not-http") << f + QStringList{u"--url"_qs, u"ftp://host/x"_qs}
                              << u"\"ftp://host/x\" is not an http or https address."_qs;
    QTest::newRow("blank-namespace")
        << f + QStringList{u"--namespace"_qs, QString()} << u"--namespace needs a namespace."_qs;
    QTest::newRow("rate-not-a-rate") << f + QStringList{u"--limit-rate"_qs, u"4 MB/s"_qs}
                                     << u"--limit-rate takes bytes a second, or a number with "
                                        u"K, M or G (4M)."_qs;
    QTest::newRow("verify-of-an-installation-with-a-service")
        << f + QStringList{u"--verify"_qs, u"--url"_qs, u"http://127.0.0.1:9/x"_qs}
        << u"--url is not for --verify of an installation."_qs;
    QTest::newRow("repair-with-a-choice")
        << f + QStringList{u"--repair"_qs, u"--language"_qs, u"en"_qs}
        << u"--language is for a new installation: a repair keeps the choices the installation "
           u"was made with."_qs;
    QTest::newRow("repair-and-afresh") << f + QStringList{u"--repair"_qs, u"--afresh"_qs}
                                       << u"--repair and --afresh exclude each other."_qs;
    QTest::newRow("allow-removal-with-repair")
        << f + QStringList{u"--repair"_qs, u"--allow-removal"_qs}
        << u"--allow-removal is for an update or --layout."_qs;
    QTest::newRow("layout-with-an-installation's-choice")
        << QStringList{u"--layout"_qs, u"@folder"_qs, u"--mode"_qs, u"client"_qs}
        << u"--mode is for an installation, not for --layout."_qs;
    QTest::newRow("proxy-and-no-proxy")
        << f + QStringList{u"--proxy"_qs, u"p:3128"_qs, u"--no-proxy"_qs}
        << u"--proxy and --no-proxy exclude each other."_qs;
    // The refusal names the proxy address with the user and password stripped, so the secret is
    // not echoed back.
    QTest::newRow("password-in-the-proxy-address")
        << f + QStringList{u"--proxy"_qs, u"http://ann:hush@p:3128"_qs}
        << u"The proxy address http://p:3128 holds a user or password"_qs;
    QTest::newRow("proxy-user-without-password")
        << f + QStringList{u"--proxy-user"_qs, u"ann"_qs}
        << u"--proxy-user needs its password: --proxy-password-file FILE, or the environment "
           u"variable VELMAR_PROXY_PASSWORD."_qs;
    QTest::newRow("password-file-without-user")
        << f + QStringList{u"--proxy-password-file"_qs, u"pw"_qs}
        << u"--proxy-password-file is the password of --proxy-user."_qs;
    // A relative name, looked for in the work folder that run() starts the program in.
    QTest::newRow("password-file-missing")
        << f
               + QStringList{u"--proxy-user"_qs, u"ann"_qs, u"--proxy-password-file"_qs,
                             u"nothing-here"_qs}
        << u"Cannot read the proxy password file nothing-here"_qs;
    // "@empty-file": a file that is there and holds nothing.
    QTest::newRow("password-file-empty")
        << f
               + QStringList{u"--proxy-user"_qs, u"ann"_qs, u"--proxy-password-file"_qs,
                             u"@empty-file"_qs}
        << u"holds no password on its first line."_qs;
}

void tst_InstallCli::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // Each "@empty-file" becomes a real, empty file in the work folder, written before the run.
    for (QString &argument : arguments) {
        if (argument == u"@empty-file") {
            argument = m_served.workPath(u"empty"_qs);
            QVERIFY(writeFile(argument, QByteArray()));
        }
    }
    const Run result = run(arguments);
    // A refused command line has its own exit status, apart from a failed installation.
    QCOMPARE(result.exitCode, ExitStatus::Usage);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    // A refused command line creates no installation folder.
    QVERIFY(!QFileInfo::exists(folder()));
}

// Columns: the command line, an optional settings file written beside the program, and what the
// installation must then hold, namely its language, its login database setting, its shortcut bits
// and its database version.
void tst_InstallCli::installs_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("settings"); // velmar_install.ini beside the program
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("loginDb"); // empty: the server's own
    // Bit n stands for the n-th key of installationKeys(), as installs() reads them. For example,
    // 0x0023 sets bits 0, 1 and 5, three shortcuts.
    QTest::addColumn<quint16>("shortcuts");
    QTest::addColumn<int>("firebird"); // the login database kept: LOGIN.GDB for 2, LOGIN.FB4 for 4

    const QStringList f = {u"--folder"_qs, u"@folder"_qs};
    const QStringList u = {u"--url"_qs, u"@url"_qs};
    // Folder and address only. The defaults must give language bg, server mode, the three default
    // shortcuts and version 2.
    QTest::newRow("defaults-of-the-main-form") << f + u << QByteArray() << u"bg"_qs << QString()
                                               << quint16(0x0023) << 2;
    // A client keeps its login database on the server, written as "srv:" followed by the default
    // database path. The two named shortcuts set bits 2 and 10.
    QTest::newRow("client-in-english")
        << f + u + QStringList{u"--language"_qs,  u"en"_qs,
                               u"--mode"_qs,      u"client"_qs,
                               u"--server"_qs,    u"srv"_qs,
                               u"--shortcuts"_qs, u"ascHotel,ascVelmarStart"_qs}
        << QByteArray() << u"en"_qs << u"srv:"_qs + InstallDefaults::database_path()
        << quint16(1u << 2 | 1u << 10) << 2;
    // An empty --shortcuts value asks for none, so every bit is clear.
    QTest::newRow("no-shortcuts-in-russian")
        << f + u + QStringList{u"--shortcuts"_qs, QString(), u"--language"_qs, u"ru"_qs}
        << QByteArray() << u"ru"_qs << QString() << quint16(0) << 2;
    // A relative folder, resolved against the working directory that run() sets. The installation
    // is then expected at folder().
    QTest::newRow("relative-folder")
        << QStringList{u"--folder"_qs, u"inst"_qs} + u << QByteArray() << u"bg"_qs << QString()
        << quint16(0x0023) << 2;
    // No --url: the address comes from the settings file, whose "@url" is replaced before the file
    // is written.
    QTest::newRow("url-from-the-settings-file")
        << f << QByteArray("[liveupdate]\nurl=@url\n") << u"bg"_qs << QString() << quint16(0x0023) << 2;
    QTest::newRow("one-connection")
        << f + u + QStringList{u"--connections"_qs, u"1"_qs} << QByteArray() << u"bg"_qs
        << QString() << quint16(0x0023) << 2;
    QTest::newRow("connections-from-the-settings-file")
        << f << QByteArray("[liveupdate]\nurl=@url\nconnections=8\n") << u"bg"_qs << QString()
        << quint16(0x0023) << 2;
    // The settings name an address the test does not serve, so the run succeeds only if --url
    // takes precedence.
    QTest::newRow("url-option-over-the-settings")
        << f + u << QByteArray("[liveupdate]\nurl=http://127.0.0.1:9/x.asmx\n") << u"bg"_qs
        << QString() << quint16(0x0023) << 2;
    // Version 4 keeps the other login database and writes 4 into the configuration.
    QTest::newRow("firebird-4")
        << f + u + QStringList{u"--firebird-version"_qs, u"4"_qs} << QByteArray() << u"bg"_qs
        << QString() << quint16(0x0023) << 4;
}

void tst_InstallCli::installs()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, settings);
    QFETCH(QString, language);
    QFETCH(QString, loginDb);
    QFETCH(quint16, shortcuts);
    QFETCH(int, firebird);

    // "@url" in the settings becomes the served suite's address before the file goes beside the
    // program.
    if (!settings.isEmpty()) {
        settings.replace("@url", m_served.url().toString().toUtf8());
        QVERIFY(writeFile(m_served.programFolder() + u"/velmar_install.ini"_qs, settings));
    }
    const Run result = run(arguments);
    QVERIFY2(result.exitCode == ExitStatus::Installed, qPrintable(result.err));
    const QString installed = folder() + u'/';
    // The folder as the suite's files name it: native separators.
    QCOMPARE(result.out, u"Installed into "_qs + QDir::toNativeSeparators(installed) + u'\n');
    // Not a terminal: a line per file.
    // The program speaks one language, whichever the suite's is.
    QVERIFY2(result.err.contains(u"] Downloading B.bin\n"_qs), qPrintable(result.err));

    // compare also fills `login`, the file name from which the expected LoginDB path is built
    // below.
    QString login;
    const QString difference = SuiteTree::compare(m_served.root(), installed, firebird, &login);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    const ProfileIni start(installed + u"VelmarStart.ini"_qs);
    // In server mode, LoginDB is the native path of the login database inside the installation's
    // DataBases folder. For a client, it is exactly the row's server-side value.
    QCOMPARE(start.readString(u"Settings"_qs, u"LoginDB"_qs),
             loginDb.isEmpty() ? QDir::toNativeSeparators(installed + u"DataBases/"_qs + login)
                               : loginDb);
    const QStringList keys = installationKeys();
    // Each installation key must read "1" exactly when its bit is set in the row's mask. Mask
    // 0x0023, for example, expects "1" for keys 0, 1 and 5 and "0" for the rest.
    for (qsizetype bit = 0; bit < keys.size(); ++bit) {
        QCOMPARE(start.readString(u"installation"_qs, keys[bit]),
                 (shortcuts >> bit) & 1 ? u"1"_qs : u"0"_qs);
    }
    // The configuration beside the program records the chosen database version.
    QCOMPARE(ProfileIni::read(m_served.programFolder() + u"/velmarsoft.conf"_qs,
                              u"Configuration"_qs, u"Firebird_version"_qs),
             QString::number(firebird));
    // The installed language file must equal, byte for byte, the chosen language's file under the
    // suite's Options tree.
    QCOMPARE(
        readFile(installed + u"Language/information.ini"_qs),
        readFile(m_served.root() + u"/Options/Languages/"_qs + language + u"/information.ini"_qs));
}

// setUp names an obstacle placed before the run. reachable false points the run at a closed port
// instead of the served suite.
void tst_InstallCli::failures_data()
{
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("message"); // "@folder" stands for the installation folder

    QTest::newRow("service-unreachable") << QString() << false
                                         << u"The list of the suite's files could not be fetched: "
                                            "Cannot reach"_qs;
    // A file stands where the installation folder would be, so its subfolder "sub" cannot be made.
    QTest::newRow("folder-cannot-be-created")
        << u"file-in-the-way"_qs << true
        << u"Error: Folder could not be created @folder/sub/: "_qs;
    // A folder occupies the path of a.txt, so that one file cannot be written and the run reports
    // one file not installed.
    QTest::newRow("file-cannot-be-written")
        << u"folder-in-the-way"_qs << true
        << u"Not every file was installed (1 not):\nvelmar_install_cli:   Cannot write"_qs;
    // A folder named like the configuration file beside the program blocks writing it.
    QTest::newRow("configuration-cannot-be-written")
        << u"conf-in-the-way"_qs << true << u"The configuration could not be written"_qs;
}

void tst_InstallCli::failures()
{
    QFETCH(QString, setUp);
    QFETCH(bool, reachable);
    QFETCH(QString, message);

    // target is what --folder gets. It differs from folder() only when a file is in the way.
    QString target = folder();
    if (setUp == u"file-in-the-way") {
        QVERIFY(writeFile(folder(), "a file"));
        target += u"/sub"_qs;
    } else if (setUp == u"folder-in-the-way") {
        QVERIFY(QDir().mkpath(folder() + u"/a.txt/x"_qs));
    } else if (setUp == u"conf-in-the-way") {
        QVERIFY(QDir().mkpath(m_served.programFolder() + u"/velmarsoft.conf/x"_qs));
    }
    // closedPort() gives an address nothing answers on, for the unreachable service.
    const Run result =
        run({u"--folder"_qs, target, u"--url"_qs, u"@url"_qs}, reachable ? QUrl() : closedPort());
    QCOMPARE(result.exitCode, ExitStatus::Failed);
    // Folders are named with native separators.
    const QString expected =
        message.contains(u"@folder"_qs)
            ? QDir::toNativeSeparators(message.replace(u"@folder"_qs, folder()))
            : message;
    // The whole expected message is put in native separators, not only its folder; the messages
    // here hold no other slash.
    QVERIFY2(result.err.contains(expected), qPrintable(result.err));
    // A failed run prints nothing on standard output.
    QCOMPARE(result.out, QString());
}

void tst_InstallCli::interruptionStopsTheInstallation()
{
    if (QSysInfo::productType() == u"windows")
        QSKIP("Interrupts a child process with SIGTERM.");
    // SIGTERM must stop the program with Cancelled and tell the person that a new run resumes it,
    // and no further request may reach the service.
    FaultServer server;
    stallFirstChunk(server);

    QProcess process;
    start(process, server);
    // Two requests, the listing and the first chunk, mean the program is mid-download and waiting
    // on the stalled reply.
    QTRY_COMPARE(server.requests().size(), 2);
    process.terminate();
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), ExitStatus::Cancelled);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(err.contains(u"Interrupted") && err.contains(u"again takes it up where it stopped"),
             qPrintable(err));
    // Still two: nothing was asked after the interruption.
    QCOMPARE(server.requests().size(), 2);
    // The stalled file left no entry in the folder.
    QCOMPARE(SuiteTree::entries(folder()), QStringList());
}

void tst_InstallCli::oneRunAtATimeIntoAFolder()
{
    FaultServer server;
    stallFirstChunk(server);
    QProcess first;
    start(first, server);
    // The first run holds the folder while it is stalled on its first chunk.
    QTRY_COMPARE(server.requests().size(), 2);

    const Run second = run({u"--folder"_qs, u"@folder"_qs, u"--url"_qs, u"@url"_qs});
    // A second run into the same folder is refused with Busy.
    QCOMPARE(second.exitCode, ExitStatus::Busy);
    QVERIFY2(second.err.contains(u"Another installation into "_qs), qPrintable(second.err));
    // The refused run made no request to the service.
    QCOMPARE(server.requests().size(), 2);
    // Nor is the folder checked while the run writes into it.
    const Run check = run({u"--verify"_qs, u"--folder"_qs, u"@folder"_qs});
    // A check of the folder is refused the same way while the first run writes into it.
    QCOMPARE(check.exitCode, ExitStatus::Busy);
    QVERIFY2(check.err.contains(u"Another installation into "_qs), qPrintable(check.err));

    // A run that died leaves its lock behind; the next one takes it over and lets it go.
    first.kill();
    // kill() gives the first run no chance to clean up, so its lock file stays behind.
    QVERIFY(first.waitForFinished(10000));
    const Run third = run({u"--folder"_qs, u"@folder"_qs, u"--url"_qs, u"@url"_qs});
    QVERIFY2(third.exitCode == ExitStatus::Installed, qPrintable(third.err));
    // The third run took over the stale lock and removed it when done.
    QVERIFY(!QFileInfo::exists(folder() + u"/.velmar_install.lock"_qs));
}

// The log's lines without their times; fails the test when a line has no time.
static QStringList logLines(const QString &fileName)
{
    // Each line must begin with an ISO 8601 time to the millisecond, with Z or an offset, and a
    // blank; that prefix is cut off.
    const QRegularExpression timed(
        u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(Z|[+-]\\d\\d:\\d\\d) "_qs);
    QStringList lines;
    // A text file: its lines end in CR LF on Windows.
    const QString text = QString::fromUtf8(readFile(fileName)).remove(u'\r');
    // Empty lines are skipped, so a trailing line end adds none.
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = timed.match(line);
        if (!match.hasMatch()) {
            // A line without a time is kept behind a marker, so any comparison that expects it
            // fails and shows the line.
            lines << u"(no time) "_qs + line;
            continue;
        }
        lines << line.mid(match.capturedLength());
    }
    return lines;
}

void tst_InstallCli::logRecordsEachStep()
{
    if (QSysInfo::productType() == u"windows")
        QSKIP("Reaches the post-install steps, whose system folder is the system's own on "
              "Windows, not a setting a test can point elsewhere.");
    // A system folder, so that the post-install steps are reached; no program stands in for
    // regsvr32 or icacls.exe in the current folder, so they are said not to have run.
    const QString system = m_served.workPath(u"system"_qs);
    // The settings point the system folder at a work folder, so the post-install steps run there
    // and not in a real system folder.
    QVERIFY(QDir().mkpath(system));
    QVERIFY(writeFile(m_served.programFolder() + u"/velmar_install.ini"_qs,
                      "[installer]\nsystem_folder=" + system.toUtf8() + "\n"));
    // A folder name with non-Latin letters and a blank, to show that paths are logged as they are.
    const QString target = m_served.workPath(u"Велмар 6"_qs);
    const QString log = m_served.workPath(u"install.log"_qs);
    const QStringList arguments = {u"--folder"_qs, target,      u"--url"_qs,
                                   u"@url"_qs,     u"--log"_qs, log};

    const Run first = run(arguments);
    QVERIFY2(first.exitCode == ExitStatus::Installed, qPrintable(first.err));
    const Run second = run(arguments); // appends
    QVERIFY2(second.exitCode == ExitStatus::Installed, qPrintable(second.err));

    // Counts every file and byte of the served suite, for the log line that states the listing's
    // size.
    qint64 files = 0;
    qint64 bytes = 0;
    for (QDirIterator it(m_served.root(), QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        it.next();
        ++files;
        bytes += it.fileInfo().size();
    }
    const QString installed = target + u'/';
    const QString midas = system + u"/midas.dll"_qs;
    // %1 appears twice in this pattern, and arg() replaces both.
    const QString notRun =
        u"Did not run: %1 %2 (there is no file \"%1\" in the current folder, %3)"_qs;
    const QString grant = u"\"%1\" /grant \"everyone\":(OI)(CI)M"_qs;
    // The three post-install steps that cannot run here, because neither regsvr32 nor icacls.exe
    // is in the work folder: registering midas.dll and two grants of rights.
    const QStringList skipped = {
        notRun.arg(u"regsvr32"_qs, midas, m_served.workFolder()),
        notRun.arg(u"icacls.exe"_qs, grant.arg(target), m_served.workFolder()),
        notRun.arg(u"icacls.exe"_qs, grant.arg(u"c:\\temp"_qs), m_served.workFolder())};
    // The first three lines of a run: the choices, the service with its namespace and proxy, and
    // the size of the listing.
    QStringList opening;
    opening << u"Installing into %1: language bg, server, shortcuts: ascProgramaVelmar, "
               u"ascProdajbi, ascDirektna_vryzka."_qs.arg(installed)
            << u"Service: %1 (namespace %2). Proxy: system."_qs.arg(
                   m_served.url().toString(), LiveUpdateSettings::DefaultNamespace)
            << u"The service lists %1 files, %2 bytes in all."_qs.arg(files).arg(bytes);
    const QStringList lines = logLines(log);
    // Both runs log the same number of lines, so the first half of the file is the first run.
    QCOMPARE(lines.size() % 2, 0);
    const QStringList firstRun = lines.mid(0, lines.size() / 2);
    QCOMPARE(firstRun.mid(0, 3), opening);
    // The opening line appears exactly once in the first run; it is not repeated part-way through.
    QCOMPARE(
        firstRun.count(u"Installing into %1: language bg, server, shortcuts: ascProgramaVelmar, "
                       u"ascProdajbi, ascDirektna_vryzka."_qs.arg(installed)),
        1);
    QVERIFY(firstRun.contains(u"Received %1B.bin: 300001 bytes, 0 retries."_qs.arg(installed)));
    // The login database of the other version is fetched but not kept, and the log says so.
    QVERIFY(firstRun.contains(
        u"Received %1DataBases/LOGIN.FB4: 25 bytes, 0 retries; not kept (the other Firebird "
        u"version's login database)."_qs.arg(installed)));
    QVERIFY(firstRun.contains(u"Configuration written: %1/velmarsoft.conf, %2VelmarStart_.ini, "
                              u"%2VelmarStart.ini."_qs.arg(m_served.programFolder(), installed)));
    QVERIFY(
        firstRun.contains(u"Language file written: %1Language/information.ini."_qs.arg(installed)));
    QVERIFY(firstRun.contains(u"Copied %1midas.dll to %2."_qs.arg(installed, midas)));
    // The record's file count completes the line that ends the run's work.
    const std::optional<InstallRecord> record = InstallRecord::read(installed);
    QVERIFY(record);
    const QStringList ending =
        skipped
        + QStringList{u"Recorded the installation's %1 files in %2."_qs.arg(
                          QString::number(record->files.size()),
                          QDir::toNativeSeparators(installed + InstallRecord::FileName)),
                      u"Finished: Installed; exit status 0."_qs};
    // The first run's last five lines: the three skipped steps, the record line and the final
    // status with exit status 0.
    QCOMPARE(firstRun.mid(firstRun.size() - 5), ending);
    // The second run, after the first, brings the installation up to date.
    opening[0] =
        u"Updating the installation in %1 with the choices it was made with."_qs.arg(installed);
    // The second run finds the installation and updates it. Only its first line differs from the
    // first run's opening.
    QCOMPARE(lines.mid(lines.size() / 2, 3), opening);
    // The terminal hears of the steps that did not run, too.
    for (const QString &step : skipped)
        QVERIFY2(first.err.contains(u"velmar_install_cli: "_qs + step + u'\n'),
                 qPrintable(first.err));
}

void tst_InstallCli::untrustedServiceIsTold()
{
    const QUrl url = byMachineName(m_served.url());
    if (url.isEmpty())
        QSKIP("this machine's name does not lead to 127.0.0.1");
    // A system folder, so that the post-install steps are reached here too.
    const QString system = m_served.workPath(u"system"_qs);
    QVERIFY(QDir().mkpath(system));
    // On Windows the system folder is the system's own and is not redirected.
    if (QSysInfo::productType() != u"windows")
        QVERIFY(writeFile(m_served.programFolder() + u"/velmar_install.ini"_qs,
                          "[installer]\nsystem_folder=" + system.toUtf8() + "\n"));
    const QString log = m_served.workPath(u"install.log"_qs);
    const Run result =
        run({u"--folder"_qs, u"@folder"_qs, u"--url"_qs, u"@url"_qs, u"--log"_qs, log}, url);
    QVERIFY2(result.exitCode == ExitStatus::Installed, qPrintable(result.err));
    const QString setting = u"velmar_install.ini [liveupdate] allow_insecure=1"_qs;
    // The setting that would allow an insecure service is named exactly once on standard error,
    // and once in the log below.
    QCOMPARE(result.err.count(setting), 1);
    QVERIFY2(result.err.contains(url.toDisplayString()), qPrintable(result.err));
    const QStringList lines = logLines(log);
    QCOMPARE(lines.filter(setting).size(), 1);
    // From this source, no registration step is attempted, and midas.dll is copied neither beside
    // the program nor into the system folder.
    QVERIFY(lines.filter(u"regsvr32"_qs).isEmpty());
    QVERIFY(!QFile::exists(m_served.programFolder() + u"/midas.dll"_qs));
    QVERIFY(!QFile::exists(system + u"/midas.dll"_qs));
}

void tst_InstallCli::installsOverHttps_data()
{
    QTest::addColumn<QString>("host");        // how the mirror is named; @machine: by this machine
    QTest::addColumn<QByteArray>("settings"); // @ca: the authority's certificate file
    QTest::addColumn<QString>("error");       // empty: the installation succeeds

    // The mirror's certificate is for 127.0.0.1 and this machine's name.
    const QByteArray trusted = "[liveupdate]\nca_file=@ca\n";
    // The authority file is given and the host matches the certificate, so the installation
    // succeeds.
    QTest::newRow("authority-in-ca-file") << u"127.0.0.1"_qs << trusted << QString();
    // Not a mirror on this machine by its address: only https vouches for the tree.
    QTest::newRow("machine-name") << u"@machine"_qs << trusted << QString();
    // The TLS library's own words follow; they differ between the systems' libraries.
    const QString untrusted = u"The certificate of the live-update service at https://"_qs;
    // localhost is not among the certificate's names, so the check fails even with the authority
    // trusted.
    QTest::newRow("name-not-in-certificate") << u"localhost"_qs << trusted << untrusted;
    // No ca_file, so the test authority is not trusted.
    QTest::newRow("authority-not-trusted") << u"127.0.0.1"_qs << QByteArray() << untrusted;
    // A relative ca_file is taken beside the program, and the message names it in full.
    QTest::newRow("ca-file-missing")
        << u"127.0.0.1"_qs << QByteArray("[liveupdate]\nca_file=missing.pem\n")
        << u"No certificate could be read from the certificate authorities file "_qs
               + m_served.programFolder() + u"/missing.pem"_qs;
}

void tst_InstallCli::installsOverHttps()
{
    QFETCH(QString, host);
    QFETCH(QByteArray, settings);
    QFETCH(QString, error);

    // Empty when this machine's name does not lead to 127.0.0.1. The name is also passed to the
    // certificate maker below.
    const QString machine = byMachineName(m_served.url()).host();
    if (host == u"@machine") {
        if (machine.isEmpty())
            QSKIP("this machine's name does not lead to 127.0.0.1");
        host = machine;
    }
    const QString scratch = m_served.workPath(u"tls"_qs);
    QVERIFY(QDir().mkpath(scratch));
    QString failure;
    // An empty result means no certificates could be made here; failure says why, and the row
    // skips.
    const QString certificates = TestCertificates::forThisMachine(scratch, machine, &failure);
    if (certificates.isEmpty())
        QSKIP(qPrintable(failure));
    const std::unique_ptr<ServerProcess> mirror =
        ServerProcess::tlsMirror(m_served.root(), certificates);
    QVERIFY2(mirror->isReady(), qPrintable(mirror->output()));
    QCOMPARE(mirror->url().scheme(), u"https"_qs);
    if (!settings.isEmpty()) {
        settings.replace("@ca", (certificates + u"/ca.pem"_qs).toUtf8());
        QVERIFY(writeFile(m_served.programFolder() + u"/velmar_install.ini"_qs, settings));
    }
    QUrl url = mirror->url();
    // Only the host changes; the mirror's scheme, port and path stay.
    url.setHost(host);

    const Run result = run({u"--folder"_qs, u"@folder"_qs, u"--url"_qs, u"@url"_qs}, url);
    if (!error.isEmpty()) {
        QCOMPARE(result.exitCode, ExitStatus::Failed);
        QVERIFY2(result.err.contains(error), qPrintable(result.err));
        // A refused certificate stops the run before any file is placed.
        QVERIFY(!QFileInfo::exists(folder() + u"/a.txt"_qs));
        return;
    }
    QVERIFY2(result.exitCode == ExitStatus::Installed, qPrintable(result.err));
    // Over verified https, no hint about insecure services is printed.
    QVERIFY2(!result.err.contains(u"allow_insecure"_qs), qPrintable(result.err));
    const QString difference = SuiteTree::compare(m_served.root(), folder() + u'/', 2);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void tst_InstallCli::manyInstallsAtOnceFromOneMirror()
{
    // A site installing its workstations at once: every installation keeps its connection to
    // the one mirror alive, and none may starve or spoil another.
    constexpr int Installs = 16;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < Installs; ++i) {
        // A program folder each, for the configuration every run writes beside the program.
        const QString program = m_served.workPath(u"program%1"_qs.arg(i));
        QVERIFY(QDir().mkpath(program));
        QVERIFY(QFile::copy(programFile(), program + u"/velmar_install_cli"_qs));
        auto &process = processes.emplace_back(std::make_unique<QProcess>());
        process->setWorkingDirectory(m_served.workFolder());
        // Both streams are merged, so readAll() gives the whole output for a failure message.
        process->setProcessChannelMode(QProcess::MergedChannels);
        // Each run installs into its own folder, folder() followed by its index.
        process->start(program + u"/velmar_install_cli"_qs,
                       {u"--folder"_qs, folder() + QString::number(i), u"--url"_qs,
                        m_served.url().toString()});
    }
    // All 16 runs were started before any wait, so they overlap on the mirror even though they are
    // waited for one after another.
    for (int i = 0; i < Installs; ++i) {
        QProcess &process = *processes[i];
        // Each run gets up to 60 s from when its own wait begins.
        QVERIFY(process.waitForFinished(60000));
        QVERIFY2(process.exitStatus() == QProcess::NormalExit
                     && process.exitCode() == ExitStatus::Installed,
                 process.readAll().constData());
        const QString difference =
            SuiteTree::compare(m_served.root(), folder() + QString::number(i) + u'/', 2);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
}

// The files left out are said first, each with why, also when a later step then fails for want
// of one of them.
void tst_InstallCli::missesAreSaidFirst()
{
    const QString language = u"Options\\Languages\\bg\\information.ini"_qs;
    // A listing of good.txt with 4 bytes, and the bg language file with 100 bytes under
    // Options/Languages/bg.
    const dir_info tree = remoteFolder(
        QString(), {remoteFile(u"good.txt"_qs, 4)},
        {remoteFolder(u"Options"_qs, {},
                      {remoteFolder(u"Languages"_qs, {},
                                    {remoteFolder(u"bg"_qs, {remoteFile(language, 100)})})})});
    FaultServer server;
    // The language file comes short: five bytes, then its end.
    bool sent = false;
    server.setAnswer([&tree, &sent](const FaultServer::Request &request) {
        if (!request.body.contains("get_stream"))
            return listingReply(tree);
        if (request.body.contains("good.txt"))
            return chunkReply("good");
        // std::exchange returns the old flag and sets it. The first language chunk thus brings
        // "short", 5 bytes, and every later one is empty, so the file ends at 5 of its 100 bytes.
        return chunkReply(std::exchange(sent, true) ? QByteArray() : QByteArray("short"));
    });
    QProcess process;
    start(process, server);
    QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 30000);
    QCOMPARE(process.exitCode(), ExitStatus::Failed);
    const QStringList lines = QString::fromUtf8(process.readAllStandardError())
                                  .replace(u"\r\n"_qs, u"\n"_qs)
                                  .split(u'\n', Qt::SkipEmptyParts);
    // The index of the first line containing `text`, or -1.
    const auto at = [&lines](const QString &text) {
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].contains(text))
                return i;
        return qsizetype(-1);
    };
    const qsizetype header = at(u"Not every file was installed (1 not):"_qs);
    const qsizetype file = at(u"The service sent 5 bytes of "_qs + language);
    const qsizetype step = at(u"The language file could not be selected"_qs);
    // The header, then at once the short file with its reason, and only after them the step that
    // failed for want of it.
    QVERIFY2(header >= 0 && file == header + 1 && step > file, qPrintable(lines.join(u'\n')));
    // The file that came whole is installed all the same.
    QCOMPARE(readFile(folder() + u"/good.txt"_qs), QByteArray("good"));
}

void tst_InstallCli::logThatCannotBeOpened_data()
{
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("said");
    // "@work" becomes the work folder, and a folder cannot serve as a log.
    QTest::newRow("folder") << u"@work"_qs << u"cannot be opened"_qs;
#ifdef Q_OS_UNIX
    // A log is a file of its own: never a device, where every write might fail or go anywhere.
    QTest::newRow("device") << u"/dev/full"_qs
                            << u"cannot be opened: a device or a socket has its name."_qs;
#endif
}

// A log that cannot be kept ends the run before anything is installed.
void tst_InstallCli::logThatCannotBeOpened()
{
    QFETCH(QString, log);
    QFETCH(QString, said);
    if (log == u"@work")
        log = m_served.workFolder();
    const Run result =
        run({u"--folder"_qs, u"@folder"_qs, u"--url"_qs, u"@url"_qs, u"--log"_qs, log});
    QCOMPARE(result.exitCode, ExitStatus::Failed);
    QVERIFY2(result.err.contains(u"The log file"_qs) && result.err.contains(said),
             qPrintable(result.err));
    // No installation folder is created when the log cannot be opened.
    QVERIFY(!QFileInfo::exists(folder()));
}

void tst_InstallCli::killedRunLeavesItsTrail()
{
    FaultServer server;
    stallFirstChunk(server);
    const QString log = m_served.workPath(u"install.log"_qs);

    QProcess process;
    start(process, server, {u"--log"_qs, log});
    // Listed, and stalled on the first chunk.
    QTRY_COMPARE(server.requests().size(), 2);
    // On disk while the run goes on, not only once it ends.
    QTRY_VERIFY(logLines(log).contains(u"The service lists 1 files, 1000 bytes in all."_qs));
    // Killed without warning, so the log holds only what the run wrote before the kill.
    process.kill();
    QVERIFY(process.waitForFinished(10000));
    const QStringList lines = logLines(log);
    // Exactly four lines, with the service at index 1 and the version note at index 3. There is no
    // finishing line, since the run never ended.
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines[1].startsWith(u"Service: "_qs));
    QVERIFY2(lines[3].startsWith(u"The service named no version of the suite: "_qs),
             qPrintable(lines[3]));
}

void tst_InstallCli::givesUpWithoutProgress()
{
    FaultServer server;
    // The chunk request for f.bin is answered with a 503 busy page, so no byte of the file
    // arrives.
    server.setReplies({listingReply(remoteFolder(QString(), {remoteFile(u"f.bin"_qs, 1000)})),
                       {FaultServer::http(503, "<html>busy</html>", "text/html")}});

    QProcess process;
    // --give-up-after 1: one second without progress ends the run.
    start(process, server, {u"--give-up-after"_qs, u"1"_qs});
    // The server answers from this thread's event loop, which QTRY keeps running.
    QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 30000);
    QCOMPARE(process.exitCode(), ExitStatus::Failed);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // The message counts the seconds, names the file and quotes the service's error.
    QVERIFY2(err.contains(u"No progress for 1 seconds; gave up on f.bin: The live-update "
                          u"service at"_qs),
             qPrintable(err));
}

void tst_InstallCli::rateCapHoldsEveryConnection()
{
    // Many small files over several connections, each reply a single read: a cap per transfer
    // would let them all through at once. Most of their bytes are random, which no coding makes
    // smaller, so that at least as many cross the network whether the mirror compresses its
    // replies or not.
    const QString tree = m_served.workPath(u"tree"_qs);
    QVERIFY(TestSupport::copyTree(m_served.root(), tree).isEmpty());
    // 640 KiB of pseudo-random bytes from a fixed seed, so every run draws the same data.
    QByteArray noise(640 * 1024, Qt::Uninitialized);
    // fillRange takes a count of 32-bit words; size / 4 of them fill every byte.
    QRandomGenerator(3).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    constexpr qsizetype Piece = 40 * 1024;
    // Sixteen files of 40 KiB each, in a Noise folder of the copied tree.
    for (qsizetype at = 0; at < noise.size(); at += Piece)
        QVERIFY(
            writeFile(tree + u"/Noise/noise%1.bin"_qs.arg(at / Piece), noise.sliced(at, Piece)));
    const auto mirror = ServerProcess::mirror(tree);
    QVERIFY2(mirror->isReady(), qPrintable(mirror->output()));
    // 128 KiB a second, the rate passed as "128K".
    constexpr qint64 Rate = 128 * 1024;
    QElapsedTimer clock;
    clock.start();
    const Run result = run({u"--folder"_qs, u"@folder"_qs, u"--url"_qs, u"@url"_qs,
                            u"--connections"_qs, u"8"_qs, u"--limit-rate"_qs, u"128K"_qs},
                           mirror->url());
    const qint64 took = clock.elapsed();
    QVERIFY2(result.exitCode == ExitStatus::Installed, qPrintable(result.err));
    // The bucket's first fill (16 KiB at this rate) comes at once, and so does the last piece
    // read, whatever it leaves owing.
    const qint64 least = (noise.size() - 16 * 1024 - Rate) * 1000 / Rate;
    QVERIFY2(took >= least, qPrintable(u"%1 ms for %2 random bytes at most %3 a second"_qs.arg(took)
                                           .arg(noise.size())
                                           .arg(Rate)));
    // The capped run still installs the whole changed tree.
    const QString difference = SuiteTree::compare(tree, folder() + u'/', 2);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

namespace {

// 40 MiB. A run capped at 16M a second needs about 2.5 s for it, so it is still downloading after
// its first 8 MiB.
constexpr qint64 LargeFile = 40 * 1024 * 1024;

// The journal's bytes recorded for the large file's partial file, or -1.
qint64 journaledBytes(const QString &journal)
{
    // Lines "B Big/large.bin N" record N bytes of the partial file. The prefix is 16 characters,
    // so mid(16) is the number. The largest N across all lines is taken, and with no such line the
    // result stays -1.
    qint64 most = -1;
    for (const QByteArray &line : readFile(journal).split('\n')) {
        if (line.startsWith("B Big/large.bin "))
            most = std::max(most, line.mid(16).toLongLong());
    }
    return most;
}

} // namespace

QString tst_InstallCli::killedHalfway()
{
    // Later rows reuse the first call's folder without another run.
    if (m_killed)
        return m_killed->path();
    m_killed = std::make_unique<QTemporaryDir>();
    const QString tree = m_killed->filePath(u"tree"_qs);
    const QString installed = m_killed->filePath(u"installed"_qs);
    // The tree gains Big/large.bin, a patterned 40 MiB file. A failure to build the tree returns
    // an empty path, which the caller reports.
    if (!TestSupport::copyTree(m_served.root(), tree).isEmpty()
        || !writeFile(tree + u"/Big/large.bin"_qs, TestSupport::pattern(LargeFile)))
        return QString();
    const auto mirror = ServerProcess::mirror(tree);
    if (!mirror->isReady())
        return QString();
    // Slowed down, so that it can be caught half-way.
    QProcess process;
    // Capped at 16M a second, so the download is slow enough to be caught part-way.
    process.start(programFile(),
                  {u"--folder"_qs, installed, u"--url"_qs, mirror->url().toString(),
                   u"--limit-rate"_qs, u"16M"_qs});
    const QString journal = installed + u"/.velmar_install.journal"_qs;
    QDeadlineTimer deadline(30000);
    // Waits up to 30 s for the journal to show at least 8 MiB of the large file, or for the run to
    // end on its own.
    while (!deadline.hasExpired() && journaledBytes(journal) < 8 * 1024 * 1024
           && process.state() != QProcess::NotRunning)
        QTest::qWait(20);
    // Killed, so the journal and the partial file are left as an abrupt end leaves them.
    process.kill();
    process.waitForFinished(10000);
    // A run that ended, or one killed before 8 MiB, gives no half-way state to resume from.
    if (journaledBytes(journal) < 8 * 1024 * 1024)
        return QString();
    return m_killed->path();
}

void tst_InstallCli::resumesAfterAKill_data()
{
    QTest::addColumn<QString>("change");     // what happens to the folder or the tree meanwhile
    QTest::addColumn<QString>("largeFile"); // resumed, started-over or fetched

    // Untouched: the large file is resumed at exactly the journaled length.
    QTest::newRow("as-it-was-left") << QString() << u"resumed"_qs;
    // Bytes inside the journaled part change, so the partial file is started over.
    QTest::newRow("partial-file-spoiled") << u"spoil-part"_qs << u"started-over"_qs;
    // The journal claims more than the file holds: a resume is required, but not at the claimed
    // count.
    QTest::newRow("journal-claims-more-than-the-file-holds")
        << u"journal-lies"_qs << u"resumed"_qs;
    // An unreadable journal: the large file is fetched anew, neither resumed nor started over.
    QTest::newRow("journal-is-no-journal") << u"garbage-journal"_qs << u"fetched"_qs;
    // The service lists a longer file, so it is fetched anew.
    QTest::newRow("listed-with-another-length") << u"file-grew"_qs << u"fetched"_qs;
    // a.txt, finished by the killed run, has changed. It is not kept, yet the large file still
    // resumes.
    QTest::newRow("finished-file-changed-since") << u"finished-file-cut"_qs << u"resumed"_qs;
    // A small file of a folder the killed run made is written under its own name: caught
    // half-way, it is short there, and the journal does not vouch for it.
    QTest::newRow("unfinished-file-in-its-new-folder")
        << u"new-folder-file-cut"_qs << u"resumed"_qs;
}

void tst_InstallCli::resumesAfterAKill()
{
    QFETCH(QString, change);
    QFETCH(QString, largeFile);
    const QString killed = killedHalfway();
    QVERIFY2(!killed.isEmpty(), "no run was caught half-way");
    // Both the tree and the installed folder are copied, so each row changes its own copies and
    // the kill stays as it was for the next row.
    QVERIFY(TestSupport::copyTree(killed + u"/tree"_qs, m_served.workPath(u"tree"_qs)).isEmpty());
    QVERIFY(TestSupport::copyTree(killed + u"/installed"_qs, folder()).isEmpty());
    const QString tree = m_served.workPath(u"tree"_qs);
    const QString journal = folder() + u"/.velmar_install.journal"_qs;
    // The journaled length as the kill left it, read before any change below.
    const qint64 journaled = journaledBytes(journal);
    QStringList parts =
        QDir(folder() + u"/Big"_qs).entryList({u".velmar-*.part"_qs}, QDir::Files | QDir::Hidden);
    QCOMPARE(parts.size(), 1);
    const QString part = folder() + u"/Big/"_qs + parts[0];
    // What the killed run had in place, kept since.
    QVERIFY(QFileInfo::exists(folder() + u"/a.txt"_qs));

    if (change == u"spoil-part") {
        QFile file(part);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Seven bytes written 100 before the journaled end, inside the part the journal vouches
        // for.
        QVERIFY(file.seek(journaled - 100));
        QVERIFY(file.write("spoiled") == 7);
    } else if (change == u"journal-lies") {
        QByteArray text = readFile(journal);
        // A new line claims 5000 bytes more than the whole file. journaled was read before this,
        // so it keeps the real count.
        text += "B Big/large.bin " + QByteArray::number(LargeFile + 5000) + '\n';
        QVERIFY(writeFile(journal, text));
    } else if (change == u"garbage-journal") {
        // The journal is replaced by text that is no journal at all.
        QVERIFY(writeFile(journal, "P ../../etc/passwd x 10 ../../etc/passwd.1.part\n\x01\xff"));
    } else if (change == u"file-grew") {
        // Four bytes appended to the served file, so the listing gives another length.
        QFile file(tree + u"/Big/large.bin"_qs);
        QVERIFY(file.open(QIODevice::Append));
        QVERIFY(file.write("more") == 4);
    } else if (change == u"finished-file-cut") {
        QVERIFY(writeFile(folder() + u"/a.txt"_qs, "cut"));
    } else if (change == u"new-folder-file-cut") {
        // deep.txt is cut to two bytes and its journal line dropped, as if the kill had come while
        // the file was written.
        QVERIFY(writeFile(folder() + u"/Level1/Level2/deep.txt"_qs, "de"));
        QByteArray text;
        for (const QByteArray &line : readFile(journal).split('\n')) {
            if (!line.isEmpty() && !line.startsWith("D Level1/Level2/deep.txt "))
                text += line + '\n';
        }
        QVERIFY(writeFile(journal, text));
    }

    // The login databases the killed run named, listed before the run for the cleanup below.
    const QStringList killedLogins =
        QDir(folder() + u"/DataBases"_qs).entryList({u"Login_*.vs"_qs}, QDir::Files);
    const auto mirror = ServerProcess::mirror(tree);
    QVERIFY2(mirror->isReady(), qPrintable(mirror->output()));
    const QString log = m_served.workPath(u"install.log"_qs);
    const Run result = run({u"--folder"_qs, u"@folder"_qs, u"--url"_qs, u"@url"_qs, u"--log"_qs, log},
                           mirror->url());
    QVERIFY2(result.exitCode == ExitStatus::Installed, qPrintable(result.err));
    const QStringList lines = logLines(log);
    const QString large = QDir::toNativeSeparators(folder() + u"/Big/large.bin"_qs);
    // resumed means resumed at exactly the journaled length; resumedElsewhere means some "Resumed"
    // line for the large file, whatever its count; startedOver means a "Started ... over" line.
    const bool resumed = lines.contains(u"Resumed %1 at %2 bytes, where an interrupted run left it."_qs.arg(large).arg(journaled));
    const bool resumedElsewhere = lines.filter(u"Resumed "_qs + large).size() == 1;
    const bool startedOver = lines.filter(u"Started "_qs + large + u" over"_qs).size() == 1;
    // For journal-lies, any resume of the large file is enough, since the journal's largest count
    // is the false claim.
    if (largeFile == u"resumed")
        QVERIFY2(change == u"journal-lies" ? resumedElsewhere : resumed, qPrintable(lines.join(u'\n')));
    else
        QVERIFY2(!resumedElsewhere, qPrintable(lines.join(u'\n')));
    // A start over is logged in the started-over row and in no other.
    QCOMPARE(startedOver, largeFile == u"started-over");
    // The files the killed run finished are kept, unless they changed since.
    const bool kept = lines.contains(u"Kept %1: %2 bytes, in place from an interrupted run."_qs
                                         .arg(QDir::toNativeSeparators(folder() + u"/a.txt"_qs))
                                         .arg(QFileInfo(tree + u"/a.txt"_qs).size()));
    // a.txt is kept in every row except the two where it cannot be trusted: changed by hand, or
    // with no journal to vouch for it.
    QCOMPARE(kept, change != u"finished-file-cut" && change != u"garbage-journal");

    // The whole tree, and nothing left of the interrupted run: no journal, no partial file.
    // A journal that is no journal names neither the partial file nor the login database the
    // killed run drew a name for: they stay, as anything else in the folder would.
    if (change == u"garbage-journal") {
        QVERIFY(QFile::remove(part));
        for (const QString &login : killedLogins)
            QVERIFY(QFile::remove(folder() + u"/DataBases/"_qs + login));
    }
    // After the cleanup the folder must equal the tree, with no journal and no partial file left.
    const QString difference = SuiteTree::compare(tree, folder() + u'/', 2);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

namespace {

// Where the files under `copy` differ from those under `tree`, the manifest left out; empty
// when they are the same.
QString treeDifference(const QString &tree, const QString &copy)
{
    // Every file under root, hidden ones too, as sorted relative paths. Only a manifest at the top
    // of the folder is left out.
    const auto files = [](const QString &root) {
        QStringList found;
        for (QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString path = QDir(root).relativeFilePath(it.next());
            if (path != u".velmar-layout.json")
                found << path;
        }
        found.sort();
        return found;
    };
    const QStringList expected = files(tree);
    const QStringList found = files(copy);
    // Different file lists are reported first, with both lists. Only equal lists go on to the byte
    // comparison.
    if (expected != found)
        return u"files %1, expected %2"_qs.arg(found.join(u", "), expected.join(u", "));
    // The first file whose bytes differ is named.
    for (const QString &path : expected) {
        if (readFile(tree + u'/' + path) != readFile(copy + u'/' + path))
            return path + u" differs"_qs;
    }
    return QString();
}

} // namespace

void tst_InstallCli::layoutCopiesTheTreeAsListed()
{
    const QString copy = m_served.workPath(u"copy"_qs);
    // A plain path rather than a placeholder: the copy goes into the work folder.
    const Run result = run({u"--layout"_qs, copy, u"--url"_qs, u"@url"_qs});
    QVERIFY2(result.exitCode == ExitStatus::Installed, qPrintable(result.err));
    // The output names the copy's folder with a native separator at its end.
    QCOMPARE(result.out, u"Laid out into "_qs + QDir::toNativeSeparators(copy + u'/') + u'\n');
    // Names, folders and bytes as listed: both login databases as they are named, nothing of
    // an installation (configuration, language file), nothing of the run (journal, lock).
    QString difference = treeDifference(m_served.root(), copy);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // A layout writes no configuration beside the program.
    QVERIFY(!QFile::exists(m_served.programFolder() + u"/velmarsoft.conf"_qs));

    const QJsonObject manifest =
        QJsonDocument::fromJson(readFile(copy + u"/.velmar-layout.json"_qs)).object();
    // The manifest records the service address the copy came from.
    QCOMPARE(manifest.value(u"service"_qs).toString(), m_served.url().toString());
    const QJsonArray files = manifest.value(u"files"_qs).toArray();
    // One manifest entry per file: the entries with a dot in their names, less the manifest
    // itself.
    QCOMPARE(files.size(), qsizetype(SuiteTree::entries(copy).filter(u"."_qs).size()) - 1);
    for (const QJsonValue &value : files) {
        const QJsonObject file = value.toObject();
        const QByteArray bytes =
            readFile(m_served.root() + u'/' + file.value(u"path"_qs).toString());
        // The length and the SHA-256 hex digest must match the served file's bytes.
        QCOMPARE(file.value(u"length"_qs).toInteger(), bytes.size());
        QCOMPARE(file.value(u"sha256"_qs).toString().toLatin1(),
                 QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        // remote is the path with backslashes, the separator the listing's names use.
        QCOMPARE(file.value(u"remote"_qs).toString(),
                 file.value(u"path"_qs).toString().replace(u'/', u'\\'));
        // fetched must parse as an ISO date-time.
        QVERIFY(QDateTime::fromString(file.value(u"fetched"_qs).toString(), Qt::ISODate).isValid());
    }

    // Served, the copy installs as the service's tree does; its manifest is no file of it.
    const auto mirror = ServerProcess::mirror(copy);
    // Serving the copy must give the same installation as serving the suite itself.
    QVERIFY2(mirror->isReady(), qPrintable(mirror->output()));
    const Run installed = run({u"--folder"_qs, u"@folder"_qs, u"--url"_qs, u"@url"_qs}, mirror->url());
    QVERIFY2(installed.exitCode == ExitStatus::Installed, qPrintable(installed.err));
    // The comparison is against the suite's root, so the manifest did not become an installed
    // file.
    difference = SuiteTree::compare(m_served.root(), folder() + u'/', 2);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void tst_InstallCli::layoutIsBroughtUpToDate_data()
{
    QTest::addColumn<QString>("change"); // to the service's tree or to the copy, between runs
    QTest::addColumn<bool>("verify");
    QTest::addColumn<QString>("logged"); // a line of the second run's log; @copy: the copy

    // Nothing changed, so the second run only confirms a.txt.
    QTest::newRow("nothing-changed") << QString() << false << u"Up to date: @copy/a.txt."_qs;
    // a.txt becomes ten bytes in the served tree.
    QTest::newRow("file-changed-length")
        << u"grow a.txt"_qs << false << u"Received @copy/a.txt: 10 bytes, 0 retries."_qs;
    QTest::newRow("file-no-longer-listed")
        << u"remove a.txt"_qs << false
        << u"Removed @copy/a.txt: the service no longer lists it."_qs;
    QTest::newRow("file-added") << u"add new.txt"_qs << false
                                << u"Received @copy/new.txt: 3 bytes, 0 retries."_qs;
    // A small file's bytes are all looked at when the service is asked for its version.
    QTest::newRow("copy-spoiled-unverified")
        << u"spoil a.txt"_qs << false
        << u"Fetching @copy/a.txt again: the service's file is not the one in place."_qs;
    // A new build of the same length: the service names another version.
    QTest::newRow("file-changed-same-length")
        << u"rewrite a.txt"_qs << false
        << u"Fetching @copy/a.txt again: the service's file is not the one in place."_qs;
    // With --verify, every file is hashed against the manifest, and the spoiled byte is caught
    // that way.
    QTest::newRow("copy-spoiled-verified")
        << u"spoil a.txt"_qs << true
        << u"@copy/a.txt differs from the manifest's SHA-256: fetched again."_qs;
    QTest::newRow("manifest-not-json")
        << u"garbage manifest"_qs << false
        << u"@copy/.velmar-layout.json is no layout manifest: it is not JSON"_qs;
    // The manifest names ../outside.txt. The run must refuse it and leave that file alone.
    QTest::newRow("manifest-names-a-file-outside")
        << u"outside manifest"_qs << false << u"is not a file of the copy"_qs;
}

void tst_InstallCli::layoutIsBroughtUpToDate()
{
    QFETCH(QString, change);
    QFETCH(bool, verify);
    QFETCH(QString, logged);
    const QString tree = m_served.workPath(u"tree"_qs);
    const QString copy = m_served.workPath(u"copy"_qs);
    QVERIFY(TestSupport::copyTree(m_served.root(), tree).isEmpty());
    {
        const auto mirror = ServerProcess::mirror(tree);
        QVERIFY2(mirror->isReady(), qPrintable(mirror->output()));
        const Run first = run({u"--layout"_qs, copy, u"--url"_qs, u"@url"_qs}, mirror->url());
        QVERIFY2(first.exitCode == ExitStatus::Installed, qPrintable(first.err));
    }
    // A file beside the copy, which must read the same after the second run.
    const QString outside = m_served.workPath(u"outside.txt"_qs);
    QVERIFY(writeFile(outside, "not the copy's"));
    if (change == u"grow a.txt") {
        QVERIFY(writeFile(tree + u"/a.txt"_qs, "0123456789"));
    } else if (change == u"remove a.txt") {
        QVERIFY(QFile::remove(tree + u"/a.txt"_qs));
    } else if (change == u"add new.txt") {
        QVERIFY(writeFile(tree + u"/new.txt"_qs, "new"));
    } else if (change == u"rewrite a.txt") {
        QByteArray bytes = readFile(tree + u"/a.txt"_qs);
        // Flips the lowest bit of the last byte: the same length with other content.
        bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] ^ 1);
        QVERIFY(writeFile(tree + u"/a.txt"_qs, bytes));
    } else if (change == u"spoil a.txt") {
        QByteArray bytes = readFile(copy + u"/a.txt"_qs);
        // Flips the first byte in the copy, not in the served tree.
        bytes[0] = char(bytes[0] ^ 1);
        QVERIFY(writeFile(copy + u"/a.txt"_qs, bytes));
    } else if (change == u"garbage manifest") {
        QVERIFY(writeFile(copy + u"/.velmar-layout.json"_qs, "{\"files\": [ oops"));
    } else if (change == u"outside manifest") {
        // A manifest whose only entry points outside the copy, with the right length of 14 bytes
        // and a made-up digest.
        QVERIFY(writeFile(copy + u"/.velmar-layout.json"_qs,
                          "{\"files\": [{\"path\": \"../outside.txt\", \"remote\": \"x\", "
                          "\"length\": 14, \"sha256\": \"" + QByteArray(64, 'a') + "\"}]}"));
    }

    // A new mirror serves the changed tree.
    const auto mirror = ServerProcess::mirror(tree);
    QVERIFY2(mirror->isReady(), qPrintable(mirror->output()));
    const QString log = m_served.workPath(u"layout.log"_qs);
    QStringList arguments = {u"--layout"_qs, copy, u"--url"_qs, u"@url"_qs, u"--log"_qs, log};
    if (verify)
        arguments << u"--verify"_qs;
    const Run second = run(arguments, mirror->url());
    QVERIFY2(second.exitCode == ExitStatus::Installed, qPrintable(second.err));
    const QStringList lines = logLines(log);
    // "@copy/" becomes the copy's path with a native separator at its end.
    const QString expected =
        QString(logged).replace(u"@copy/"_qs, QDir::toNativeSeparators(copy + u'/'));
    QVERIFY2(!lines.filter(expected).isEmpty(), qPrintable(lines.join(u'\n')));
    // The copy is the service's tree again; nothing outside it was touched.
    const QString difference = treeDifference(tree, copy);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(readFile(outside), QByteArray("not the copy's"));
    // The manifest that the second run writes names nothing outside the copy.
    QVERIFY(!readFile(copy + u"/.velmar-layout.json"_qs).contains("../"));
}

void tst_InstallCli::layoutIntoAFolderThatTakesNoFiles()
{
    // A file where the copy's folder would be; and, where rights are kept, a folder without
    // them.
    QVERIFY(writeFile(m_served.workPath(u"blocked"_qs), "a file"));
    // The copy's folder would lie under a file, so it cannot be created. The message names the
    // intended folder.
    Run result =
        run({u"--layout"_qs, m_served.workPath(u"blocked/copy"_qs), u"--url"_qs, u"@url"_qs});
    QCOMPARE(result.exitCode, ExitStatus::Failed);
    QVERIFY2(result.err.contains(QDir::toNativeSeparators(m_served.workPath(u"blocked/copy/"_qs))),
             qPrintable(result.err));

    const QString locked = m_served.workPath(u"locked"_qs);
    QVERIFY(QDir().mkpath(locked));
    // Read and enter rights for the owner only, so nothing can be written into it.
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    // Restores write rights when the test ends, so that the folder can be removed afterwards.
    const auto unlock = qScopeGuard(
        [&] { QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
    // Where the probe still writes, the rights do not bind this process, and the rest cannot be
    // shown.
    if (writeFile(locked + u"/probe"_qs, "x"))
        QSKIP("this process may write into a folder without rights (root, or Windows)");
    result = run({u"--layout"_qs, locked, u"--url"_qs, u"@url"_qs});
    QCOMPARE(result.exitCode, ExitStatus::Failed);
    QVERIFY2(result.err.contains(u"Cannot write into the folder %1"_qs.arg(
                 QDir::toNativeSeparators(locked + u'/'))),
             qPrintable(result.err));
}

void tst_InstallCli::throughAProxy_data()
{
    // "@file:" in a password file as `echo` writes it, "@bare:" in one of the password alone,
    // "@env:" in the environment; none: no --proxy-user
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");  // empty: installed

    // The password the test proxy accepts.
    const QString right = QLatin1String(TestProxy::Password);
    QTest::newRow("password-file") << u"@file:"_qs + right << QString();
    QTest::newRow("password-file-without-a-line-end") << u"@bare:"_qs + right << QString();
    QTest::newRow("password-in-the-environment") << u"@env:"_qs + right << QString();
    // No --proxy-user: the proxy answers 407, and the run says so.
    QTest::newRow("no-login") << QString()
                              << u"The list of the suite's files could not be fetched: The "
                                 u"proxy @proxy asks for a login: HTTP 407 Proxy "
                                 u"Authentication Required."_qs;
    // A wrong password is refused, and the message names the user.
    QTest::newRow("wrong-password") << u"@file:guess"_qs
                                    << u"The list of the suite's files could not be fetched: "
                                       u"The proxy @proxy did not accept the login of velmar"_qs;
}

void tst_InstallCli::throughAProxy()
{
    QFETCH(QString, password);
    QFETCH(QString, message);
    // The proxy must be up before anything else; failure() says why it is not.
    const TestProxy proxy;
    QVERIFY2(proxy.isReady(), qPrintable(proxy.failure()));
    const QString log = m_served.workPath(u"install.log"_qs);
    QStringList arguments = {u"--folder"_qs, u"@folder"_qs,          u"--url"_qs, u"@url"_qs,
                             u"--proxy"_qs,  proxy.url().toString(), u"--log"_qs, log};
    // The text after the first colon, so "@file:guess" gives "guess". With no password at all,
    // indexOf gives -1, and mid(0) of an empty string is empty.
    const QString secret = password.mid(password.indexOf(u':') + 1);
    if (password.startsWith(u"@file:") || password.startsWith(u"@bare:")) {
        // The line end is no part of the password.
        const QString file = m_served.workPath(u"proxy-password"_qs);
        // Written with a line end for @file and without one for @bare; both must give the same
        // password.
        QVERIFY(writeFile(file, secret.toUtf8() + (password.startsWith(u"@file:") ? "\n" : "")));
        arguments << u"--proxy-user"_qs << QLatin1String(TestProxy::User)
                  << u"--proxy-password-file"_qs << file;
    } else if (password.startsWith(u"@env:")) {
        // Set in this process's environment, which the child inherits.
        qputenv("VELMAR_PROXY_PASSWORD", secret.toUtf8());
        arguments << u"--proxy-user"_qs << QLatin1String(TestProxy::User);
    }
    // The guard unsets the variable on every way out of the test, a failed check included.
    const auto forget = qScopeGuard([] { qunsetenv("VELMAR_PROXY_PASSWORD"); });

    const Run result = run(arguments);
    const QString logged = QString::fromUtf8(readFile(log));
    // The password never appears in the log or on standard error.
    QVERIFY(secret.isEmpty() || (!logged.contains(secret) && !result.err.contains(secret)));
    // In every row, the proxy saw at least one request.
    QVERIFY(!proxy.requests().isEmpty());
    if (!message.isEmpty()) {
        QCOMPARE(result.exitCode, ExitStatus::Failed);
        const QString expected = QString(message).replace(u"@proxy"_qs, proxy.url().toString());
        QVERIFY2(result.err.contains(expected), qPrintable(result.err));
        return;
    }
    QVERIFY2(result.exitCode == ExitStatus::Installed, qPrintable(result.err));
    // The log names the proxy and the user, but not the password.
    QVERIFY2(logged.contains(u"Proxy: %1, login of velmar."_qs.arg(proxy.url().toString())),
             qPrintable(logged));
    const QString difference = SuiteTree::compare(m_served.root(), folder() + u'/', 2);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // Every request went through the proxy: the listing and a chunk per file at least.
    QVERIFY(proxy.requests().size() > 3);
}

void tst_InstallCli::helpFitsTheTerminal_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("widest"); // the lines' width at most

    // widest is columns - 1, so no line reaches the last column.
    QTest::newRow("40-columns") << 40 << 39;
    QTest::newRow("80-columns") << 80 << 79;
    // Longer lines than this are hard to read: a wide terminal gets no wider help.
    QTest::newRow("200-columns") << 200 << 99;
}

// The help is broken at blanks to the terminal's width, so that the terminal breaks no word.
void tst_InstallCli::helpFitsTheTerminal()
{
#ifdef Q_OS_UNIX
    QFETCH(int, columns);
    QFETCH(int, widest);
    // A terminal of the row's width, carrying both output streams of --help.
    PseudoTerminal terminal(columns);
    if (!terminal.isOpen())
        QSKIP("no pseudo-terminal here");
    QProcess process;
    terminal.start(process, programFile(), {u"--help"_qs}, true);
    // No condition: the reading goes on until the program ends.
    const QString written = terminal.follow(process, nullptr, 60000);
    QCOMPARE(process.state(), QProcess::NotRunning);
    QCOMPARE(process.exitCode(), ExitStatus::Installed);
    // A terminal's output processing can end lines with CR LF, so line ends are made plain LF
    // before splitting.
    const QStringList lines = QString(written).replace(u"\r\n"_qs, u"\n"_qs).split(u'\n');
    // More than 20 lines, so the help really came through the terminal.
    QVERIFY(lines.size() > 20);
    int longest = 0;
    for (const QString &line : lines) {
        // Only an address or a path kept whole, to be copied, may be wider than the terminal.
        QVERIFY2(line.size() <= widest || line.contains(LiveUpdateSettings::DefaultUrl)
                     || line.contains(InstallDefaults::database_path()),
                 qPrintable(line));
        // After the loop, the longest line must come within 15 columns of the limit, above 64 at
        // 80 columns and above 84 at 200, to show the text uses the room it has.
        longest = std::max(longest, int(line.size()));
    }
    // As wide as there is room for.
    QCOMPARE_GT(longest, widest - 15);
#else
    // Pseudo-terminals are POSIX only; elsewhere the test skips.
    QSKIP("Gives the program a POSIX pseudo-terminal.");
#endif
}

void tst_InstallCli::failuresNameTheNextStep_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("step"); // "@ini" stands for velmar_install.ini beside the program

    // Both proxy rows expect the same advice: how to give a login the proxy accepts.
    const QString login = u"The proxy wants a login it accepts: its user with --proxy-user, the "
                          u"password in the file --proxy-password-file names"_qs;
    QTest::newRow("proxy-wants-a-login") << u"proxy-without-login"_qs << login;
    QTest::newRow("proxy-refuses-the-login") << u"proxy-wrong-password"_qs << login;
    // An unreachable --url address points the person to that option.
    QTest::newRow("unreachable-service-from-url")
        << u"url-option"_qs << u"Check the address given with --url."_qs;
    // An unreachable address from the settings file names that file, its key and its section.
    QTest::newRow("unreachable-service-from-settings")
        << u"url-setting"_qs << u"Check the address in @ini (url in section [liveupdate])"_qs;
}

// A run that cannot reach the service says which option or setting would get it there.
void tst_InstallCli::failuresNameTheNextStep()
{
    QFETCH(QString, cause);
    QFETCH(QString, step);

    // The proxy is started for every row, but only the proxy rows pass it to the program.
    const TestProxy proxy;
    QVERIFY2(proxy.isReady(), qPrintable(proxy.failure()));
    const QString ini = m_served.programFolder() + u"/velmar_install.ini"_qs;
    QStringList arguments = {u"--folder"_qs, u"@folder"_qs};
    // The proxy rows use the served address, reached through the proxy.
    if (cause.startsWith(u"proxy-"))
        arguments << u"--url"_qs << u"@url"_qs << u"--proxy"_qs << proxy.url().toString();
    if (cause == u"proxy-wrong-password") {
        const QString file = m_served.workPath(u"proxy-password"_qs);
        QVERIFY(writeFile(file, "guess\n"));
        arguments << u"--proxy-user"_qs << QLatin1String(TestProxy::User)
                  << u"--proxy-password-file"_qs << file;
    }
    if (cause == u"url-option")
        arguments << u"--url"_qs << closedPort().toString();
    // Only the settings give the address here; no --url is passed.
    if (cause == u"url-setting")
        QVERIFY(writeFile(ini, "[liveupdate]\nurl=" + closedPort().toEncoded() + "\n"));

    const Run result = run(arguments);
    QCOMPARE(result.exitCode, ExitStatus::Failed);
    // "@ini" becomes the native path of the settings file beside the program.
    const QString expected = QString(step).replace(u"@ini"_qs, QDir::toNativeSeparators(ini));
    QVERIFY2(result.err.contains(expected), qPrintable(result.err));
}

void tst_InstallCli::progressFitsTheTerminal_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("fileLine"); // 1: beside the bar at least once; 0: never; -1: either
    QTest::addColumn<bool>("done");    // the last drawing says so

    // At 20 columns there is room neither for the file name nor for "done" beside the bar.
    QTest::newRow("20-columns") << 20 << 0 << false;
    QTest::newRow("40-columns") << 40 << 0 << true;
    // -1: whether the file name shows at 60 columns is not checked.
    QTest::newRow("60-columns") << 60 << -1 << true;
    QTest::newRow("80-columns") << 80 << 1 << true;
    QTest::newRow("132-columns") << 132 << 1 << true;
}

// The bar is redrawn on one line of the terminal, however narrow: a line longer than the
// terminal wraps, and every redraw then leaves a line behind.
void tst_InstallCli::progressFitsTheTerminal()
{
#ifdef Q_OS_UNIX
    QFETCH(int, columns);
    QFETCH(int, fileLine);
    QFETCH(bool, done);
    PseudoTerminal terminal(columns);
    if (!terminal.isOpen())
        QSKIP("no pseudo-terminal here");
    QProcess process;
    // Only standard error is the terminal; standard output stays a pipe.
    terminal.start(process, programFile(),
                   {u"--folder"_qs, folder(), u"--url"_qs, m_served.url().toString()});
    const QString written = terminal.follow(process, nullptr, 60000);
    QCOMPARE(process.state(), QProcess::NotRunning);
    QVERIFY2(process.exitCode() == ExitStatus::Installed, qPrintable(written));

    const Bars bars = barsOf(written);
    QVERIFY2(!bars.drawn.isEmpty(), qPrintable(written));
    // All redraws stayed on one line: exactly one line carries bars.
    QCOMPARE(bars.lines, 1);
    for (const QString &drawing : bars.drawn)
        QVERIFY2(drawing.size() < columns, qPrintable(drawing));
    const QString downloading = u"Downloading "_qs;
    // fileLine -1 skips the file-name check.
    if (fileLine >= 0)
        QCOMPARE(!bars.drawn.filter(downloading).isEmpty(), fileLine == 1);
    // Full, and as wide as there is room for, up to 20.
    const QString full = u"["_qs + QString(qMin(20, columns - 8), u'#') + u"] 100%"_qs;
    // The last drawing is the full bar, min(20, columns - 8) hashes wide: 12 at 20 columns, and 20
    // from 28 columns up.
    QVERIFY2(bars.drawn.last().startsWith(full), qPrintable(bars.drawn.last()));
    QCOMPARE(bars.drawn.last().contains(u" done"_qs), done);
    // A finished bar gives no estimate of time left.
    QVERIFY(!bars.drawn.last().contains(u" left"_qs));
#else
    QSKIP("Gives the program a POSIX pseudo-terminal.");
#endif
}

// A run that ends before the tree came has no bar to show, not even an empty one.
void tst_InstallCli::noBarAfterAFolderThatCannotBeMade()
{
#ifdef Q_OS_UNIX
    // A file where the installation folder would be, so folder/sub cannot be made.
    QVERIFY(writeFile(folder(), "a file"));
    PseudoTerminal terminal(80);
    if (!terminal.isOpen())
        QSKIP("no pseudo-terminal here");
    QProcess process;
    terminal.start(process, programFile(),
                   {u"--folder"_qs, folder() + u"/sub"_qs, u"--url"_qs, m_served.url().toString()});
    const QString written = terminal.follow(process, nullptr, 60000);
    QCOMPARE(process.state(), QProcess::NotRunning);
    QCOMPARE(process.exitCode(), ExitStatus::Failed);
    QVERIFY2(written.contains(u"Error: "_qs), qPrintable(written));
    // The terminal received no bar drawing at all.
    QCOMPARE(barsOf(written).drawn, QStringList());
#else
    QSKIP("Gives the program a POSIX pseudo-terminal.");
#endif
}

// A download that stalls says so, and for how long, rather than a rate of nothing.
void tst_InstallCli::stallIsTold()
{
#ifdef Q_OS_UNIX
    FaultServer server;
    stallFirstChunk(server);
    PseudoTerminal terminal(80);
    if (!terminal.isOpen())
        QSKIP("no pseudo-terminal here");
    QProcess process;
    terminal.start(process, programFile(),
                   {u"--folder"_qs, folder(), u"--url"_qs, server.url().toString()});
    // The stalled program never ends on its own, so the guard kills it however the test leaves.
    const auto stop = qScopeGuard([&process] {
        process.kill();
        process.waitForFinished(10000);
    });
    // The bar at 0% overall and for the file, then "stalled" with a count of seconds, then the
    // file name.
    static const QRegularExpression Stalled(
        u"\\] +0% \\(file +0%\\) stalled \\d+ s Downloading f.bin"_qs);
    // Reads until the stalled drawing appears, for at most 30 s.
    const QString written = terminal.follow(
        process, [](const QString &text) { return Stalled.match(text).hasMatch(); }, 30000);
    QVERIFY2(Stalled.match(written).hasMatch(), qPrintable(written));
    // While nothing flows, no rate in bytes a second is drawn.
    QVERIFY(!written.contains(u"B/s"_qs));
#else
    QSKIP("Gives the program a POSIX pseudo-terminal.");
#endif
}

// The name the installation in `installed` drew for its login database, in DataBases.
static QString drawnLogin(const QString &installed)
{
    // The first Login_* file in DataBases, or an empty string when there is none, since value(0)
    // of an empty list is a default QString. `installed` ends in a slash.
    return QDir(installed + u"DataBases"_qs).entryList({u"Login_*"_qs}, QDir::Files).value(0);
}

void tst_InstallCli::verifiesAnInstallation_data()
{
    QTest::addColumn<QString>("change"); // done to the installation before the check
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said"); // on standard output, or error when it fails

    const int damaged = ExitStatus::Damaged;
    // The message for an intact installation states its file count, 13 for this suite.
    QTest::newRow("intact") << QString() << int(ExitStatus::Installed)
                            << u"is intact: 13 files as installed."_qs;
    QTest::newRow("file-removed") << u"remove a.txt"_qs << damaged << u"Missing: a.txt\n"_qs;
    QTest::newRow("file-changed-same-length")
        << u"flip B.bin"_qs << damaged << u"Changed: B.bin\n"_qs;
    QTest::newRow("file-grown") << u"grow empty.dat"_qs << damaged << u"Changed: empty.dat\n"_qs;
#ifdef Q_OS_UNIX
    // a.txt is replaced by a symbolic link to its own moved bytes. The content reads the same, yet
    // the check must report it changed.
    QTest::newRow("link-in-place-of-a-file")
        << u"link a.txt"_qs << damaged << u"Changed: a.txt\n"_qs;
#endif
    // The login database changes in use; the check says so and still reports the installation as
    // installed.
    QTest::newRow("data-changed-by-the-suite") << u"flip login"_qs << int(ExitStatus::Installed)
                                               << u"Changed by the suite, the site's data: "_qs;
    // An edited configuration is noted, but it does not count as damage.
    QTest::newRow("configuration-edited")
        << u"edit VelmarStart.ini"_qs << int(ExitStatus::Installed)
        << u"Edited since the installation, a configuration file: VelmarStart.ini\n"_qs;
    // Without the record, the folder counts as holding nothing installed.
    QTest::newRow("no-record") << u"remove the record"_qs << int(ExitStatus::NothingInstalled)
                               << u"holds no installation: it has no record"_qs;
    // An unreadable record is a failure, and the message names the record file.
    QTest::newRow("record-not-json")
        << u"spoil the record"_qs << int(ExitStatus::Failed) << u".velmar_install.record"_qs;
}

void tst_InstallCli::verifiesAnInstallation()
{
    QFETCH(QString, change);
    QFETCH(int, status);
    QFETCH(QString, said);

    const Run install = run({u"--folder"_qs, u"@folder"_qs, u"--url"_qs, u"@url"_qs});
    QVERIFY2(install.exitCode == ExitStatus::Installed, qPrintable(install.err));
    const QString installed = folder() + u'/';
    // Flips the lowest bit of the middle byte, keeping the length.
    const auto flip = [](const QString &path) {
        QByteArray bytes = readFile(path);
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 1);
        return writeFile(path, bytes);
    };
    // The drawn login database name, for the "flip login" row.
    const QString login = drawnLogin(installed);
    if (change == u"remove a.txt")
        QVERIFY(QFile::remove(installed + u"a.txt"_qs));
    else if (change == u"flip B.bin")
        QVERIFY(flip(installed + u"B.bin"_qs));
    else if (change == u"grow empty.dat")
        QVERIFY(writeFile(installed + u"empty.dat"_qs, "x"));
    else if (change == u"link a.txt")
        QVERIFY(QFile::rename(installed + u"a.txt"_qs, installed + u"a.moved"_qs)
                && QFile::link(installed + u"a.moved"_qs, installed + u"a.txt"_qs));
    else if (change == u"flip login")
        QVERIFY(flip(installed + u"DataBases/"_qs + login));
    else if (change == u"edit VelmarStart.ini")
        QVERIFY(writeFile(installed + u"VelmarStart.ini"_qs,
                          readFile(installed + u"VelmarStart.ini"_qs) + "; by the admin\n"));
    else if (change == u"remove the record")
        QVERIFY(QFile::remove(installed + InstallRecord::FileName));
    else if (change == u"spoil the record")
        QVERIFY(writeFile(installed + InstallRecord::FileName, "{ not json"));

    const Run check = run({u"--verify"_qs, u"--folder"_qs, u"@folder"_qs});
    QCOMPARE(check.exitCode, status);
    // Reports of an intact or damaged installation go to standard output; a check that cannot be
    // made reports on standard error.
    const QString &text =
        status == ExitStatus::Installed || status == ExitStatus::Damaged ? check.out : check.err;
    // said is put in native separators, for the rows whose text holds a path.
    QVERIFY2(text.contains(QDir::toNativeSeparators(said)), qPrintable(check.out + check.err));
    // A damaged installation points the person to --repair.
    if (status == ExitStatus::Damaged)
        QVERIFY2(check.out.contains(u"--repair"_qs), qPrintable(check.out));
}

void tst_InstallCli::repairsWhatIsMissingOrChanged()
{
    // Installed in English with only ascHotel, choices the repair must keep without being told.
    const Run install = run({u"--folder"_qs, u"@folder"_qs, u"--url"_qs, u"@url"_qs,
                             u"--language"_qs, u"en"_qs, u"--shortcuts"_qs, u"ascHotel"_qs});
    QVERIFY2(install.exitCode == ExitStatus::Installed, qPrintable(install.err));
    const QString installed = folder() + u'/';
    const QString login = u"DataBases/"_qs + drawnLogin(installed);
    // Five kinds of damage follow: a missing file, a changed one, an edited configuration, a
    // missing language file, and the site's own login data.
    QVERIFY(QFile::remove(installed + u"Level1/Level2/deep.txt"_qs));
    QVERIFY(writeFile(installed + u"B.bin"_qs, "spoilt"));
    const QByteArray edited = readFile(installed + u"VelmarStart.ini"_qs) + "; by the admin\n";
    QVERIFY(writeFile(installed + u"VelmarStart.ini"_qs, edited));
    QVERIFY(QFile::remove(installed + u"Language/information.ini"_qs));
    QVERIFY(writeFile(installed + login, "the site's logins"));

    const QString log = m_served.workPath(u"repair.log"_qs);
    // --repair is given no choices, so it must take them from the record.
    const Run repair = run(
        {u"--repair"_qs, u"--folder"_qs, u"@folder"_qs, u"--url"_qs, u"@url"_qs, u"--log"_qs, log});
    QVERIFY2(repair.exitCode == ExitStatus::Installed, qPrintable(repair.err));
    QCOMPARE(repair.out,
             u"Repaired the installation in "_qs + QDir::toNativeSeparators(installed) + u'\n');
    // What was damaged came again; the rest was not asked for.
    QCOMPARE(readFile(installed + u"B.bin"_qs), readFile(m_served.root() + u"/B.bin"_qs));
    // deep.txt comes back with the suite's content.
    QCOMPARE(readFile(installed + u"Level1/Level2/deep.txt"_qs), QByteArray("deep"));
    const QStringList lines = logLines(log);
    // a.txt was found intact and was not fetched.
    QVERIFY2(
        lines.contains(u"Intact: %1."_qs.arg(QDir::toNativeSeparators(installed + u"a.txt"_qs))),
        qPrintable(lines.join(u'\n')));
    QVERIFY(lines.filter(u"Received %1"_qs.arg(QDir::toNativeSeparators(installed + u"a.txt"_qs)))
                .isEmpty());
    // The edited configuration and the site's data stay; the missing language file is written
    // again, in the installation's own language.
    QCOMPARE(readFile(installed + u"VelmarStart.ini"_qs), edited);
    // The site's logins stay as the site wrote them.
    QCOMPARE(readFile(installed + login), QByteArray("the site's logins"));
    QVERIFY(lines.contains(
        u"Kept %1 as it is: a configuration file edited since the installation is not replaced."_qs
            .arg(QDir::toNativeSeparators(installed + u"VelmarStart.ini"_qs))));
    // The language file is written again in English, the language the installation was made with.
    QCOMPARE(readFile(installed + u"Language/information.ini"_qs),
             readFile(m_served.root() + u"/Options/Languages/en/information.ini"_qs));

    const Run check = run({u"--verify"_qs, u"--folder"_qs, u"@folder"_qs});
    // After the repair, the check finds the installation intact.
    QVERIFY2(check.exitCode == ExitStatus::Installed, qPrintable(check.out));
    // Still edited, for the next repair or update to leave alone.
    QVERIFY2(check.out.contains(u"a configuration file: VelmarStart.ini"_qs),
             qPrintable(check.out));
}

// A repair restores the build that is installed: where the service offers another one by now,
// it fetches nothing, says an update is needed, and the record keeps the version on the disk.
void tst_InstallCli::repairOfABuildNoLongerOffered()
{
    const QString language = u"Options\\Languages\\bg\\information.ini"_qs;
    const dir_info tree = remoteFolder(
        QString(), {remoteFile(u"a.txt"_qs, 4), remoteFile(u"b.txt"_qs, 4)},
        {remoteFolder(u"Options"_qs, {},
                      {remoteFolder(u"Languages"_qs, {},
                                    {remoteFolder(u"bg"_qs, {remoteFile(language, 4)})})})});
    QString version = u"6.12"_qs;
    int chunks = 0;
    FaultServer server;
    server.setVersionScripted(true);
    server.setAnswer([&](const FaultServer::Request &request) {
        // Version queries get the current value of `version`, which the test changes between runs.
        if (request.header("SOAPAction").endsWith("/get_live_update_version\""))
            return versionReply(version);
        if (!request.body.contains("get_stream"))
            return listingReply(tree);
        // Counts chunk requests, to show that the repair fetches nothing.
        ++chunks;
        return chunkReply(request.body.contains("a.txt")   ? "aaaa"
                          : request.body.contains("b.txt") ? "bbbb"
                                                           : "lang");
    });
    // Installed as 6.12; b.txt is then removed, to give the repair something to restore.
    QCOMPARE(runAgainst(server).exitCode, ExitStatus::Installed);
    QVERIFY(QFile::remove(folder() + u"/b.txt"_qs));

    // The service now names 6.13, so a repair of the installed build must refuse.
    version = u"6.13"_qs;
    chunks = 0;
    const Run repair = runAgainst(server, {u"--repair"_qs});
    QCOMPARE(repair.exitCode, ExitStatus::Failed);
    QVERIFY2(repair.err.contains(u"Update the installation instead"_qs), qPrintable(repair.err));
    // No chunk was requested: the repair stopped before fetching.
    QCOMPARE(chunks, 0);
    QVERIFY(!QFileInfo::exists(folder() + u"/b.txt"_qs));
    const std::optional<InstallRecord> record = InstallRecord::read(folder() + u'/');
    QVERIFY(record);
    // The record still names the version on the disk.
    QCOMPARE(record->version, u"6.12"_qs);
}

void tst_InstallCli::updatesOnlyWhatChanged()
{
    const QString tree = m_served.workPath(u"tree"_qs);
    QVERIFY(TestSupport::copyTree(m_served.root(), tree).isEmpty());
    const QString installed = folder() + u'/';
    {
        const auto mirror = ServerProcess::mirror(tree);
        QVERIFY2(mirror->isReady(), qPrintable(mirror->output()));
        const Run first = run(
            {u"--folder"_qs, u"@folder"_qs, u"--url"_qs, u"@url"_qs, u"--language"_qs, u"ru"_qs},
            mirror->url());
        QVERIFY2(first.exitCode == ExitStatus::Installed, qPrintable(first.err));
    }
    // The service changes a file within its length, adds one and drops two, one of which the
    // site changed meanwhile; the site also keeps a file of its own beside the installation's.
    QByteArray bytes = readFile(tree + u"/B.bin"_qs);
    // Byte 7 flipped, so B.bin keeps its length.
    bytes[7] = char(bytes[7] ^ 1);
    QVERIFY(writeFile(tree + u"/B.bin"_qs, bytes));
    QVERIFY(writeFile(tree + u"/Level1/new.txt"_qs, "new"));
    QVERIFY(QFile::remove(tree + u"/a.txt"_qs));
    QVERIFY(QFile::remove(tree + u"/midas.dll"_qs));
    // midas.dll is both dropped by the service and changed on site.
    QVERIFY(writeFile(installed + u"midas.dll"_qs, "patched on site"));
    // A file the installation never had.
    QVERIFY(writeFile(installed + u"site-notes.txt"_qs, "ours"));

    const auto mirror = ServerProcess::mirror(tree);
    QVERIFY2(mirror->isReady(), qPrintable(mirror->output()));
    const QString log = m_served.workPath(u"update.log"_qs);
    const Run update = run(
        {u"--folder"_qs, u"@folder"_qs, u"--url"_qs, u"@url"_qs, u"--log"_qs, log}, mirror->url());
    QVERIFY2(update.exitCode == ExitStatus::Installed, qPrintable(update.err));
    QCOMPARE(update.out,
             u"Updated the installation in "_qs + QDir::toNativeSeparators(installed) + u'\n');
    const QStringList lines = logLines(log);
    const QString all = lines.join(u'\n');
    // Fetched: the changed file and the new one, and the login database of the other Firebird
    // version, which no installation keeps.
    const QStringList received = lines.filter(QRegularExpression(u"^Received "_qs));
    // Exactly three files are received: B.bin, Level1/new.txt and the other version's login
    // database.
    QCOMPARE(received.size(), 3);
    QVERIFY2(all.contains(u"Received %1"_qs.arg(QDir::toNativeSeparators(installed + u"B.bin"_qs))),
             qPrintable(all));
    QVERIFY2(all.contains(
                 u"Received %1"_qs.arg(QDir::toNativeSeparators(installed + u"Level1/new.txt"_qs))),
             qPrintable(all));
    // A file with a Cyrillic path, unchanged, is confirmed up to date.
    QVERIFY2(all.contains(u"Up to date: %1."_qs.arg(
                 QDir::toNativeSeparators(installed + u"Кирилица/файл.txt"_qs))),
             qPrintable(all));
    QCOMPARE(readFile(installed + u"B.bin"_qs), bytes);
    QCOMPARE(readFile(installed + u"Level1/new.txt"_qs), QByteArray("new"));
    // Of what the service dropped, what the site changed stays; so does what is not the
    // installation's, and the installation's own language.
    QVERIFY(!QFileInfo::exists(installed + u"a.txt"_qs));
    // a.txt, dropped by the service and unchanged on site, is removed and logged.
    QVERIFY2(all.contains(u"Removed %1: the service no longer lists it."_qs.arg(
                 QDir::toNativeSeparators(installed + u"a.txt"_qs))),
             qPrintable(all));
    // Dropped by the service but changed on site, so it is kept.
    QCOMPARE(readFile(installed + u"midas.dll"_qs), QByteArray("patched on site"));
    QCOMPARE(readFile(installed + u"site-notes.txt"_qs), QByteArray("ours"));
    // Without --language, the language stays Russian.
    QCOMPARE(readFile(installed + u"Language/information.ini"_qs),
             readFile(tree + u"/Options/Languages/ru/information.ini"_qs));

    const Run check = run({u"--verify"_qs, u"--folder"_qs, u"@folder"_qs});
    QVERIFY2(check.exitCode == ExitStatus::Installed, qPrintable(check.out));
    const std::optional<InstallRecord> record = InstallRecord::read(installed);
    // The record gains new.txt and loses both dropped files, midas.dll too, even though it stays
    // on the disk.
    QVERIFY(record && record->files.contains(u"Level1/new.txt"_qs)
            && !record->files.contains(u"a.txt"_qs) && !record->files.contains(u"midas.dll"_qs));
}

void tst_InstallCli::updateOnAListingThatDropsMostOfIt_data()
{
    // "*" matches no relative path, so every file is removed from the tree.
    QTest::addColumn<QStringList>("left"); // the files the service still lists ("*": none)
    QTest::addColumn<bool>("allowed");     // --allow-removal

    QTest::newRow("nothing-listed") << QStringList{u"*"_qs} << false;
    QTest::newRow("one-file-listed") << QStringList{u"a.txt"_qs} << false;
    QTest::newRow("one-file-listed-allowed") << QStringList{u"a.txt"_qs} << true;
}

// A listing that leaves out most of the installation is more likely a service in trouble than a
// suite that shrank: the update changes nothing on its word, unless it is told to.
void tst_InstallCli::updateOnAListingThatDropsMostOfIt()
{
    QFETCH(QStringList, left);
    QFETCH(bool, allowed);
    const QString tree = m_served.workPath(u"tree"_qs);
    // Installs from a copy of the suite that the test then cuts down.
    const QString made = installFromCopy(tree);
    QVERIFY2(made.isEmpty(), qPrintable(made));
    const QString installed = folder() + u'/';
    // The record's bytes before the update, to show that a refused update leaves it unchanged.
    const QByteArray recordBefore = readFile(installed + InstallRecord::FileName);
    QDirIterator files(tree, QDir::Files, QDirIterator::Subdirectories);
    // Removes every served file whose relative path is not in `left`, the language files included.
    while (files.hasNext()) {
        const QString path = files.next();
        if (!left.contains(QDir(tree).relativeFilePath(path)))
            QVERIFY(QFile::remove(path));
    }

    const auto mirror = ServerProcess::mirror(tree);
    QVERIFY2(mirror->isReady(), qPrintable(mirror->output()));
    QStringList arguments = {u"--folder"_qs, u"@folder"_qs, u"--url"_qs, u"@url"_qs};
    if (allowed)
        arguments << u"--allow-removal"_qs;
    const Run update = run(arguments, mirror->url());
    // With --allow-removal, the files no longer listed go, and a.txt, still listed, stays.
    if (allowed) {
        QVERIFY2(update.exitCode == ExitStatus::Installed, qPrintable(update.err));
        QVERIFY(!QFileInfo::exists(installed + u"B.bin"_qs));
        QVERIFY(QFileInfo::exists(installed + u"a.txt"_qs));
        return;
    }
    // Without it, the run fails and names the option that would allow the removals.
    QCOMPARE(update.exitCode, ExitStatus::Failed);
    QVERIFY2(update.err.contains(u"--allow-removal"_qs), qPrintable(update.err));
    // Nothing was fetched or removed, and the record is as it was.
    QCOMPARE(readFile(installed + InstallRecord::FileName), recordBefore);
    // The installation still checks as intact.
    const Run check = run({u"--verify"_qs, u"--folder"_qs, u"@folder"_qs});
    QVERIFY2(check.exitCode == ExitStatus::Installed, qPrintable(check.out));
}

// An update that did not get every file has still changed the folder: what it fetched is
// recorded, and what it could not fetch keeps what the record had, so that a check finds the
// installation as it is on the disk.
void tst_InstallCli::partialUpdateRecordsWhatItChanged()
{
    const QString language = u"Options\\Languages\\bg\\information.ini"_qs;
    // A listing of a.txt and b.txt of the given length, plus the 4-byte bg language file.
    const auto treeOf = [&language](qint64 length) {
        return remoteFolder(
            QString(), {remoteFile(u"a.txt"_qs, length), remoteFile(u"b.txt"_qs, length)},
            {remoteFolder(u"Options"_qs, {},
                          {remoteFolder(u"Languages"_qs, {},
                                        {remoteFolder(u"bg"_qs, {remoteFile(language, 4)})})})});
    };
    dir_info tree = treeOf(4);
    QByteArray a = "aaaa";
    QByteArray b = "bbbb";
    bool cut = false; // b.txt comes short, once, then ends
    FaultServer server;
    server.setAnswer([&](const FaultServer::Request &request) {
        if (!request.body.contains("get_stream"))
            return listingReply(tree);
        if (request.body.contains("a.txt"))
            return chunkReply(a);
        // Before the cut, b.txt comes whole. After it, the first request gets the first two bytes
        // and empties b, so every later request gets nothing.
        if (request.body.contains("b.txt"))
            return chunkReply(!cut ? b : std::exchange(b, QByteArray()).left(2));
        return chunkReply("lang");
    });
    // The first installation, with four-byte files.
    QCOMPARE(runAgainst(server).exitCode, ExitStatus::Installed);

    // The listing now gives five bytes per file, and the chunks give the new contents.
    tree = treeOf(5);
    a = "AAAAA";
    b = "BBBBB";
    cut = true;
    // a.txt arrives but b.txt comes short, so the update fails.
    QCOMPARE(runAgainst(server).exitCode, ExitStatus::Failed);
    QCOMPARE(readFile(folder() + u"/a.txt"_qs), QByteArray("AAAAA"));
    // b.txt keeps its old four bytes.
    QCOMPARE(readFile(folder() + u"/b.txt"_qs), QByteArray("bbbb"));
    const Run check = run({u"--verify"_qs, u"--folder"_qs, u"@folder"_qs});
    // The check passes, so the record matches the disk: the new a.txt and the old b.txt.
    QVERIFY2(check.exitCode == ExitStatus::Installed, qPrintable(check.out + check.err));
}

// A site publishes a new build while a workstation installs the old one: the run does not say
// "Installed" over files of two builds, and the same command run again installs the new one.
void tst_InstallCli::buildPublishedDuringTheRun()
{
    const QString language = u"Options\\Languages\\bg\\information.ini"_qs;
    const auto treeOf = [&language](qint64 length) {
        return remoteFolder(
            QString(), {remoteFile(u"a.txt"_qs, length)},
            {remoteFolder(u"Options"_qs, {},
                          {remoteFolder(u"Languages"_qs, {},
                                        {remoteFolder(u"bg"_qs, {remoteFile(language, 4)})})})});
    };
    QByteArray a = "aaaa";
    // Counts listing requests across both runs.
    int listings = 0;
    FaultServer server;
    server.setAnswer([&](const FaultServer::Request &request) {
        if (!request.body.contains("get_stream")) {
            // The new build is out once the run has listed the old one.
            if (++listings == 2)
                a = "AAAAA";
            // The listed length follows a's current size, so from the second listing on it names
            // five bytes.
            return listingReply(treeOf(a.size()));
        }
        // Chunks serve a's current content.
        return chunkReply(request.body.contains("a.txt") ? a : QByteArray("lang"));
    });
    const Run first = runAgainst(server);
    // The first run sees the listing change between its two listings and fails with a message.
    QCOMPARE(first.exitCode, ExitStatus::Failed);
    QVERIFY2(first.err.contains(u"changed the suite's files while they were being fetched"_qs),
             qPrintable(first.err));
    // The failed run writes no record.
    QVERIFY(!QFileInfo::exists(folder() + u'/' + InstallRecord::FileName));

    // The same command again: the listings agree now, and a.txt is the new five bytes.
    const Run again = runAgainst(server);
    QVERIFY2(again.exitCode == ExitStatus::Installed, qPrintable(again.err));
    QCOMPARE(readFile(folder() + u"/a.txt"_qs), QByteArray("AAAAA"));
}

// The service lists a folder where the installation has a file of its own, and a file where
// it has a folder: the update puts the new ones in their places, and not for ever fails on them.
void tst_InstallCli::updateTurnsAFileIntoAFolderAndBack()
{
    const QString tree = m_served.workPath(u"tree"_qs);
    const QString made = installFromCopy(tree);
    QVERIFY2(made.isEmpty(), qPrintable(made));
    const QString installed = folder() + u'/';
    // In the served copy, a.txt becomes a folder holding inner.txt, and the folder Level1 becomes
    // a file.
    QVERIFY(QFile::remove(tree + u"/a.txt"_qs));
    QVERIFY(writeFile(tree + u"/a.txt/inner.txt"_qs, "inner"));
    QVERIFY(QDir(tree + u"/Level1"_qs).removeRecursively());
    QVERIFY(writeFile(tree + u"/Level1"_qs, "now a file"));

    const auto mirror = ServerProcess::mirror(tree);
    QVERIFY2(mirror->isReady(), qPrintable(mirror->output()));
    const Run update = run({u"--folder"_qs, u"@folder"_qs, u"--url"_qs, u"@url"_qs}, mirror->url());
    QVERIFY2(update.exitCode == ExitStatus::Installed, qPrintable(update.err));
    // The new folder stands where the file was, and the file where the folder was.
    QCOMPARE(readFile(installed + u"a.txt/inner.txt"_qs), QByteArray("inner"));
    QCOMPARE(readFile(installed + u"Level1"_qs), QByteArray("now a file"));
    const Run check = run({u"--verify"_qs, u"--folder"_qs, u"@folder"_qs});
    // The check passes, so the record follows the new shapes.
    QVERIFY2(check.exitCode == ExitStatus::Installed, qPrintable(check.out + check.err));
}

void tst_InstallCli::aFolderWithAnInstallation_data()
{
    QTest::addColumn<QStringList>("arguments"); // of the second run
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said"); // on standard output, or error when it fails

    const QStringList f = {u"--folder"_qs, u"@folder"_qs, u"--url"_qs, u"@url"_qs};
    // Choices other than the installation's are refused as a usage error that points to --afresh.
    QTest::newRow("other-choices")
        << f + QStringList{u"--mode"_qs, u"client"_qs, u"--server"_qs, u"srv"_qs}
        << int(ExitStatus::Usage)
        << u"holds an installation, which a run brings up to date with "
           u"the choices it was made with; --mode is for a new one "
           u"(add --afresh to install anew)."_qs;
    // --afresh installs anew in English.
    QTest::newRow("afresh") << f + QStringList{u"--afresh"_qs, u"--language"_qs, u"en"_qs}
                            << int(ExitStatus::Installed) << u"Installed into "_qs;
    // A subfolder of the installation holds none, so there is nothing to repair.
    QTest::newRow("repair-of-nothing")
        << QStringList{u"--repair"_qs, u"--folder"_qs, u"@folder/elsewhere"_qs, u"--url"_qs,
                       u"@url"_qs}
        << int(ExitStatus::NothingInstalled) << u"holds no installation to repair"_qs;
}

void tst_InstallCli::aFolderWithAnInstallation()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, said);

    const Run first = run({u"--folder"_qs, u"@folder"_qs, u"--url"_qs, u"@url"_qs});
    QVERIFY2(first.exitCode == ExitStatus::Installed, qPrintable(first.err));
    const Run second = run(arguments);
    QCOMPARE(second.exitCode, status);
    // Success text goes to standard output, refusals to standard error.
    QVERIFY2((status == ExitStatus::Installed ? second.out : second.err).contains(said),
             qPrintable(second.out + second.err));
    if (status == ExitStatus::Installed) {
        // Anew, with the choices given: every file again.
        QCOMPARE(readFile(folder() + u"/Language/information.ini"_qs),
                 readFile(m_served.root() + u"/Options/Languages/en/information.ini"_qs));
        // The record now names English.
        const std::optional<InstallRecord> record = InstallRecord::read(folder() + u'/');
        QVERIFY(record && record->choices.language == u"en"_qs);
    }
}

void tst_InstallCli::uninstalls_data()
{
    QTest::addColumn<QStringList>("more"); // arguments besides --uninstall --folder
    QTest::addColumn<QString>("change");   // done to the installation before
    QTest::addColumn<int>("status");
    // Special values: "@login" stands for the drawn login database, "@all" for the folder left as
    // it was, and "@outside" for the linked folder's content left intact.
    QTest::addColumn<QStringList>("left"); // what stays of the folder, relative and sorted

    // "@login" is replaced by the drawn name in uninstalls().
    const QString login = u"DataBases/@login"_qs;
    // Without --remove-data, the DataBases folder and its login database stay.
    QTest::newRow("everything-but-the-data")
        << QStringList() << QString() << int(ExitStatus::Installed)
        << QStringList{u"DataBases"_qs, login};
    // With --remove-data, the whole folder goes.
    QTest::newRow("the-data-too") << QStringList{u"--remove-data"_qs} << QString()
                                  << int(ExitStatus::Installed) << QStringList();
    // The changed a.txt and the site's notes.txt stay.
    QTest::newRow("changed-file-and-a-file-of-the-site")
        << QStringList{u"--remove-data"_qs} << u"change a.txt, add notes.txt"_qs
        << int(ExitStatus::Installed) << QStringList{u"a.txt"_qs, u"notes.txt"_qs};
    // Removed at once where the system allows, else as Windows next starts.
    QTest::newRow("file-held-open")
        << QStringList{u"--remove-data"_qs} << u"hold B.bin open"_qs
        << int(ExitStatus::RestartNeeded)
        << (ExitStatus::RestartNeeded == ExitStatus::Installed ? QStringList()
                                                               : QStringList{u"B.bin"_qs});
    // Of the folder the programs that remove the installation are left in, only they go.
    QTest::newRow("a-file-among-the-removers")
        << QStringList{u"--remove-data"_qs} << u"add a file among the removers"_qs
        << int(ExitStatus::Installed)
        << QStringList{u".velmar_uninstall"_qs, u".velmar_uninstall/mine.txt"_qs};
    // Where the record's copy is kept apart (Windows), the removal goes by that copy.
    if (system_lists_installations())
        QTest::newRow("folder's-record-gone")
            << QStringList() << u"remove the record"_qs << int(ExitStatus::Installed)
            << QStringList{u"DataBases"_qs, login};
    else
        QTest::newRow("nothing-installed")
            << QStringList() << u"remove the record"_qs << int(ExitStatus::NothingInstalled)
            << QStringList{u"@all"_qs};
#ifdef Q_OS_UNIX
    // The record is no more to be trusted than its folder: nothing goes through a link there.
    QTest::newRow("folder-replaced-by-a-link")
        << QStringList{u"--remove-data"_qs} << u"link Level1 elsewhere"_qs
        << int(ExitStatus::Failed) << QStringList{u"@outside"_qs};
#endif
}

void tst_InstallCli::uninstalls()
{
    QFETCH(QStringList, more);
    QFETCH(QString, change);
    QFETCH(int, status);
    QFETCH(QStringList, left);

    const Run install = run({u"--folder"_qs, u"@folder"_qs, u"--url"_qs, u"@url"_qs});
    QVERIFY2(install.exitCode == ExitStatus::Installed, qPrintable(install.err));
    const QString installed = folder() + u'/';
    // Drawn before any change, for the "@login" placeholder.
    const QString login = drawnLogin(installed);
    // Opened only in the held-open row, and held until the removal has run.
    QFile held(installed + u"B.bin"_qs);
    if (change.contains(u"change a.txt"_qs))
        QVERIFY(writeFile(installed + u"a.txt"_qs, "edited"));
    if (change.contains(u"add notes.txt"_qs))
        QVERIFY(writeFile(installed + u"notes.txt"_qs, "the site's"));
    if (change == u"hold B.bin open")
        QVERIFY(held.open(QIODevice::ReadOnly));
    if (change == u"add a file among the removers")
        QVERIFY(writeFile(installed + u".velmar_uninstall/mine.txt"_qs, "mine"));
    if (change == u"remove the record")
        QVERIFY(QFile::remove(installed + InstallRecord::FileName));
    // In the link row, Level1 is moved outside the folder and a link put in its place.
    const QString outside = m_served.workPath(u"outside"_qs);
    if (change == u"link Level1 elsewhere")
        QVERIFY(QDir().rename(installed + u"Level1"_qs, outside)
                && QFile::link(outside, installed + u"Level1"_qs));
    // The entries before the removal, for the row that must leave them all.
    const QStringList before = SuiteTree::entries(installed);

    const QString log = m_served.workPath(u"uninstall.log"_qs);
    const Run removal =
        run(QStringList{u"--uninstall"_qs, u"--folder"_qs, u"@folder"_qs, u"--log"_qs, log} + more);
    QCOMPARE(removal.exitCode, status);
    // The held file is let go only after the removal ran.
    held.close();
    for (QString &entry : left)
        entry.replace(u"@login"_qs, login);
    // The link row: the moved folder's file is intact, and the refusal names the link.
    if (left == QStringList{u"@outside"_qs}) {
        QCOMPARE(readFile(outside + u"/Level2/deep.txt"_qs), QByteArray("deep"));
        QVERIFY2(removal.err.contains(u"a folder on its way is a link"_qs), qPrintable(removal.err));
        return;
    }
    // Nothing installed, so every entry is as it was.
    if (left == QStringList{u"@all"_qs}) {
        QCOMPARE(SuiteTree::entries(installed), before);
        return;
    }
    // An empty list means the folder itself must be gone.
    if (left.isEmpty()) {
        QVERIFY2(!QFileInfo::exists(installed), qPrintable(SuiteTree::entries(installed).join(u", ")));
    } else {
        QCOMPARE(SuiteTree::entries(installed), left);
    }
    const QStringList lines = logLines(log);
    // The log's last line gives the outcome and its exit status.
    QCOMPARE(lines.constLast(),
             u"Finished: %1; exit status %2."_qs
                 .arg(status == ExitStatus::Installed ? u"Removed"_qs : u"RestartNeeded"_qs)
                 .arg(status));
    // A changed file is kept, and standard output says so.
    if (change.contains(u"change a.txt"_qs))
        QVERIFY2(removal.out.contains(u"Kept %1: it changed since the installation.\n"_qs.arg(
                     QDir::toNativeSeparators(installed + u"a.txt"_qs))),
                 qPrintable(removal.out));
    // Only where the restart status differs from Installed does the run list the file held open.
    if (status == ExitStatus::RestartNeeded && status != ExitStatus::Installed)
        QVERIFY2(removal.out.contains(u"In use, removed when Windows next starts: %1\n"_qs.arg(
                     QDir::toNativeSeparators(installed + u"B.bin"_qs))),
                 qPrintable(removal.out));
    // Nothing is left to remove.
    QCOMPARE(run({u"--uninstall"_qs, u"--folder"_qs, u"@folder"_qs}).exitCode,
             int(ExitStatus::NothingInstalled));
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, which gives the event loop the servers and
// processes need.
QTEST_GUILESS_MAIN(tst_InstallCli)
#include "tst_install_cli.moc"
