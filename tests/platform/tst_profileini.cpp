#include "platform/ProfileIni.h"
#include "platform/VelmarError.h"

#include <QDir>
#include <QFile>
#include <QOperatingSystemVersion>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <functional>
#include <future>

// The same cases run on every build. On Windows the system's profile functions handle UTF-16LE
// files (and new ones); the rows where they differ from the rules written here say so.
class tst_ProfileIni : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void readRules_data();
    void readRules();
    void manyReadsOneObject_data();
    void manyReadsOneObject();
    void readValueOutlivesWrite();
    void encodings_data();
    void encodings();
    void refusedWrites_data();
    void refusedWrites();
    void writeReplacesFirstMatchingKeyInPlace();
    void writeAddsKeyAtEndOfSectionAndSectionAtEnd();
    void writeCreatesFile_data();
    void writeCreatesFile();
    void writeToUnterminatedLastLine();
    void writeKeepsLineEnds_data();
    void writeKeepsLineEnds();
    void firstOfManyDuplicatesWins();
    void manyWritesOneSave();
    void writeIntoMissingFolderFails();
    void unreadableFileIsNotOverwritten();
    void onlyRegularFiles_data();
    void onlyRegularFiles();
    void linkToFileIsReadAndWritten();
    void pipeInPlaceAtSaveIsNotReplaced();
    void tooLargeFileIsRefused();

private:
    QString writeFile(const QByteArray &bytes);
    QByteArray readFile() const;

    QTemporaryDir m_dir;
    QString m_file;
};

namespace {

bool onWindows()
{
    return QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows;
}

const QByteArray Utf16LEBom("\xFF\xFE", 2);

QByteArray utf16(const QString &text)
{
    QStringEncoder encoder(QStringConverter::Utf16LE);
    return Utf16LEBom + QByteArray(encoder.encode(text));
}

// Windows-1251 bytes of a text made of ASCII and А..я.
QByteArray windows1251(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text)
        bytes += c.unicode() < 0x80 ? char(c.unicode()) : char(0xC0 + c.unicode() - 0x0410);
    return bytes;
}

// The message of the VelmarError that `use` raises, or an empty text when it raises none.
QString failureOf(const std::function<void()> &use)
{
    try {
        use();
    } catch (const VelmarError &error) {
        return error.message();
    }
    return QString();
}

} // namespace

void tst_ProfileIni::init()
{
    m_file = m_dir.filePath(QStringLiteral("test.ini"));
    // A case may leave a folder, a pipe or a link in the file's place.
    if (!QFile::remove(m_file))
        QDir(m_file).removeRecursively();
}

QString tst_ProfileIni::writeFile(const QByteArray &bytes)
{
    QFile file(m_file);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture");
    return m_file;
}

