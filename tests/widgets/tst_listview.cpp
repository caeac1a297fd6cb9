/*
 * Tests TListView, a list whose model puts group header rows among the item rows. Each test gets a
 * new 200×300 view from init, and cleanup deletes it. shownRows reads the model back as flat text,
 * so an expected layout can be written as a string list. The tests check item order under groups,
 * caption changes in place, group ids and clear, mouse selection and the header font.
 */
#include "widgets/ListView.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The rows as shown, top to bottom; group headers in brackets.
QStringList shownRows(const TListView &view)
{
    QStringList rows;
    const QAbstractItemModel *model = view.model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        const QString text = index.data().toString();
        // Only column 0 is read. A row counts as a header when its flags lack ItemIsSelectable, so
        // every expected layout depends on the view marking its headers that way.
        const bool header = !(model->flags(index) & Qt::ItemIsSelectable);
        rows << (header ? u'[' + text + u']' : text);
    }
    return rows;
}
} // namespace

class tst_ListView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void itemsShowUnderTheirGroups_data();
    void itemsShowUnderTheirGroups();
    void captionsChangeInPlace();
    void groupsKeepTheirIds();
    void clickChoosesItemNotHeader();
    void headersFollowFontSwitch();

private:
    TListView *m_view = nullptr;
};

void tst_ListView::init()
{
    // Each test builds a new view, so groups and items added by one test never carry over into the
    // next.
    m_view = new TListView;
    m_view->resize(200, 300);
}

void tst_ListView::cleanup()
{
    delete m_view;
}

void tst_ListView::itemsShowUnderTheirGroups_data()
{
    QTest::addColumn<QList<int>>("groupIds");
    QTest::addColumn<QList<int>>("itemGroups");
    QTest::addColumn<QStringList>("rows");

    // With no groups, items given group -1 show in the order they were added, with no header at
    // all.
    QTest::newRow("no-groups") << QList<int>{} << QList<int>{-1, -1}
                               << QStringList{u"i0"_s, u"i1"_s};
    // Headers follow the order the groups were added (7 before 3), not their ids. Each item sits
    // under its group in the order it was added: i1 under g7, then i0 and i2 under g3.
    QTest::newRow("grouped") << QList<int>{7, 3} << QList<int>{3, 7, 3}
                             << QStringList{u"[g7]"_s, u"i1"_s, u"[g3]"_s, u"i0"_s, u"i2"_s};
    // Items whose group is -1, or 9, which was never added, come before every header.
    QTest::newRow("ungrouped-first") << QList<int>{5} << QList<int>{5, -1, 9}
                                     << QStringList{u"i1"_s, u"i2"_s, u"[g5]"_s, u"i0"_s};
    // A group with no items still shows its header row.
    QTest::newRow("empty-group") << QList<int>{1, 2} << QList<int>{2}
                                 << QStringList{u"[g1]"_s, u"[g2]"_s, u"i0"_s};
}

void tst_ListView::itemsShowUnderTheirGroups()
{
    QFETCH(QList<int>, groupIds);
    QFETCH(QList<int>, itemGroups);
    QFETCH(QStringList, rows);
    for (int id : groupIds)
        m_view->addGroup(id, u"g"_s + QString::number(id));
    for (int i = 0; i < itemGroups.size(); ++i)
        QCOMPARE(m_view->addItem(u"i"_s + QString::number(i), itemGroups[i]), i);
    QCOMPARE(shownRows(*m_view), rows);
}

void tst_ListView::captionsChangeInPlace()
{
    m_view->addGroup(0, u"Общи"_s);
    m_view->addItem(u"Едно"_s, 0);
    m_view->addItem(u"Две"_s, 0);
    // Row 2 is the second item, since row 0 is the header. The last check shows that renaming
    // keeps this current row.
    m_view->setCurrentIndex(m_view->model()->index(2, 0));
    m_view->setItemCaption(1, u"Two"_s);
    m_view->setGroupHeader(0, u"Common"_s);
    QCOMPARE(m_view->itemCaption(1), u"Two"_s);
    QCOMPARE(m_view->groupHeader(0), u"Common"_s);
    QCOMPARE(shownRows(*m_view), QStringList({u"[Common]"_s, u"Едно"_s, u"Two"_s}));
    QCOMPARE(m_view->currentIndex().row(), 2);
}

void tst_ListView::groupsKeepTheirIds()
{
    // A group may have id -1, the value the data-driven test gives items that belong to no group.
    m_view->addGroup(-1, u"hidden id"_s);
    m_view->addGroup(12, u"twelve"_s);
    m_view->addItem(u"x"_s, 12);
    QCOMPARE(m_view->groupCount(), 2);
    QCOMPARE(m_view->groupId(0), -1);
    QCOMPARE(m_view->groupId(1), 12);
    QCOMPARE(m_view->itemGroupId(0), 12);
    // clear empties the groups, the items and the model's rows alike.
    m_view->clear();
    QCOMPARE(m_view->groupCount(), 0);
    QCOMPARE(m_view->itemCount(), 0);
    QCOMPARE(m_view->model()->rowCount(), 0);
}

void tst_ListView::clickChoosesItemNotHeader()
{
    m_view->addGroup(1, u"Група"_s);
    m_view->addItem(u"Елемент"_s, 1);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    const QAbstractItemModel *model = m_view->model();
    // Clicks go to the viewport at the centre of the row's visual rect. This first click hits the
    // header row, which must stay unselected.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {},
                      m_view->visualRect(model->index(0, 0)).center());
    QVERIFY(m_view->selectionModel()->selectedIndexes().isEmpty());
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {},
                      m_view->visualRect(model->index(1, 0)).center());
    QCOMPARE(m_view->selectionModel()->selectedIndexes(), {model->index(1, 0)});
}

void tst_ListView::headersFollowFontSwitch()
{
    m_view->addGroup(1, u"Група"_s);
    // The font is set after the group exists, yet the header's FontRole must still follow it: same
    // family and size, and bold.
    m_view->setFont(QFont(u"Arial"_s, 11));
    const QFont header = m_view->model()->index(0, 0).data(Qt::FontRole).value<QFont>();
    QCOMPARE(header.family(), u"Arial"_s);
    QCOMPARE(header.pointSize(), 11);
    QVERIFY(header.bold());
}

QTEST_MAIN(tst_ListView)
#include "tst_listview.moc"
