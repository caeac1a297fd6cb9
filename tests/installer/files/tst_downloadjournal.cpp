/*
 * Tests how DownloadJournal reads and writes its journal. parse turns a journal's text into
 * Contents of partial and finished entries plus a login name, and described flattens those
 * Contents into sorted strings so that a whole result compares in one QCOMPARE. The other cases
 * record through a journal object, flush it, and open the folder again to read what it wrote via
 * earlier(). remove() must delete only the part files the journal names inside its folder.
 * Whatever other kind of thing stands at the journal's name is neither read nor written through.
 */
#include "FileKinds.h"
#include "installer/files/DownloadJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The contents as one line per entry, sorted, for comparing: "P target remote length part
// bytes" and "D target remote length", each with " version" after it when it has one, and
// "L name" first when there is one.
QStringList described(const DownloadJournal::Contents &contents)
{
    // An empty version adds no trailing field, so "D b.txt b.txt 4 -" and an entry recorded with
    // no version both describe as "D b.txt b.txt 4".
    const auto version = [](const QByteArray &version) {
        return version.isEmpty() ? QString() : u' ' + QString::fromLatin1(version);
    };
    QStringList lines;
    // Staged "S" records come back here too, as partial entries whose bytes equal their length, as
    // the "staged" row expects.
    for (auto it = contents.partial.cbegin(); it != contents.partial.cend(); ++it) {
        lines << u"P %1 %2 %3 %4 %5"_qs.arg(it.key(), it->remote)
                         .arg(it->length)
                         .arg(it->part)
                         .arg(it->bytes)
                     + version(it->version);
    }
    for (auto it = contents.finished.cbegin(); it != contents.finished.cend(); ++it)
        lines << u"D %1 %2 %3"_qs.arg(it.key(), it->remote).arg(it->length) + version(it->version);
    // Sorting happens before the login line is prepended, so "L" stays first and the order the
    // entries iterate in is never relied on.
    lines.sort();
    if (!contents.login_name.isEmpty())
        lines.prepend(u"L "_qs + contents.login_name);
    return lines;
}

} // namespace

class tst_DownloadJournal : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void recordsAreReadBack();
    void removingTakesOnlyWhatItNamed();
    void onlyItsOwnJournalCounts_data();
    void onlyItsOwnJournalCounts();
    void removingGoesThroughNoLink();
};

