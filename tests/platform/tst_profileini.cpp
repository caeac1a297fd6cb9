#include "platform/ProfileIni.h"
#include "platform/VelmarError.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

class tst_ProfileIni : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void readRules_data();
    void readRules();
    void readIsLimitedTo2047Characters();
    void encodings_data();
    void encodings();
    void writeReplacesFirstMatchingKeyInPlace();
    void writeAddsKeyAtEndOfSectionAndSectionAtEnd();
    void writeCreatesFileAsUtf8();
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

void tst_ProfileIni::readRules_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QString dflt = QStringLiteral("<default>");
    QTest::newRow("plain") << QByteArray("[s]\r\nk=v\r\n") << u"s"_qs << u"k"_qs << u"v"_qs;
    QTest::newRow("case-of-section-and-key")
        << QByteArray("[Settings]\nLanguage=bg\n") << u"SETTINGS"_qs << u"language"_qs << u"bg"_qs;
    QTest::newRow("cyrillic-case")
        << QByteArray("[Превод]\nПЕЧАТ=Print\n") << u"превод"_qs << u"печат"_qs << u"Print"_qs;
    QTest::newRow("greek-case")
        << QByteArray("[ΣΕΛΙΔΑ]\nΚλειδί=v\n") << u"σελιδα"_qs << u"ΚΛΕΙΔΊ"_qs << u"v"_qs;
    QTest::newRow("blanks-around-names-and-value")
        << QByteArray(" [ s ] \n\t k \t=  v w \x1a\r\n") << u" s "_qs << u"k "_qs << u"v w"_qs;
    QTest::newRow("double-quotes") << QByteArray("[s]\nk=\" v \"\n") << u"s"_qs << u"k"_qs
                                   << u" v "_qs;
    QTest::newRow("single-quotes") << QByteArray("[s]\nk='v'\n") << u"s"_qs << u"k"_qs << u"v"_qs;
    QTest::newRow("one-pair-only") << QByteArray("[s]\nk=\"\"v\"\"\n") << u"s"_qs << u"k"_qs
                                   << u"\"v\""_qs;
    QTest::newRow("unmatched-quotes-kept")
        << QByteArray("[s]\nk=\"v'\n") << u"s"_qs << u"k"_qs << u"\"v'"_qs;
    QTest::newRow("lone-quote-kept") << QByteArray("[s]\nk=\"\n") << u"s"_qs << u"k"_qs
                                     << u"\""_qs;
    QTest::newRow("first-equals-separates")
        << QByteArray("[s]\nk=a=b\n") << u"s"_qs << u"k"_qs << u"a=b"_qs;
    QTest::newRow("first-key-wins") << QByteArray("[s]\nk=1\nK=2\n") << u"s"_qs << u"k"_qs
                                    << u"1"_qs;
    QTest::newRow("first-section-wins")
        << QByteArray("[s]\na=1\n[t]\nb=2\n[S]\nb=3\n") << u"s"_qs << u"b"_qs << dflt;
    QTest::newRow("empty-value") << QByteArray("[s]\nk=\n") << u"s"_qs << u"k"_qs << QString();
    QTest::newRow("missing-key") << QByteArray("[s]\nk=v\n") << u"s"_qs << u"x"_qs << dflt;
    QTest::newRow("missing-section") << QByteArray("[s]\nk=v\n") << u"t"_qs << u"k"_qs << dflt;
    QTest::newRow("comment-is-no-key")
        << QByteArray("[s]\n;k=v\n") << u"s"_qs << u";k"_qs << dflt;
    QTest::newRow("line-without-equals-is-no-key")
        << QByteArray("[s]\nk\n") << u"s"_qs << u"k"_qs << dflt;
    QTest::newRow("key-before-any-section")
        << QByteArray("k=v\n[s]\n") << u"s"_qs << u"k"_qs << dflt;
    QTest::newRow("key-of-later-section")
        << QByteArray("[s]\n[t]\nk=v\n") << u"s"_qs << u"k"_qs << dflt;
    QTest::newRow("missing-file") << QByteArray() << u"s"_qs << u"k"_qs << dflt;
}

