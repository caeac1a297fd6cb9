/*
 * Tests plan_files, which turns the service's listing tree into an InstallPlan of file jobs and
 * folders to make, along with file_count and calculate_all_file_size over the same kind of tree.
 * Each test builds a tree with remoteFolder and remoteFile inside a fresh temporary folder. It
 * plans that tree with an optional journal from an earlier run and a login-database setting, then
 * checks the order of the jobs, their targets, refusals, kept-in-place flags and resume points.
 * The jobs carry full target paths, so targetsOf cuts off the folder prefix and the rows can
 * compare relative paths.
 */
#include "InstallTestSupport.h"
#include "installer/plan/InstallPlan.h"
#include "installer/report/InstallLogLines.h"
#include "liveupdate/liveUpdateTypes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace InstallTestSupport;

namespace {

// The stored name of the login database, passed as the plan's login setting in most tests; a
// listed database that is kept is stored under this name instead of its listed one.
const QString LoginName = QStringLiteral("Login_1234567.vs");

// Each job as the test reads it: its target relative to `folder`, "refused" for a refused one.
QStringList targetsOf(const InstallPlan &plan, const QString &folder)
{
    QStringList targets;
    // mid(folder.size()) works because every planned target starts with `folder`, which ends with
    // a separator: folder "/tmp/x/" and target "/tmp/x/there/c" give "there/c", and
    // fromNativeSeparators turns any backslashes into slashes.
    for (const std::unique_ptr<FileJob> &job : plan.jobs)
        targets << (job->refused.isEmpty()
                        ? QDir::fromNativeSeparators(job->target().mid(folder.size()))
                        : u"refused"_qs);
    return targets;
}

} // namespace

class tst_InstallPlan : public QObject
{
    Q_OBJECT

private slots:
    void keepsTheLoginDatabaseAsAsked_data();
    void keepsTheLoginDatabaseAsAsked();
    void filesComeBeforeSubfolders();
    void refusedNamesStandInTheirPlace();
    void namesTheInstallationKeepsAreRefused_data();
    void namesTheInstallationKeepsAreRefused();
    void reusesWhatAnEarlierRunLeft_data();
    void reusesWhatAnEarlierRunLeft();
    void sizesOfTheTree();
};

// A database listed under DataBases is kept only when its extension, in any case, matches the
// Firebird version: .GDB for 2, .FB4 for 4. It is then stored under loginName, and the other
// extension is dropped. A name that only starts like one is an ordinary file, and with no login
// name (a layout) both extensions are kept under their own names.
void tst_InstallPlan::keepsTheLoginDatabaseAsAsked_data()
{
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("loginName"); // empty: a layout
    QTest::addColumn<int>("firebirdVersion");
    QTest::addColumn<QString>("storedAs"); // empty: dropped

    QTest::newRow("gdb-for-2") << u"LOGIN.GDB"_qs << LoginName << 2 << LoginName;
    QTest::newRow("gdb-in-lower-case") << u"login.gdb"_qs << LoginName << 2 << LoginName;
    QTest::newRow("fb4-for-4") << u"LOGIN.FB4"_qs << LoginName << 4 << LoginName;
    QTest::newRow("fb4-for-2") << u"LOGIN.FB4"_qs << LoginName << 2 << QString();
    QTest::newRow("gdb-for-4") << u"Login.Gdb"_qs << LoginName << 4 << QString();
    QTest::newRow("other-file") << u"LOGIN.GDB.txt"_qs << LoginName << 2 << u"LOGIN.GDB.txt"_qs;
    QTest::newRow("layout-keeps-gdb") << u"LOGIN.GDB"_qs << QString() << 2 << u"LOGIN.GDB"_qs;
    QTest::newRow("layout-keeps-fb4") << u"LOGIN.FB4"_qs << QString() << 2 << u"LOGIN.FB4"_qs;
}

