#include "platform/VelmarError.h"
#include "translate/StringList.h"
#include "translate/unStaticMessageLoader.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

class tst_unStaticMessageLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wholeCatalogueInOrder();
    void groupSizes();
    void tellingEntries_data();
    void tellingEntries();
    void sortedListKeepsDistinctTexts();
    void sortedListAsTextByText_data();
    void sortedListAsTextByText();
    void textConventions();
    void excelTemplateGroupAlone();
    void missingListFails();

private:
    TStringList m_all; // as added, repeats included
};

namespace {
// Additions and distinct texts of each group, in group order.
constexpr int GroupAdded[] = {116, 37, 9, 6, 22, 354, 2158};
constexpr int GroupDistinct[] = {116, 35, 9, 6, 22, 354, 1744};

int groupStart(int group)
{
    int start = 0;
    for (int g = 1; g < group; ++g)
        start += GroupAdded[g - 1];
    return start;
}
} // namespace

void tst_unStaticMessageLoader::initTestCase()
{
    QVERIFY(TStaticMessageLoader::LoadStaticMessages(&m_all));
}

void tst_unStaticMessageLoader::wholeCatalogueInOrder()
{
    QCOMPARE(m_all.count(), 2702);
    QCOMPARE(m_all.at(0), u"ПАРТИДЕН №"_qs);
    QCOMPARE(m_all.at(2701), u"Ваучер за настаняване"_qs);
}

void tst_unStaticMessageLoader::groupSizes()
{
    for (int group = 1; group <= 7; ++group) {
        const QStringList texts = m_all.texts().mid(groupStart(group), GroupAdded[group - 1]);
        QCOMPARE(QSet<QString>(texts.cbegin(), texts.cend()).size(), GroupDistinct[group - 1]);
    }
}

void tst_unStaticMessageLoader::tellingEntries_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    const auto row = [](int group, int position, const QString &text) {
        QTest::addRow("group%d-%d", group, position) << group << position << text;
    };
    row(1, 1, u"ПАРТИДЕН №"_qs);
    row(1, 2, u"СРОК НА ГОДНОСТ"_qs);
    row(1, 8, u"по банков път"_qs);
    row(1, 15, u"с ваучер за храна"_qs);
    row(1, 19, u"Бензинов"_qs);
    row(1, 34, u"Хечбек"_qs);
    row(1, 50, u"Кредитно известие ВОД - дубликат"_qs);
    row(1, 116, u"Справка за консумация по дни"_qs);
    row(2, 1, u"Печати стандартен номер на документа"_qs);
    row(2, 8, u"Принтер по подразбиране в WINDOWS"_qs);
    row(2, 10, u"Избраният файл не е валиден шаблон!"_qs);
    row(2, 24, u"Избраният файл не е валиден шаблон!"_qs);
    row(2, 14,
        u"Задаването на шаблон по подразбиране ще премахне настроените в момента шаблони за "
        u"избрания документ: \"%s\"!"_qs);
    row(3, 1, u"в DOS режим"_qs);
    row(3, 4, u"Невалидно ID на документа: %d"_qs);
    row(4, 1, u"Изберете принтер на който да се печати документа!"_qs);
    row(5, 1, u"Принтер"_qs);
    row(5, 2, u"&Настройки..."_qs);
    row(5, 3, u"Печат във &файл"_qs);
    row(5, 11, u"С&тран."_qs);
    row(5, 16, u"Брой &копия"_qs);
    row(6, 1, u"Въвеждане на стоките в модул \"Продажби\""_qs);
    row(6, 223, u"Справката може да се направи на максимум 1400 документа едновременно"_qs);
    row(7, 1, u"Не е зададен валиден лист за текстове!"_qs);
    row(7, 3, u"Не е намерена функция \"%s\" в библиотека \"%s\"!"_qs);
    row(7, 321, u"Последна покупна|Без ДДС"_qs);
    row(7, 1078, u"сто "_qs);
    row(7, 1113, u" хиляди "_qs);
    row(7, 1361, u"1-ви монитор"_qs);
    row(7, 1946, u"ВЪПРОС"_qs);
}

