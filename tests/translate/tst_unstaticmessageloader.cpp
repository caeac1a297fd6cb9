/*
 * Tests the static message catalogue loader and the stored collation orders that let a sorted list
 * take in the catalogue without sorting it. initTestCase loads the whole catalogue once into an
 * unsorted list. Every slot then reads that list, checking the total, the seven group boundaries
 * and known entries by group and position. Sorted lists filled by the loader must end up exactly
 * as if each text had been added one by one. For each user locale, one stored order must still
 * match a full sort on this system. When none matches, storedOrderCurrent writes a fresh
 * CatalogueOrder_stored.cpp into the working folder and fails. TextsInStoredOrder is also checked
 * on four-text examples.
 */
#include "platform/VelmarError.h"
#include "translate/CatalogueOrder.h"
#include "translate/StringList.h"
#include "translate/unStaticMessageLoader.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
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
    void storedOrderCurrent_data();
    void storedOrderCurrent();
    void textsInStoredOrder_data();
    void textsInStoredOrder();
    void textConventions();
    void excelTemplateGroupAlone();
    void missingListFails();

private:
    TStringList m_all; // as added, repeats included
};

namespace {
// Additions and distinct texts of each group, in group order.
constexpr int GroupAdded[] = {116, 37, 9, 6, 22, 354, 2158};
// The added counts sum to 116+37+9+6+22+354+2158 = 2702, the catalogue total. The distinct counts
// sum to 2286, more than the 2192 of a sorted list, because a text can recur in more than one
// group.
constexpr int GroupDistinct[] = {116, 35, 9, 6, 22, 354, 1744};

// Returns the index of the first text of a 1-based group. For group 3 that is 116 + 37 = 153.
int groupStart(int group)
{
    int start = 0;
    for (int g = 1; g < group; ++g)
        start += GroupAdded[g - 1];
    return start;
}

// The locales the stored orders of the catalogue serve: those the suite's users run.
const QList<QLocale> &orderedLocales()
{
    // A function-local static, built on the first call and shared by the data functions and
    // catalogueOrderSource.
    static const QList<QLocale> locales{QLocale(QLocale::Bulgarian, QLocale::Bulgaria),
                                        QLocale(QLocale::Russian, QLocale::Russia),
                                        QLocale(QLocale::English, QLocale::UnitedStates)};
    return locales;
}

// Gives the distinct texts in the locale's collation order, dropping exact duplicates.
QStringList fullySorted(const QStringList &additions, const QLocale &locale)
{
    TStringList sorted(TStringList::Order::SortedIgnoringDuplicates, Qt::CaseSensitive, locale);
    sorted.addAll(additions);
    return sorted.texts();
}

// The label of the orders this system's collation gives, e.g. "bg_BG ru_RU on linux".
QString orderLabel(const QStringList &localeNames)
{
    return localeNames.join(u' ') + u" on "_qs + QSysInfo::kernelType();
}

// CatalogueOrder_stored.cpp as it should be for `additions`: the orders this system's collation
// gives in the users' locales, and the stored orders of other systems (Windows collates without
// ICU, differently) while they still fit the catalogue. Each system's orders are written on that
// system; a catalogue whose texts changed drops the other systems' orders until they are written
// there again.
QString catalogueOrderSource(const QStringList &additions)
{
    QStringList labels;
    QList<QList<quint16>> orders;
    QList<QStringList> ownLocales;
    QList<QList<quint16>> ownOrders;
    for (const QLocale &locale : orderedLocales()) {
        // Each addition is mapped to its index in the sorted distinct list, so repeats share one
        // place. The additions в, а, б, а sort to а, б, в and give the places 2, 0, 1, 0.
        const QStringList sorted = fullySorted(additions, locale);
        QHash<QString, quint16> placeOf;
        for (qsizetype place = 0; place < sorted.size(); ++place)
            placeOf.insert(sorted.at(place), quint16(place));
        QList<quint16> places;
        for (const QString &text : additions)
            places.append(placeOf.value(text));
        // Locales that collate the catalogue identically share one order, whose label lists all of
        // their names.
        const qsizetype known = ownOrders.indexOf(places);
        if (known >= 0) {
            ownLocales[known].append(locale.name());
        } else {
            ownLocales.append(QStringList{locale.name()});
            ownOrders.append(places);
        }
    }
    for (qsizetype i = 0; i < ownOrders.size(); ++i) {
        labels.append(orderLabel(ownLocales[i]));
        orders.append(ownOrders[i]);
    }
    const QString ownSystem = orderLabel({});
    for (const TCatalogueOrder &stored : StoredCatalogueOrders()) {
        const QString label = QString::fromUtf8(stored.label);
        // This system's stored orders are skipped because they were just recomputed. Another
        // system's order is kept only while TextsInStoredOrder still accepts it for the current
        // additions.
        if (!label.endsWith(ownSystem) && TextsInStoredOrder(additions, stored.places)) {
            labels.append(label);
            orders.append(QList<quint16>(stored.places.begin(), stored.places.end()));
        }
    }

    QString source;
    QTextStream out(&source);
    out << "// The collation orders of the message catalogue (see CatalogueOrder.h), written by\n"
           "// tst_unstaticmessageloader; not to be edited by hand.\n"
           "\n#include \"CatalogueOrder.h\"\n\nnamespace {\n// clang-format off\n";
    for (qsizetype i = 0; i < orders.size(); ++i) {
        out << "constexpr quint16 Order" << i + 1 << "[] = {";
        for (qsizetype k = 0; k < orders[i].size(); ++k)
            out << (k % 15 ? " " : "\n    ") << orders[i][k] << ',';
        out << "\n};\n";
    }
    out << "// clang-format on\n\nconstexpr TCatalogueOrder Orders[] = {\n";
    for (qsizetype i = 0; i < orders.size(); ++i)
        out << "    {\"" << labels[i] << "\", Order" << i + 1 << "},\n";
    out << "};\n} // namespace\n\nstd::span<const TCatalogueOrder> StoredCatalogueOrders()\n"
           "{\n    return Orders;\n}\n";
    return source;
}
} // namespace

