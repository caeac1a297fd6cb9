/*
 * Table tests for two helpers on remote names: last_path_component, which takes the part after the
 * last backslash, and is_plain_remote_name, which decides whether a name may stand as one plain
 * component.
 */
#include "installer/files/RemoteNames.h"

#include <QTest>

class tst_RemoteNames : public QObject
{
    Q_OBJECT

private slots:
    void lastPathComponent_data();
    void lastPathComponent();
    void plainNames_data();
    void plainNames();
};

void tst_RemoteNames::lastPathComponent_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("last");
    QTest::newRow("top") << u"a.txt"_qs << u"a.txt"_qs;
    QTest::newRow("nested") << u"Bin\\Sub\\b.dll"_qs << u"b.dll"_qs;
    // A trailing backslash leaves an empty last part.
    QTest::newRow("trailing-separator") << u"Bin\\"_qs << QString();
    // Only a backslash splits; a slash stays part of the name.
    QTest::newRow("slash-is-no-separator") << u"Bin/b.dll"_qs << u"Bin/b.dll"_qs;
}

void tst_RemoteNames::lastPathComponent()
{
    QFETCH(QString, fileName);
    QFETCH(QString, last);
    QCOMPARE(last_path_component(fileName), last);
}

void tst_RemoteNames::plainNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    QTest::newRow("file") << u"LOGIN.GDB"_qs << true;
    QTest::newRow("cyrillic") << u"Папка"_qs << true;
    QTest::newRow("inner-dots-and-spaces") << u"a. b..c"_qs << true;
    // A leading dot alone is allowed; only names made of nothing but dots and spaces are refused.
    QTest::newRow("leading-dot") << u".hidden"_qs << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("dot") << u"."_qs << false;
    QTest::newRow("dot-dot") << u".."_qs << false;
    QTest::newRow("dots-and-spaces") << u". . "_qs << false;
    QTest::newRow("dot-dot-space") << u".. "_qs << false;
    QTest::newRow("slash") << u"a/b"_qs << false;
    QTest::newRow("backslash") << u"a\\b"_qs << false;
    QTest::newRow("absolute") << u"/etc"_qs << false;
    // A colon is refused, whether as a drive letter or inside a name.
    QTest::newRow("drive") << u"C:"_qs << false;
    QTest::newRow("stream") << u"a.txt:evil"_qs << false;
    // Control characters, from NUL and tab up to DEL, are refused.
    QTest::newRow("tab") << u"a\tb"_qs << false;
    QTest::newRow("nul") << QString(QChar(0)) << false;
    QTest::newRow("delete") << u"a\u007F"_qs << false;
}

void tst_RemoteNames::plainNames()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QCOMPARE(is_plain_remote_name(name), plain);
}

QTEST_GUILESS_MAIN(tst_RemoteNames)
#include "tst_remotenames.moc"
