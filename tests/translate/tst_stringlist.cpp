/*
 * Checks TStringList, which holds texts either as added or sorted by a Bulgarian collation without
 * repeats, with case sensitivity fixed at construction. Data-driven slots push texts through add,
 * addAll and addAllInOrder and compare texts() and count() with the expected lists. TwoLists
 * builds two identical lists, so one batch can go into one list text by text and into the other at
 * once. The tests rely on add returning true for a text it kept. They also rely on addAllInOrder
 * returning false and adding nothing when a batch breaks the list's order or holds two texts the
 * list counts as equal.
 */
#include "translate/StringList.h"

#include <QTest>

namespace {

// Two alike Bulgarian lists that hold `before`: one takes a batch text by text, the other at
// once, and the two must end alike.
struct TwoLists
{
    // Both lists get the same order, case rule and locale, and `before` is added to each text by
    // text, so after a batch any difference between them comes from the batch path alone.
    TwoLists(bool sorted, Qt::CaseSensitivity caseSensitivity, const QStringList &before)
        : oneByOne(order(sorted), caseSensitivity, bulgarian())
        , together(order(sorted), caseSensitivity, bulgarian())
    {
        for (const QString &text : before) {
            oneByOne.add(text);
            together.add(text);
        }
    }
    // Maps the data column's bool to the list order: false gives AsAdded, which keeps texts in
    // arrival order with repeats.
    static TStringList::Order order(bool sorted)
    {
        return sorted ? TStringList::Order::SortedIgnoringDuplicates : TStringList::Order::AsAdded;
    }
    // A fresh Bulgarian locale on each call; every list in this file collates by it.
    static QLocale bulgarian() { return QLocale(QLocale::Bulgarian, QLocale::Bulgaria); }

    TStringList oneByOne;
    TStringList together;
};

} // namespace

class tst_StringList : public QObject
{
    Q_OBJECT

private slots:
    void sortedIgnoringDuplicates_data();
    void sortedIgnoringDuplicates();
    void addAllAsOneByOne_data();
    void addAllAsOneByOne();
    void addAllInOrder_data();
    void addAllInOrder();
    void asAddedKeepsOrderAndRepeats();
};

// Each row gives the case rule, the texts in the order they are added, and the contents the list
// must end with.
void tst_StringList::sortedIgnoringDuplicates_data()
{
    QTest::addColumn<Qt::CaseSensitivity>("caseSensitivity");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("expected");

    // The expected order puts "ананас" first and "Ябълка" last, and places lower-case "банан"
    // before "Банан", so case decides only between otherwise equal words.
    QTest::newRow("bulgarian-collation")
        << Qt::CaseSensitive << QStringList{u"Ябълка"_qs, u"банан"_qs, u"Банан"_qs, u"ананас"_qs}
        << QStringList{u"ананас"_qs, u"банан"_qs, u"Банан"_qs, u"Ябълка"_qs};
    // The second "Печат" is dropped as an exact repeat, while "печат" differs by case, so it stays
    // and sorts before "Печат": three adds keep two.
    QTest::newRow("exact-repeat-dropped")
        << Qt::CaseSensitive << QStringList{u"Печат"_qs, u"Печат"_qs, u"печат"_qs}
        << QStringList{u"печат"_qs, u"Печат"_qs};
    // The collation ignores CR, so only the code units tell these apart: both stay.
    QTest::newRow("cr-is-not-ignored")
        << Qt::CaseSensitive << QStringList{u"Ред\rдва"_qs, u"Реддва"_qs, u"Ред\rдва"_qs}
        << QStringList{u"Ред\rдва"_qs, u"Реддва"_qs};
    // The blanks around " секунди " make it a different text from "секунди", so only the third
    // add, an exact repeat, is dropped.
    QTest::newRow("spaces-matter")
        << Qt::CaseSensitive << QStringList{u" секунди "_qs, u"секунди"_qs, u" секунди "_qs}
        << QStringList{u" секунди "_qs, u"секунди"_qs};
    // All three texts differ only in case, so only the first stays, with its own capitals.
    QTest::newRow("case-insensitive-keeps-first")
        << Qt::CaseInsensitive
        << QStringList{u"Инициализиране на папката..."_qs, u"инициализиране на папката..."_qs,
                       u"ИНИЦИАЛИЗИРАНЕ НА ПАПКАТА..."_qs}
        << QStringList{u"Инициализиране на папката..."_qs};
    // "аб" differs from "А\rБ" by the CR, so it stays, while "а\rб" equals "А\rБ" but for case and
    // is dropped: CR still separates texts when case is ignored.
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
    // Sums add's results. For "exact-repeat-dropped", three adds return true, true, false, giving
    // 2, which must equal the expected size.
    qsizetype kept = 0;
    for (const QString &text : added)
        kept += list.add(text);
    QCOMPARE(list.texts(), expected);
    QCOMPARE(kept, expected.size());
    QCOMPARE(list.count(), expected.size());
}