void tst_ProfileIni::readRules()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    if (!content.isEmpty())
        writeFile(content);
    const QString dflt = QStringLiteral("<default>");
    QCOMPARE(ProfileIni::read(m_file, section, key, dflt), expected);
    QCOMPARE(ProfileIni(m_file).containsKey(section, key), expected != dflt);
}

void tst_ProfileIni::readIsLimitedTo2047Characters()
{
    const QByteArray value(3000, 'x');
    writeFile("[s]\nk=" + value + "\n");
    QCOMPARE(ProfileIni::read(m_file, u"s"_qs, u"k"_qs).size(), 2047);
}

void tst_ProfileIni::encodings_data()
{
    QTest::addColumn<QByteArray>("bom");
    QTest::addColumn<QStringConverter::Encoding>("encoding");
    QTest::newRow("utf16le-with-bom") << QByteArray("\xFF\xFE") << QStringConverter::Utf16LE;
    QTest::newRow("utf8-with-bom") << QByteArray("\xEF\xBB\xBF") << QStringConverter::Utf8;
    QTest::newRow("utf8") << QByteArray() << QStringConverter::Utf8;
}

// A file is read in its own encoding and rewritten in it: the BOM stays, untouched lines stay
// byte for byte, and the new line is in the file's encoding.
void tst_ProfileIni::encodings()
{
    QFETCH(QByteArray, bom);
    QFETCH(QStringConverter::Encoding, encoding);

    QStringEncoder encoder(encoding);
    const QString original = u"; бележка\r\n[Превод]\r\nЗапис=Save\r\nПечат=Print\r\n"_qs;
    writeFile(bom + QByteArray(encoder.encode(original)));

    ProfileIni ini(m_file);
    QCOMPARE(ini.readString(u"превод"_qs, u"печат"_qs), u"Print"_qs);
    ini.writeString(u"превод"_qs, u"запис"_qs, u"Запиши"_qs);
    ini.writeString(u"Превод"_qs, u"Изход"_qs, u"Exit"_qs);
    ini.save();

    const QString expected =
        u"; бележка\r\n[Превод]\r\nЗапис=Запиши\r\nПечат=Print\r\nИзход=Exit\r\n"_qs;
    QCOMPARE(readFile(), bom + QByteArray(encoder.encode(expected)));
    QCOMPARE(ProfileIni::read(m_file, u"ПРЕВОД"_qs, u"ИЗХОД"_qs), u"Exit"_qs);
}

void tst_ProfileIni::writeReplacesFirstMatchingKeyInPlace()
{
    // The bytes \xC0\xC1 are no UTF-8; the line holding them must come back unchanged.
    writeFile("[a]\nk=1\n; note \xC0\xC1\n[B]\n  Key = old ; kept? \nkey=second\nnokey\n");
    ProfileIni::write(m_file, u"b"_qs, u"KEY"_qs, u"new"_qs);
    QCOMPARE(readFile(),
             QByteArray("[a]\nk=1\n; note \xC0\xC1\n[B]\nKey=new\nkey=second\nnokey\n"));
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

void tst_ProfileIni::writeCreatesFileAsUtf8()
{
    ProfileIni::write(m_file, u"language"_qs, u"selected"_qs, u"български"_qs);
    QCOMPARE(readFile(), u"[language]\r\nselected=български\r\n"_qs.toUtf8());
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
        QVERIFY2(error.message().contains(file), qPrintable(error.message()));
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
    ini.writeString(u"s"_qs, u"k"_qs, u"v"_qs);
    QVERIFY_THROWS_EXCEPTION(VelmarError, ini.save());
    QVERIFY(QFileInfo(folder).isDir());
}

QTEST_GUILESS_MAIN(tst_ProfileIni)
#include "tst_profileini.moc"