void tst_InstallPlan::keepsTheLoginDatabaseAsAsked()
{
    QFETCH(QString, listed);
    QFETCH(QString, loginName);
    QFETCH(int, firebirdVersion);
    QFETCH(QString, storedAs);

    QTemporaryDir dir;
    const QString folder = dir.path() + QDir::separator();
    // One subfolder, DataBases, holding one 9-byte file; remote file names are backslash paths
    // from the root of the listing.
    const dir_info tree =
        remoteFolder(QString(), {},
                     {remoteFolder(u"DataBases"_qs, {remoteFile(u"DataBases\\"_qs + listed, 9)})});
    // The third argument is the earlier run's journal, empty here; the fourth is the login name
    // with the Firebird version.
    const InstallPlan plan = plan_files(tree, folder, {}, {loginName, firebirdVersion});
    QCOMPARE(plan.jobs.size(), size_t(1));
    const FileJob &job = *plan.jobs.front();
    // keep is true exactly in the rows that expect a stored name; a dropped database still gets a
    // job.
    QCOMPARE(job.keep, !storedAs.isEmpty());
    // One that is dropped is still fetched, under its own name beside nothing.
    QCOMPARE(QFileInfo(job.target()).fileName(), storedAs.isEmpty() ? listed : storedAs);
    QCOMPARE(job.bytes, 9);
}

void tst_InstallPlan::filesComeBeforeSubfolders()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QDir::separator();
    // "there" exists before planning, so the plan must neither make it again nor treat its file as
    // one in a new folder.
    QVERIFY(QDir(folder).mkpath(u"there"_qs));
    const dir_info tree =
        remoteFolder(QString(), {remoteFile(u"a"_qs, 1), remoteFile(u"b"_qs, 2)},
                     {remoteFolder(u"there"_qs, {remoteFile(u"there\\c"_qs, 3)},
                                   {remoteFolder(u"new"_qs, {remoteFile(u"there\\new\\d"_qs, 4)},
                                                 {remoteFolder(u"empty"_qs, {})})}),
                      remoteFolder(u"z"_qs, {remoteFile(u"z\\e"_qs, 5)})});
    const InstallPlan plan = plan_files(tree, folder, {}, {LoginName, 2});

    // Each folder's own files come before its subfolders, depth first in listing order: a, b, then
    // there/c, then there/new/d, and only then z/e.
    QCOMPARE(targetsOf(plan, folder),
             (QStringList{u"a"_qs, u"b"_qs, u"there/c"_qs, u"there/new/d"_qs, u"z/e"_qs}));
    // Made on the way, outermost first, an empty one too; what was there is not made again.
    QStringList made;
    for (const QString &path : plan.made_folders)
        made << QDir::fromNativeSeparators(QDir::cleanPath(path)).mid(dir.path().size() + 1);
    QCOMPARE(made, (QStringList{u"there/new"_qs, u"there/new/empty"_qs, u"z"_qs}));
    // plan_files makes the new folders on disk while it plans, so the empty one exists already.
    QVERIFY(QFileInfo(folder + u"there/new/empty"_qs).isDir());
    // Only in a folder the run made is nothing there to replace.
    QList<bool> inNewFolder;
    for (const std::unique_ptr<FileJob> &job : plan.jobs)
        inNewFolder << job->in_new_folder;
    // a and b sit at the top and c sits in the existing "there", so all three may replace a file;
    // d (in there/new) and e (in z) land in folders this run made.
    QCOMPARE(inNewFolder, (QList<bool>{false, false, false, true, true}));
}

void tst_InstallPlan::refusedNamesStandInTheirPlace()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QDir::separator();
    // ".." as a file name and "x/y" as a folder name are both refused, and each takes one job in
    // its place, so the order of the remaining jobs is unchanged.
    const dir_info tree = remoteFolder(
        QString(), {remoteFile(u"a"_qs, 1), remoteFile(u".."_qs, 2), remoteFile(u"b"_qs, 3)},
        {remoteFolder(u"x/y"_qs, {remoteFile(u"x/y\\c"_qs, 4), remoteFile(u"x/y\\d"_qs, 5)}),
         remoteFolder(u"f"_qs, {remoteFile(u"f\\e"_qs, 6)})});
    const InstallPlan plan = plan_files(tree, folder, {}, {LoginName, 2});

    QCOMPARE(targetsOf(plan, folder),
             (QStringList{u"a"_qs, u"refused"_qs, u"b"_qs, u"refused"_qs, u"f/e"_qs}));
    // A refused folder stands for all its files in the overall bar, and makes nothing.
    QCOMPARE(plan.jobs[3]->bytes, 9);
    QVERIFY(plan.jobs[3]->refused.contains(u"\"x/y\""_qs));
    QVERIFY(!QFileInfo::exists(folder + u"x"_qs));
    // A refused job is marked fetched up front, so nothing tries to fetch it.
    QVERIFY(plan.jobs[1]->fetched); // a refused file has nothing to fetch
}

