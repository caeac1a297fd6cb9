/*
 * Checks the translation text codec: EncodeIniText turns CR LF, a lone CR and "=" into the markers
 * "vsnewrow" and "vsravno", and DecodeIniText turns them back. It also checks ReadTranslation,
 * which looks a text up in a section of a ProfileIni file and falls back to a default. The codec
 * rows trace each text through both directions. The file rows write a one-line section to a
 * temporary .ini file and read one key from it.
 */
#include "platform/ProfileIni.h"
#include "translate/TranslationCodec.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_TranslationCodec : public QObject
{
    Q_OBJECT

private slots:
    void encoding_data();
    void encoding();
    void readTranslation_data();
    void readTranslation();
};

// Each row gives a text, its encoded form and what decoding that form gives, which differs from
// the text when a lone CR is involved.
void tst_TranslationCodec::encoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");
    QTest::addColumn<QString>("decoded");

    QTest::newRow("crlf") << u"a\r\nb"_qs << u"avsnewrowb"_qs << u"a\r\nb"_qs;
    // Both CR LF and a lone CR encode to the same marker, so decoding cannot tell them apart and
    // gives CR LF.
    QTest::newRow("lone-cr-comes-back-as-crlf") << u"a\rb"_qs << u"avsnewrowb"_qs << u"a\r\nb"_qs;
    QTest::newRow("lone-lf-untouched") << u"a\nb"_qs << u"a\nb"_qs << u"a\nb"_qs;
    QTest::newRow("equals") << u"x=y=z"_qs << u"xvsravnoyvsravnoz"_qs << u"x=y=z"_qs;
    // "\r\r\n=" holds a lone CR, then CR LF, then "=", so it encodes to three markers and decodes
    // to two CR LF pairs and "=".
    QTest::newRow("cr-crlf-mix") << u"\r\r\n="_qs << u"vsnewrowvsnewrowvsravno"_qs
                                 << u"\r\n\r\n="_qs;
    QTest::newRow("markers-case-sensitive") << u"VSNEWROW"_qs << u"VSNEWROW"_qs << u"VSNEWROW"_qs;
    // In "evvsravnov" the "v" before the marker stays a plain letter, so decoding must find the
    // marker where it starts rather than consume the preceding "v".
    QTest::newRow("v-before-marker") << u"ev=v"_qs << u"evvsravnov"_qs << u"ev=v"_qs;
    QTest::newRow("marker-at-end") << u"Save\r"_qs << u"Savevsnewrow"_qs << u"Save\r\n"_qs;
    QTest::newRow("vs-without-marker") << u"vs vsx"_qs << u"vs vsx"_qs << u"vs vsx"_qs;
}

void tst_TranslationCodec::encoding()
{
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    QFETCH(QString, decoded);
    QCOMPARE(EncodeIniText(text), encoded);
    QCOMPARE(DecodeIniText(encoded), decoded);
}

// Each row is one raw line of the [translate] section, the key as plain text, the default, and the
// text ReadTranslation must return.
void tst_TranslationCodec::readTranslation_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("dflt");
    QTest::addColumn<QString>("expected");

    QTest::newRow("translated") << QByteArray("Печат=Print") << u"Печат"_qs << u"Печат"_qs
                                << u"Print"_qs;
    QTest::newRow("missing") << QByteArray("Друг=x") << u"Печат"_qs << u"Печат"_qs << u"Печат"_qs;
    QTest::newRow("empty") << QByteArray("Печат=") << u"Печат"_qs << u"Печат"_qs << u"Печат"_qs;
    // A value of quoted blanks counts as no translation and returns the default, while
    // "result-not-trimmed" shows that quoted text with other characters keeps its spaces.
    QTest::newRow("blanks") << QByteArray("Печат=\"  \"") << u"Печат"_qs << u"Печат"_qs
                            << u"Печат"_qs;
    // The file's key holds the markers while `key` holds CR LF, so the lookup encodes the key, and
    // the value is decoded on the way out.
    QTest::newRow("line-break-marker") << QByteArray("Ред 1vsnewrowРед 2=Line 1vsnewrowLine 2")
                                       << u"Ред 1\r\nРед 2"_qs << u"x"_qs << u"Line 1\r\nLine 2"_qs;
    QTest::newRow("equals-marker")
        << QByteArray("avsravnob=cvsravnod") << u"a=b"_qs << u"x"_qs << u"c=d"_qs;
    QTest::newRow("result-not-trimmed")
        << QByteArray("k=\" Print \"") << u"k"_qs << u"x"_qs << u" Print "_qs;
    // A missing translation gives the text back as it was, lone CR included.
    QTest::newRow("default-kept-exactly")
        << QByteArray("Друг=x") << u"Ред 1\rРед 2"_qs << u"Ред 1\rРед 2"_qs << u"Ред 1\rРед 2"_qs;
}

void tst_TranslationCodec::readTranslation()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, key);
    QFETCH(QString, dflt);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    const QString file = dir.filePath(u"t.ini"_qs);
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // The section is written with CR LF line ends around the raw line, then read through a fresh
    // ProfileIni on the same path.
    out.write("[translate]\r\n" + line + "\r\n");
    out.close();

    QCOMPARE(ReadTranslation(ProfileIni(file), u"translate"_qs, key, dflt), expected);
}

QTEST_GUILESS_MAIN(tst_TranslationCodec)
#include "tst_translationcodec.moc"
