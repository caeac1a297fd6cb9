/*
 * Tests TargetFile, which writes either to a part file beside its target or straight under the
 * target's name, then on commit puts the result in the target's place. Dropping it without commit
 * must leave the folder as it was, and a file that appears after open must never be overwritten. A
 * link at the target is replaced, not written through. A partial file is resumed only when it is a
 * plain file of its own, and a full disk is reported by the system's message. The helpers read and
 * write whole files, with "<missing>" for a file that cannot be opened.
 */
#include "FileKinds.h"
#include "installer/files/TargetFile.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Returning "<missing>" for a file that cannot be opened lets a test compare absence like any
// other content.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class tst_TargetFile : public QObject
{
    Q_OBJECT

private slots:
    void commitsOrLeavesAsItWas_data();
    void commitsOrLeavesAsItWas();
    void newFileHasTheUsualPermissions();
    void fileThatAppearsIsNotReplaced();
    void fileInANewFolderIsNeverReplaced_data();
    void fileInANewFolderIsNeverReplaced();
    void linkIsReplacedNotWrittenThrough_data();
    void linkIsReplacedNotWrittenThrough();
    void resumesOnlyItsOwnPartialFile_data();
    void resumesOnlyItsOwnPartialFile();
    void fullDiskSaysSo_data();
    void fullDiskSaysSo();
};

void tst_TargetFile::commitsOrLeavesAsItWas_data()
{
    QTest::addColumn<QByteArray>("before"); // "<missing>": no file
    QTest::addColumn<bool>("inPlace");      // in a new folder, under the target's name
    QTest::addColumn<bool>("commit");
    QTest::addColumn<QByteArray>("after");

    const QByteArray missing("<missing>");
    // In each row the object is destroyed at the closing brace; without commit, that must undo
    // everything, including a file written in place.
    QTest::newRow("new-committed") << missing << false << true << QByteArray("new");
    QTest::newRow("new-dropped") << missing << false << false << missing;
    QTest::newRow("existing-replaced") << QByteArray("old") << false << true << QByteArray("new");
    QTest::newRow("existing-kept") << QByteArray("old") << false << false << QByteArray("old");
    QTest::newRow("in-place-committed") << missing << true << true << QByteArray("new");
    QTest::newRow("in-place-dropped") << missing << true << false << missing;
}

void tst_TargetFile::commitsOrLeavesAsItWas()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, inPlace);
    QFETCH(bool, commit);
    QFETCH(QByteArray, after);

    QTemporaryDir folder;
    const QString target = folder.filePath(u"file.dat"_qs);
    if (before != "<missing>")
        put(target, before);
    {
        TargetFile file(target, inPlace);
        QVERIFY(file.open(inPlace ? TargetFile::Writing::InPlace : TargetFile::Writing::Beside));
        // What is on the way is in the target's place only when written there.
        QCOMPARE(file.device().write("new"), 3);
        QVERIFY(file.device().flush());
        QCOMPARE(contents(target), inPlace ? QByteArray("new") : before);
        // Only a write beside the target has a part file; a write in place has none to name.
        QCOMPARE(file.part_path().isEmpty(), inPlace);
        if (commit)
            QVERIFY2(file.commit(), qPrintable(file.errorString()));
    }
    QCOMPARE(contents(target), after);
    // Nothing of the temporary file is left beside it.
    const QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    // After the scope the folder holds the target alone, or nothing, so the part file was either
    // renamed or removed.
    QCOMPARE(left, after == "<missing>" ? QStringList() : QStringList{u"file.dat"_qs});
}

void tst_TargetFile::newFileHasTheUsualPermissions()
{
    // As any program's new file, not a temporary file's owner-only ones.
    QTemporaryDir folder;
    // A file made plainly through QFile shows what permissions the process gives by default.
    const QString usual = folder.filePath(u"usual.dat"_qs);
    put(usual, "x");
    const QString target = folder.filePath(u"file.dat"_qs);
    TargetFile file(target);
    QVERIFY(file.open());
    QVERIFY(file.commit());
    QCOMPARE(QFile::permissions(target), QFile::permissions(usual));
}

