#include "FileKinds.h"
#include "platform/FolderLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using Result = FolderLock::Result;

class tst_FolderLock : public QObject
{
    Q_OBJECT

private slots:
    void whatALockFileHoldsDoesNotCount_data();
    void whatALockFileHoldsDoesNotCount();
    void oneHolderAtATime();
    void refusesWhatIsNotALockFile_data();
    void refusesWhatIsNotALockFile();
    void goesWithItsProcess();
};

void tst_FolderLock::whatALockFileHoldsDoesNotCount_data()
{
    QTest::addColumn<QByteArray>("left"); // null: no file
    QTest::newRow("nothing") << QByteArray();
    // A power loss may leave a lock file empty, or with anything in it.
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("garbage") << QByteArray("\x01\xff not a lock");
    QTest::newRow("a-pid-long-gone") << QByteArray("1\nhost\napp\n");
}

void tst_FolderLock::whatALockFileHoldsDoesNotCount()
{
    QFETCH(QByteArray, left);
    QTemporaryDir dir;
    const QString path = dir.filePath(u".velmar_install.lock"_qs);
    if (!left.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(left);
    }
    {
        FolderLock lock(path);
        QCOMPARE(lock.lock(), Result::Locked);
    }
    // Let go, it leaves nothing behind.
    QVERIFY(!QFileInfo::exists(path));
}

void tst_FolderLock::oneHolderAtATime()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u".velmar_install.lock"_qs);
    auto first = std::make_unique<FolderLock>(path);
    QCOMPARE(first->lock(), Result::Locked);
    FolderLock second(path);
    QCOMPARE(second.lock(), Result::Busy);
    first.reset();
    QCOMPARE(second.lock(), Result::Locked);
}

void tst_FolderLock::refusesWhatIsNotALockFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << u"folder"_qs;
    QTest::newRow("link") << u"link"_qs;
    QTest::newRow("dangling-link") << u"dangling-link"_qs;
    QTest::newRow("pipe") << u"pipe"_qs;
    QTest::newRow("hard-link") << u"hard-link"_qs;
}

void tst_FolderLock::refusesWhatIsNotALockFile()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(u".velmar_install.lock"_qs);
    const QString outside = dir.filePath(u"outside"_qs);
    {
        QFile file(outside);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("outside") == 7);
    }
    const bool made = FileKinds::make(kind, path, outside);
    if (!made)
        QSKIP("This system makes no such thing here.");

    {
        FolderLock lock(path);
        // Refused at once, every time: not taken for a run that is going on, nor waited on.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QCOMPARE(lock.lock(), Result::NotOwn);
            QVERIFY(!lock.why().isEmpty());
        }
    }
    // Left as it was.
    const QFileInfo info(path);
    QVERIFY(info.exists() || info.isSymLink());
    QCOMPARE(info.isDir(), kind == u"folder");
    QVERIFY(!QFileInfo::exists(outside + u".gone"_qs));
    QFile file(outside);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("outside"));
}

void tst_FolderLock::goesWithItsProcess()
{
    // Another process holds the lock on the file as the system's locks go, then dies.
    const QString flock = QStandardPaths::findExecutable(u"flock"_qs);
    if (flock.isEmpty())
        QSKIP("No flock program here.");
    QTemporaryDir dir;
    const QString path = dir.filePath(u".velmar_install.lock"_qs);
    // flock holds the lock itself while it runs cat, which echoes a line once it is held and
    // ends when its input does.
    QProcess holder;
    holder.start(flock, {u"--exclusive"_qs, u"--close"_qs, path, u"cat"_qs});
    holder.write("held\n");
    QVERIFY(holder.waitForReadyRead(10000));
    FolderLock lock(path);
    QCOMPARE(lock.lock(), Result::Busy);
    holder.kill();
    QVERIFY(holder.waitForFinished(10000));
    holder.closeWriteChannel();
    QCOMPARE(lock.lock(), Result::Locked);
}

QTEST_GUILESS_MAIN(tst_FolderLock)
#include "tst_folderlock.moc"