void tst_DownloadJournal::read_data()
{
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<QStringList>("contents");

    // A header of version 1 is still read ("first-version"), while version 3 ("another-version")
    // or no header at all yields nothing.
    const QByteArray header = "velmar-install-journal 2\n";
    // Trace: the two B records for Big/large.bin leave its bytes at 600, the later one winning.
    // The V record gives it "v1". "%20" in a.txt's version is decoded to a space, and "-" on
    // b.txt's line means no version.
    QTest::newRow("records")
        << header
               + "L Login_1234567.vs\nP Big/large.bin Big\\large.bin 900 Big/.velmar-x1.part\n"
                 "B Big/large.bin 300\nV Big/large.bin \"v1\"\nB Big/large.bin 600\n"
                 "D a.txt a.txt 3 \"a%20b\"\nD b.txt b.txt 4 -\n"
        << QStringList{u"L Login_1234567.vs"_qs, u"D a.txt a.txt 3 \"a b\""_qs,
                       u"D b.txt b.txt 4"_qs,
                       u"P Big/large.bin Big\\large.bin 900 Big/.velmar-x1.part 600 \"v1\""_qs};
    // A layout's file that came whole and waits beside its target.
    QTest::newRow("staged")
        << header + "S d/a.bin d\\a.bin 9 d/.velmar-1.part \"v1\"\nS b b 3 .velmar-2.part -\n"
        << QStringList{u"P b b 3 .velmar-2.part 3"_qs,
                       u"P d/a.bin d\\a.bin 9 d/.velmar-1.part 9 \"v1\""_qs};
    // The partial file started over: its bytes are of no version known.
    QTest::newRow("version-forgotten")
        << header + "P a.bin a.bin 9 .velmar-1.part\nV a.bin \"v1\"\nV a.bin -\nB a.bin 5\n"
        << QStringList{u"P a.bin a.bin 9 .velmar-1.part 5"_qs};
    // a.bin's P then D leaves it finished. b.bin's D then P leaves it partial with 0 bytes, since
    // no B record follows.
    QTest::newRow("later-records-win")
        << header
               + "P a.bin a.bin 9 a.bin.1.part\nD a.bin a.bin 9 -\n"
                 "D b.bin b.bin 9 -\nP b.bin b.bin 9 b.bin.2.part\n"
        << QStringList{u"D a.bin a.bin 9"_qs, u"P b.bin b.bin 9 b.bin.2.part 0"_qs};
    // Percent-encoded names and remote names are read back decoded, as text with spaces and
    // non-Latin letters.
    QTest::newRow("names-with-spaces-and-cyrillic")
        << header + "D %D0%92%D0%B5%D0%BB%D0%BC%D0%B0%D1%80/a%20b.txt x%20y 1 -\n"
        << QStringList{u"D Велмар/a b.txt x y 1"_qs};
    // An earlier installer's journal names no versions: what it has is checked by its bytes.
    QTest::newRow("first-version")
        << QByteArray("velmar-install-journal 1\nD a.txt a.txt 3\nD b b 1 \"v\"\n"
                      "P c c 9 c.1.part\nV c \"v\"\nS d d 1 d.1.part -\n")
        << QStringList{u"D a.txt a.txt 3"_qs, u"P c c 9 c.1.part 0"_qs};
    // Without the header line the whole journal is ignored, even when its lines are well formed.
    QTest::newRow("not-a-journal") << QByteArray("D a.txt a.txt 3 -\n") << QStringList();
    QTest::newRow("another-version")
        << QByteArray("velmar-install-journal 3\nD a.txt a.txt 3 -\n") << QStringList();
    // Each of these names is dropped: absolute, with a drive letter, climbing out with ".." (also
    // when encoded or written with backslashes or a trailing space), or with "." steps, "..."
    // steps or empty steps.
    QTest::newRow("names-outside-the-folder")
        << header
               + "D ../a.txt a 1 -\nD /etc/passwd a 1 -\nD C:/x a 1 -\nD a/../../b a 1 -\n"
                 "D a\\..\\b a 1 -\nD . a 1 -\nD .. a 1 -\nD %2E%2E/x a 1 -\n"
                 // Windows trims a step's trailing dots and spaces: ".. " is "..".
                 "D ..%20/x a 1 -\nD a/.../b a 1 -\nD a//b a 1 -\n"
        << QStringList();
    // Each part path here is refused: it names another file, lacks the ".part" ending, sits in a
    // subfolder, climbs out, or has nothing between the name and ".part".
    QTest::newRow("partial-files-elsewhere")
        << header
               + "P a.bin a 9 b.bin.1.part\nP a.bin a 9 a.bin.1.txt\nP a.bin a 9 a.bin.x/y.part\n"
                 "P a.bin a 9 ../a.bin.1.part\nP a.bin a 9 a.bin.part\n"
        << QStringList();
    // Lengths and byte counts must be plain non-negative integers. "-1", "1e3" and "x" drop their
    // D lines, while the bad B lines are skipped and leave d at 0 bytes.
    QTest::newRow("numbers-that-are-not-sizes")
        << header + "D a a -1 -\nD b b 1e3 -\nD c c x -\nP d d 9 d.1.part\nB d -5\nB d ten\n"
        << QStringList{u"P d d 9 d.1.part 0"_qs};
    // Lines with too few or too many fields, and unknown record letters, are each dropped, so
    // nothing is left.
    QTest::newRow("wrong-field-counts")
        << header + "D a a 1\nD a a 1 - extra\nP d d 9\nB d\nV d\nL\nX y\n"
        << QStringList();
    // A final line without its newline is not taken, so only a's entry survives.
    QTest::newRow("last-line-cut-short")
        << header + "D a a 1 -\nD b b 2 -" << QStringList{u"D a a 1"_qs};
}

void tst_DownloadJournal::read()
{
    QFETCH(QByteArray, journal);
    QFETCH(QStringList, contents);
    // parse works on the raw bytes alone, with no folder involved, so these rows exercise only the
    // text format.
    QCOMPARE(described(DownloadJournal::parse(journal)), contents);
}