void tst_TargetFile::fileThatAppearsIsNotReplaced()
{
    // Two downloads of one name at once: the first in place stays, the second says why not.
    QTemporaryDir folder;
    const QString target = folder.filePath(u"file.dat"_qs);
    // Both open while the target is still missing, so each writes to a part file of its own.
    TargetFile first(target);
    TargetFile second(target);
    QVERIFY(first.open());
    QVERIFY(second.open());
    first.device().write("first");
    second.device().write("second");
    QVERIFY(first.commit());
    // The second finds a target that was not there when it opened, and it refuses.
    QVERIFY(!second.commit());
    QVERIFY2(second.errorString().contains(u"appeared"_qs), qPrintable(second.errorString()));
    QCOMPARE(contents(target), QByteArray("first"));
}

void tst_TargetFile::fileInANewFolderIsNeverReplaced_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<bool>("link"); // a dangling link is there, else a file
    QTest::newRow("beside") << false << false;
    QTest::newRow("in-place") << true << false;
#ifndef Q_OS_WIN
    QTest::newRow("in-place-over-a-dangling-link") << true << true;
#endif
}

void tst_TargetFile::fileInANewFolderIsNeverReplaced()
{
    // Told that nothing is there, it does not look: what is there all the same stays, and
    // nothing is written through a link.
    QFETCH(bool, inPlace);
    QFETCH(bool, link);
    QTemporaryDir folder;
    const QString target = folder.filePath(u"file.dat"_qs);
    const QString outside = folder.filePath(u"outside.dat"_qs);
    if (link)
        QVERIFY(QFile::link(outside, target));
    else
        put(target, "there");
    {
        // Passing true tells it the folder is new, so a target already there counts as one that
        // appeared.
        TargetFile file(target, true);
        if (inPlace) {
            // In place, open itself must refuse, since it would write under the target's name.
            QVERIFY(!file.open(TargetFile::Writing::InPlace));
        } else {
            QVERIFY(file.open());
            file.device().write("new");
            QVERIFY(!file.commit());
        }
        QVERIFY2(file.errorString().contains(u"appeared"_qs), qPrintable(file.errorString()));
    }
    if (link)
        QCOMPARE(QFileInfo(target).symLinkTarget(), outside);
    else
        QCOMPARE(contents(target), QByteArray("there"));
    QCOMPARE(contents(outside), QByteArray("<missing>"));
    // QDir::System is asked for as well so that a dangling link would be listed; only the target's
    // own entry may remain.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{u"file.dat"_qs});
}

void tst_TargetFile::linkIsReplacedNotWrittenThrough_data()
{
    QTest::addColumn<bool>("dangling");
    QTest::addColumn<bool>("sync");
    QTest::newRow("link") << false << false;
    QTest::newRow("link-synced") << false << true;
    QTest::newRow("dangling-link") << true << false;
}

void tst_TargetFile::linkIsReplacedNotWrittenThrough()
{
#ifdef Q_OS_WIN
    QSKIP("Qt makes shortcut files, not links, on Windows.");
#endif
    QFETCH(bool, dangling);
    QFETCH(bool, sync);
    QTemporaryDir folder;
    const QString outside = folder.filePath(u"outside.dat"_qs);
    if (!dangling)
        put(outside, "outside");
    const QString target = folder.filePath(u"file.dat"_qs);
    QVERIFY(QFile::link(outside, target));
    TargetFile file(target);
    // The same replacement must hold with sync on.
    file.set_sync(sync);
    QVERIFY(file.open());
    file.device().write("new");
    QVERIFY2(file.commit(), qPrintable(file.errorString()));
    // The link itself is gone, replaced by a plain file.
    QVERIFY(!QFileInfo(target).isSymLink());
    QCOMPARE(contents(target), QByteArray("new"));
    QCOMPARE(contents(outside), dangling ? QByteArray("<missing>") : QByteArray("outside"));
}

