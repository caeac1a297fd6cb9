#include "FileKinds.h"
#include "platform/FileInside.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using State = FileInside::State;
Q_DECLARE_METATYPE(State)

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

} // namespace

// The installation's folder is everyone's to change: what an elevated program reads and removes
// there must be what it opened, never something a link on the way leads to.
class tst_FileInside : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void opensWhatIsThere_data();
    void opensWhatIsThere();
    void readsAndRemovesWhatItOpenedThoughTheWayIsSwapped();
    void leavesAnEntryPutInItsPlaceMeanwhile();

private:
    QString folder() const { return m_dir->path() + u"/inst/"_qs; }
    QString outside() const { return m_dir->path() + u"/outside"_qs; }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_FileInside::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(folder()));
    QVERIFY(writeFile(outside() + u"/a.txt"_qs, "outside"));
}

void tst_FileInside::opensWhatIsThere_data()
{
    QTest::addColumn<QString>("at");   // where the thing is put: "Sub/a.txt" or "Sub"
    QTest::addColumn<QString>("kind"); // "file", "nothing" or a FileKinds kind
    QTest::addColumn<State>("state");
    QTest::addColumn<bool>("removed"); // nothing is at Sub/a.txt after remove()

    QTest::newRow("file") << u"Sub/a.txt"_qs << u"file"_qs << State::File << true;
    QTest::newRow("link") << u"Sub/a.txt"_qs << u"link"_qs << State::Link << true;
    QTest::newRow("dangling-link") << u"Sub/a.txt"_qs << u"dangling-link"_qs << State::Link << true;
    QTest::newRow("pipe") << u"Sub/a.txt"_qs << u"pipe"_qs << State::Other << true;
    QTest::newRow("folder") << u"Sub/a.txt"_qs << u"folder"_qs << State::Other << false;
    QTest::newRow("missing") << u"Sub/a.txt"_qs << u"nothing"_qs << State::Missing << true;
    QTest::newRow("folder-on-the-way-missing")
        << u"Sub"_qs << u"nothing"_qs << State::Missing << true;
    QTest::newRow("file-where-a-folder-was") << u"Sub"_qs << u"file"_qs << State::Missing << true;
    QTest::newRow("linked-folder-on-the-way")
        << u"Sub"_qs << u"link"_qs << State::Unreachable << false;
}

void tst_FileInside::opensWhatIsThere()
{
    QFETCH(QString, at);
    QFETCH(QString, kind);
    QFETCH(State, state);
    QFETCH(bool, removed);

    if (at != u"Sub")
        QVERIFY(QDir().mkpath(folder() + u"Sub"_qs));
    const QString path = folder() + at;
    if (kind == u"file")
        QVERIFY(writeFile(path, "inside"));
    else if (kind != u"nothing" && !FileKinds::make(kind, path, outside() + u"/a.txt"_qs))
        QSKIP("This system makes no such thing here.");
    if (kind == u"link" && at == u"Sub") {
        QVERIFY(QFile::remove(path));
        if (!FileKinds::makeSymbolicLink(outside(), path))
            QSKIP("This system makes no link to a folder here.");
    }

    FileInside file(folder(), u"Sub/a.txt"_qs);
    QCOMPARE(file.state(), state);
    if (state == State::File) {
        QCOMPARE(file.size(), qint64(6));
        QCOMPARE(file.sha256(), QCryptographicHash::hash("inside", QCryptographicHash::Sha256));
    }
    if (state == State::Unreachable)
        QVERIFY2(file.why().contains(u"link"_qs), qPrintable(file.why()));
    QString why;
    const FileRemoval removal = file.remove(&why);
    if (state == State::Missing || !removed) {
        QCOMPARE(removal, FileRemoval::Failed);
        QVERIFY(!why.isEmpty());
    } else {
        QCOMPARE(removal, FileRemoval::Removed);
    }
    const QFileInfo left(folder() + u"Sub/a.txt"_qs);
    QCOMPARE(left.exists() || left.isSymLink(), !removed);
    // What a link named is never touched.
    QCOMPARE(readFile(outside() + u"/a.txt"_qs), QByteArray("outside"));
}

// Between opening a file and removing it (a large file's hash takes long), the folder it is in
// is swapped for a link to a folder outside. What is read and removed is still the file opened;
// where the system does not let a folder held open be renamed (Windows), the swap fails.
void tst_FileInside::readsAndRemovesWhatItOpenedThoughTheWayIsSwapped()
{
    QVERIFY(writeFile(folder() + u"Sub/Deeper/a.txt"_qs, "inside"));
    FileInside file(folder(), u"Sub/Deeper/a.txt"_qs);
    QCOMPARE(file.state(), State::File);

    const bool swapped = QDir(folder()).rename(u"Sub"_qs, u"Moved"_qs);
    if (swapped && !FileKinds::makeSymbolicLink(m_dir->path(), folder() + u"Sub"_qs))
        QSKIP("This system makes no link to a folder here.");
    QVERIFY(writeFile(m_dir->path() + u"/Deeper/a.txt"_qs, "outside"));

    QCOMPARE(file.sha256(), QCryptographicHash::hash("inside", QCryptographicHash::Sha256));
    QString why;
    QCOMPARE(file.remove(&why), FileRemoval::Removed);
    QCOMPARE(readFile(m_dir->path() + u"/Deeper/a.txt"_qs), QByteArray("outside"));
    QVERIFY(
        !QFileInfo::exists(folder() + (swapped ? u"Moved"_qs : u"Sub"_qs) + u"/Deeper/a.txt"_qs));
}

// Another file renamed over the one opened is not the one that was checked: it stays. Where the
// system does not let a file held open be replaced (Windows), the rename fails instead.
void tst_FileInside::leavesAnEntryPutInItsPlaceMeanwhile()
{
    QVERIFY(writeFile(folder() + u"a.txt"_qs, "checked"));
    QVERIFY(writeFile(folder() + u"other.txt"_qs, "put in its place"));
    FileInside file(folder(), u"a.txt"_qs);
    QCOMPARE(file.state(), State::File);
    const bool replaced = ::rename(QFile::encodeName(folder() + u"other.txt"_qs).constData(),
                                   QFile::encodeName(folder() + u"a.txt"_qs).constData())
                          == 0;
    QString why;
    const FileRemoval removal = file.remove(&why);
    if (replaced) {
        QCOMPARE(removal, FileRemoval::Failed);
        QVERIFY2(why.contains(u"replaced"_qs), qPrintable(why));
        QCOMPARE(readFile(folder() + u"a.txt"_qs), QByteArray("put in its place"));
    } else {
        QCOMPARE(removal, FileRemoval::Removed);
    }
}

QTEST_GUILESS_MAIN(tst_FileInside)
#include "tst_fileinside.moc"
