/*
 * Tests LayoutManifest in three ways: it writes a manifest to a temporary folder and reads it
 * back, it checks the JSON from toJson with Qt's own reader, and it feeds parse hand-written texts
 * that it must take or refuse. A refusal comes as a VelmarError, and only the start of its message
 * is compared, so each row names just the fixed part of the text. A format 1 manifest must still
 * be read; it has no format member, no validator and no time. Format 2 adds an etag and a time in
 * nanoseconds, kept as a string of digits.
 */
#include "installer/files/LayoutManifest.h"
#include "platform/VelmarError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Sixty-four hex characters, the length of a SHA-256 digest written in hex; every entry in these
// tests shares it.
const QByteArray Sha = QByteArray(64, 'a');

// A manifest of format 1, as the installer wrote it before formats were numbered.
const QByteArray FirstFormat = R"({
    "files": [
        {
            "fetched": "2026-01-02T03:04:00Z",
            "length": 10,
            "path": "d/a.txt",
            "remote": "d\\a.txt",
            "sha256": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
        }
    ],
    "service": "http://vendor"
})";

// A manifest of one file, a.txt, with `members` after its path, remote name and SHA-256, and
// `top` after its list of files.
QByteArray manifestWith(const QByteArray &members, const QByteArray &top = QByteArray())
{
    // The comma after the SHA-256 is always written, so `members` must be non-empty, and `top`
    // must begin with its own comma. For example, manifestWith(R"("length":1)") gives one entry
    // with path, remote, sha256 and length, and nothing after the list.
    return R"({"format":2,"files":[{"path":"a.txt","remote":"a.txt","sha256":")" + Sha + "\","
           + members + "}]" + top + "}";
}

} // namespace

// Each _data slot fills a table whose columns the slot of the same name QFETCHes; writesFormat2
// and readsTheFirstFormat stand alone.
class tst_LayoutManifest : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatItWrote_data();
    void readsWhatItWrote();
    void writesFormat2();
    void readsTheFirstFormat();
    void parse_data();
    void parse();
};

void tst_LayoutManifest::readsWhatItWrote_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("remote");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QByteArray>("etag");
    QTest::addColumn<qint64>("modified"); // ns since 1970

    // The validator keeps its surrounding quotes as bytes, and the round trip must give it back
    // unchanged.
    QTest::newRow("plain") << u"d/a.txt"_qs << u"d\\a.txt"_qs << qint64(10)
                           << QByteArray("\"a-1886caf21c963200\"") << qint64(1767323045000000000);
    // One nanosecond more than a double can tell from the time before it.
    QTest::newRow("time-to-the-nanosecond") << u"a.txt"_qs << u"a.txt"_qs << qint64(1)
                                            << QByteArray("\"x\"") << qint64(1767323045123456789);
    // A time of -1, one nanosecond before 1970, must come back, so the reader must take a leading
    // minus in the string of digits.
    QTest::newRow("time-before-1970")
        << u"a.txt"_qs << u"a.txt"_qs << qint64(1) << QByteArray("\"x\"") << qint64(-1);
    // An empty etag and a zero time are what a format 1 entry carries, and they must survive the
    // round trip as such.
    QTest::newRow("no-validator-no-time")
        << u"a.txt"_qs << u"a.txt"_qs << qint64(0) << QByteArray() << qint64(0);
    // The quote and backslash inside the validator must be escaped on writing and unescaped on
    // reading.
    QTest::newRow("weak-validator-with-backslash")
        << u"a.txt"_qs << u"a.txt"_qs << qint64(1) << QByteArray("W/\"a\\\"b\"") << qint64(1);
    QTest::newRow("validator-of-any-byte") << u"a.txt"_qs << u"a.txt"_qs << qint64(1)
                                           << QByteArray("\"\x01\x7f\xe9\xff\"") << qint64(1);
    // The time here is 2^53 = 9007199254740992, the bound up to which a double holds every integer
    // exactly; the length is 1.
    QTest::newRow("longest-length")
        << u"a.txt"_qs << u"a.txt"_qs << qint64(1) << QByteArray() << qint64(9007199254740992);
    // The remote name carries a backslash, quotes, a tab and U+0001, each of which JSON must
    // escape.
    QTest::newRow("remote-name-with-quotes-and-controls")
        << u"d/a b.txt"_qs << u"d\\\"a\" \\ \t\u0001.txt"_qs << qint64(1) << QByteArray()
        << qint64(1);
    // Non-ASCII letters and a character outside the Basic Multilingual Plane, in both path and
    // remote name.
    QTest::newRow("names-beyond-ascii")
        << u"\u0412\u0435\u043b\u043c\u0430\u0440/\U0001F600.txt"_qs
        << u"\u0412\u0435\u043b\u043c\u0430\u0440\\\U0001F600.txt"_qs << qint64(1) << QByteArray()
        << qint64(1);
}

