/*
 * Tests SiteLayout, which lays out a copy of the service's tree in a folder and keeps a manifest
 * there. keep_unchanged reads the manifest and marks each planned job whose file on disk still
 * matches its entry to be kept in place. finish removes what the manifest named but the listing
 * dropped, then writes a new manifest. Copy builds a two-file copy and a matching manifest; each
 * test alters the copy, manifest or listing, plans with plan_files, and calls keep_unchanged
 * before finish, as the worker does. Log lines collect in Copy::logged for comparison.
 */
#include "FileKinds.h"
#include "InstallTestSupport.h"
#include "installer/plan/InstallPlan.h"
#include "installer/plan/SiteLayout.h"
#include "installer/report/InstallLogLines.h"
#include "installer/shared/StopFlag.h"
#include "liveupdate/liveUpdateTypes.h"
#include "platform/VelmarError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace InstallTestSupport;

namespace {

// Lowercase hex SHA-256, the form the manifest entries hold.
QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A copy of a small tree, "a.txt" and "d/b.txt", with a manifest of it.
class Copy
{
public:
    // The entries match the files just written, so an untouched copy counts as up to date. Nothing
    // reaches disk until writeManifest, so a test can first edit the manifest to disagree with the
    // copy.
    Copy()
    {
        writeFile(folder() + u"a.txt"_qs, A);
        writeFile(folder() + u"d/b.txt"_qs, B);
        manifest.service = u"http://vendor"_qs;
        manifest.files.insert(u"a.txt"_qs, {u"a.txt"_qs, A.size(), sha256(A), Fetched, "\"a\"", 0});
        manifest.files.insert(u"d/b.txt"_qs,
                              {u"d\\b.txt"_qs, B.size(), sha256(B), Fetched, "\"b\"", 0});
    }

    // Native separators and a trailing separator, so relative names append directly and planned
    // targets begin with this prefix.
    QString folder() const { return QDir::toNativeSeparators(dir.path()) + QDir::separator(); }
    void writeManifest() const { manifest.write(folder()); }

    // The jobs of a layout of `tree` into the copy, as the worker plans them; they point into
    // the tree, which must outlive them.
    InstallPlan plan(const dir_info &tree) const { return plan_files(tree, folder(), {}, {}); }

    // verify makes keep_unchanged compare the bytes as well as the lengths; allowRemoval lets a
    // listing leave out most of the copy. The logger captures `this`, so the Copy must outlive the
    // layout it returns.
    SiteLayout layout(bool verify, bool allowRemoval = false)
    {
        return SiteLayout(folder(), {verify, allowRemoval},
                          [this](const QString &line) { logged << line; });
    }

    static inline const QByteArray A = "first file";
    static inline const QByteArray B = "second";
    static inline const QDateTime Fetched = QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC);

    QTemporaryDir dir;
    LayoutManifest manifest;
    QStringList logged;
};

// By default this matches the copy exactly; a different aLength lists a.txt with a length the
// manifest no longer has.
dir_info listing(qint64 aLength = Copy::A.size())
{
    return remoteFolder(QString(), {remoteFile(u"a.txt"_qs, aLength)},
                        {remoteFolder(u"d"_qs, {remoteFile(u"d\\b.txt"_qs, Copy::B.size())})});
}

} // namespace

class tst_SiteLayout : public QObject
{
    Q_OBJECT

private slots:
    void keepsWhatIsUnchanged_data();
    void keepsWhatIsUnchanged();
    void manifestThatIsNoManifestKeepsNothing();
    void finishRemovesWhatIsNoLongerListed();
    void finishRemovesNothingThroughALink();
    void listingThatLeavesOutMostOfTheCopyIsRefused_data();
    void listingThatLeavesOutMostOfTheCopyIsRefused();
    void nameListedInAnotherCaseStays();
};