QByteArray tst_ProfileIni::readFile() const
{
    QFile file(m_file);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The profile rules, each case in a UTF-16LE file with BOM and in a UTF-8 file.
void tst_ProfileIni::readRules_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // What the Windows functions give instead (they handle the UTF-16LE files there), when
    // that differs.
    QTest::addColumn<QStringList>("onWindowsUtf16");

    const QString dflt = QStringLiteral("<default>");
    struct Case
    {
        const char *name;
        QString content, section, key, expected;
        QStringList onWindowsUtf16;
    };
    // Wine's profile functions fold the case of ASCII letters only; Windows folds all.
    const QStringList caseUnderWine = {dflt};
    const Case cases[] = {
        {"plain", u"[s]\r\nk=v\r\n"_qs, u"s"_qs, u"k"_qs, u"v"_qs, {}},
        {"case-of-section-and-key", u"[Settings]\nLanguage=bg\n"_qs, u"SETTINGS"_qs,
         u"language"_qs, u"bg"_qs, {}},
        {"cyrillic-case", u"[Превод]\nПЕЧАТ=Print\n"_qs, u"превод"_qs, u"печат"_qs, u"Print"_qs,
         caseUnderWine},
        {"greek-case", u"[ΣΕΛΙΔΑ]\nΚλειδί=v\n"_qs, u"σελιδα"_qs, u"ΚΛΕΙΔΊ"_qs, u"v"_qs,
         caseUnderWine},
        {"blanks-around-names-and-value", u" [ s ] \n\t k \t=  v w \x1a\r\n"_qs, u" s "_qs,
         u"k "_qs, u"v w"_qs, {}},
        {"double-quotes", u"[s]\nk=\" v \"\n"_qs, u"s"_qs, u"k"_qs, u" v "_qs, {}},
        {"single-quotes", u"[s]\nk='v'\n"_qs, u"s"_qs, u"k"_qs, u"v"_qs, {}},
        {"one-pair-only", u"[s]\nk=\"\"v\"\"\n"_qs, u"s"_qs, u"k"_qs, u"\"v\""_qs, {}},
        {"unmatched-quotes-kept", u"[s]\nk=\"v'\n"_qs, u"s"_qs, u"k"_qs, u"\"v'"_qs, {}},
        {"lone-quote-kept", u"[s]\nk=\"\n"_qs, u"s"_qs, u"k"_qs, u"\""_qs, {}},
        {"first-equals-separates", u"[s]\nk=a=b\n"_qs, u"s"_qs, u"k"_qs, u"a=b"_qs, {}},
        {"first-key-wins", u"[s]\nk=1\nK=2\n"_qs, u"s"_qs, u"k"_qs, u"1"_qs, {}},
        {"first-section-wins", u"[s]\na=1\n[t]\nb=2\n[S]\nb=3\n"_qs, u"s"_qs, u"b"_qs, dflt, {}},
        {"empty-value", u"[s]\nk=\n"_qs, u"s"_qs, u"k"_qs, QString(), {}},
        {"missing-key", u"[s]\nk=v\n"_qs, u"s"_qs, u"x"_qs, dflt, {}},
        {"missing-section", u"[s]\nk=v\n"_qs, u"t"_qs, u"k"_qs, dflt, {}},
        // The Windows functions know no comments: ";k" is a key name like any other.
        {"comment-is-no-key", u"[s]\n;k=v\n"_qs, u"s"_qs, u";k"_qs, dflt, {u"v"_qs}},
        {"line-without-equals-is-no-key", u"[s]\nk\n"_qs, u"s"_qs, u"k"_qs, dflt, {}},
        {"key-before-any-section", u"k=v\n[s]\n"_qs, u"s"_qs, u"k"_qs, dflt, {}},
        {"key-of-later-section", u"[s]\n[t]\nk=v\n"_qs, u"s"_qs, u"k"_qs, dflt, {}},
        {"cut-at-2047", u"[s]\nk="_qs + QString(2100, u'x') + u"\n"_qs, u"s"_qs, u"k"_qs,
         QString(2047, u'x'), {}},
        {"missing-file", QString(), u"s"_qs, u"k"_qs, dflt, {}},
        // CR, LF and CR LF each end a line, whatever the first line end of the file.
        {"cr-line-ends", u"[s]\rk=1\r[t]\rk=2\r"_qs, u"t"_qs, u"k"_qs, u"2"_qs, {}},
        {"mixed-line-ends", u"[s]\nk=1\r\n[t]\rk=2\n"_qs, u"t"_qs, u"k"_qs, u"2"_qs, {}},
        {"cr-ends-value", u"[s]\rk=v\rw=x\r"_qs, u"s"_qs, u"k"_qs, u"v"_qs, {}},
        // In UTF-16LE these hold the bytes 0x0A and 0x0D, but no line end.
        {"line-end-bytes-inside-characters", u"[s]\rk=\u0D0A\u0A0D\r"_qs, u"s"_qs, u"k"_qs,
         u"\u0D0A\u0A0D"_qs, {}},
    };
    for (const Case &c : cases) {
        QTest::addRow("%s/utf16le", c.name)
            << (c.content.isEmpty() ? QByteArray() : utf16(c.content)) << c.section << c.key
            << c.expected << c.onWindowsUtf16;
        QTest::addRow("%s/utf8", c.name)
            << c.content.toUtf8() << c.section << c.key << c.expected << QStringList();
    }
}