void tst_DownloadJournal::recordsAreReadBack()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QDir::separator();
    // The space in "large bin" and the backslash in its remote name check that both survive being
    // written and parsed.
    const QString large = folder + u"Big"_qs + QDir::separator() + u"large bin"_qs;
    {
        DownloadJournal journal(folder);
        journal.record_login_name(u"Login_7654321.vs"_qs);
        // Nothing worth taking up yet: no journal.
        journal.flush();
        QVERIFY(!QFile::exists(folder + DownloadJournal::FileName));
        journal.record_partial(large, u"Big\\large bin"_qs, 5000, large + u".z9.part"_qs);
        journal.record_bytes(large, 4096);
        // The version is kept as given, quotes and space included, and it comes back on the
        // partial entry after the byte count.
        journal.record_version(large, "\"5000-1 2\"");
        journal.record_finished(folder + u"a.txt"_qs, u"a.txt"_qs, 3, "\"3-x\"");
        // An empty version is recorded as none, so it describes with no trailing field.
        journal.record_finished(folder + u"b.txt"_qs, u"b.txt"_qs, 3, QByteArray());
        // A staged file reads back as a partial entry whose bytes equal its whole length, 4 here.
        journal.record_staged(folder + u"c.txt"_qs, u"c.txt"_qs, 4, folder + u".velmar-c.part"_qs,
                              "\"4-c\"");
    }
    const QStringList recorded{
        u"L Login_7654321.vs"_qs, u"D a.txt a.txt 3 \"3-x\""_qs, u"D b.txt b.txt 3"_qs,
        u"P Big/large bin Big\\large bin 5000 Big/large bin.z9.part 4096 \"5000-1 2\""_qs,
        u"P c.txt c.txt 4 .velmar-c.part 4 \"4-c\""_qs};
    {
        // No flush follows the later records, so the first journal's destruction at the end of its
        // block has to write them for this comparison to pass. error() stays empty after a clean
        // read.
        DownloadJournal again(folder);
        QCOMPARE(described(again.earlier()), recorded);
        QVERIFY(again.error().isEmpty());
    }
    // A run that takes the journal up begins it anew with what it had.
    QCOMPARE(described(DownloadJournal(folder).earlier()), recorded);
}

void tst_DownloadJournal::removingTakesOnlyWhatItNamed()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u"/inst/"_qs;
    QVERIFY(QDir().mkpath(folder));
    const auto touch = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    };
    // Three part files: one the journal names, one it does not name, and one outside the install
    // folder that the journal's second entry points at.
    QVERIFY(touch(folder + u"a.bin.1.part"_qs));
    QVERIFY(touch(folder + u"b.bin.2.part"_qs)); // named by no journal
    QVERIFY(touch(dir.path() + u"/outside.1.part"_qs));
    QFile file(folder + DownloadJournal::FileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The second entry climbs out with "..", which parsing refuses, so remove() never reaches
    // outside.1.part.
    file.write("velmar-install-journal 1\nP a.bin a.bin 9 a.bin.1.part\n"
               "P ../outside ../outside 9 ../outside.1.part\n");
    file.close();

    DownloadJournal journal(folder);
    // remove() deletes the named part file and the journal itself, and leaves the unnamed part
    // file in place.
    journal.remove();
    QVERIFY(!QFile::exists(folder + u"a.bin.1.part"_qs));
    QVERIFY(!QFile::exists(folder + DownloadJournal::FileName));
    QVERIFY(QFile::exists(folder + u"b.bin.2.part"_qs));
    QVERIFY(QFile::exists(dir.path() + u"/outside.1.part"_qs));
}

void tst_DownloadJournal::onlyItsOwnJournalCounts_data()
{
    QTest::addColumn<QString>("kind"); // what stands at the journal's name
    QTest::addColumn<bool>("written"); // the run records into a journal of its own there
    QTest::newRow("link-to-a-journal") << u"link"_qs << true;
    QTest::newRow("dangling-link") << u"dangling-link"_qs << true;
    QTest::newRow("second-name-of-a-journal") << u"hard-link"_qs << true;
    QTest::newRow("pipe") << u"pipe"_qs << true;
    // Only a folder at the name keeps the run from writing there. Links and pipes are replaced by
    // a plain journal of the run's own.
    QTest::newRow("folder") << u"folder"_qs << false;
}

