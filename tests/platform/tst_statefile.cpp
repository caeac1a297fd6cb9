/*
 * Checks the state-file calls against whatever stands at the file's name. place() puts one kind of
 * entry at the name, beside a separate "outside" file. The matrix test opens each kind with each
 * access. It expects only a plain file to open, a missing one to be made only by
 * open_state_file_appending(), and the outside file never to be written. Further tests check that
 * replace_state_file() puts a new plain file at the name, and that read_state_file() refuses a
 * file larger than its bound.
 */
#include "FileKinds.h"
#include "platform/StateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Puts `kind` at `path`: "missing", "file", "link" (to `outside`), "dangling-link", "folder",
// "pipe" or "hard-link" (a second name of `outside`). False where the system makes no such thing.
bool place(const QString &kind, const QString &path, const QString &outside)
{
    // True only when the file opened and every byte was written.
    const auto write = [](const QString &file, const QByteArray &bytes) {
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    };
    // The outside file is made for every kind, even "missing", so each test can check afterwards
    // that it still holds exactly "outside".
    if (!write(outside, "outside"))
        return false;
    if (kind == u"missing")
        return true;
    if (kind == u"file")
        return write(path, "earlier");
    // Links, folders, pipes and hard links are left to FileKinds::make(), whose false result makes
    // the caller skip the row.
    return FileKinds::make(kind, path, outside);
}

// The rows' stand-in for open_state_file_appending(), beside the three accesses.
constexpr int AppendMaking = 3;

StateFileOpen open_for(QFile &file, const QString &path, int access, QString *why)
{
    // Values 0 to 2 are cast back to StateFileAccess; only AppendMaking goes to the appending
    // call.
    return access == AppendMaking ? open_state_file_appending(file, path, why)
                                  : open_state_file(file, path, StateFileAccess(access), why);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty, so the comparison that uses it fails instead of
    // this helper.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_StateFile : public QObject
{
    Q_OBJECT

private slots:
    void opensOnlyTheRunsOwnFile_data();
    void opensOnlyTheRunsOwnFile();
    void replaceTakesTheNameNotWhatItLeadsTo_data();
    void replaceTakesTheNameNotWhatItLeadsTo();
    void readStopsAtItsBound();
};

void tst_StateFile::opensOnlyTheRunsOwnFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("access");
    QTest::addColumn<StateFileOpen>("expected");

    const std::pair<const char *, int> accesses[] = {{"read", int(StateFileAccess::Read)},
                                                     {"update", int(StateFileAccess::Update)},
                                                     {"append", int(StateFileAccess::Append)},
                                                     {"append-making", AppendMaking}};
    // Seven kinds by four accesses give 28 rows, each named by kind then access, such as
    // "link-append".
    const std::pair<const char *, StateFileOpen> kinds[] = {
        {"missing", StateFileOpen::Missing}, {"file", StateFileOpen::Opened},
        {"link", StateFileOpen::NotOwn},     {"dangling-link", StateFileOpen::NotOwn},
        {"folder", StateFileOpen::NotOwn},   {"pipe", StateFileOpen::NotOwn},
        {"hard-link", StateFileOpen::NotOwn}};
    for (const auto &[kind, expected] : kinds) {
        for (const auto &[name, access] : accesses) {
            // What is missing is made, to be appended to.
            const bool made = access == AppendMaking && expected == StateFileOpen::Missing;
            QTest::addRow("%s-%s", kind, name) << QString::fromLatin1(kind) << access
                                               << (made ? StateFileOpen::Opened : expected);
        }
    }
}