void tst_ProfileIni::readRules()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QFETCH(QStringList, onWindowsUtf16);

    if (!content.isEmpty())
        writeFile(content);
    const QString dflt = QStringLiteral("<default>");
    const QString read = ProfileIni::read(m_file, section, key, dflt);
    if (onWindows() && read != expected && onWindowsUtf16.contains(read))
        expected = read;
    QCOMPARE(read, expected);
    QCOMPARE(ProfileIni(m_file).containsKey(section, key), expected != dflt);
}

// Reads in a row through one object, switching sections and key lengths, each find what a
// read of its own finds.
void tst_ProfileIni::manyReadsOneObject_data()
{
    QTest::addColumn<QStringList>("reads"); // "section|key|expected", in order

    // Other case only in ASCII letters: Wine's profile functions fold no other (see readRules).
    const QString dflt = u"<default>"_qs;
    QTest::newRow("shorter-key-after-longer")
        << QStringList{u"Раздел|Дълъг ключ|1"_qs, u"Раздел|Д|2"_qs, u"Раздел|Дълъг|"_qs + dflt};
    QTest::newRow("longer-key-after-shorter")
        << QStringList{u"Раздел|Д|2"_qs, u"Раздел|Дълъг ключ|1"_qs, u"S|KEY|4"_qs};
    QTest::newRow("section-and-back")
        << QStringList{u"s|key|4"_qs, u"Раздел|Д|2"_qs, u"S|k|3"_qs, u"Раздел|Дълъг ключ|1"_qs};
    QTest::newRow("key-of-another-section")
        << QStringList{u"s|k|3"_qs, u"s|д|"_qs + dflt, u"Раздел|key|"_qs + dflt};
    QTest::newRow("missing-section-between")
        << QStringList{u"s|k|3"_qs, u"t|k|"_qs + dflt, u"s|k|3"_qs};
}

void tst_ProfileIni::manyReadsOneObject()
{
    QFETCH(QStringList, reads);

    writeFile(utf16(u"[Раздел]\r\nДълъг ключ=1\r\nД=2\r\n[s]\r\nk=3\r\nkey=4\r\n"_qs));
    const ProfileIni ini(m_file);
    for (const QString &read : reads) {
        const QStringList parts = read.split(u'|');
        QCOMPARE(ini.readString(parts[0], parts[1], u"<default>"_qs), parts[2]);
    }
}

// A value read is the caller's: reading or writing afterwards leaves it as it was read.
void tst_ProfileIni::readValueOutlivesWrite()
{
    writeFile("[s]\nk=old\nq='quoted'\n");
    ProfileIni ini(m_file);
    const QString plain = ini.readString(u"s"_qs, u"k"_qs);
    const QString quoted = ini.readString(u"s"_qs, u"q"_qs);
    ini.writeString(u"s"_qs, u"k"_qs, u"new"_qs);
    ini.writeString(u"s"_qs, u"q"_qs, u"other"_qs);
    QCOMPARE(plain, u"old"_qs);
    QCOMPARE(quoted, u"quoted"_qs);
    QCOMPARE(ini.readString(u"s"_qs, u"k"_qs), u"new"_qs);
}

// A file is read in its own encoding and rewritten in it: the BOM stays, untouched lines stay
// byte for byte, and the new line is in the file's encoding. A file without BOM that is no
// UTF-8 is the suite's legacy Windows-1251.
void tst_ProfileIni::encodings_data()
{
    QTest::addColumn<QByteArray>("bom");
    QTest::addColumn<QString>("encoding");
    QTest::newRow("utf16le-with-bom") << Utf16LEBom << u"UTF-16LE"_qs;
    QTest::newRow("utf8-with-bom") << QByteArray("\xEF\xBB\xBF") << u"UTF-8"_qs;
    QTest::newRow("utf8") << QByteArray() << u"UTF-8"_qs;
    QTest::newRow("windows1251") << QByteArray() << u"Windows-1251"_qs;
}