void tst_DownloadJournal::onlyItsOwnJournalCounts()
{
    QFETCH(QString, kind);
    QFETCH(bool, written);
    QTemporaryDir dir;
    const QString folder = dir.path() + u"/inst/"_qs;
    QVERIFY(QDir().mkpath(folder));
    // A journal elsewhere, of another installation, which this one must neither read nor write.
    const QString outside = dir.path() + u"/outside.journal"_qs;
    // A format-1 journal with a login name and an entry, so any read through the name would show
    // up in earlier().
    const QByteArray other = "velmar-install-journal 1\nL Login_1111111.vs\nD a a 1\n";
    {
        QFile file(outside);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(other) == other.size());
    }
    const QString name = folder + DownloadJournal::FileName;
    // Builds the given kind at the journal's name, with outside as the file it refers to where the
    // kind needs one. It returns false where the platform cannot make it.
    const bool made = FileKinds::make(kind, name, outside);
    if (!made)
        QSKIP("This system makes no such thing here.");

    {
        // Not waited on, whatever stands there.
        DownloadJournal journal(folder);
        // Whatever stands there, earlier() is empty, because nothing is read through it.
        QCOMPARE(described(journal.earlier()), QStringList());
        journal.record_login_name(u"Login_2222222.vs"_qs);
        journal.record_finished(folder + u"b"_qs, u"b"_qs, 2, QByteArray());
        journal.flush();
        // error() is empty exactly when a journal was written, so a folder in the way surfaces as
        // an error.
        QCOMPARE(journal.error().isEmpty(), written);
    }
    QFile file(outside);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // outside keeps its bytes and no ".gone" file appears beside it, so nothing was written or
    // renamed through the name.
    QCOMPARE(file.readAll(), other);
    QVERIFY(!QFileInfo::exists(outside + u".gone"_qs));
    const QFileInfo journal(name);
    QCOMPARE(journal.isDir(), !written);
    if (written) {
        // The journal now at the name is a regular file, not a link, and a fresh journal reads
        // back only this run's records.
        QVERIFY(journal.isFile() && !journal.isSymLink());
        QCOMPARE(described(DownloadJournal(folder).earlier()),
                 (QStringList{u"L Login_2222222.vs"_qs, u"D b b 2"_qs}));
    }
}

void tst_DownloadJournal::removingGoesThroughNoLink()
{
    // The folder of a partial file the journal names is now a link to a folder elsewhere with
    // a file of that name: it is not the run's to remove.
    QTemporaryDir dir;
    const QString folder = dir.path() + u"/inst/"_qs;
    const QString elsewhere = dir.path() + u"/elsewhere/"_qs;
    QVERIFY(QDir().mkpath(folder) && QDir().mkpath(elsewhere));
    QFile part(elsewhere + u".velmar-1.part"_qs);
    QVERIFY(part.open(QIODevice::WriteOnly));
    part.close();
    // "sub" inside the install folder is a symbolic link to elsewhere. The test is skipped where
    // links cannot be made.
    if (!FileKinds::makeSymbolicLink(elsewhere, folder + u"sub"_qs))
        QSKIP("This system makes no links here.");
    QFile file(folder + DownloadJournal::FileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("velmar-install-journal 1\nP sub/a.bin a.bin 9 sub/.velmar-1.part\n");
    file.close();

    DownloadJournal journal(folder);
    // The entry still parses, since "sub/..." has no ".." and its part sits beside its target.
    // Only remove() has to notice the link.
    QCOMPARE(journal.earlier().partial.size(), 1);
    journal.remove();
    // The file behind the link survives, yet the journal itself is removed.
    QVERIFY(QFile::exists(elsewhere + u".velmar-1.part"_qs));
    QVERIFY(!QFile::exists(folder + DownloadJournal::FileName));
}

QTEST_GUILESS_MAIN(tst_DownloadJournal)
#include "tst_downloadjournal.moc"