// At the top level the journal, lock and manifest names are refused in any case. The .part and
// .new names also count in a subfolder; there the manifest's name is an ordinary file.
void tst_InstallPlan::namesTheInstallationKeepsAreRefused_data()
{
    QTest::addColumn<QString>("folder"); // where the service lists it; empty: at the top
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");

    QTest::newRow("journal") << QString() << u".velmar_install.journal"_qs << true;
    QTest::newRow("lock") << QString() << u".velmar_install.lock"_qs << true;
    QTest::newRow("manifest") << QString() << u".velmar-layout.json"_qs << true;
    QTest::newRow("journal-in-other-case") << QString() << u".VELMAR_INSTALL.JOURNAL"_qs << true;
    QTest::newRow("partial-file") << u"d"_qs << u".velmar-1a2b.part"_qs << true;
    QTest::newRow("new-state-file") << u"d"_qs << u".velmar-1a2b.new"_qs << true;
    // Deeper down the state's names are free for the suite's own files.
    QTest::newRow("manifest-deeper-down") << u"d"_qs << u".velmar-layout.json"_qs << false;
    QTest::newRow("like-but-not") << QString() << u".velmarsoft.part"_qs << false;
}

void tst_InstallPlan::namesTheInstallationKeepsAreRefused()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(bool, refused);

    QTemporaryDir dir;
    const QString root = dir.path() + QDir::separator();
    // Remote names join folder and file with a backslash, as the service lists them, for example
    // "d\.velmar-1a2b.part".
    const QString remote = folder.isEmpty() ? name : folder + u'\\' + name;
    const dir_info tree =
        folder.isEmpty()
            ? remoteFolder(QString(), {remoteFile(remote, 1)})
            : remoteFolder(QString(), {}, {remoteFolder(folder, {remoteFile(remote, 1)})});
    const InstallPlan plan = plan_files(tree, root, {}, {LoginName, 2});
    QCOMPARE(plan.jobs.size(), size_t(1));
    QCOMPARE(!plan.jobs.front()->refused.isEmpty(), refused);
    if (refused)
        QVERIFY2(plan.jobs.front()->refused.contains(u"keeps for its own files"_qs),
                 qPrintable(plan.jobs.front()->refused));
}

// A finished entry is reused only when its remote name and length match the listing ("d\f", 10)
// and the whole file is on disk. A partial entry is taken up only when its length matches and its
// partial file exists, resuming at the smaller of the journal's count and the partial file's size;
// for example, a journal claiming 8 over a 6-byte file resumes at 6.
void tst_InstallPlan::reusesWhatAnEarlierRunLeft_data()
{
    QTest::addColumn<QString>("journaled"); // "finished", "partial"
    QTest::addColumn<QString>("remote");    // as the journal has it
    QTest::addColumn<qint64>("length");     // as the journal has it
    QTest::addColumn<QByteArray>("onDisk"); // at the target's name or in the partial file
    QTest::addColumn<qint64>("bytes");      // a partial file's, as the journal has it
    QTest::addColumn<bool>("kept");
    QTest::addColumn<qint64>("resumeAt"); // -1: not taken up

    // Ten bytes, the length the listing gives d\f.
    const QByteArray ten(10, 'x');
    QTest::newRow("finished-as-listed")
        << u"finished"_qs << u"d\\f"_qs << 10LL << ten << 0LL << true << -1LL;
    QTest::newRow("finished-other-name")
        << u"finished"_qs << u"d\\g"_qs << 10LL << ten << 0LL << false << -1LL;
    QTest::newRow("finished-other-length")
        << u"finished"_qs << u"d\\f"_qs << 11LL << ten << 0LL << false << -1LL;
    QTest::newRow("finished-not-whole")
        << u"finished"_qs << u"d\\f"_qs << 10LL << ten.left(4) << 0LL << false << -1LL;
    QTest::newRow("finished-gone")
        << u"finished"_qs << u"d\\f"_qs << 10LL << QByteArray() << 0LL << false << -1LL;
    QTest::newRow("partial") << u"partial"_qs << u"d\\f"_qs << 10LL << ten.left(6) << 6LL << false
                             << 6LL;
    // A journal that claims more than the partial file holds is held to what it holds.
    QTest::newRow("partial-claims-more")
        << u"partial"_qs << u"d\\f"_qs << 10LL << ten.left(6) << 8LL << false << 6LL;
    QTest::newRow("partial-of-another-length")
        << u"partial"_qs << u"d\\f"_qs << 12LL << ten.left(6) << 6LL << false << -1LL;
    QTest::newRow("partial-gone") << u"partial"_qs << u"d\\f"_qs << 10LL << QByteArray() << 6LL
                                  << false << -1LL;
}