// Every row except the two unchanged ones and unverified "spoiled" breaks one link that keeping
// needs: the listed length, the remote name, the manifest entry, the full size on disk or the file
// itself.
void tst_SiteLayout::keepsWhatIsUnchanged_data()
{
    QTest::addColumn<QString>("change"); // to the copy or the listing, after the manifest
    QTest::addColumn<bool>("verify");
    QTest::addColumn<bool>("kept"); // a.txt, once the service confirms the version recorded

    QTest::newRow("unchanged") << QString() << false << true;
    QTest::newRow("unchanged-verified") << QString() << true << true;
    QTest::newRow("listed-longer") << u"listed-longer"_qs << false << false;
    QTest::newRow("listed-by-another-name") << u"listed-by-another-name"_qs << false << false;
    QTest::newRow("not-in-the-manifest") << u"not-in-the-manifest"_qs << false << false;
    QTest::newRow("cut-short") << u"cut-short"_qs << false << false;
    QTest::newRow("gone") << u"gone"_qs << false << false;
    // The same length with other bytes is only seen when the bytes are looked at.
    QTest::newRow("spoiled") << u"spoiled"_qs << false << true;
    QTest::newRow("spoiled-verified") << u"spoiled"_qs << true << false;
}

void tst_SiteLayout::keepsWhatIsUnchanged()
{
    QFETCH(QString, change);
    QFETCH(bool, verify);
    QFETCH(bool, kept);

    Copy copy;
    const QString a = copy.folder() + u"a.txt"_qs;
    dir_info tree = listing();
    if (change == u"listed-longer")
        tree = listing(Copy::A.size() + 1);
    else if (change == u"listed-by-another-name")
        copy.manifest.files[u"a.txt"_qs].remote = u"old\\a.txt"_qs;
    else if (change == u"not-in-the-manifest")
        copy.manifest.files.remove(u"a.txt"_qs);
    else if (change == u"cut-short")
        QVERIFY(writeFile(a, Copy::A.left(3)));
    else if (change == u"gone")
        QVERIFY(QFile::remove(a));
    else if (change == u"spoiled")
        QVERIFY(writeFile(a, QByteArray(Copy::A).replace('f', 'F')));
    // Written after the change, so the manifest on disk records the edit.
    copy.writeManifest();

    const InstallPlan plan = copy.plan(tree);
    SiteLayout layout = copy.layout(verify);
    // Keeping copies the manifest's version, hash and fetch time onto the job, and the service
    // confirms that version later.
    layout.keep_unchanged(plan.jobs, StopFlag());

    const FileJob &job = *plan.jobs.front();
    QVERIFY(!job.fetched);
    QCOMPARE(job.confirm_in_place, kept);
    // The last job is d/b.txt, because the root's files come before subfolders.
    QVERIFY(plan.jobs.back()->confirm_in_place); // d/b.txt, unchanged
    if (kept) {
        QCOMPARE(job.version, QByteArray("\"a\""));
        QCOMPARE(job.result.line, InstallLogLines::up_to_date(a));
        QCOMPARE(job.sha256, sha256(Copy::A));
        QCOMPARE(job.fetched_at, Copy::Fetched);
    }
    // The differs line is logged only when verify reads bytes that disagree with the manifest's
    // hash.
    QCOMPARE(copy.logged.contains(InstallLogLines::differs_from_manifest(a)),
             change == u"spoiled" && verify);
}

void tst_SiteLayout::manifestThatIsNoManifestKeepsNothing()
{
    Copy copy;
    // Cut-off JSON, so the manifest cannot be read and nothing can be kept on its word.
    QVERIFY(writeFile(copy.folder() + LayoutManifest::FileName, "{\"files\": [ oops"));
    QVERIFY(writeFile(copy.folder() + u"extra.txt"_qs, "not listed"));
    const dir_info tree = listing();
    const InstallPlan plan = copy.plan(tree);
    SiteLayout layout = copy.layout(false);
    layout.keep_unchanged(plan.jobs, StopFlag());
    for (const std::unique_ptr<FileJob> &job : plan.jobs)
        QVERIFY(!job->fetched);
    // One line warns about the broken manifest and says the whole tree is fetched again.
    QCOMPARE(copy.logged.size(), 1);
    QVERIFY2(copy.logged.first().endsWith(u"Every file is fetched again, and none is removed."_qs),
             qPrintable(copy.logged.first()));

    // What the broken manifest may have named stays: nothing it says is trusted.
    layout.finish(plan.jobs, u"http://vendor"_qs);
    QVERIFY(QFileInfo::exists(copy.folder() + u"extra.txt"_qs));
}