// Writes the row's file plus z.txt to a temporary folder, then reads that folder back through
// LayoutManifest::read using the same path with its trailing slash.
void tst_LayoutManifest::readsWhatItWrote()
{
    QFETCH(QString, path);
    QFETCH(QString, remote);
    QFETCH(qint64, length);
    QFETCH(QByteArray, etag);
    QFETCH(qint64, modified);

    LayoutManifest manifest;
    // The quotes in the service must be escaped on writing and read back whole.
    manifest.service = u"http://vendor/\"quoted\""_qs;
    const QDateTime fetched(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    manifest.files.insert(path, {remote, length, Sha, fetched, etag, modified});
    // Built from four fields, z.txt takes the defaults for etag and time, so after the round trip
    // its time must read 0.
    manifest.files.insert(u"z.txt"_qs, {u"z.txt"_qs, 2, Sha, fetched});
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    manifest.write(folder);

    const LayoutManifest read = LayoutManifest::read(folder);
    QCOMPARE(read.service, manifest.service);
    // Both entries, and no others, must come back.
    QCOMPARE(read.files.keys(), manifest.files.keys());
    const LayoutManifest::File &file = read.files.value(path);
    QCOMPARE(file.remote, remote);
    QCOMPARE(file.length, length);
    QCOMPARE(file.sha256, Sha);
    QCOMPARE(file.fetched, fetched);
    QCOMPARE(file.etag, etag);
    QCOMPARE(file.modified_ns, modified);
    QCOMPARE(read.files.value(u"z.txt"_qs).modified_ns, 0);
}

void tst_LayoutManifest::writesFormat2()
{
    // Other tools read it as JSON: the format first, a time as a string of digits.
    LayoutManifest manifest;
    manifest.service = u"http://vendor"_qs;
    manifest.files.insert(u"a.txt"_qs, {u"a.txt"_qs, 10, Sha, QDateTime(), "\"e\"", 12});
    const QByteArray json = manifest.toJson();
    // Checked on the raw bytes, because a parsed QJsonObject does not tell which member came
    // first.
    QVERIFY2(json.startsWith("{\"format\":2,"), json.constData());
    QJsonParseError error;
    const QJsonObject document = QJsonDocument::fromJson(json, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(document.value(u"format"_qs).toInt(), 2);
    QCOMPARE(document.value(u"service"_qs).toString(), manifest.service);
    const QJsonObject file = document.value(u"files"_qs).toArray().first().toObject();
    QCOMPARE(file.value(u"path"_qs).toString(), u"a.txt"_qs);
    QCOMPARE(file.value(u"length"_qs).toInteger(), 10);
    QCOMPARE(file.value(u"etag"_qs).toString(), u"\"e\""_qs);
    // The 12 ns time is written as the string "12", not as a number; parse refuses a number there
    // (the time-as-a-number row).
    QCOMPARE(file.value(u"mtime_ns"_qs).toString(), u"12"_qs);
}

void tst_LayoutManifest::readsTheFirstFormat()
{
    // A copy laid out before keeps its manifest: its files are as they were, without a
    // validator or a time.
    const LayoutManifest manifest = LayoutManifest::parse(FirstFormat);
    QCOMPARE(manifest.service, u"http://vendor"_qs);
    QCOMPARE(manifest.files.keys(), QList<QString>{u"d/a.txt"_qs});
    const LayoutManifest::File file = manifest.files.value(u"d/a.txt"_qs);
    // The JSON escape in FirstFormat yields a single backslash, which matches this C++ literal.
    QCOMPARE(file.remote, u"d\\a.txt"_qs);
    QCOMPARE(file.length, 10);
    QCOMPARE(file.sha256, Sha);
    // The time in FirstFormat has no seconds, so it must read as 03:04:00 UTC.
    QCOMPARE(file.fetched, QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC));
    QCOMPARE(file.etag, QByteArray());
    QCOMPARE(file.modified_ns, 0);
}

void tst_LayoutManifest::parse_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("failure"); // what the message says; empty: a.txt is taken

    QTest::newRow("format-2") << manifestWith(R"("length":1,"etag":"\"e\"","mtime_ns":"12")")
                              << QString();
    QTest::newRow("format-2-without-validator-or-time")
        << manifestWith(R"("length":1)") << QString();
    QTest::newRow("escaped-names")
        << QByteArray(R"({"files":[{"path":"\u0061\u002etxt","remote":"\ud83d\ude00\/\b\"",)"
                      R"("sha256":")"
                      + Sha + R"(","length":1}]})")
        << QString();
    // Unknown members, both in the entry and at the top, are skipped whatever their values.
    QTest::newRow("members-of-a-later-version-passed-over")
        << manifestWith(R"("length":1,"size":{"of":[1,2.5e3,true,null,"x"]})", R"(,"new":{})")
        << QString();
    QTest::newRow("format-3") << QByteArray(R"({"format":3,"files":[]})")
                              << u"it is of format 3; this build reads formats 1 and 2."_qs;
    // The format is checked wherever it sits, even after the list of files has been read.
    QTest::newRow("format-3-after-the-files")
        << manifestWith(R"("length":1)", R"(,"format":3)")
        << u"it is of format 3; this build reads formats 1 and 2."_qs;
    // The message shows the value as written, quotes included.
    QTest::newRow("format-in-a-string")
        << QByteArray(R"({"format":"2","files":[]})")
        << u"it is of format \"2\"; this build reads formats 1 and 2."_qs;
    // A time must be a string of decimal digits. A JSON number, a suffix, or a value past 2^63 - 1
    // (9223372036854775808 is 2^63) refuses the whole entry, named by its path.
    QTest::newRow("time-as-a-number") << manifestWith(R"("length":1,"mtime_ns":12)")
                                      << u"its entry for \"a.txt\" is not a file of the copy."_qs;
    QTest::newRow("time-not-digits") << manifestWith(R"("length":1,"mtime_ns":"12s")")
                                     << u"its entry for \"a.txt\" is not a file of the copy."_qs;
    QTest::newRow("time-beyond-64-bits")
        << manifestWith(R"("length":1,"mtime_ns":"9223372036854775808")")
        << u"its entry for \"a.txt\" is not a file of the copy."_qs;
    QTest::newRow("validator-beyond-bytes")
        << manifestWith(R"("length":1,"etag":"\u0100")")
        << u"its entry for \"a.txt\" is not a file of the copy."_qs;
    // A length of 1.5 is refused, not cut to 1.
    QTest::newRow("length-not-whole") << manifestWith(R"("length":1.5)")
                                      << u"its entry for \"a.txt\" is not a file of the copy."_qs;
    // A files member that is an object, and a document that is not an object, both fail as having
    // no list.
    QTest::newRow("no-list") << QByteArray(R"({"format":2,"files":{}})")
                             << u"it holds no list of files."_qs;
    QTest::newRow("not-an-object") << QByteArray("[]") << u"it holds no list of files."_qs;
    // Only the message's start is compared, so these rows leave any detail after "not JSON: "
    // open.
    QTest::newRow("cut-short") << QByteArray(R"({"files": [ oops)") << u"it is not JSON: "_qs;
    QTest::newRow("comma-before-the-end")
        << manifestWith(R"("length":1,)") << u"it is not JSON: no name where a member begins"_qs;
    QTest::newRow("more-after-the-end")
        << manifestWith(R"("length":1)") + "}" << u"it is not JSON: more after the end"_qs;
    QTest::newRow("half-a-character")
        << manifestWith(R"("length":1,"x":"\ud800")")
        << u"it is not JSON: the first half of a character without its second"_qs;
    QTest::newRow("not-utf-8") << manifestWith("\"length\":1,\"x\":\"\xc3\x28\"")
                               << u"it is not JSON: a string that is not UTF-8"_qs;
    QTest::newRow("control-character-in-a-string")
        << manifestWith("\"length\":1,\"x\":\"\t\"")
        << u"it is not JSON: a control character in a string"_qs;
    // 1e400 is past the largest double, which is about 1.8e308.
    QTest::newRow("number-beyond-a-double")
        << manifestWith(R"("length":1,"x":1e400)")
        << u"it is not JSON: a number beyond what a double holds"_qs;
    QTest::newRow("leading-zero") << manifestWith(R"("length":01)") << u"it is not JSON: "_qs;
    // Sixty-two brackets, plus the manifest object, the files list and the entry, make 65 levels:
    // one past the limit of 64.
    QTest::newRow("nested-deeper")
        << manifestWith(R"("length":1,"x":)" + QByteArray(62, '[') + QByteArray(62, ']'))
        << u"it is not JSON: arrays and objects nested too deep"_qs;
    // The manifest, its list and the entry are three of the 64.
    QTest::newRow("nested-as-deep-as-allowed")
        << manifestWith(R"("length":1,"x":)" + QByteArray(61, '[') + QByteArray(61, ']'))
        << QString();
}

// Parses the row's text and catches VelmarError. An empty failure demands no error at all; any
// other demands a message starting with it, and the test then ends there.
void tst_LayoutManifest::parse()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, failure);

    QString message;
    LayoutManifest manifest;
    try {
        manifest = LayoutManifest::parse(json);
    } catch (const VelmarError &error) {
        message = error.message();
    }
    QVERIFY2(failure.isEmpty() ? message.isEmpty() : message.startsWith(failure),
             qPrintable(message));
    if (!failure.isEmpty())
        return;
    // Read as Qt's own reader reads it.
    const QJsonObject file =
        QJsonDocument::fromJson(json).object().value(u"files"_qs).toArray().first().toObject();
    QCOMPARE(file.value(u"path"_qs).toString(), u"a.txt"_qs);
    QCOMPARE(manifest.files.value(u"a.txt"_qs).remote, file.value(u"remote"_qs).toString());
    QCOMPARE(manifest.files.value(u"a.txt"_qs).length, 1);
}

QTEST_GUILESS_MAIN(tst_LayoutManifest)
#include "tst_layoutmanifest.moc"