void tst_ProfileIni::encodings()
{
    QFETCH(QByteArray, bom);
    QFETCH(QString, encoding);

    const auto encode = [&encoding](const QString &text) {
        if (encoding == u"Windows-1251")
            return windows1251(text);
        QStringEncoder encoder(encoding == u"UTF-8" ? QStringConverter::Utf8
                                                    : QStringConverter::Utf16LE);
        return QByteArray(encoder.encode(text));
    };
    const QString original = u"; бележка\r\n[Превод]\r\nЗапис=Save\r\nПечат=Print\r\n"_qs;
    writeFile(bom + encode(original));

    ProfileIni ini(m_file);
    // Names as spelled in the file: matching their case is readRules' subject.
    QCOMPARE(ini.readString(u"Превод"_qs, u"Печат"_qs), u"Print"_qs);
    ini.writeString(u"Превод"_qs, u"Запис"_qs, u"Запиши"_qs);
    ini.writeString(u"Превод"_qs, u"Изход"_qs, u"Exit"_qs);
    ini.save();

    const QString expected =
        u"; бележка\r\n[Превод]\r\nЗапис=Запиши\r\nПечат=Print\r\nИзход=Exit\r\n"_qs;
    QCOMPARE(readFile(), bom + encode(expected));
    QCOMPARE(ProfileIni::read(m_file, u"Превод"_qs, u"Изход"_qs), u"Exit"_qs);
}

// A file that cannot be read whole, or whose encoding cannot hold the text, is never written
// to: the write fails naming the file, and the file keeps its bytes.
void tst_ProfileIni::refusedWrites_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("value");
    QTest::newRow("utf16be-bom")
        << QByteArray("\xFE\xFF\0[\0s\0]\0\r\0\n", 12) << u"v"_qs;
    QTest::newRow("utf16le-odd-length") << QByteArray("\xFF\xFE\0", 3) << u"v"_qs;
    QTest::newRow("utf16le-odd-length-with-keys")
        << utf16(u"[s]\r\nk=v\r\n"_qs) + '\0' << u"w"_qs;
    QTest::newRow("utf8-bom-then-no-utf8") << QByteArray("\xEF\xBB\xBF[s]\n\xC0\xC1\n") << u"v"_qs;
    QTest::newRow("windows1251-lacks-greek") << windows1251(u"[s]\r\nk=Запис\r\n"_qs)
                                             << u"Ω"_qs;
    QTest::newRow("windows1251-lacks-chinese") << windows1251(u"[s]\r\nk=Запис\r\n"_qs)
                                               << u"语言"_qs;
}

void tst_ProfileIni::refusedWrites()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, value);

    writeFile(content);
    ProfileIni ini(m_file);
    const QString message = failureOf([&] {
        ini.writeString(u"s"_qs, u"k"_qs, value);
        ini.save();
    });
    QVERIFY2(message.contains(QDir::toNativeSeparators(m_file)), qPrintable(message));
    QCOMPARE(readFile(), content);
}

void tst_ProfileIni::writeReplacesFirstMatchingKeyInPlace()
{
    writeFile("[a]\nk=1\n; note \xD0\xB1\n[B]\n  Key = old ; kept? \nkey=second\nnokey\n");
    ProfileIni::write(m_file, u"b"_qs, u"KEY"_qs, u"new"_qs);
    QCOMPARE(readFile(),
             QByteArray("[a]\nk=1\n; note \xD0\xB1\n[B]\nKey=new\nkey=second\nnokey\n"));
}

void tst_ProfileIni::writeAddsKeyAtEndOfSectionAndSectionAtEnd()
{
    writeFile("[a]\r\nk=1\r\n; about b\r\n\r\n[b]\r\nx=2\r\n");
    ProfileIni ini(m_file);
    ini.writeString(u"A"_qs, u"n"_qs, u"3"_qs);
    QCOMPARE(ini.readString(u"c"_qs, u"m"_qs, u"none"_qs), u"none"_qs);
    ini.writeString(u"c"_qs, u"m"_qs, u"4"_qs);
    QCOMPARE(ini.readString(u"c"_qs, u"m"_qs), u"4"_qs);
    ini.writeString(u"c"_qs, u"o"_qs, u"5"_qs);
    // The last section's new key goes before the sections added after it.
    ini.writeString(u"b"_qs, u"y"_qs, u"6"_qs);
    QCOMPARE(ini.readString(u"a"_qs, u"n"_qs), u"3"_qs);
    ini.save();
    QCOMPARE(readFile(), QByteArray("[a]\r\nk=1\r\nn=3\r\n; about b\r\n\r\n[b]\r\nx=2\r\ny=6\r\n"
                                    "[c]\r\nm=4\r\no=5\r\n"));
}