void tst_StateFile::opensOnlyTheRunsOwnFile()
{
    QFETCH(QString, kind);
    QFETCH(int, access);
    QFETCH(StateFileOpen, expected);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"state"_qs);
    const QString outside = dir.filePath(u"outside"_qs);
    // Skipped rather than failed where the system cannot make links or pipes.
    if (!place(kind, path, outside))
        QSKIP("This system makes no such thing here.");

    QFile file;
    QString why;
    // A pipe with no writer would hold an open that waits for one for ever.
    QCOMPARE(open_for(file, path, access, &why), expected);
    QCOMPARE(file.isOpen(), expected == StateFileOpen::Opened);
    if (expected == StateFileOpen::NotOwn)
        QVERIFY2(!why.isEmpty(), "says what stands at the name");
    // Only writing accesses are checked for where their bytes land.
    if (expected == StateFileOpen::Opened && StateFileAccess(access) != StateFileAccess::Read) {
        QCOMPARE(file.write("more"), 4);
        file.close();
        const bool appends = access == AppendMaking || StateFileAccess(access) == StateFileAccess::Append;
        // Over "earlier", Update writes from the start and keeps the rest, so "more" replaces
        // "earl" and leaves "moreier". An append leaves "earliermore". A missing name opens only
        // when it is made, so it holds just "more".
        QCOMPARE(contents(path), kind == u"missing" ? QByteArray("more")
                                 : appends          ? QByteArray("earliermore")
                                                    : QByteArray("moreier"));
    }
    // Nothing was written through the name.
    QCOMPARE(contents(outside), QByteArray("outside"));
}

void tst_StateFile::replaceTakesTheNameNotWhatItLeadsTo_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("replaced");

    QTest::newRow("missing") << u"missing"_qs << true;
    QTest::newRow("file") << u"file"_qs << true;
    QTest::newRow("link") << u"link"_qs << true;
    QTest::newRow("dangling-link") << u"dangling-link"_qs << true;
    QTest::newRow("pipe") << u"pipe"_qs << true;
    QTest::newRow("hard-link") << u"hard-link"_qs << true;
    // A folder may hold anything: it is not replaced.
    QTest::newRow("folder") << u"folder"_qs << false;
}

void tst_StateFile::replaceTakesTheNameNotWhatItLeadsTo()
{
    QFETCH(QString, kind);
    QFETCH(bool, replaced);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"state"_qs);
    const QString outside = dir.filePath(u"outside"_qs);
    if (!place(kind, path, outside))
        QSKIP("This system makes no such thing here.");

    // An empty message means the replacement was made.
    const QString why = replace_state_file(path, "new state");
    QCOMPARE(why.isEmpty(), replaced);
    const QFileInfo info(path);
    if (replaced) {
        QVERIFY(info.isFile() && !info.isSymLink());
        QCOMPARE(contents(path), QByteArray("new state"));
    } else {
        QVERIFY(info.isDir());
    }
    QCOMPARE(contents(outside), QByteArray("outside"));
    // No file named like the outside file plus ".gone" may appear either.
    QVERIFY(!QFileInfo::exists(outside + u".gone"_qs));
    // Nothing is left beside it.
    const QStringList left =
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // Hidden and system entries are listed too, so any leftover beside the two names would show.
    // QDir sorts the list by name.
    QCOMPARE(left, (QStringList{u"outside"_qs, u"state"_qs}));
}

void tst_StateFile::readStopsAtItsBound()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"state"_qs);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("0123456789") == 10);
    file.close();

    QByteArray bytes;
    // A bound equal to the file's size, 10 bytes, still reads the whole file.
    QCOMPARE(read_state_file(path, 10, bytes), StateFileOpen::Opened);
    QCOMPARE(bytes, QByteArray("0123456789"));
    // A bound one byte under the size gives TooLarge and leaves the buffer empty, though it held
    // the earlier read.
    QCOMPARE(read_state_file(path, 9, bytes), StateFileOpen::TooLarge);
    QVERIFY(bytes.isEmpty());
    // A missing file reports Missing.
    QCOMPARE(read_state_file(dir.filePath(u"none"_qs), 9, bytes), StateFileOpen::Missing);
}

QTEST_GUILESS_MAIN(tst_StateFile)
#include "tst_statefile.moc"