void tst_TargetFile::resumesOnlyItsOwnPartialFile_data()
{
    QTest::addColumn<QString>("kind"); // what the journal's partial file is
    QTest::newRow("its-own") << u"file"_qs;
    QTest::newRow("link-to-a-file-elsewhere") << u"link"_qs;
    QTest::newRow("second-name-of-a-file-elsewhere") << u"hard-link"_qs;
}

void tst_TargetFile::resumesOnlyItsOwnPartialFile()
{
    QFETCH(QString, kind);
    QTemporaryDir folder;
    const QString outside = folder.filePath(u"outside.dat"_qs);
    const QString part = folder.filePath(u".velmar-1.part"_qs);
    put(outside, "somebody else's file");
    const bool made =
        kind == u"file" ? (put(part, "partial file"), true) : FileKinds::make(kind, part, outside);
    if (!made)
        QSKIP("This system makes no such thing here.");

    TargetFile file(folder.filePath(u"file.dat"_qs));
    const bool own = kind == u"file";
    // Resuming at 7 keeps the first seven bytes of "partial file", which are "partial"; writing "
    // up" then gives "partial up". For a link or a second name of another file, resume must return
    // false.
    QCOMPARE(file.resume(part, 7), own);
    if (own) {
        file.device().write(" up");
        QVERIFY(file.commit());
        QCOMPARE(contents(folder.filePath(u"file.dat"_qs)), QByteArray("partial up"));
    }
    // Neither cut nor written.
    QCOMPARE(contents(outside), QByteArray("somebody else's file"));
}

void tst_TargetFile::fullDiskSaysSo_data()
{
    QTest::addColumn<bool>("replacing");
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("new") << false << false;
    QTest::newRow("replacing") << true << false;
    QTest::newRow("in-place") << false << true;
}

// A disk that fills up is named as such, and a file that was there stays as it was.
void tst_TargetFile::fullDiskSaysSo()
{
#ifdef Q_OS_LINUX
    QFETCH(bool, replacing);
    QFETCH(bool, inPlace);
    QTemporaryDir folder;
    const QString small = folder.filePath(u"small"_qs);
    QVERIFY(QDir().mkdir(small));
    // A file system of 64 KiB of its own; only an administrator may make one.
    if (QProcess::execute(u"mount"_qs,
                          {u"-t"_qs, u"tmpfs"_qs, u"-o"_qs, u"size=64k"_qs, u"tmpfs"_qs, small})
        != 0)
        QSKIP("No small file system can be made here.");
    const auto unmount = qScopeGuard([&small] {
        // The -l option detaches the file system lazily, so the unmount goes through even if a
        // file there is still open.
        QProcess::execute(u"umount"_qs, {u"-l"_qs, small});
    });
    const QString target = small + u"/file.dat"_qs;
    if (replacing)
        put(target, "old");
    {
        TargetFile file(target, inPlace);
        QVERIFY(file.open(inPlace ? TargetFile::Writing::InPlace : TargetFile::Writing::Beside));
        // Eight pieces of 16 KiB make 128 KiB, twice the 64 KiB file system, so some write or the
        // commit must fail.
        const QByteArray piece(16 * 1024, 'x');
        bool written = true;
        for (int i = 0; i < 8 && written; ++i)
            written = file.write(piece);
        // The loop stops at the first failed write; if every write was taken, the failure must
        // come at commit instead.
        QVERIFY(!written || !file.commit());
        QCOMPARE(file.errorString(), u"No space left on device"_qs);
    }
    // Nothing half-written is left, beside the target or in its place.
    QCOMPARE(contents(target), replacing ? QByteArray("old") : QByteArray("<missing>"));
    // A replacing row leaves only the old file; every other row leaves the folder empty.
    QCOMPARE(QDir(small).entryList(QDir::Files | QDir::Hidden).size(), replacing ? 1 : 0);
#else
    QSKIP("A small file system is made with Linux's mount.");
#endif
}

QTEST_APPLESS_MAIN(tst_TargetFile)
#include "tst_targetfile.moc"