// A new file, and an empty one, which holds no encoding yet, are UTF-16LE with BOM and CR LF,
// the encoding the Windows profile functions keep Cyrillic in.
void tst_ProfileIni::writeCreatesFile_data()
{
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing") << false;
    QTest::newRow("empty") << true;
}

void tst_ProfileIni::writeCreatesFile()
{
    QFETCH(bool, exists);
    if (exists)
        writeFile(QByteArray());
    ProfileIni::write(m_file, u"Раздел"_qs, u"Ключ"_qs, u"Ж"_qs);
    ProfileIni::write(m_file, u"language"_qs, u"selected"_qs, u"български"_qs);
    QCOMPARE(readFile(), utf16(u"[Раздел]\r\nКлюч=Ж\r\n[language]\r\nselected=български\r\n"_qs));
}

void tst_ProfileIni::writeToUnterminatedLastLine()
{
    writeFile("[s]\nk=v");
    ProfileIni ini(m_file);
    ini.writeString(u"s"_qs, u"k"_qs, u"w"_qs);
    ini.writeString(u"s"_qs, u"j"_qs, u"x"_qs);
    ini.save();
    QCOMPARE(readFile(), QByteArray("[s]\nk=w\nj=x\n"));
}

// A file whose lines end in CR alone (an old editor's) is rewritten as such: the key written
// replaces its line, never a section appended after what looked like one long line. Untouched
// lines keep their own line ends; lines written take the file's first one (but where a CR alone
// would join the LF after it into one line end). Each case writes k=new and n=1 in [s] and m=2
// in a new section [t]; its content is ASCII, written in UTF-8 and in UTF-16LE with BOM.
void tst_ProfileIni::writeKeepsLineEnds_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("inUtf16");

    struct Case
    {
        const char *name, *content, *expected;
    };
    const Case cases[] = {
        {"cr", "[s]\rk=old\r; note\r", "[s]\rk=new\rn=1\r; note\r[t]\rm=2\r"},
        {"lf", "[s]\nk=old\n", "[s]\nk=new\nn=1\n[t]\nm=2\n"},
        {"cr-lf", "[s]\r\nk=old\r\n", "[s]\r\nk=new\r\nn=1\r\n[t]\r\nm=2\r\n"},
        {"first-line-end-counts", "[s]\rk=old\r\n[u]\nx=1\r\n",
         "[s]\rk=new\rn=1\r[u]\nx=1\r\n[t]\rm=2\r"},
        {"lf-cr-is-two-line-ends", "[s]\n\rk=old\n\r", "[s]\n\rk=new\nn=1\n\r[t]\nm=2\n"},
        {"cr-unterminated-last-line", "[s]\rk=old", "[s]\rk=new\rn=1\r[t]\rm=2\r"},
        // CR alone before an empty line ended by LF would join the two into one line end.
        {"cr-before-lf-line", "[s]\rk=old\n\n", "[s]\rk=new\rn=1\r\n\n[t]\rm=2\r"},
    };
    for (const Case &c : cases) {
        QTest::addRow("%s/utf8", c.name)
            << QByteArray(c.content) << QByteArray(c.expected) << false;
        QTest::addRow("%s/utf16le", c.name) << utf16(QString::fromLatin1(c.content))
                                            << utf16(QString::fromLatin1(c.expected)) << true;
    }
}

void tst_ProfileIni::writeKeepsLineEnds()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, expected);
    QFETCH(bool, inUtf16);
    if (inUtf16 && onWindows())
        QSKIP("The system's profile functions write UTF-16LE files on Windows");

    writeFile(content);
    ProfileIni ini(m_file);
    ini.writeString(u"s"_qs, u"k"_qs, u"new"_qs);
    ini.writeString(u"s"_qs, u"n"_qs, u"1"_qs);
    ini.writeString(u"t"_qs, u"m"_qs, u"2"_qs);
    ini.save();
    QCOMPARE(readFile(), expected);
    QCOMPARE(ProfileIni::read(m_file, u"s"_qs, u"k"_qs), u"new"_qs);
}