void tst_unStaticMessageLoader::tellingEntries()
{
    QFETCH(int, group);
    QFETCH(int, position);
    QFETCH(QString, text);
    QCOMPARE(m_all.at(groupStart(group) + position - 1), text);
}

void tst_unStaticMessageLoader::sortedListKeepsDistinctTexts()
{
    TStringList sorted(TStringList::Order::SortedIgnoringDuplicates, Qt::CaseSensitive,
                       QLocale(QLocale::Bulgarian, QLocale::Bulgaria));
    QVERIFY(TStaticMessageLoader::LoadStaticMessages(&sorted));
    QCOMPARE(sorted.count(), 2192);
    QVERIFY(sorted.texts().contains(u"Фактура - дубликат"_qs));
    QVERIFY(sorted.texts().contains(u"Фактура - Дубликат"_qs));
}

// The catalogue reaches a sorted list as if its texts had been added one after the other.
void tst_unStaticMessageLoader::sortedListAsTextByText_data()
{
    QTest::addColumn<Qt::CaseSensitivity>("caseSensitivity");
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("bulgarian") << Qt::CaseSensitive
                               << QLocale(QLocale::Bulgarian, QLocale::Bulgaria);
    QTest::newRow("russian") << Qt::CaseSensitive << QLocale(QLocale::Russian, QLocale::Russia);
    QTest::newRow("bulgarian-case-insensitive")
        << Qt::CaseInsensitive << QLocale(QLocale::Bulgarian, QLocale::Bulgaria);
    QTest::newRow("c-locale") << Qt::CaseSensitive << QLocale::c();
}

void tst_unStaticMessageLoader::sortedListAsTextByText()
{
    QFETCH(Qt::CaseSensitivity, caseSensitivity);
    QFETCH(QLocale, locale);

    TStringList loaded(TStringList::Order::SortedIgnoringDuplicates, caseSensitivity, locale);
    QVERIFY(TStaticMessageLoader::LoadStaticMessages(&loaded));
    TStringList textByText(TStringList::Order::SortedIgnoringDuplicates, caseSensitivity, locale);
    for (const QString &text : m_all.texts())
        textByText.add(text);
    QCOMPARE(loaded.texts(), textByText.texts());
}

void tst_unStaticMessageLoader::textConventions()
{
    const QSet<QString> distinct(m_all.texts().cbegin(), m_all.texts().cend());
    const QRegularExpression placeholder(u"%[sdS]"_qs);
    int withPlaceholder = 0;
    int multiLevel = 0;
    int withLoneCr = 0;
    int withCrLf = 0;
    for (const QString &text : distinct) {
        QVERIFY2(!text.isEmpty(), "an empty text");
        withPlaceholder += text.contains(placeholder);
        multiLevel += text.contains(u'|');
        withCrLf += text.contains(u"\r\n"_qs);
        withLoneCr += text.contains(QRegularExpression(u"\r(?!\n)"_qs));
    }
    QCOMPARE(withPlaceholder, 57);
    QCOMPARE(multiLevel, 114);
    QVERIFY(withLoneCr > 0);
    QVERIFY(withCrLf > 0);
}

void tst_unStaticMessageLoader::excelTemplateGroupAlone()
{
    TStringList list;
    QVERIFY(TStaticMessageLoader::LoadExcelTemplateStaticMessages(&list));
    QCOMPARE(list.texts(), m_all.texts().first(116));
}

void tst_unStaticMessageLoader::missingListFails()
{
    try {
        TStaticMessageLoader::LoadStaticMessages(nullptr);
        QFAIL("no failure raised");
    } catch (const VelmarError &error) {
        QCOMPARE(error.message(), u"Не е зададен валиден лист за текстове!"_qs);
    }
}

QTEST_GUILESS_MAIN(tst_unStaticMessageLoader)
#include "tst_unstaticmessageloader.moc"
