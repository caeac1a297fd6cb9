/*
 * Tests InstallRecord, the JSON record kept in an installation's folder. Writing and then reading
 * must give back every field. parse must refuse malformed or out-of-range records with a
 * VelmarError whose message begins with a fixed phrase. read must refuse anything at the record's
 * name that is not a plain file of bounded size. recordWith and fileEntry build record text from
 * pieces, so each parse row changes one thing, and compare checks two records field by field. The
 * names the installer keeps to itself are checked through is_installers_own_name.
 */
#include "FileKinds.h"
#include "installer/files/InstallFiles.h"
#include "installer/files/InstallRecord.h"
#include "installer/files/RemoteNames.h"
#include "platform/VelmarError.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Sixty-four characters, the hex length of a SHA-256 digest. The "short-sha" row shows a shorter
// one is refused.
const QByteArray Sha = QByteArray(64, 'a');

// A record with `files` as its list, `choices` as its choices and `top` before them.
QByteArray recordWith(const QByteArray &files, const QByteArray &top = QByteArray(),
                      const QByteArray &choices = QByteArrayLiteral("{}"))
{
    // Every built record has format 1 and a written time, which "no-format-written" and "no-time"
    // show are required. `top` is spliced in before "choices" and must bring its own trailing
    // comma.
    return R"({"format":1,"written":"2026-12-14T10:00:00Z",)" + top + R"("choices":)" + choices
           + R"(,"files":[)" + files + "]}";
}

// An entry of `path`, with `more` members; without a remote name or the configuration flag it
// is no file of an installation.
QByteArray fileEntry(const QByteArray &path, const QByteArray &more)
{
    // Every entry gets length 3 and the fixed digest. A non-empty `more` must begin with a comma.
    return "{\"path\":\"" + path + "\",\"length\":3,\"sha256\":\"" + Sha + "\"" + more + "}";
}

InstallRecord sampleRecord()
{
    InstallRecord record;
    // Milliseconds are set so that the round trip shows written times keep sub-second precision.
    record.written = QDateTime(QDate(2026, 12, 14), QTime(10, 30, 5, 250), Qt::UTC);
    record.service = u"https://updates.example/ComunicationService/liveUpdate.asmx"_qs;
    record.version = u"6.12"_qs;
    // Text beyond Latin-1, a backslashed path and a list of shortcuts each have to survive the
    // JSON round trip.
    record.choices = {u"ru"_qs, u"client"_qs, u"192.168.1.10"_qs,
                      u"D:\\Велмар\\login.gdb"_qs, 2, {u"ascProdajbi"_qs, u"ascHotel"_qs}};
    // Keys use forward slashes while remote names keep backslashes. The etag is kept with its
    // quotes.
    record.files.insert(u"Velmar.exe"_qs, {u"Velmar.exe"_qs, 300001, QByteArray(64, 'b'),
                                           QByteArray("\"sha256-xyz\"")});
    // The key's file name differs from the remote name, so each must be stored rather than derived
    // from the other.
    record.files.insert(u"DataBases/Login_4f2a.gdb"_qs,
                        {u"DataBases\\Login.gdb"_qs, 25, QByteArray(64, 'c')});
    // Written by the installer: no remote name, no validator.
    record.files.insert(u"Language/information.ini"_qs, {QString(), 120, QByteArray(64, 'd'), {}, true});
    // Fetched, then changed by the installer.
    record.files.insert(u"VelmarStart.ini"_qs,
                        {u"VelmarStart.ini"_qs, 300, QByteArray(64, 'e'), "\"v1\"", true});
    // Quotes and Cyrillic in a path, and a zero length, must survive JSON escaping.
    record.files.insert(u"Отчети/\"кавички\" и знаци.fr3"_qs, {u"Отчети\\x.fr3"_qs, 0, Sha});
    // A folder with a non-Latin name is kept in the folder list alongside its parent.
    record.folders = QStringList{u"Level1"_qs, u"Level1/Празна"_qs};
    record.runtime_library = true;
    return record;
}

void compare(const InstallRecord &read, const InstallRecord &written)
{
    QCOMPARE(read.written, written.written);
    QCOMPARE(read.service, written.service);
    QCOMPARE(read.version, written.version);
    QCOMPARE(read.choices.language, written.choices.language);
    QCOMPARE(read.choices.mode, written.choices.mode);
    QCOMPARE(read.choices.server, written.choices.server);
    QCOMPARE(read.choices.database_path, written.choices.database_path);
    QCOMPARE(read.choices.firebird_version, written.choices.firebird_version);
    QCOMPARE(read.choices.shortcuts, written.choices.shortcuts);
    QCOMPARE(read.folders, written.folders);
    QCOMPARE(read.runtime_library, written.runtime_library);
    // The size check together with the loop over written's keys requires the same set of paths:
    // none missing and none extra.
    QCOMPARE(read.files.keys().size(), written.files.size());
    for (auto it = written.files.cbegin(); it != written.files.cend(); ++it) {
        QVERIFY2(read.files.contains(it.key()), qPrintable(it.key()));
        const InstallRecord::File &file = read.files[it.key()];
        QCOMPARE(file.remote, it->remote);
        QCOMPARE(file.length, it->length);
        QCOMPARE(file.sha256, it->sha256);
        QCOMPARE(file.etag, it->etag);
        QCOMPARE(file.configuration, it->configuration);
    }
}

} // namespace