// Of thousands of keys each written twice in a section, and again in a later section of the
// same name, every read finds the first, before and after the first is rewritten.
void tst_ProfileIni::firstOfManyDuplicatesWins()
{
    const int count = 5000;
    QByteArray content = "[s]\n";
    for (const QByteArray value : {"first", "second"}) {
        for (int i = 0; i < count; ++i)
            content += "key" + QByteArray::number(i) + '=' + value + '\n';
    }
    content += "[S]\nonly=x\n";
    for (int i = 0; i < count; ++i)
        content += "key" + QByteArray::number(i) + "=third\n";
    writeFile(content);

    ProfileIni ini(m_file);
    QCOMPARE(ini.readString(u"s"_qs, u"only"_qs, u"none"_qs), u"none"_qs);
    for (int i = 0; i < count; ++i)
        QCOMPARE(ini.readString(u"s"_qs, u"KEY"_qs + QString::number(i)), u"first"_qs);
    for (int i = 0; i < count; i += 2)
        ini.writeString(u"S"_qs, u"key"_qs + QString::number(i), u"new"_qs);
    for (int i = 0; i < count; ++i)
        QCOMPARE(ini.readString(u"s"_qs, u"key"_qs + QString::number(i)),
                 i % 2 ? u"first"_qs : u"new"_qs);
    ini.save();
    const QByteArray saved = readFile();
    QCOMPARE(saved.count("=new\n"), count / 2);
    QCOMPARE(saved.count("=second\n"), count);
    QCOMPARE(saved.count("=third\n"), count);
}

void tst_ProfileIni::manyWritesOneSave()
{
    ProfileIni ini(m_file);
    for (int i = 0; i < 3000; ++i)
        ini.writeString(u"translate"_qs, QString::number(i), QString::number(i * 2));
    QCOMPARE(ini.readString(u"translate"_qs, u"2999"_qs), u"5998"_qs);
    // The Windows profile functions write through their own cache as they go.
    if (!onWindows())
        QVERIFY(!QFile::exists(m_file));
    ini.save();

    ProfileIni reread(m_file);
    for (int i = 0; i < 3000; i += 7)
        QCOMPARE(reread.readString(u"translate"_qs, QString::number(i)), QString::number(i * 2));
}

void tst_ProfileIni::writeIntoMissingFolderFails()
{
    const QString file = m_dir.filePath(u"missing/test.ini"_qs);
    const QString message =
        failureOf([&file] { ProfileIni::write(file, u"s"_qs, u"k"_qs, u"v"_qs); });
    QVERIFY2(message.contains(QDir::toNativeSeparators(file)), qPrintable(message));
    QVERIFY(!QFile::exists(file));
}

// A file that exists but cannot be read must not be replaced by the few keys written to it.
void tst_ProfileIni::unreadableFileIsNotOverwritten()
{
    const QByteArray content = "[s]\nk=v\n";
    writeFile(content);
    QVERIFY(QFile::setPermissions(m_file, QFileDevice::WriteOwner));
    if (QFile file(m_file); file.open(QIODevice::ReadOnly))
        QSKIP("The file's rights do not keep this user from reading it");

    ProfileIni ini(m_file);
    QCOMPARE(ini.readString(u"s"_qs, u"k"_qs, u"d"_qs), u"d"_qs);
    QVERIFY_THROWS_EXCEPTION(VelmarError, {
        ini.writeString(u"s"_qs, u"k"_qs, u"w"_qs);
        ini.save();
    });
    QFile::setPermissions(m_file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(readFile(), content);
}

void tst_ProfileIni::onlyRegularFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << u"folder"_qs;
    QTest::newRow("pipe") << u"pipe"_qs;
    QTest::newRow("link-to-pipe") << u"link-to-pipe"_qs;
    QTest::newRow("link-to-device") << u"link-to-device"_qs;
}

