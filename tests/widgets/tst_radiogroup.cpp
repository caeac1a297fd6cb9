/*
 * Tests TRadioGroup, a titled group that shows its string items as radio buttons and keeps the
 * chosen one as itemIndex, with -1 for none. init builds a shown group of three items with nothing
 * chosen. The tests find its buttons as QRadioButton children and click their indicators, checking
 * itemIndex, itemIndexChanged and each button's checked state against each other.
 */
#include "widgets/RadioGroup.h"

#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_RadioGroup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsItemsAsRadioButtons();
    void clickChoosesItem();
    void itemIndex_data();
    void itemIndex();
    void setItemKeepsChoice();
    void setItemsDropsChoice();

private:
    // The tests take the order findChildren returns as the order of the items.
    QList<QRadioButton *> buttons() const { return m_group->findChildren<QRadioButton *>(); }
    // On the round indicator: a button wider than its label takes no clicks right of it.
    void clickItem(int index)
    {
        QRadioButton *button = buttons().at(index);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }

    TRadioGroup *m_group = nullptr;
};

void tst_RadioGroup::init()
{
    m_group = new TRadioGroup;
    m_group->setTitle(u"Вид"_s);
    m_group->setItems({u"Сървър"_s, u"Клиент"_s, u"Друг"_s});
    m_group->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_group));
}

void tst_RadioGroup::cleanup()
{
    delete m_group;
}

void tst_RadioGroup::showsItemsAsRadioButtons()
{
    const QList<QRadioButton *> shown = buttons();
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown.at(1)->text(), u"Клиент"_s);
    // The buttons stack downwards, so the second lies below the first.
    QVERIFY(shown.at(0)->y() < shown.at(1)->y());
    QCOMPARE(m_group->items(), QStringList({u"Сървър"_s, u"Клиент"_s, u"Друг"_s}));
    QCOMPARE(m_group->itemIndex(), -1);
}

void tst_RadioGroup::clickChoosesItem()
{
    QSignalSpy changes(m_group, &TRadioGroup::itemIndexChanged);
    clickItem(2);
    QCOMPARE(m_group->itemIndex(), 2);
    clickItem(1);
    QCOMPARE(m_group->itemIndex(), 1);
    QVERIFY(!buttons().at(2)->isChecked());
    QCOMPARE(changes.size(), 2);
    // There is one notice per click, each carrying the newly chosen index.
    QCOMPARE(changes.at(1).at(0).toInt(), 1);
}

void tst_RadioGroup::itemIndex_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("notices");

    QTest::newRow("choose") << -1 << 1 << 1 << 1;
    QTest::newRow("choose-other") << 0 << 2 << 2 << 1;
    QTest::newRow("none-clears") << 1 << -1 << -1 << 1;
    // An index past the last item (3 of 3 items) clears the choice instead of being kept.
    QTest::newRow("out-of-range-clears") << 1 << 3 << -1 << 1;
    // Setting -1 when nothing is chosen sends no notice.
    QTest::newRow("none-when-none") << -1 << -1 << -1 << 0;
}

void tst_RadioGroup::itemIndex()
{
    QFETCH(int, before);
    QFETCH(int, set);
    QFETCH(int, after);
    QFETCH(int, notices);
    // before is set ahead of the spy, so only the change to set is counted.
    m_group->setItemIndex(before);
    QSignalSpy changes(m_group, &TRadioGroup::itemIndexChanged);
    m_group->setItemIndex(set);
    QCOMPARE(m_group->itemIndex(), after);
    QCOMPARE(changes.size(), notices);
    int checked = 0;
    for (const QRadioButton *button : buttons())
        checked += button->isChecked();
    // Exactly one button is checked when an item is chosen, and none otherwise.
    QCOMPARE(checked, after >= 0 ? 1 : 0);
}

void tst_RadioGroup::setItemKeepsChoice()
{
    m_group->setItemIndex(1);
    // Renaming an item changes its button's text but keeps the chosen index.
    m_group->setItem(1, u"Client"_s);
    QCOMPARE(m_group->item(1), u"Client"_s);
    QCOMPARE(buttons().at(1)->text(), u"Client"_s);
    QCOMPARE(m_group->itemIndex(), 1);
}

void tst_RadioGroup::setItemsDropsChoice()
{
    m_group->setItemIndex(1);
    QSignalSpy changes(m_group, &TRadioGroup::itemIndexChanged);
    m_group->setItems({u"A"_s, u"B"_s});
    QCOMPARE(m_group->count(), 2);
    QCOMPARE(buttons().size(), 2);
    QCOMPARE(m_group->itemIndex(), -1);
    // Replacing the items clears the choice and sends one notice, with -1.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.at(0).at(0).toInt(), -1);
    QTRY_VERIFY(buttons().at(1)->isVisible()); // a layout shows new children on its next turn
    clickItem(1);
    QCOMPARE(m_group->itemIndex(), 1);
}

QTEST_MAIN(tst_RadioGroup)
#include "tst_radiogroup.moc"
