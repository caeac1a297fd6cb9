/*
 * Tests TVSCollectConstants, a collection that holds raw "key~value" lines and a dictionary of
 * words built from them. SetConstants stores the lines, and CopyConstants2Words must follow it to
 * fill the words that GetValue and GetKey search. SetWords can fill the words directly instead,
 * either from lines or from another dictionary. Failing input raises VelmarError, and the words
 * added before the failure stay.
 */
#include "platform/VelmarError.h"
#include "translate/VSCollectConstants.h"

#include <QTest>

class tst_VSCollectConstants : public QObject
{
    Q_OBJECT

private slots:
    void copyConstants2Words_data();
    void copyConstants2Words();
    void setWordsFromLines();
    void setWordsFromDictionary();
    void lookUps_data();
    void lookUps();
    void lookUpsThroughMissingCollection();
    void setConstantsCopies();
};

using Pairs = QList<QPair<QString, QString>>;

// Flattens the dictionary into an ordered list of pairs, so QCOMPARE checks order and repeated
// entries as well as contents.
static Pairs pairsOf(const TStringDictionary &words)
{
    Pairs pairs;
    for (qsizetype i = 0; i < words.count(); ++i)
        pairs.append({words.keyAt(i), words.valueAt(i)});
    return pairs;
}

void tst_VSCollectConstants::copyConstants2Words_data()
{
    QTest::addColumn<QStringList>("constants");
    QTest::addColumn<Pairs>("expected");
    QTest::addColumn<bool>("fails");

    QTest::newRow("key-value") << QStringList{u"a~b"_qs} << Pairs{{u"a"_qs, u"b"_qs}} << false;
    // Only the first "~" splits a line: "a~b~c" gives key "a" and value "b~c".
    QTest::newRow("first-tilde-separates")
        << QStringList{u"a~b~c"_qs} << Pairs{{u"a"_qs, u"b~c"_qs}} << false;
    QTest::newRow("equals-belongs-to-key")
        << QStringList{u"x=y~z"_qs} << Pairs{{u"x=y"_qs, u"z"_qs}} << false;
    QTest::newRow("empty-value") << QStringList{u"a~"_qs} << Pairs{{u"a"_qs, QString()}} << false;
    // A leading "~" gives an empty key rather than an error.
    QTest::newRow("empty-key") << QStringList{u"~b"_qs} << Pairs{{QString(), u"b"_qs}} << false;
    QTest::newRow("no-trimming")
        << QStringList{u" a ~ b "_qs} << Pairs{{u" a "_qs, u" b "_qs}} << false;
    // A line without "~" has an empty key; its value is that of the first "~b" line, if any.
    QTest::newRow("line-without-tilde")
        << QStringList{u"plain"_qs, u"k~v"_qs} << Pairs{{QString(), QString()}, {u"k"_qs, u"v"_qs}}
        << false;
    // The second "Name" raises VelmarError. The pair collected before it stays, and "Next~x" after
    // it is never reached, so one pair remains.
    QTest::newRow("repeated-key-stops")
        << QStringList{u"Name~Value"_qs, u"Name~Other"_qs, u"Next~x"_qs}
        << Pairs{{u"Name"_qs, u"Value"_qs}} << true;
}

void tst_VSCollectConstants::copyConstants2Words()
{
    QFETCH(QStringList, constants);
    QFETCH(Pairs, expected);
    QFETCH(bool, fails);

    TVSCollectConstants list;
    list.SetConstants(constants);
    bool failed = false;
    try {
        // The expected words depend only on the constants, so any text serves as the argument
        // here.
        list.CopyConstants2Words(u"ignored"_qs);
    } catch (const VelmarError &) {
        failed = true;
    }
    // The failure is checked first, so a throwing row still has its remaining words compared
    // below.
    QCOMPARE(failed, fails);
    QCOMPARE(pairsOf(list.Words()), expected);
}