// A batch ends up as the same texts, in the same order, as adding them one after the other,
// into an empty list or onto texts added before.
void tst_StringList::addAllAsOneByOne_data()
{
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<Qt::CaseSensitivity>("caseSensitivity");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("batch");
    QTest::addColumn<QStringList>("expected");

    const bool sorted = true;
    QTest::newRow("bulgarian-collation")
        << sorted << Qt::CaseSensitive << QStringList()
        << QStringList{u"Ябълка"_qs, u"банан"_qs, u"Банан"_qs, u"ананас"_qs}
        << QStringList{u"ананас"_qs, u"банан"_qs, u"Банан"_qs, u"Ябълка"_qs};
    // Five texts leave three: the repeats of "Печат" and "Изход" go, and "печат", which differs by
    // case, stays.
    QTest::newRow("exact-repeats-dropped")
        << sorted << Qt::CaseSensitive << QStringList()
        << QStringList{u"Печат"_qs, u"Изход"_qs, u"Печат"_qs, u"печат"_qs, u"Изход"_qs}
        << QStringList{u"Изход"_qs, u"печат"_qs, u"Печат"_qs};
    QTest::newRow("cr-is-not-ignored") << sorted << Qt::CaseSensitive << QStringList()
                                       << QStringList{u"Реддва"_qs, u"Ред\rдва"_qs, u"Реддва"_qs}
                                       << QStringList{u"Ред\rдва"_qs, u"Реддва"_qs};
    // The batch's "Печат" repeats an earlier text and is dropped; the other batch texts fall
    // between the earlier ones by collation.
    QTest::newRow("onto-earlier-texts")
        << sorted << Qt::CaseSensitive << QStringList{u"Печат"_qs, u"Запис"_qs}
        << QStringList{u"Изход"_qs, u"Печат"_qs, u"Авария"_qs, u"Юни"_qs}
        << QStringList{u"Авария"_qs, u"Запис"_qs, u"Изход"_qs, u"Печат"_qs, u"Юни"_qs};
    // Of texts equal but for case the first added stays, within the batch and across it.
    QTest::newRow("case-insensitive-keeps-first")
        << sorted << Qt::CaseInsensitive << QStringList()
        << QStringList{u"инициализиране"_qs, u"Бързо"_qs, u"ИНИЦИАЛИЗИРАНЕ"_qs, u"бързо"_qs,
                       u"Инициализиране"_qs}
        << QStringList{u"Бързо"_qs, u"инициализиране"_qs};
    // "печат" equals the earlier "ПЕЧАТ" when case is ignored, so the earlier spelling is kept,
    // and "ИЗХОД" goes after "Изход" from the same batch.
    QTest::newRow("case-insensitive-onto-earlier-texts")
        << sorted << Qt::CaseInsensitive << QStringList{u"ПЕЧАТ"_qs}
        << QStringList{u"печат"_qs, u"Изход"_qs, u"ИЗХОД"_qs}
        << QStringList{u"Изход"_qs, u"ПЕЧАТ"_qs};
    QTest::newRow("as-added-keeps-order-and-repeats")
        << false << Qt::CaseSensitive << QStringList{u"б"_qs}
        << QStringList{u"в"_qs, u"а"_qs, u"б"_qs}
        << QStringList{u"б"_qs, u"в"_qs, u"а"_qs, u"б"_qs};
}

void tst_StringList::addAllAsOneByOne()
{
    QFETCH(bool, sorted);
    QFETCH(Qt::CaseSensitivity, caseSensitivity);
    QFETCH(QStringList, before);
    QFETCH(QStringList, batch);
    QFETCH(QStringList, expected);

    TwoLists lists(sorted, caseSensitivity, before);
    TStringList &oneByOne = lists.oneByOne;
    TStringList &together = lists.together;
    // Read once before the batch, so that a list that failed to notice the batch would show
    // its earlier texts.
    QCOMPARE(together.texts().size(), oneByOne.texts().size());
    for (const QString &text : batch)
        oneByOne.add(text);
    // The whole batch in one call; its result must match the list fed one text at a time.
    together.addAll(batch);

    QCOMPARE(oneByOne.texts(), expected);
    QCOMPARE(together.texts(), expected);
    // count() is checked on the batch path too, so it must agree with texts() after addAll.
    QCOMPARE(together.count(), expected.size());
}

