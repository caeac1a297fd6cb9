/*
 * Checks translationRows, which pairs source words with target words by position and keeps only
 * the source words worth translating. Each case gives both lists as "name=text=value" lines and
 * compares the rows, formatted as id, first name and text, then second name and text.
 */
#include "translate/TranslationCodec.h"
#include "translate/TranslationRows.h"

#include <QTest>

class tst_TranslationRows : public QObject
{
    Q_OBJECT

private slots:
    void translationRows_data();
    void translationRows();
};

namespace {

// Words as "name=text=value", the way a translation file's words are read.
QList<TLangInfo> words(const QStringList &lines)
{
    QList<TLangInfo> words;
    for (const QString &line : lines)
        words.append({line.section(u'=', 0, 0), line.section(u'=', 1, 1), line.section(u'=', 2)});
    return words;
}

} // namespace

void tst_TranslationRows::translationRows_data()
{
    QTest::addColumn<QStringList>("source");
    QTest::addColumn<QStringList>("target");
    // The id is the source word's index, so words that are left out leave gaps such as 0, 1, 4.
    QTest::addColumn<QStringList>("rows"); // "id:firstName=firstText|SecondName=SecondText"

    // Label3's text equals its name and Label4's text is blank, and neither gets a row.
    const QStringList source{u"Form=Продажби="_qs, u"Label1=Печат="_qs, u"Label3=Label3="_qs,
                             u"Label4= ="_qs, u"Label5=Архив="_qs};
    QTest::newRow("no-target") << source << QStringList{}
                               << QStringList{u"0:Form=Продажби|="_qs, u"1:Label1=Печат|="_qs,
                                              u"4:Label5=Архив|="_qs};
    // Target words are matched by index, not by name; Label1's target word has text but no value,
    // and its row's second text comes out empty.
    QTest::newRow("target-by-position")
        << source
        << QStringList{u"Form=Sales=Sales"_qs, u"Label1=Печат="_qs, u"Label3=x=x"_qs,
                       u"Label4=y=y"_qs, u"Label5=Archive=Archive"_qs}
        << QStringList{u"0:Form=Продажби|Form=Sales"_qs, u"1:Label1=Печат|Label1="_qs,
                       u"4:Label5=Архив|Label5=Archive"_qs};
    // With only one target word, the rows after it get an empty second name and text.
    QTest::newRow("shorter-target") << source << QStringList{u"Form=Sales=Sales"_qs}
                                    << QStringList{u"0:Form=Продажби|Form=Sales"_qs,
                                                   u"1:Label1=Печат|="_qs, u"4:Label5=Архив|="_qs};
    // A word with empty text is left out even when it has a value.
    QTest::newRow("nothing-to-translate")
        << QStringList{u"Label3=Label3="_qs, u"Label4==x"_qs} << QStringList{} << QStringList{};
}

void tst_TranslationRows::translationRows()
{
    QFETCH(QStringList, source);
    QFETCH(QStringList, target);
    QFETCH(QStringList, rows);

    QStringList built;
    for (const TTranslationRow &row : ::translationRows(words(source), words(target))) {
        // arg(row.id) fills %1, the lowest marker, and the four-string arg then fills %2 to %5 in
        // order.
        built.append(u"%1:%2=%3|%4=%5"_qs.arg(row.id).arg(row.firstName, row.firstText,
                                                          row.SecondName, row.SecondText));
    }
    QCOMPARE(built, rows);
}

QTEST_GUILESS_MAIN(tst_TranslationRows)
#include "tst_translationrows.moc"