void tst_VSCollectConstants::setWordsFromLines()
{
    TVSCollectConstants list;
    // Unlike CopyConstants2Words, each whole line becomes both key and value, so "a~b" is not
    // split.
    list.SetWords(QStringList{u"a~b"_qs, u"Печат"_qs});
    QCOMPARE(pairsOf(list.Words()), (Pairs{{u"a~b"_qs, u"a~b"_qs}, {u"Печат"_qs, u"Печат"_qs}}));

    // A line already present stops the operation; what was there stays.
    QVERIFY_THROWS_EXCEPTION(VelmarError, list.SetWords(QStringList{u"нов"_qs, u"Печат"_qs}));
    // There are three words: the two earlier ones, plus "нов", which was added before the repeated
    // line threw.
    QCOMPARE(list.Words().count(), 3);
    QCOMPARE(list.GetValue(u"нов"_qs), u"нов"_qs);
}

void tst_VSCollectConstants::setWordsFromDictionary()
{
    TVSCollectConstants list;
    list.SetWords(QStringList{u"old"_qs});
    // An empty dictionary leaves the existing words in place.
    list.SetWords(TStringDictionary());
    QCOMPARE(pairsOf(list.Words()), (Pairs{{u"old"_qs, u"old"_qs}}));

    TStringDictionary one;
    one.add(u"k"_qs, u"v"_qs);
    // A non-empty dictionary replaces all previous words, so "old" is gone.
    list.SetWords(one);
    QCOMPARE(pairsOf(list.Words()), (Pairs{{u"k"_qs, u"v"_qs}}));

    // The copy is independent of its source.
    one.setValueAt(0, u"changed"_qs);
    QCOMPARE(list.GetValue(u"k"_qs), u"v"_qs);
}

void tst_VSCollectConstants::lookUps_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("key");

    // Words: ABC -> x, Печат -> Print, Копие -> Print
    QTest::newRow("found") << u"Печат"_qs << u"Print"_qs << u"Печат"_qs;
    // Matching is case-sensitive. For a query with no match, GetValue gives an empty string and
    // GetKey gives the query back.
    QTest::newRow("case-matters") << u"abc"_qs << QString() << u"abc"_qs;
    QTest::newRow("missing") << u"няма"_qs << QString() << u"няма"_qs;
    // GetKey searches values. "Print" belongs to two keys, and the first in order, "Печат", is
    // returned. GetValue of a value finds nothing.
    QTest::newRow("first-key-of-shared-value") << u"Print"_qs << QString() << u"Печат"_qs;
    // GetKey maps the value "x" back to its key "ABC". For "Печат" in the first row, no value
    // matches, so the query itself comes back.
    QTest::newRow("value-to-key") << u"x"_qs << QString() << u"ABC"_qs;
}

void tst_VSCollectConstants::lookUps()
{
    QFETCH(QString, query);
    QFETCH(QString, value);
    QFETCH(QString, key);

    TVSCollectConstants list;
    list.SetConstants({u"ABC~x"_qs, u"Печат~Print"_qs, u"Копие~Print"_qs});
    list.CopyConstants2Words(QString());
    QCOMPARE(list.GetValue(query), value);
    QCOMPARE(list.GetKey(query), key);
}

void tst_VSCollectConstants::lookUpsThroughMissingCollection()
{
    // The static overloads take the collection as a pointer, and both give the same fixed message
    // when it is null.
    const QString notFound = TVSCollectConstants::GetValue(nullptr, u"x"_qs);
    QCOMPARE(notFound, u"*** (ПРЕВОД) Търсеният текст не е нaмерен ***"_qs);
    // Pins the exact code point of one letter of the message, so any edit of the message must keep
    // it.
    QVERIFY(notFound.contains(u"н\u0061мерен"_qs));  // the Latin "a" the suite has always shown
    QVERIFY(!notFound.contains(u"н\u0430мерен"_qs));
    QCOMPARE(TVSCollectConstants::GetKey(nullptr, u"x"_qs), notFound);
}

void tst_VSCollectConstants::setConstantsCopies()
{
    QStringList lines{u"a~b"_qs};
    TVSCollectConstants list;
    list.SetConstants(lines);
    // Appending to the source list after SetConstants does not reach the stored constants.
    lines.append(u"c~d"_qs);
    QCOMPARE(list.Constants(), QStringList{u"a~b"_qs});
}

QTEST_GUILESS_MAIN(tst_VSCollectConstants)
#include "tst_vscollectconstants.moc"