// A batch handed over in the list's own order goes in as added one by one; any other batch,
// including one with two texts the list holds equal, is refused whole.
void tst_StringList::addAllInOrder_data()
{
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<Qt::CaseSensitivity>("caseSensitivity");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("batch");
    QTest::addColumn<bool>("accepted");

    const bool sorted = true;
    const bool accepted = true;
    QTest::newRow("in-order") << sorted << Qt::CaseSensitive << QStringList()
                              << QStringList{u"ананас"_qs, u"банан"_qs, u"Банан"_qs, u"Ябълка"_qs}
                              << accepted;
    // "банан" before "ананас" breaks the collation order at the first pair, so the batch is
    // refused.
    QTest::newRow("first-pair-out-of-order")
        << sorted << Qt::CaseSensitive << QStringList()
        << QStringList{u"банан"_qs, u"ананас"_qs, u"Ябълка"_qs} << !accepted;
    // Refused only at its end: nothing of it is added.
    QTest::newRow("last-pair-out-of-order")
        << sorted << Qt::CaseSensitive << QStringList{u"Печат"_qs}
        << QStringList{u"ананас"_qs, u"банан"_qs, u"Ябълка"_qs, u"Юни"_qs} << !accepted;
    // Only the pair "Ябълка", "банан" is out of order, so every pair has to be checked, not just
    // the ends.
    QTest::newRow("middle-pair-out-of-order")
        << sorted << Qt::CaseSensitive << QStringList()
        << QStringList{u"ананас"_qs, u"Ябълка"_qs, u"банан"_qs, u"Юни"_qs} << !accepted;
    // A repeat inside the batch refuses the whole batch rather than being dropped as add would
    // drop it.
    QTest::newRow("exact-repeat") << sorted << Qt::CaseSensitive << QStringList()
                                  << QStringList{u"Изход"_qs, u"Печат"_qs, u"Печат"_qs}
                                  << !accepted;
    // "печат" and "ПЕЧАТ" are equal when case is ignored, so a case-insensitive list refuses them
    // as a pair.
    QTest::newRow("case-insensitive-equal")
        << sorted << Qt::CaseInsensitive << QStringList()
        << QStringList{u"Изход"_qs, u"печат"_qs, u"ПЕЧАТ"_qs} << !accepted;
    QTest::newRow("case-insensitive-in-order")
        << sorted << Qt::CaseInsensitive << QStringList()
        << QStringList{u"Изход"_qs, u"ПЕЧАТ"_qs, u"юни"_qs} << accepted;
    // The collation ignores CR; the code units put these two in order.
    QTest::newRow("cr-told-apart") << sorted << Qt::CaseSensitive << QStringList()
                                   << QStringList{u"Ред\rдва"_qs, u"Реддва"_qs} << accepted;
    // The batch's "Печат" is already in the list, yet the batch is accepted: only pairs within the
    // batch are checked, and the repeat is then dropped as add drops it.
    QTest::newRow("onto-earlier-texts")
        << sorted << Qt::CaseSensitive << QStringList{u"Печат"_qs, u"Запис"_qs, u"Юли"_qs}
        << QStringList{u"Авария"_qs, u"Изход"_qs, u"Печат"_qs, u"Юни"_qs} << accepted;
    // Here too a batch text equal to a held one ("печат", "ПЕЧАТ") does not refuse the batch.
    QTest::newRow("case-insensitive-onto-earlier-texts")
        << sorted << Qt::CaseInsensitive << QStringList{u"ПЕЧАТ"_qs}
        << QStringList{u"Изход"_qs, u"печат"_qs} << accepted;
    // An AsAdded list refuses addAllInOrder even though "а", "б" is in collation order.
    QTest::newRow("as-added") << !sorted << Qt::CaseSensitive << QStringList{u"б"_qs}
                              << QStringList{u"а"_qs, u"б"_qs} << !accepted;
}

void tst_StringList::addAllInOrder()
{
    QFETCH(bool, sorted);
    QFETCH(Qt::CaseSensitivity, caseSensitivity);
    QFETCH(QStringList, before);
    QFETCH(QStringList, batch);
    QFETCH(bool, accepted);

    TwoLists lists(sorted, caseSensitivity, before);
    TStringList &oneByOne = lists.oneByOne;
    TStringList &inOrder = lists.together;
    QCOMPARE(inOrder.texts().size(), oneByOne.texts().size());
    // The reference list gets the batch only when it should be accepted, so a refused batch must
    // leave inOrder holding just `before`.
    if (accepted) {
        for (const QString &text : batch)
            oneByOne.add(text);
    }

    QCOMPARE(inOrder.addAllInOrder(batch), accepted);
    QCOMPARE(inOrder.texts(), oneByOne.texts());
    QCOMPARE(inOrder.count(), oneByOne.count());
}

// The default-constructed list behaves as AsAdded: every add returns true, the repeat included,
// and arrival order is kept.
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
