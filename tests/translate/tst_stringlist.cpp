#include "translate/StringList.h"

#include <QTest>

class tst_StringList : public QObject
{
    Q_OBJECT

private slots:
    void sortedIgnoringDuplicates_data();
    void sortedIgnoringDuplicates();
    void asAddedKeepsOrderAndRepeats();
};

void tst_StringList::sortedIgnoringDuplicates_data()
{
    QTest::addColumn<Qt::CaseSensitivity>("caseSensitivity");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("bulgarian-collation")
        << Qt::CaseSensitive << QStringList{u"Ябълка"_qs, u"банан"_qs, u"Банан"_qs, u"ананас"_qs}
        << QStringList{u"ананас"_qs, u"банан"_qs, u"Банан"_qs, u"Ябълка"_qs};
    QTest::newRow("exact-repeat-dropped")
        << Qt::CaseSensitive << QStringList{u"Печат"_qs, u"Печат"_qs, u"печат"_qs}
        << QStringList{u"печат"_qs, u"Печат"_qs};
    // The collation ignores CR, so only the code units tell these apart: both stay.
    QTest::newRow("cr-is-not-ignored")
        << Qt::CaseSensitive << QStringList{u"Ред\rдва"_qs, u"Реддва"_qs, u"Ред\rдва"_qs}
        << QStringList{u"Ред\rдва"_qs, u"Реддва"_qs};
    QTest::newRow("spaces-matter")
        << Qt::CaseSensitive << QStringList{u" секунди "_qs, u"секунди"_qs, u" секунди "_qs}
        << QStringList{u" секунди "_qs, u"секунди"_qs};
    QTest::newRow("case-insensitive-keeps-first")
        << Qt::CaseInsensitive
        << QStringList{u"Инициализиране на папката..."_qs, u"инициализиране на папката..."_qs,
                       u"ИНИЦИАЛИЗИРАНЕ НА ПАПКАТА..."_qs}
        << QStringList{u"Инициализиране на папката..."_qs};
    QTest::newRow("case-insensitive-cr")
        << Qt::CaseInsensitive << QStringList{u"А\rБ"_qs, u"аб"_qs, u"а\rб"_qs}
        << QStringList{u"А\rБ"_qs, u"аб"_qs};
}

void tst_StringList::sortedIgnoringDuplicates()
{
    QFETCH(Qt::CaseSensitivity, caseSensitivity);
    QFETCH(QStringList, added);
    QFETCH(QStringList, expected);

    TStringList list(TStringList::Order::SortedIgnoringDuplicates, caseSensitivity,
                     QLocale(QLocale::Bulgarian, QLocale::Bulgaria));
    qsizetype kept = 0;
    for (const QString &text : added)
        kept += list.add(text);
    QCOMPARE(list.texts(), expected);
    QCOMPARE(kept, expected.size());
    QCOMPARE(list.count(), expected.size());
}

void tst_StringList::asAddedKeepsOrderAndRepeats()
{
    TStringList list;
    QVERIFY(list.add(u"б"_qs));
    QVERIFY(list.add(u"а"_qs));
    QVERIFY(list.add(u"б"_qs));
    QCOMPARE(list.texts(), (QStringList{u"б"_qs, u"а"_qs, u"б"_qs}));
}

QTEST_GUILESS_MAIN(tst_StringList)
#include "tst_stringlist.moc"