void tst_InstallPlan::reusesWhatAnEarlierRunLeft()
{
    QFETCH(QString, journaled);
    QFETCH(QString, remote);
    QFETCH(qint64, length);
    QFETCH(QByteArray, onDisk);
    QFETCH(qint64, bytes);
    QFETCH(bool, kept);
    QFETCH(qint64, resumeAt);

    QTemporaryDir dir;
    const QString folder = dir.path() + QDir::separator();
    QVERIFY(QDir(folder).mkpath(u"d"_qs));
    DownloadJournal::Contents earlier;
    const QString part = u"d/.velmar-earlier.part"_qs;
    // The version the journal recorded; a job that is kept or resumed carries it, so the service
    // can confirm that the bytes on disk still belong to it.
    const QByteArray Version = "\"v7\"";
    if (journaled == u"finished"_qs) {
        earlier.finished.insert(u"d/f"_qs, {remote, length, Version});
        if (!onDisk.isNull())
            QVERIFY(writeFile(folder + u"d/f"_qs, onDisk));
    } else {
        earlier.partial.insert(u"d/f"_qs, {remote, length, part, bytes, Version});
        if (!onDisk.isNull())
            QVERIFY(writeFile(folder + part, onDisk));
    }
    const dir_info tree =
        remoteFolder(QString(), {}, {remoteFolder(u"d"_qs, {remoteFile(u"d\\f"_qs, 10)})});
    const InstallPlan plan = plan_files(tree, folder, earlier, {LoginName, 2});

    QCOMPARE(plan.jobs.size(), size_t(1));
    const FileJob &job = *plan.jobs.front();
    // Kept only once the service confirms it: the check goes with the version recorded.
    QVERIFY(!job.fetched);
    QCOMPARE(job.confirm_in_place, kept);
    // A kept job already has its log line, made from its target and the listed length 10; any
    // other job has none until it runs.
    QCOMPARE(job.result.line, kept ? InstallLogLines::kept(job.target(), 10) : QString());
    QCOMPARE(job.version, kept || resumeAt >= 0 ? Version : QByteArray());
    QCOMPARE(job.resume_part.isEmpty(), resumeAt < 0);
    if (resumeAt >= 0) {
        QCOMPARE(QDir::cleanPath(job.resume_part), QDir::cleanPath(folder + part));
        QCOMPARE(job.resume_at, resumeAt);
    }
}

void tst_InstallPlan::sizesOfTheTree()
{
    // Lengths come from the service: a negative one counts as nothing, and the sum saturates.
    const dir_info tree = remoteFolder(
        QString(), {remoteFile(u"a"_qs, 5), remoteFile(u"b"_qs, -7)},
        {remoteFolder(u"d"_qs, {remoteFile(u"d\\c"_qs, std::numeric_limits<qint64>::max())}),
         remoteFolder(u"e"_qs, {remoteFile(u"e\\f"_qs, 1)}, {remoteFolder(u"g"_qs, {})})});
    // Four files: a, b, d\c and e\f; the empty folder g adds nothing.
    QCOMPARE(file_count(tree), 4);
    // 5 + 0 (the negative -7 counts as nothing) + max would overflow, so the sum stops at max.
    QCOMPARE(calculate_all_file_size(tree), std::numeric_limits<qint64>::max());
    // directories->at(1) is "e": 1 from e\f, and its empty subfolder g adds 0.
    QCOMPARE(calculate_all_file_size(tree.directories->at(1)), 1);
}

QTEST_GUILESS_MAIN(tst_InstallPlan)
#include "tst_installplan.moc"