void tst_unStaticMessageLoader::initTestCase()
{
    // The list is unsorted and keeps repeats. Every later slot reads it without reloading.
    QVERIFY(TStaticMessageLoader::LoadStaticMessages(&m_all));
}

void tst_unStaticMessageLoader::wholeCatalogueInOrder()
{
    // 2702 is the sum of GroupAdded, so the first and last texts confirm both ends of the
    // catalogue.
    QCOMPARE(m_all.count(), 2702);
    QCOMPARE(m_all.at(0), u"ПАРТИДЕН №"_qs);
    QCOMPARE(m_all.at(2701), u"Ваучер за настаняване"_qs);
}

void tst_unStaticMessageLoader::groupSizes()
{
    for (int group = 1; group <= 7; ++group) {
        // Takes exactly one group's slice, from its start and of its added length.
        const QStringList texts = m_all.texts().mid(groupStart(group), GroupAdded[group - 1]);
        // Group 2 adds 37 texts but holds 35 distinct ones. Rows 2-10 and 2-24 below show one of
        // its repeats.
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
    // Same text as position 10 of group 2, a repeat inside the group.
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
    // Positions are 1-based within the group. Group 2, position 8 reads index 116 + 7 = 123.
    QCOMPARE(m_all.at(groupStart(group) + position - 1), text);
}

void tst_unStaticMessageLoader::sortedListKeepsDistinctTexts()
{
    TStringList sorted(TStringList::Order::SortedIgnoringDuplicates, Qt::CaseSensitive,
                       QLocale(QLocale::Bulgarian, QLocale::Bulgaria));
    QVERIFY(TStaticMessageLoader::LoadStaticMessages(&sorted));
    // Case-sensitive, so texts that differ only in letter case are both kept, as the next two
    // checks show.
    QCOMPARE(sorted.count(), 2192);
    QVERIFY(sorted.texts().contains(u"Фактура - дубликат"_qs));
    QVERIFY(sorted.texts().contains(u"Фактура - Дубликат"_qs));
}

// The catalogue reaches a sorted list as if its texts had been added one after the other,
// whether the list finds it in a stored order or has to sort it.
void tst_unStaticMessageLoader::sortedListAsTextByText_data()
{
    QTest::addColumn<Qt::CaseSensitivity>("caseSensitivity");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<bool>("inStoredOrder");
    const bool inStoredOrder = true;
    QTest::newRow("bulgarian") << Qt::CaseSensitive
                               << QLocale(QLocale::Bulgarian, QLocale::Bulgaria) << inStoredOrder;
    QTest::newRow("russian") << Qt::CaseSensitive << QLocale(QLocale::Russian, QLocale::Russia)
                             << inStoredOrder;
    QTest::newRow("english") << Qt::CaseSensitive
                             << QLocale(QLocale::English, QLocale::UnitedStates) << inStoredOrder;
    // Texts equal but for case stand side by side in the stored orders, and such a list holds
    // them equal: it sorts, and keeps the first added of each.
    QTest::newRow("bulgarian-case-insensitive")
        << Qt::CaseInsensitive << QLocale(QLocale::Bulgarian, QLocale::Bulgaria) << !inStoredOrder;
    // Code-unit order, the order of no stored collation.
    QTest::newRow("c-locale") << Qt::CaseSensitive << QLocale::c() << !inStoredOrder;
}

void tst_unStaticMessageLoader::sortedListAsTextByText()
{
    QFETCH(Qt::CaseSensitivity, caseSensitivity);
    QFETCH(QLocale, locale);
    QFETCH(bool, inStoredOrder);

    // Whether the list takes one of the stored orders, so that each row runs the path it names.
    bool taken = false;
    // Each stored order is tried on a fresh list with the row's settings. taken becomes true once
    // an order both fits the catalogue and is accepted by addAllInOrder.
    for (const TCatalogueOrder &order : StoredCatalogueOrders()) {
        const std::optional<QStringList> texts = TextsInStoredOrder(m_all.texts(), order.places);
        TStringList probe(TStringList::Order::SortedIgnoringDuplicates, caseSensitivity, locale);
        taken = taken || (texts && probe.addAllInOrder(*texts));
    }
    QCOMPARE(taken, inStoredOrder);

    TStringList loaded(TStringList::Order::SortedIgnoringDuplicates, caseSensitivity, locale);
    QVERIFY(TStaticMessageLoader::LoadStaticMessages(&loaded));
    TStringList textByText(TStringList::Order::SortedIgnoringDuplicates, caseSensitivity, locale);
    for (const QString &text : m_all.texts())
        textByText.add(text);
    // Whichever path the list took, its texts must equal those of adding each text in catalogue
    // order.
    QCOMPARE(loaded.texts(), textByText.texts());
}

// A sorted list in each of the users' locales finds the catalogue in one of the stored orders.
// An order gone out of date only costs time, the list checks it and sorts, so nothing but this
// test would notice.
void tst_unStaticMessageLoader::storedOrderCurrent_data()
{
    QTest::addColumn<QLocale>("locale");
    for (const QLocale &locale : orderedLocales())
        QTest::newRow(qPrintable(locale.name().replace(u'_', u'-').toLower())) << locale;
}

void tst_unStaticMessageLoader::storedOrderCurrent()
{
    QFETCH(QLocale, locale);

    const QStringList sorted = fullySorted(m_all.texts(), locale);
    // Stored places are 16-bit, so at most 65536 distinct texts can be given a place.
    QVERIFY2(sorted.size() <= 65536, "the places of the stored orders no longer fit 16 bits");
    for (const TCatalogueOrder &order : StoredCatalogueOrders()) {
        // An order that does not fit yields an empty optional, which never equals the sorted list,
        // so the loop moves on to the next order.
        if (TextsInStoredOrder(m_all.texts(), order.places) == sorted)
            return;
    }
    // The regenerated source goes into the current working folder, replacing any earlier copy, and
    // the test fails so the change is noticed.
    QFile file(QDir::current().absoluteFilePath(u"CatalogueOrder_stored.cpp"_qs));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(catalogueOrderSource(m_all.texts()).toUtf8());
    file.close();
    QFAIL(qPrintable(
        u"None of the stored collation orders of the message catalogue is the order of %1 on "
        u"this system: the catalogue has changed since they were stored, or this system "
        u"collates differently. The current orders are in %2; copy that file over "
        u"src/translate/CatalogueOrder_stored.cpp."_qs.arg(
            locale.name(), QDir::toNativeSeparators(file.fileName()))));
}

void tst_unStaticMessageLoader::textsInStoredOrder_data()
{
    QTest::addColumn<QStringList>("additions");
    QTest::addColumn<QList<quint16>>("places");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<QStringList>("expected");

    // Four additions with one repeat. The places 2, 0, 1, 0 put в at slot 2, а at slot 0 and б at
    // slot 1, which gives а, б, в.
    const QStringList additions{u"в"_qs, u"а"_qs, u"б"_qs, u"а"_qs};
    const QList<quint16> places{2, 0, 1, 0};
    QTest::newRow("in-order") << additions << places << true
                              << QStringList{u"а"_qs, u"б"_qs, u"в"_qs};
    // Checking the order is the list's part: any order of the distinct texts is given out.
    QTest::newRow("any-order") << additions << QList<quint16>{0, 1, 2, 1} << true
                               << QStringList{u"в"_qs, u"а"_qs, u"б"_qs};
    // Five additions against four places cannot fit.
    QTest::newRow("text-added") << (additions + QStringList{u"г"_qs}) << places << false
                                << QStringList();
    QTest::newRow("text-removed") << additions.first(3) << places << false << QStringList();
    // "я" is given place 0, where "а" already stands, so the slots disagree.
    QTest::newRow("text-changed") << QStringList{u"в"_qs, u"а"_qs, u"б"_qs, u"я"_qs} << places
                                  << false << QStringList();
    // A text given two places comes out twice; a sorted list's check of the order refuses it.
    QTest::newRow("text-at-two-places") << additions << QList<quint16>{2, 0, 1, 3} << true
                                        << QStringList{u"а"_qs, u"б"_qs, u"в"_qs, u"а"_qs};
    // Places 3, 0, 1, 0 fill slots 0, 1 and 3 and leave slot 2 empty.
    QTest::newRow("place-left-empty")
        << additions << QList<quint16>{3, 0, 1, 0} << false << QStringList();
    // Places 2, 0, 4, 0 leave slots 1 and 3 empty and put б beyond them.
    QTest::newRow("place-out-of-range")
        << additions << QList<quint16>{2, 0, 4, 0} << false << QStringList();
}

void tst_unStaticMessageLoader::textsInStoredOrder()
{
    QFETCH(QStringList, additions);
    QFETCH(QList<quint16>, places);
    QFETCH(bool, fits);
    QFETCH(QStringList, expected);

    const std::optional<QStringList> texts = TextsInStoredOrder(additions, places);
    QCOMPARE(texts.has_value(), fits);
    // The optional is dereferenced only when it holds a value.
    if (fits)
        QCOMPARE(*texts, expected);
}

void tst_unStaticMessageLoader::textConventions()
{
    // The conventions are counted over distinct texts, so repeats are not counted twice.
    const QSet<QString> distinct(m_all.texts().cbegin(), m_all.texts().cend());
    // Counts texts holding a %s, %d or %S placeholder.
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
        // The lookahead counts a carriage return only when no line feed follows it, so CR LF pairs
        // do not count here.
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
    // The Excel template group is the catalogue's first group, its first 116 texts, loaded alone
    // and in the same order.
    QCOMPARE(list.texts(), m_all.texts().first(116));
}

void tst_unStaticMessageLoader::missingListFails()
{
    try {
        // A null list must raise an error. Its message is also group 7's first catalogue text,
        // checked among the telling entries.
        TStaticMessageLoader::LoadStaticMessages(nullptr);
        QFAIL("no failure raised");
    } catch (const VelmarError &error) {
        QCOMPARE(error.message(), u"Не е зададен валиден лист за текстове!"_qs);
    }
}

QTEST_GUILESS_MAIN(tst_unStaticMessageLoader)
#include "tst_unstaticmessageloader.moc"
