#include "installer/InstallerTexts.h"

#include <QTest>

Q_DECLARE_METATYPE(TLanguage)

class tst_InstallerTexts : public QObject
{
    Q_OBJECT

private slots:
    void everyTextIsThere_data();
    void everyTextIsThere();
    void oddLettersAreKept();
    void explanationHasNoLineFeed_data();
    void explanationHasNoLineFeed();
    void otherLanguagesGiveBulgarian();
};

void tst_InstallerTexts::everyTextIsThere_data()
{
    QTest::addColumn<TLanguage>("language");
    QTest::newRow("bulgarian") << lBulgara;
    QTest::newRow("english") << lEnglish;
    QTest::newRow("russian") << lRussian;
}

void tst_InstallerTexts::everyTextIsThere()
{
    QFETCH(TLanguage, language);
    const TInstallerTexts &t = installer_texts(language);
    const QStringList texts = {t.Label1,
                               t.Label2,
                               t.Label3,
                               t.Label5,
                               t.Label7,
                               t.Label8,
                               t.Label9,
                               t.Label10,
                               t.Button1,
                               t.Button2,
                               t.Button5,
                               t.Caption,
                               t.msg_enter_server,
                               t.msg_enter_database_path,
                               t.msg_confirm_cancel,
                               t.msg_downloading,
                               t.msg_cannot_create_folder,
                               t.ComboBox1[0],
                               t.ComboBox1[1],
                               t.RichEdit2};
    for (const QString &text : texts)
        QVERIFY(!text.isEmpty());
    for (const QString &node : t.nodes)
        QVERIFY(!node.isEmpty());
}

void tst_InstallerTexts::oddLettersAreKept()
{
    // Latin "Y" in a Russian word, Cyrillic "А" in an English one: as the suite shows them.
    QCOMPARE(installer_texts(lRussian).Button2.front(), QChar(u'Y'));
    QCOMPARE(installer_texts(lEnglish).nodes[9].front(), QChar(0x0410));
    QCOMPARE(installer_texts(lRussian).Button5, installer_texts(lBulgara).Button5);
    QCOMPARE(installer_texts(lBulgara).msg_enter_server,
             u"Въведете \""_qs + installer_texts(lBulgara).Label8 + u'"');
}

void tst_InstallerTexts::explanationHasNoLineFeed_data()
{
    everyTextIsThere_data();
}

void tst_InstallerTexts::explanationHasNoLineFeed()
{
    QFETCH(TLanguage, language);
    const QString text = installer_texts(language).RichEdit2;
    QVERIFY(!text.contains(u'\n'));
    const QStringList parts = text.split(u"\r \r"_qs);
    QCOMPARE(parts.size(), 2);
    for (const QString &part : parts)
        QVERIFY(part.endsWith(u' '));
}

void tst_InstallerTexts::otherLanguagesGiveBulgarian()
{
    QCOMPARE(installer_texts(TLanguage(7)).Caption, u"Велмар Софт 23.01161047"_qs);
}

QTEST_GUILESS_MAIN(tst_InstallerTexts)
#include "tst_installertexts.moc"