class tst_InstallRecord : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatItWrote();
    void nothingThereIsNoRecord();
    void parse_data();
    void parse();
    void onlyItsOwnFileIsRead_data();
    void onlyItsOwnFileIsRead();
    void itsNamesAreTheInstallers_data();
    void itsNamesAreTheInstallers();
};

void tst_InstallRecord::readsWhatItWrote()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    const InstallRecord record = sampleRecord();
    record.write(folder);
    const std::optional<InstallRecord> read = InstallRecord::read(folder);
    QVERIFY(read);
    compare(*read, record);
    // Written again over the first, whole.
    InstallRecord changed = record;
    changed.files.remove(u"Velmar.exe"_qs);
    // Reading after the second write must no longer show the removed entry, so write replaces the
    // file rather than merging into it.
    changed.write(folder);
    compare(*InstallRecord::read(folder), changed);
}

void tst_InstallRecord::nothingThereIsNoRecord()
{
    QTemporaryDir dir;
    // An empty folder gives an empty optional; the refusals further down throw instead.
    QVERIFY(!InstallRecord::read(dir.path() + u'/'));
}

void tst_InstallRecord::parse_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error"); // empty: taken

    // A plain entry carries a remote name. "installers-own-file" shows that the configuration flag
    // can stand in its place.
    QTest::newRow("one-file") << recordWith(fileEntry("a.txt", ",\"remote\":\"a.txt\"")) << QString();
    QTest::newRow("installers-own-file")
        << recordWith(fileEntry("a.ini", ",\"configuration\":true")) << QString();
    // configuration false with no remote name is refused, and null counts as no flag at all.
    QTest::newRow("from-nowhere")
        << recordWith(fileEntry("a.ini", ",\"configuration\":false"))
        << u"its entry for \"a.ini\" is not a file of the installation."_qs;
    QTest::newRow("configuration-not-a-flag")
        << recordWith(fileEntry("a.ini", ",\"configuration\":null"))
        << u"its entry for \"a.ini\" is not a file of the installation."_qs;
    // An empty files array is accepted.
    QTest::newRow("no-files") << recordWith(QByteArray()) << QString();
    // Unknown members, at the top and inside entries, are ignored rather than refused.
    QTest::newRow("unknown-members-pass")
        << recordWith(fileEntry("a.txt", R"(,"remote":"a","later":{"x":[1]})"), R"("later":true,)")
        << QString();
    QTest::newRow("not-json") << QByteArray("{\"format\":1,") << u"it is not JSON"_qs;
    // The message names the format found and the one this build reads.
    QTest::newRow("manifest") << QByteArray(R"({"format":2,"service":"x","files":[]})")
                              << u"it is of format 2; this build reads format 1."_qs;
    QTest::newRow("no-format-written")
        << QByteArray(R"({"written":"2026-12-14T10:00:00Z","files":[]})")
        << u"it is not the record of an installation."_qs;
    QTest::newRow("no-time")
        << QByteArray(R"({"format":1,"files":[]})") << u"it is not the record of an installation."_qs;
    QTest::newRow("no-list") << QByteArray(R"({"format":1,"written":"2026-12-14T10:00:00Z"})")
                             << u"it is not the record of an installation."_qs;
    // A top-level array gets the same message as a record missing its members.
    QTest::newRow("an-array") << QByteArray("[]") << u"it is not the record of an installation."_qs;
    const QByteArray remote = ",\"remote\":\"a\"";
    // Paths outside the folder, absolute paths and a path listed twice are each refused with a
    // message naming that entry.
    QTest::newRow("outside") << recordWith(fileEntry("../a.txt", remote))
                             << u"its entry for \"../a.txt\" is not a file of the installation."_qs;
    QTest::newRow("absolute") << recordWith(fileEntry("/etc/passwd", remote))
                              << u"its entry for \"/etc/passwd\" is not a file of the installation."_qs;
    QTest::newRow("twice") << recordWith(fileEntry("a.txt", remote) + ',' + fileEntry("a.txt", remote))
                           << u"its entry for \"a.txt\" is not a file of the installation."_qs;
    QTest::newRow("short-sha")
        << recordWith(R"({"path":"a.txt","remote":"a","length":3,"sha256":"abc"})")
        << u"its entry for \"a.txt\" is not a file of the installation."_qs;
    QTest::newRow("negative-length")
        << recordWith(R"({"path":"a.txt","remote":"a","length":-1,"sha256":")" + Sha + "\"}")
        << u"its entry for \"a.txt\" is not a file of the installation."_qs;
    // The escaped character lies outside Latin-1, so the etag is refused.
    QTest::newRow("etag-beyond-latin-1")
        << recordWith(fileEntry("a.txt", ",\"remote\":\"a\",\"etag\":\"\\u20ac\""))
        << u"its entry for \"a.txt\" is not a file of the installation."_qs;
    // Choices of the wrong type or with an out-of-range number get the choices message, not the
    // whole-record one.
    QTest::newRow("shortcuts-not-a-list")
        << recordWith(QByteArray(), QByteArray(), R"({"shortcuts":"ascHotel"})")
        << u"its choices are not of the shape a record's are."_qs;
    QTest::newRow("firebird-version-absurd")
        << recordWith(QByteArray(), QByteArray(), R"({"firebird_version":1e9})")
        << u"its choices are not of the shape a record's are."_qs;
    QTest::newRow("folders") << recordWith(QByteArray(), R"("folders":["a","a/b"],)")
                             << QString();
    // A folder outside the installation refuses the whole record, not one entry.
    QTest::newRow("folder-outside") << recordWith(QByteArray(), R"("folders":["a","../b"],)")
                                    << u"it is not the record of an installation."_qs;
    QTest::newRow("folders-not-texts") << recordWith(QByteArray(), R"("folders":[1],)")
                                       << u"it is not the record of an installation."_qs;
    // A hundred thousand opening brackets end in the not-JSON message.
    QTest::newRow("deep") << QByteArray(100000, '[') << u"it is not JSON"_qs;
}