void tst_SiteLayout::finishRemovesWhatIsNoLongerListed()
{
    Copy copy;
    QVERIFY(writeFile(copy.folder() + u"old.txt"_qs, "old"));
    QVERIFY(writeFile(copy.folder() + u"unknown.txt"_qs, "not the manifest's"));
    // old.txt is named in the manifest but the listing leaves it out, which makes it the one
    // candidate for removal.
    copy.manifest.files.insert(u"old.txt"_qs,
                               {u"old.txt"_qs, 3, sha256("old"), Copy::Fetched, {}, 0});
    copy.writeManifest();
    const dir_info tree = listing();
    const InstallPlan plan = copy.plan(tree);
    SiteLayout layout = copy.layout(false);
    layout.keep_unchanged(plan.jobs, StopFlag());
    // d/b.txt did not come this time: listed, so it stays, but it is not vouched for.
    plan.jobs.back()->result = FetchResult::missed(u"refused by the service"_qs);

    // Passing a new service address shows that finish records the address it is given, not the one
    // read in.
    layout.finish(plan.jobs, u"http://vendor/new"_qs);

    QVERIFY(!QFileInfo::exists(copy.folder() + u"old.txt"_qs));
    QVERIFY(copy.logged.contains(InstallLogLines::no_longer_listed(copy.folder() + u"old.txt"_qs)));
    // Only what the manifest named is removed.
    QVERIFY(QFileInfo::exists(copy.folder() + u"unknown.txt"_qs));
    QVERIFY(QFileInfo::exists(copy.folder() + u"d/b.txt"_qs));
    const LayoutManifest written = LayoutManifest::read(copy.folder());
    QCOMPARE(written.service, u"http://vendor/new"_qs);
    // d/b.txt stays on disk but drops out of the manifest, because its job ended missed rather
    // than kept or fetched.
    QCOMPARE(written.files.keys(), QList<QString>{u"a.txt"_qs});
    QCOMPARE(written.files.value(u"a.txt"_qs).sha256, sha256(Copy::A));
    // The count in the line is the number of files the written manifest holds.
    QVERIFY(copy.logged.contains(
        InstallLogLines::manifest_written(copy.folder() + LayoutManifest::FileName, 1)));
}

void tst_SiteLayout::finishRemovesNothingThroughALink()
{
    // The copy's folder "d" is now a link to a folder elsewhere holding a "b.txt" of its own.
    Copy copy;
    copy.writeManifest();
    QTemporaryDir elsewhere;
    QVERIFY(writeFile(elsewhere.filePath(u"b.txt"_qs), "elsewhere"));
    // The real folder goes first so the link can take its name.
    QVERIFY(QDir(copy.folder() + u"d"_qs).removeRecursively());
    if (!FileKinds::makeSymbolicLink(elsewhere.path(), copy.folder() + u"d"_qs))
        QSKIP("This system makes no links here.");
    // The service no longer lists d/b.txt.
    const dir_info tree = remoteFolder(QString(), {remoteFile(u"a.txt"_qs, Copy::A.size())});
    const InstallPlan plan = copy.plan(tree);
    SiteLayout layout = copy.layout(false);
    layout.keep_unchanged(plan.jobs, StopFlag());
    // finish would remove d/b.txt as no longer listed, but reaching it means going through the
    // link, so the file elsewhere must stay untouched.
    layout.finish(plan.jobs, u"http://vendor"_qs);
    QCOMPARE(readFile(elsewhere.filePath(u"b.txt"_qs)), QByteArray("elsewhere"));
}