// A folder, a pipe or a device in the file's place is refused, naming the file, and left as it
// is: a pipe is never waited on (no writer ever comes), a device never read (/dev/zero has no
// end).
void tst_ProfileIni::onlyRegularFiles()
{
    QFETCH(QString, kind);

    const QString pipe = kind == u"pipe" ? m_file : m_dir.filePath(u"pipe"_qs);
    if (kind == u"folder") {
        QVERIFY(QDir().mkpath(m_file));
    } else if (onWindows()) {
        QSKIP("Windows has no pipes in its folders, and no links to devices");
    } else if (kind.contains(u"pipe")) {
        QFile::remove(pipe);
        if (QProcess::execute(u"mkfifo"_qs, {pipe}) != 0)
            QSKIP("mkfifo is not available");
        if (kind == u"link-to-pipe")
            QVERIFY(QFile::link(pipe, m_file));
    } else {
        QVERIFY(QFile::link(u"/dev/null"_qs, m_file));
    }

    // Read on a thread of its own: an open that waited on the pipe would fail the test, once
    // let go by a writer, instead of hanging it.
    auto reading = std::async(std::launch::async,
                              [this] { return failureOf([this] { ProfileIni ini(m_file); }); });
    if (reading.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        QFile writer(pipe);
        QVERIFY(writer.open(QIODevice::WriteOnly));
        writer.close();
        QFAIL("opening the file waited for a writer to the pipe");
    }
    const QString message = reading.get();
    QVERIFY2(message.contains(QDir::toNativeSeparators(m_file)), qPrintable(message));

    // A device is never put at risk of a write, even by a test.
    if (kind != u"link-to-device") {
        const QString written =
            failureOf([this] { ProfileIni::write(m_file, u"s"_qs, u"k"_qs, u"v"_qs); });
        QVERIFY2(written.contains(QDir::toNativeSeparators(m_file)), qPrintable(written));
    }
    const QFileInfo info(m_file);
    QVERIFY(info.exists());
    QVERIFY(!info.isFile());
    QCOMPARE(info.isSymLink(), kind.startsWith(u"link-to-"));
}

// Sites link their INI files: a link to a regular file is read and written through, and stays.
void tst_ProfileIni::linkToFileIsReadAndWritten()
{
    if (onWindows())
        QSKIP("Links are shortcut files on Windows");
    const QString target = m_dir.filePath(u"target.ini"_qs);
    QFile::remove(target);
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("[s]\nk=v\n"), 8);
    }
    QVERIFY(QFile::link(target, m_file));

    QCOMPARE(ProfileIni::read(m_file, u"s"_qs, u"k"_qs), u"v"_qs);
    ProfileIni::write(m_file, u"s"_qs, u"k"_qs, u"w"_qs);
    QVERIFY(QFileInfo(m_file).isSymLink());
    QCOMPARE(readFile(), QByteArray("[s]\nk=w\n"));
}

// What takes the file's place between reading and saving is not replaced by a file.
void tst_ProfileIni::pipeInPlaceAtSaveIsNotReplaced()
{
    if (onWindows())
        QSKIP("Windows has no pipes in its folders");
    writeFile("[s]\nk=v\n");
    ProfileIni ini(m_file);
    ini.writeString(u"s"_qs, u"k"_qs, u"w"_qs);
    QVERIFY(QFile::remove(m_file));
    if (QProcess::execute(u"mkfifo"_qs, {m_file}) != 0)
        QSKIP("mkfifo is not available");

    const QString message = failureOf([&ini] { ini.save(); });
    QVERIFY2(message.contains(QDir::toNativeSeparators(m_file)), qPrintable(message));
    QVERIFY(QFileInfo(m_file).exists());
    QVERIFY(!QFileInfo(m_file).isFile());
}

// A file past the bound is refused before it is read: a file of gigabytes (or one that never
// ends) in an INI file's place would otherwise be read until memory runs out.
void tst_ProfileIni::tooLargeFileIsRefused()
{
    {
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Sparse where the file system allows: no disk space is taken.
        QVERIFY(file.resize(ProfileIni::MaxFileSize + 1));
    }
    const QString message = failureOf([this] { ProfileIni ini(m_file); });
    QVERIFY2(message.contains(QDir::toNativeSeparators(m_file)), qPrintable(message));
    QVERIFY_THROWS_EXCEPTION(VelmarError, ProfileIni::write(m_file, u"s"_qs, u"k"_qs, u"v"_qs));
    QCOMPARE(QFileInfo(m_file).size(), ProfileIni::MaxFileSize + 1);
}

QTEST_GUILESS_MAIN(tst_ProfileIni)
#include "tst_profileini.moc"