void tst_InstallRecord::parse()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    try {
        const InstallRecord record = InstallRecord::parse(json);
        QVERIFY2(error.isEmpty(), "taken");
        // A record that parses must also come back unchanged after toJson and a second parse.
        compare(InstallRecord::parse(record.toJson()), record);
    } catch (const VelmarError &refused) {
        QVERIFY2(!error.isEmpty(), qPrintable(refused.message()));
        // Only the start of the message is fixed, so details after the phrase may vary.
        QVERIFY2(refused.message().startsWith(error), qPrintable(refused.message()));
    }
}

void tst_InstallRecord::onlyItsOwnFileIsRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("link") << u"link"_qs;
    QTest::newRow("hard-link") << u"hard-link"_qs;
    QTest::newRow("folder") << u"folder"_qs;
    QTest::newRow("pipe") << u"pipe"_qs;
    QTest::newRow("too-large") << u"too-large"_qs;
}

// Whatever else has the record's name is no record: refused by name, never read through.
void tst_InstallRecord::onlyItsOwnFileIsRead()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    const QString name = folder + InstallRecord::FileName;
    const QString elsewhere = dir.filePath(u"elsewhere.json"_qs);
    QFile other(elsewhere);
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write(sampleRecord().toJson());
    other.close();
    if (kind == u"too-large") {
        QFile big(name);
        // resize sets the file one byte past 64 MiB without writing any contents, which is enough
        // for read to refuse it by size.
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(64 * 1024 * 1024 + 1));
    } else if (!FileKinds::make(kind, name, elsewhere)) {
        QSKIP("This system makes no such thing here.");
    }
    try {
        // read must throw for each of these kinds; returning at all fails the test.
        InstallRecord::read(folder);
        QFAIL("read");
    } catch (const VelmarError &refused) {
        QVERIFY2(refused.message().contains(u"is no record of an installation"_qs),
                 qPrintable(refused.message()));
    }
}

void tst_InstallRecord::itsNamesAreTheInstallers_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("record") << InstallRecord::FileName;
    QTest::newRow("uninstaller-folder") << UninstallerFolder;
}

// A service that lists a file or folder of the record's name, or of the folder of the programs
// that remove the installation, at the top of the tree is refused, and a mirror serves none.
void tst_InstallRecord::itsNamesAreTheInstallers()
{
    QFETCH(QString, name);
    // With the second argument true, both the name and its upper-case form are the installer's
    // own. With false, the same name is not.
    QVERIFY(is_installers_own_name(name, true));
    QVERIFY(is_installers_own_name(name.toUpper(), true));
    QVERIFY(!is_installers_own_name(name, false));
}

QTEST_GUILESS_MAIN(tst_InstallRecord)
#include "tst_installrecord.moc"