// The copy's manifest names two files. A listing with neither of them (nothing listed or all
// renamed) is refused unless --allow-removal is given; dropping one of the two passes.
void tst_SiteLayout::listingThatLeavesOutMostOfTheCopyIsRefused_data()
{
    QTest::addColumn<QStringList>("listed"); // the copy has a.txt and d/b.txt
    QTest::addColumn<bool>("allowed");       // --allow-removal
    QTest::addColumn<bool>("refused");

    QTest::newRow("nothing-listed") << QStringList() << false << true;
    QTest::newRow("half-gone") << QStringList{u"a.txt"_qs} << false << false;
    QTest::newRow("all-renamed") << QStringList{u"x.txt"_qs, u"y.txt"_qs} << false << true;
    QTest::newRow("nothing-listed-allowed") << QStringList() << true << false;
    QTest::newRow("all-renamed-allowed") << QStringList{u"x.txt"_qs} << true << false;
}

void tst_SiteLayout::listingThatLeavesOutMostOfTheCopyIsRefused()
{
    QFETCH(QStringList, listed);
    QFETCH(bool, allowed);
    QFETCH(bool, refused);

    Copy copy;
    copy.writeManifest();
    std::vector<file_information> files;
    for (const QString &name : listed)
        files.push_back(remoteFile(name, 1));
    const dir_info tree = remoteFolder(QString(), files);
    const InstallPlan plan = copy.plan(tree);
    SiteLayout layout = copy.layout(false, allowed);
    QString failure;
    // keep_unchanged raises the refusal, before finish gets any chance to remove files.
    try {
        layout.keep_unchanged(plan.jobs, StopFlag());
    } catch (const VelmarError &error) {
        failure = error.message();
    }
    QCOMPARE(!failure.isEmpty(), refused);
    if (refused)
        QVERIFY2(failure.contains(u"--allow-removal"_qs), qPrintable(failure));
    // Refused before anything is fetched or removed.
    QCOMPARE(readFile(copy.folder() + u"d/b.txt"_qs), Copy::B);
}

void tst_SiteLayout::nameListedInAnotherCaseStays()
{
    // The service renames Readme.txt to README.TXT; the refresh fetched the new name, which on
    // Windows is the same file as the old one: that is not no longer listed.
    Copy copy;
    QVERIFY(writeFile(copy.folder() + u"Readme.txt"_qs, "old"));
    copy.manifest.files.insert(u"Readme.txt"_qs,
                               {u"Readme.txt"_qs, 3, sha256("old"), Copy::Fetched, {}, 0});
    copy.writeManifest();
    const dir_info tree = remoteFolder(
        QString(), {remoteFile(u"a.txt"_qs, Copy::A.size()), remoteFile(u"README.TXT"_qs, 3)},
        {remoteFolder(u"d"_qs, {remoteFile(u"d\\b.txt"_qs, Copy::B.size())})});
    const InstallPlan plan = copy.plan(tree);
    SiteLayout layout = copy.layout(false);
    layout.keep_unchanged(plan.jobs, StopFlag());
    // As the download leaves it.
    FileJob &renamed = *plan.jobs[1];
    QVERIFY(writeFile(renamed.target(), "new"));
    // Marking the job fetched with the new hash stands for a finished download, so finish records
    // it as vouched for.
    renamed.fetched = true;
    renamed.sha256 = sha256("new");
    // Readme.txt is in the manifest but no longer listed. On a case-insensitive file system it is
    // the same file as README.TXT, so finish must not remove what was just downloaded.
    layout.finish(plan.jobs, u"http://vendor"_qs);
    QCOMPARE(readFile(copy.folder() + u"README.TXT"_qs), QByteArray("new"));
    // The manifest now records the file under the new name's case.
    QVERIFY(LayoutManifest::read(copy.folder()).files.contains(u"README.TXT"_qs));
}

QTEST_GUILESS_MAIN(tst_SiteLayout)
#include "tst_sitelayout.moc"
