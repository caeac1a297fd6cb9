#include "FileKinds.h"
#include "InstallTestSupport.h"
#include "installer/files/RecordedFileRemoval.h"
#include "installer/lifecycle/InstallUpkeep.h"
#include "installer/shared/StopFlag.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using Result = RecordedRemoval::Result;
Q_DECLARE_METATYPE(Result)
Q_DECLARE_METATYPE(WhenThere)

namespace {

InstallRecord::File recorded(const QByteArray &bytes)
{
    return {.remote = u"x"_qs,
            .length = bytes.size(),
            .sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()};
}

} // namespace

// One way for an update and an uninstall to take a file of the installation away: only what
// the record names, only as asked, and never through a link.
class tst_RecordedFileRemoval : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void removesAsAsked_data();
    void removesAsAsked();
    void updateRemovesWhatIsNoLongerListed();
    void updateKeepsAFileListedInAnotherCase();

private:
    QString folder() const { return m_dir->path() + u"/inst/"_qs; }
    QString outside() const { return m_dir->path() + u"/outside"_qs; }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_RecordedFileRemoval::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(folder()));
}

void tst_RecordedFileRemoval::removesAsAsked_data()
{
    QTest::addColumn<QString>("there"); // what stands at Sub/a.txt: "as-recorded", "changed",
                                        // "nothing", "link-folder" (Sub links elsewhere)
    QTest::addColumn<WhenThere>("when");
    QTest::addColumn<Result>("result");

    QTest::newRow("unchanged") << u"as-recorded"_qs << WhenThere::RemoveUnlessChanged
                               << Result::Removed;
    QTest::newRow("changed-stays")
        << u"changed"_qs << WhenThere::RemoveUnlessChanged << Result::Changed;
    QTest::newRow("changed-goes-when-asked")
        << u"changed"_qs << WhenThere::Remove << Result::Removed;
    QTest::newRow("kept") << u"as-recorded"_qs << WhenThere::Keep << Result::Kept;
    QTest::newRow("missing") << u"nothing"_qs << WhenThere::Remove << Result::Missing;
    QTest::newRow("behind-a-linked-folder")
        << u"link-folder"_qs << WhenThere::Remove << Result::NotRemoved;
    QTest::newRow("kept-behind-a-linked-folder")
        << u"link-folder"_qs << WhenThere::Keep << Result::NotRemoved;
}

void tst_RecordedFileRemoval::removesAsAsked()
{
    QFETCH(QString, there);
    QFETCH(WhenThere, when);
    QFETCH(Result, result);

    using namespace InstallTestSupport;
    const QString path = folder() + u"Sub/a.txt"_qs;
    if (there == u"link-folder") {
        QVERIFY(writeFile(outside() + u"/a.txt"_qs, "a"));
        if (!FileKinds::makeSymbolicLink(outside(), folder() + u"Sub"_qs))
            QSKIP("This system makes no link here.");
    } else if (there != u"nothing") {
        QVERIFY(writeFile(path, there == u"changed" ? "edited" : "a"));
    }

    const RecordedRemoval removal =
        remove_recorded_file(folder(), u"Sub/a.txt"_qs, recorded("a"), when);
    QCOMPARE(removal.result, result);
    QCOMPARE(QFileInfo::exists(path),
             result == Result::Changed || result == Result::Kept || result == Result::NotRemoved);
    if (there == u"link-folder") {
        QVERIFY2(removal.why.contains(u"link"_qs), qPrintable(removal.why));
        QCOMPARE(readFile(outside() + u"/a.txt"_qs), QByteArray("a"));
    }
}

// What the service no longer lists goes, as far as it is the installation's as it was made;
// a folder that a link has taken the place of is elsewhere, and nothing is removed there.
void tst_RecordedFileRemoval::updateRemovesWhatIsNoLongerListed()
{
    using namespace InstallTestSupport;
    InstallRecord installed;
    for (const auto &[path, bytes] :
         std::initializer_list<std::pair<QString, QByteArray>>{{u"kept.txt"_qs, "kept"},
                                                               {u"dropped.txt"_qs, "dropped"},
                                                               {u"edited.txt"_qs, "edited"},
                                                               {u"DataBases/site.vs"_qs, "data"},
                                                               {u"Sub/deep.txt"_qs, "deep"}}) {
        installed.files.insert(path, recorded(bytes));
        QVERIFY(writeFile(folder() + path, bytes));
    }
    QVERIFY(writeFile(folder() + u"edited.txt"_qs, "changed since"));
    QVERIFY(QDir(folder()).rename(u"Sub"_qs, outside()));
    if (!FileKinds::makeSymbolicLink(outside(), folder() + u"Sub"_qs))
        QSKIP("This system makes no link here.");
    InstallRecord listed;
    listed.files.insert(u"kept.txt"_qs, recorded("kept"));

    QStringList done;
    QStringList notRun;
    remove_unlisted(folder(), installed, listed, StopFlag(),
                    {[&done](const QString &line) { done << line; },
                     [&notRun](const QString &why) {
                         notRun << why;
                     }});
    QVERIFY(QFileInfo::exists(folder() + u"kept.txt"_qs));
    QVERIFY(!QFileInfo::exists(folder() + u"dropped.txt"_qs));
    QCOMPARE(readFile(folder() + u"edited.txt"_qs), QByteArray("changed since"));
    QCOMPARE(readFile(folder() + u"DataBases/site.vs"_qs), QByteArray("data"));
    QCOMPARE(readFile(outside() + u"/deep.txt"_qs), QByteArray("deep"));
    QCOMPARE(done.size(), 2); // removed dropped.txt, kept edited.txt
    QCOMPARE(notRun.size(), 1);
    QVERIFY2(notRun[0].contains(u"deep.txt"_qs) && notRun[0].contains(u"link"_qs),
             qPrintable(notRun[0]));
}

// The service renames Readme.txt to README.TXT with the same bytes; the update fetched the new
// name, which on Windows is the file of the old one: that is not a file no longer listed.
void tst_RecordedFileRemoval::updateKeepsAFileListedInAnotherCase()
{
    using namespace InstallTestSupport;
    InstallRecord installed;
    installed.files.insert(u"Docs/Readme.txt"_qs, recorded("read me"));
    QVERIFY(writeFile(folder() + u"Docs/Readme.txt"_qs, "read me"));
    QVERIFY(writeFile(folder() + u"Docs/README.TXT"_qs, "read me"));
    InstallRecord listed;
    listed.files.insert(u"Docs/README.TXT"_qs, recorded("read me"));

    QStringList notRun;
    remove_unlisted(folder(), installed, listed, StopFlag(),
                    {[](const QString &) {},
                     [&notRun](const QString &why) {
                         notRun << why;
                     }});
    QVERIFY2(notRun.isEmpty(), qPrintable(notRun.join(u'\n')));
    QCOMPARE(readFile(folder() + u"Docs/README.TXT"_qs), QByteArray("read me"));
    // Where names differ by case, the old one was another file, and it went; on Windows the one
    // file may keep the old name's case.
    const QStringList left = QDir(folder() + u"Docs"_qs).entryList(QDir::Files);
    QCOMPARE(left.size(), 1);
    QCOMPARE(left[0].toUpper(), u"README.TXT"_qs);
}

QTEST_GUILESS_MAIN(tst_RecordedFileRemoval)
#include "tst_recordedfileremoval.moc"
