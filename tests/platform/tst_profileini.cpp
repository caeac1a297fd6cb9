#include "platform/ProfileIni.h"
#include "platform/VelmarError.h"

#include <QDir>
#include <QFile>
#include <QOperatingSystemVersion>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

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
    void manyWritesOneSave();
    void writeIntoMissingFolderFails();
    void unreadableFileIsNotOverwritten();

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

} // namespace

void tst_ProfileIni::init()
{
    m_file = m_dir.filePath(QStringLiteral("test.ini"));
    QFile::remove(m_file);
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
    try {
        ini.writeString(u"s"_qs, u"k"_qs, value);
        ini.save();
        QFAIL("no failure raised");
    } catch (const VelmarError &error) {
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(m_file)),
                 qPrintable(error.message()));
    }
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
    QCOMPARE(ini.readString(u"a"_qs, u"n"_qs), u"3"_qs);
    ini.save();
    QCOMPARE(readFile(),
             QByteArray("[a]\r\nk=1\r\nn=3\r\n; about b\r\n\r\n[b]\r\nx=2\r\n[c]\r\nm=4\r\no=5\r\n"));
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
    try {
        ProfileIni::write(file, u"s"_qs, u"k"_qs, u"v"_qs);
        QFAIL("no failure raised");
    } catch (const VelmarError &error) {
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(file)),
                 qPrintable(error.message()));
    }
    QVERIFY(!QFile::exists(file));
}

// A file that exists but cannot be read must not be replaced by the few keys written to it.
void tst_ProfileIni::unreadableFileIsNotOverwritten()
{
    const QString folder = m_dir.filePath(u"folder.ini"_qs);
    QVERIFY(QDir().mkpath(folder));
    ProfileIni ini(folder);
    QCOMPARE(ini.readString(u"s"_qs, u"k"_qs, u"d"_qs), u"d"_qs);
    QVERIFY_THROWS_EXCEPTION(VelmarError, {
        ini.writeString(u"s"_qs, u"k"_qs, u"v"_qs);
        ini.save();
    });
    QVERIFY(QFileInfo(folder).isDir());
}

QTEST_GUILESS_MAIN(tst_ProfileIni)
#include "tst_profileini.moc"
