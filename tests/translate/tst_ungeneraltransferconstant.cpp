/*
 * Checks the fixed text catalogue returned by GeneralTransferTexts and the two global lists built
 * from it. The catalogue holds 475 entries, including repeats that differ only in letter case, and
 * the tests pin entries at known 1-based positions. Both global lists hold 365 lines, the same
 * count as the case-folded distinct texts. Each line pairs a text with itself around a tilde.
 * Where two spellings differ only in case, the spelling added first is the one kept.
 */
#include "translate/VSCollectConstants.h"
#include "translate/unGeneralTransferConstant.h"

#include <QSet>
#include <QTest>

class tst_unGeneralTransferConstant : public QObject
{
    Q_OBJECT

private slots:
    void fixedTexts();
    void tellingEntries_data();
    void tellingEntries();
    void globalLists();
};

void tst_unGeneralTransferConstant::fixedTexts()
{
    // Every count below is taken over all 475 entries, repeats included.
    const QStringList texts = GeneralTransferTexts();
    QCOMPARE(texts.size(), 475);

    QSet<QString> folded;
    int spaced = 0;
    int withCr = 0;
    for (const QString &text : texts) {
        folded.insert(text.toCaseFolded());
        // The boolean adds 1 when a text starts or ends with a space.
        spaced += text.startsWith(u' ') || text.endsWith(u' ');
        withCr += text.contains(u'\r');
    }
    QCOMPARE(folded.size(), 365);
    QCOMPARE(spaced, 89);
    QCOMPARE(withCr, 51);
    QVERIFY(texts.indexOf(u"Инициализиране на папката..."_qs)
            < texts.indexOf(u"инициализиране на папката..."_qs));
}

void tst_unGeneralTransferConstant::tellingEntries_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    // Each row is named after its 1-based position, for example "449" for "Януари".
    const auto row = [](int position, const QString &text) {
        QTest::addRow("%d", position) << position << text;
    };
    row(1, u"Желаете ли да затворите Трансферния сървър?"_qs);
    row(2, u"Затваряне на Трансферен сървър"_qs);
    row(3, u"Всички бази"_qs);
    row(5, u"Осъществяване на връзка към LOGIN.GDB базата данни..."_qs);
    row(7, u"Осъществяване на връзка към "_qs);
    row(8, u" базата данни..."_qs);
    const QStringList durations{u"1 седмица "_qs, u" седмици "_qs,    u"1 ден "_qs,
                                u" дена "_qs,     u"1 час "_qs,       u" часа "_qs,
                                u"1 минута "_qs,  u" минути "_qs,     u"и 1 секунда "_qs,
                                u"и "_qs,         u" секунди "_qs,    u"1 секунда "_qs,
                                u" секунди "_qs};
    // The 13 duration pieces occupy positions 17 to 29.
    for (int i = 0; i < durations.size(); ++i)
        row(17 + i, durations[i]);
    row(444, u"ТРАНСФЕРЕН СЪРВЪР"_qs);
    const QStringList months{u"Януари"_qs, u"Февруари"_qs, u"Март"_qs,      u"Април"_qs,
                             u"Май"_qs,    u"Юни"_qs,      u"Юли"_qs,       u"Август"_qs,
                             u"Септември"_qs, u"Октомври"_qs, u"Ноември"_qs, u"Декември"_qs};
    // The months occupy positions 449 to 460.
    for (int i = 0; i < months.size(); ++i)
        row(449 + i, months[i]);
    const QStringList buttons{u"Да"_qs,         u"Не"_qs,      u"OK"_qs,     u"Отказ"_qs,
                              u"Стоп"_qs,       u"Повтори"_qs, u"Игнорирай"_qs, u"Всички"_qs,
                              u"Не за Всички"_qs, u"Да За Всички"_qs, u"Помощ"_qs};
    // The 11 button captions occupy positions 465 to 475, the last entry of the catalogue.
    for (int i = 0; i < buttons.size(); ++i)
        row(465 + i, buttons[i]);
}

void tst_unGeneralTransferConstant::tellingEntries()
{
    QFETCH(int, position);
    QFETCH(QString, text);
    // Positions are 1-based, so position 1 reads element 0.
    QCOMPARE(GeneralTransferTexts().at(position - 1), text);
}

void tst_unGeneralTransferConstant::globalLists()
{
    const TVSCollectConstants *translated = GeneralTransferConstants();
    const TVSCollectConstants *origin = GeneralTransferConstants_origin();
    // The translated list and the origin list are two separate objects that start with equal
    // contents.
    QVERIFY(translated != origin);
    QCOMPARE(translated->Constants().size(), 365);
    QCOMPARE(origin->Constants(), translated->Constants());
    QVERIFY(translated->Words().isEmpty());
    QVERIFY(origin->Words().isEmpty());
    QVERIFY(translated->Name().isEmpty());

    for (const QString &line : translated->Constants()) {
        const QString key = TVSCollectConstants::LineKey(line);
        // No text is translated yet, so each line is its key, a tilde, then the same key again.
        // "Всички бази" gives "Всички бази~Всички бази".
        QCOMPARE(line, key + u'~' + key);
    }
    QVERIFY(translated->Constants().contains(u"Всички бази~Всички бази"_qs));
    QVERIFY(translated->Constants().contains(
        u"Инициализиране на папката...~Инициализиране на папката..."_qs));
    QVERIFY(!translated->Constants().contains(
        u"инициализиране на папката...~инициализиране на папката..."_qs));
}

QTEST_GUILESS_MAIN(tst_unGeneralTransferConstant)
#include "tst_ungeneraltransferconstant.moc"
