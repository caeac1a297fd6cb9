/*
 * Drives TTreeCombo through QtTest with simulated mouse, keyboard and focus events, and checks the
 * results against expected state strings, colours, grabbed pixels and sizes. Before each test
 * function, init builds a fresh form holding a line edit, a holder widget with the combo inside
 * it, and a ten-node tree from TestTree whose nodes all start expanded in state 2; cleanup deletes
 * that form afterwards. Helpers turn the tree's check states into a digit string and back, open
 * the panel with a click, and click a node's state image. Data rows can therefore state the tree
 * before and after an action as ten-digit strings.
 */
#include "controls/TreeViewCombo.h"
#include "controls/treeviewnow.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace {

// The test tree, in display order, with the image indexes that group the top-level nodes:
//   0 Плодове (1)      5 Зеленчуци (2)    7 Напитки (1)
//   1   Ябълки (5)     6   Домати         8   Сокове
//   2     Червени                         9     Ябълков сок
//   3     Зелени
//   4   Круши
struct NodeDef
{
    // Node caption, converted with QString::fromUtf16 when the item is built.
    const char16_t *text;
    // Index of the parent entry in TestTree, or -1 for a top-level node. It must point at an
    // earlier entry, because fillTree looks the parent up in m_nodes while the list is still being
    // filled.
    int parent;
    // Image index passed to TreeViewCombo::setImageIndex; -1 for the nodes the grouping rules do
    // not group by.
    int image;
};
// Entries are in display order, so a position here is also the node's position in m_nodes and in
// every state string.
constexpr NodeDef TestTree[] = {
    {u"Плодове", -1, 1}, {u"Ябълки", 0, 5},       {u"Червени", 1, -1}, {u"Зелени", 1, -1},
    {u"Круши", 0, -1},   {u"Зеленчуци", -1, 2},   {u"Домати", 5, -1},  {u"Напитки", -1, 1},
    {u"Сокове", 7, -1},  {u"Ябълков сок", 8, -1},
};
// Ten nodes, the length every state string in the data rows must have.
constexpr int NodeCount = int(std::size(TestTree));

// Types text into a widget key by key, as QTest::keyClicks does for Latin-1 only.
void typeText(QWidget *widget, const QString &text)
{
    // Each character goes as its own click with Key_unknown and the character as event text, so
    // the line edit inserts it whatever the script; QTest::keyClicks would map characters to keys
    // and fail on Cyrillic.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// State indexes as a string of digits, one per node in display order.
QString statesOf(const TreeViewCombo &tree)
{
    // For example, the freshly filled tree gives "2222222222", as fillTree sets state 2 on all ten
    // nodes.
    QString states;
    // The tests take the order of allNodes to be the TestTree order, so the digit at position i
    // belongs to node(i).
    for (const QTreeWidgetItem *node : tree.allNodes())
        states += QString::number(TreeViewCombo::stateIndex(node));
    return states;
}

} // namespace

// Each private slot is one QtTest test function, run by QTEST_MAIN; functions ending in _data
// supply the rows that the function of the same name fetches with QFETCH.
class tst_TreeViewNow : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before every test function and every data row, so no row sees changes made
    // by another.
    void init();
    // Runs after every test function or row and undoes init.
    void cleanup();

    void clickOnStateImage_data();
    void clickOnStateImage();
    void spaceInTree_data();
    void spaceInTree();
    void statePictureIsWhereClicksHit_data();
    void statePictureIsWhereClicksHit();
    void clickBesideStateImageChangesNothing();
    void itemClickAfterEveryPressOnNode();

    void refreshColor_data();
    void refreshColor();
    void mouseCheckRecolours();
    void paintsBorderAndCaption();

    void clickTogglesPanel();
    void panelClosesOnPressElsewhere();
    void panelStaysOpenForOwnWidgets();
    void panelClosesOnFocusElsewhere();
    void escapeCloses();
    void escapeOnClosedControlReachesForm();
    void panelFollowsControlIntoItsWindow();

    void searchBoxPlaceholder();
    void searchBoxEnterAndLeave();
    void search_data();
    void search();
    void enterOnPlaceholderDoesNothing();

    void refreshTreeWidth_data();
    void refreshTreeWidth();
    void heightOfFewNodesIsMinHeight();
    void heightStopsAtMaxHeight();
    void treeViewHeight();
    void cutTextShowsWholeAsTooltip_data();
    void cutTextShowsWholeAsTooltip();

private:
    // Builds the ten items under the combo's tree and records them in m_nodes; init calls it
    // before the form is shown.
    void fillTree();
    // Takes one digit per node, as statesOf returns them, and writes each into the node's state
    // index.
    void setStates(const QString &states);
    // Gives the item for a TestTree position. After heightOfFewNodesIsMinHeight deletes items, the
    // list still holds their addresses until cleanup clears it.
    QTreeWidgetItem *node(int index) const { return m_nodes.at(index); }
    // Opens the panel with a left click on the combo, skipping the click when the panel is already
    // shown, because a second click closes it.
    void open();
    // Clicks the middle of a node's state image, as a user would to check or uncheck it.
    void clickStateImage(int index);

    // Top-level window owning every widget of a test; cleanup deletes it, which also deletes the
    // combo, the panel and the tree items.
    QWidget *m_form = nullptr;
    // A second focusable widget outside the combo, the target for presses and focus moves away
    // from the panel.
    QLineEdit *m_other = nullptr;
    TTreeCombo *m_combo = nullptr;
    // Tree items in TestTree order, filled by fillTree.
    QList<QTreeWidgetItem *> m_nodes;
};

void tst_TreeViewNow::init()
{
    // A new form per test, so panel state, colours and sizes set by one test cannot reach the
    // next.
    m_form = new QWidget;
    m_form->resize(420, 520);
    m_other = new QLineEdit(m_form);
    m_other->setGeometry(10, 10, 150, 22);
    // The combo is not a direct child of the form, so clickTogglesPanel can check that the panel
    // is put under the window rather than under the combo's own parent.
    auto *holder = new QWidget(m_form); // the control sits one level down, as on a panel
    holder->setGeometry(20, 40, 300, 40);
    m_combo = new TTreeCombo(holder);
    m_combo->setGeometry(5, 8, 160, 22);
    // Sets the caption that the control shows; paintsBorderAndCaption looks for its pixels.
    m_combo->setText(u"Всички"_s);
    fillTree();
    m_form->show();
    // Tests that move focus or press Escape need the window to be active, otherwise focus changes
    // and key events go nowhere.
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    // Measured only after the tree is filled and the form is shown, so the panel width starts from
    // the real texts and fonts.
    m_combo->refreshTreeWidth();
}

void tst_TreeViewNow::cleanup()
{
    // The panel and the tree are inside the form and go with it.
    delete m_form;
    // The items were deleted with the form, so the pointers are dropped before the next init fills
    // the list again.
    m_nodes.clear();
}

void tst_TreeViewNow::fillTree()
{
    TreeViewCombo *tree = m_combo->treeView();
    for (const NodeDef &def : TestTree) {
        // A top-level item is added straight to the tree widget; any other item goes under the
        // entry its parent field names.
        auto *item = def.parent < 0 ? new QTreeWidgetItem(tree)
                                    : new QTreeWidgetItem(m_nodes.at(def.parent));
        item->setText(0, QString::fromUtf16(def.text));
        TreeViewCombo::setImageIndex(item, def.image);
        // State 2 is the ticked picture while NormalIndex is off, so every test starts with all
        // nodes checked.
        TreeViewCombo::setStateIndex(item, 2);
        m_nodes << item;
    }
    // Every row must be visible, since clicks and rectangles are only valid for shown rows.
    tree->expandAll();
}

void tst_TreeViewNow::setStates(const QString &states)
{
    // A wrong-length string in a data row fails here instead of reading past the tree.
    QCOMPARE(states.size(), NodeCount);
    // digitValue turns "2" into 2. The strings only use the digits 0 to 4.
    for (int i = 0; i < NodeCount; ++i)
        TreeViewCombo::setStateIndex(node(i), states[i].digitValue());
}

void tst_TreeViewNow::open()
{
    // A click on a closed control opens it, but a click on an open one closes it again.
    if (!m_combo->isDroppedDown())
        QTest::mouseClick(m_combo, Qt::LeftButton, {}, QPoint(20, 10));
    // Fails the calling test when the click did not open the panel.
    QVERIFY(m_combo->isDroppedDown());
}

void tst_TreeViewNow::clickStateImage(int index)
{
    TreeViewCombo *tree = m_combo->treeView();
    // Brings the row into view first, since the state image rectangle is taken in viewport
    // coordinates and a hidden row would give an empty or wrong rectangle.
    tree->scrollToItem(node(index));
    const QRect image = tree->stateImageRect(node(index));
    // An empty rectangle would turn the click into a click on nothing and the test would pass or
    // fail for the wrong reason.
    QVERIFY(!image.isEmpty());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, image.center());
}

// ---- checks --------------------------------------------------------------------------------

void tst_TreeViewNow::clickOnStateImage_data()
{
    // CheckGroup switches on the grouping and cascading rules shown by the rows below.
    QTest::addColumn<bool>("checkGroup");
    QTest::addColumn<bool>("normalIndex");
    QTest::addColumn<bool>("singleNode");
    // Whether a click on a top-level node also reaches the other groups of its image index;
    // top-level-without-all-first-node shows the case without it.
    QTest::addColumn<bool>("allFirstNode");
    // When set, nodes in state 3 are toggled like any other; otherwise they are kept.
    QTest::addColumn<bool>("index3Active");
    QTest::addColumn<QString>("before");
    // TestTree position of the node whose state image is clicked.
    QTest::addColumn<int>("clicked");
    QTest::addColumn<QString>("after");

    // Without CheckGroup only the clicked node changes.
    QTest::newRow("plain-uncheck")
        << false << false << false << true << false << u"2222222222"_s << 2 << u"2212222222"_s;
    // State 1 becomes 2 on click: node 5 goes from unchecked to checked and nothing else moves.
    QTest::newRow("plain-check") << false << false << false << true << false << u"1111111111"_s << 5
                                 << u"1111121111"_s;
    // State 3 turns into 2 like an unchecked node would, as nothing here protects state 3 without
    // CheckGroup.
    QTest::newRow("plain-fixed-becomes-checked")
        << false << false << false << true << false << u"2232222222"_s << 2 << u"2222222222"_s;
    QTest::newRow("plain-branch-alone")
        << false << false << false << true << false << u"2222222222"_s << 0 << u"1222222222"_s;
    // With CheckSingleNode the clicked node is checked and every other node unchecked: clicking
    // node 4 gives "1111211111".
    QTest::newRow("single-node") << false << false << true << true << false << u"2222222222"_s << 4
                                 << u"1111211111"_s;
    QTest::newRow("single-node-normal-index")
        << false << true << true << true << false << u"1111111111"_s << 4 << u"1111211111"_s;

    // A top-level node toggles every node whose parent shares its image index, also under the
    // other top-level node of that index, but not that top-level node itself.
    QTest::newRow("group-uncheck")
        << true << false << false << true << false << u"2222222222"_s << 0 << u"1111122211"_s;
    // The reverse of group-uncheck: the nodes of index 1 and their descendants go to 2, while
    // nodes 5 and 6 of index 2 stay 1.
    QTest::newRow("group-check") << true << false << false << true << false << u"1111111111"_s << 0
                                 << u"2222211122"_s;
    // Clicking node 5, of image index 2, changes only node 5 and its child 6, since no other
    // top-level node has index 2.
    QTest::newRow("group-of-other-index")
        << true << false << false << true << false << u"2222222222"_s << 5 << u"2222211222"_s;
    // Node 2, in state 3, keeps it while the rest of the group goes to 1.
    QTest::newRow("group-uncheck-keeps-fixed")
        << true << false << false << true << false << u"2232222222"_s << 0 << u"1131122211"_s;
    QTest::newRow("group-check-keeps-fixed")
        << true << false << false << true << false << u"1131111111"_s << 0 << u"2232211122"_s;
    // With index3Active node 2 leaves state 3 and follows the group to 2.
    QTest::newRow("group-check-fixed-when-active")
        << true << false << false << true << true << u"1131111111"_s << 0 << u"2222211122"_s;
    // NormalIndex does not change the outcome of group-check here; the clicked node's state
    // decides the direction.
    QTest::newRow("group-normal-index")
        << true << true << false << true << false << u"1111111111"_s << 0 << u"2222211122"_s;

    // Any other node: a branch cascades, a checked node marks its ancestors.
    QTest::newRow("leaf-check-marks-ancestors")
        << true << false << false << true << false << u"1111111111"_s << 2 << u"2221111111"_s;
    // Unchecking a leaf leaves its ancestors as they were.
    QTest::newRow("leaf-uncheck-alone")
        << true << false << false << true << false << u"2222222222"_s << 2 << u"2212222222"_s;
    // Node 1 and its children 2 and 3 become 2, and node 0, its ancestor, becomes 2 too.
    QTest::newRow("branch-check-cascades")
        << true << false << false << true << false << u"1111111111"_s << 1 << u"2222111111"_s;
    QTest::newRow("branch-uncheck-cascades")
        << true << false << false << true << false << u"2222222222"_s << 1 << u"2111222222"_s;
    // The cascade passes over node 3 in state 3.
    QTest::newRow("branch-uncheck-keeps-fixed")
        << true << false << false << true << false << u"2223222222"_s << 1 << u"2113222222"_s;
    QTest::newRow("branch-check-keeps-fixed")
        << true << false << false << true << false << u"1113111111"_s << 1 << u"2223111111"_s;
    // Node 3 in state 3 is checked with the rest once state 3 is active.
    QTest::newRow("branch-check-fixed-when-active")
        << true << false << false << true << true << u"1113111111"_s << 1 << u"2222111111"_s;
    // State 4 counts as not checked: a click makes node 2 checked and marks nodes 0 and 1.
    QTest::newRow("fixed-leaf-toggles")
        << true << false << false << true << false << u"1141111111"_s << 2 << u"2221111111"_s;
    // Ancestor node 0 in state 3 stays 3 while node 1 is marked 2.
    QTest::newRow("fixed-ancestor-kept")
        << true << false << false << true << false << u"3111111111"_s << 2 << u"3221111111"_s;
    QTest::newRow("fixed-ancestor-when-active")
        << true << false << false << true << true << u"3111111111"_s << 2 << u"2221111111"_s;
    // Without CheckAllFirstNode only node 0 and its descendants 1 to 4 change; node 7 and its
    // subtree keep 1.
    QTest::newRow("top-level-without-all-first-node")
        << true << false << false << false << false << u"1111111111"_s << 0 << u"2222211111"_s;
    // Under NormalIndex, checking gives 1: node 9 and its ancestors 8 and 7 become 1.
    QTest::newRow("deep-leaf-normal-index")
        << true << true << false << true << false << u"2222222222"_s << 9 << u"2222222111"_s;
}

void tst_TreeViewNow::clickOnStateImage()
{
    QFETCH(bool, checkGroup);
    QFETCH(bool, normalIndex);
    QFETCH(bool, singleNode);
    QFETCH(bool, allFirstNode);
    QFETCH(bool, index3Active);
    QFETCH(QString, before);
    QFETCH(int, clicked);
    QFETCH(QString, after);
    // The options are set before the states, since the click is what applies the rules.
    m_combo->setCheckGroup(checkGroup);
    m_combo->setNormalIndex(normalIndex);
    m_combo->setCheckSingleNode(singleNode);
    m_combo->setCheckAllFirstNode(allFirstNode);
    m_combo->setStateIndex3Acive(index3Active);
    setStates(before);
    // The tree lives in the panel, so the panel must be open for its rows to get real rectangles.
    open();
    clickStateImage(clicked);
    // Compares the whole tree, so a change to any unclicked node also fails the row.
    QCOMPARE(statesOf(*m_combo->treeView()), after);
}

void tst_TreeViewNow::spaceInTree_data()
{
    QTest::addColumn<bool>("checkGroup");
    QTest::addColumn<bool>("normalIndex");
    QTest::addColumn<bool>("singleNode");
    QTest::addColumn<bool>("index3Active");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("after");

    // Without CheckGroup a space toggles only the current node, as a click would.
    QTest::newRow("plain-toggle") << false << false << false << false << u"2222222222"_s << 2
                                  << u"2212222222"_s;
    // Unlike the mouse row single-node, the keyboard path leaves the other nodes alone even with
    // CheckSingleNode on.
    QTest::newRow("plain-ignores-single-node")
        << false << false << true << false << u"2222222222"_s << 4 << u"2222122222"_s;
    // With NormalIndex (1 = checked) a parent ends unchecked once no child is checked.
    QTest::newRow("group-uncheck-branch")
        << true << true << false << false << u"1111111111"_s << 1 << u"1222111111"_s;
    // Node 1 is unchecked and its children follow; node 0, whose children 1 and 4 are now all 2,
    // ends at 2 as well.
    QTest::newRow("group-uncheck-last-checked-child")
        << true << true << false << false << u"1111211111"_s << 1 << u"2222211111"_s;
    // Node 2 becomes 1, and so do its parent 1 and grandparent 0.
    QTest::newRow("group-check-marks-ancestors")
        << true << true << false << false << u"2222222222"_s << 2 << u"1112222222"_s;
    // The walk back checks every node met whose level drops, here the earlier branch
    // "Ябълки", which the parent pass then unchecks again, as none of its children is 1.
    QTest::newRow("group-check-walks-back")
        << true << true << false << false << u"2222222222"_s << 4 << u"1222122222"_s;
    // The parent pass looks for state index 1 whatever NormalIndex says.
    QTest::newRow("group-parent-pass-reads-index-one")
        << true << false << false << false << u"1112211111"_s << 2 << u"2122211111"_s;
    // Node 3 in state 3 keeps it while node 1, its brother 2 and ancestor 0 change.
    QTest::newRow("group-never-changes-fixed")
        << true << false << false << true << u"1113111111"_s << 1 << u"2223111111"_s;
}

void tst_TreeViewNow::spaceInTree()
{
    QFETCH(bool, checkGroup);
    QFETCH(bool, normalIndex);
    QFETCH(bool, singleNode);
    QFETCH(bool, index3Active);
    QFETCH(QString, before);
    QFETCH(int, current);
    QFETCH(QString, after);
    m_combo->setCheckGroup(checkGroup);
    m_combo->setNormalIndex(normalIndex);
    m_combo->setCheckSingleNode(singleNode);
    m_combo->setStateIndex3Acive(index3Active);
    setStates(before);
    // Space is sent to the tree inside the panel, so the panel must be open.
    open();
    TreeViewCombo *tree = m_combo->treeView();
    // The space acts on the current item, not on an item under the mouse.
    tree->setCurrentItem(node(current));
    // Key events go to the focus widget; without focus the key would not reach the tree.
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Space);
    QCOMPARE(statesOf(*tree), after);
    // A space changes states without closing the panel.
    QVERIFY(m_combo->isDroppedDown());
}

void tst_TreeViewNow::statePictureIsWhereClicksHit_data()
{
    QTest::addColumn<bool>("normalIndex");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("ticked");

    // State 2 is ticked without NormalIndex; the next rows show that NormalIndex swaps which of 1
    // and 2 is ticked.
    QTest::newRow("checked") << false << 2 << true;
    QTest::newRow("unchecked") << false << 1 << false;
    QTest::newRow("normal-index-checked") << true << 1 << true;
    QTest::newRow("normal-index-unchecked") << true << 2 << false;
}

void tst_TreeViewNow::statePictureIsWhereClicksHit()
{
    QFETCH(bool, normalIndex);
    QFETCH(int, state);
    QFETCH(bool, ticked);
    m_combo->setNormalIndex(normalIndex);
    // Node 6 is a child, so its row has a state image beside an indent.
    TreeViewCombo::setStateIndex(node(6), state);
    open();
    TreeViewCombo *tree = m_combo->treeView();
    const QRect rect = tree->stateImageRect(node(6));
    // Grabs the viewport and cuts out only the rectangle that stateImageRect reports, so a picture
    // drawn anywhere else fails the compare.
    const QImage shown = tree->viewport()->grab().toImage().copy(rect);
    // The picture the tree shows for the state, over the tree's background.
    QImage expected(rect.size(), QImage::Format_ARGB32_Premultiplied);
    // The image is drawn over the tree's Base colour, the background a row has when it is not
    // selected.
    expected.fill(tree->palette().color(QPalette::Base));
    QPainter painter(&expected);
    tree->stateImage(state).paint(&painter, expected.rect());
    painter.end();
    // Compared as RGB32 so that differences in alpha format between the grab and the painted image
    // do not matter.
    QCOMPARE(shown.convertToFormat(QImage::Format_RGB32),
             expected.convertToFormat(QImage::Format_RGB32));
    // The ticked box carries a dark green tick; the empty box nothing green.
    int green = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            // A pixel counts as green when its green part is more than 40 above its red part.
            green += c.green() > c.red() + 40;
        }
    }
    // More than five such pixels is taken as a drawn tick, which rules out stray edge pixels.
    QCOMPARE(green > 5, ticked);
}

void tst_TreeViewNow::clickBesideStateImageChangesNothing()
{
    // Even with CheckGroup on, which would spread a change widely, a click off the picture must
    // change nothing.
    m_combo->setCheckGroup(true);
    open();
    TreeViewCombo *tree = m_combo->treeView();
    const QRect text = tree->visualItemRect(node(0));
    const QRect image = tree->stateImageRect(node(0));
    // Twenty pixels right of the image, on the row's vertical middle, hits the row's text.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      QPoint(image.right() + 20, text.center().y()));
    // All nodes still hold the 2 that fillTree set.
    QCOMPARE(statesOf(*tree), u"2222222222"_s);
    // The click still selects the row and makes it current.
    QCOMPARE(tree->currentItem(), node(0));
}

void tst_TreeViewNow::itemClickAfterEveryPressOnNode()
{
    open();
    // Counts every emission of itemClick from here on.
    QSignalSpy clicks(m_combo, &TTreeCombo::itemClick);
    TreeViewCombo *tree = m_combo->treeView();
    // A press on the state image counts as a press on the node.
    clickStateImage(1);
    QCOMPARE(clicks.size(), 1);
    // So does a press on the row's text.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node(2)).center());
    QCOMPARE(clicks.size(), 2);
    // Below the last node there is no node: no notice.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      QPoint(10, tree->viewport()->height() - 2));
    // The viewport is taller than the ten rows, so two pixels above its bottom edge there is no
    // row.
    QCOMPARE(clicks.size(), 2);
}

// ---- colours -------------------------------------------------------------------------------

void tst_TreeViewNow::refreshColor_data()
{
    // When off, refreshColor leaves the colours alone, as the last row shows.
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<bool>("normalIndex");
    QTest::addColumn<bool>("colorCaption");
    QTest::addColumn<QString>("states");
    // Expected border colour after refreshColor, in the same form as the values given to
    // TBorderColors.
    QTest::addColumn<quint32>("border");
    QTest::addColumn<quint32>("caption");
    // Expected filterTrue: set when at least one node is unchecked.
    QTest::addColumn<bool>("filterTrue");

    const quint32 notFiltered = 0x00FF00, filtered = 0x0000FF;
    const quint32 captionNot = 0x800000, captionFiltered = 0x008000, black = 0;
    // Nothing unchecked gives the not-filtered border and caption, and no filter.
    QTest::newRow("all-checked") << true << false << true << u"2222222222"_s << notFiltered
                                 << captionNot << false;
    // The last node in state 1 is enough to give the filtered colours and filterTrue.
    QTest::newRow("one-unchecked")
        << true << false << true << u"2222222221"_s << filtered << captionFiltered << true;
    // States 3, 4 and 0 are not counted as unchecked, so this row is treated as not filtered.
    QTest::newRow("fixed-states-are-no-filter")
        << true << false << true << u"2342222220"_s << notFiltered << captionNot << false;
    QTest::newRow("normal-index-all-checked")
        << true << true << true << u"1111111111"_s << notFiltered << captionNot << false;
    // Under NormalIndex the unchecked state is 2, so node 3 in state 2 makes the tree filtered.
    QTest::newRow("normal-index-one-unchecked")
        << true << true << true << u"1112111111"_s << filtered << captionFiltered << true;
    // The border still changes, while the caption keeps its starting value of 0.
    QTest::newRow("caption-not-coloured")
        << true << false << false << u"1111111111"_s << filtered << black << true;
    // With Filtered off, border and caption stay 0 and filterTrue stays false, whatever the
    // states.
    QTest::newRow("not-filtered-never-changes")
        << false << false << true << u"1111111111"_s << black << black << false;
}

void tst_TreeViewNow::refreshColor()
{
    QFETCH(bool, filtered);
    QFETCH(bool, normalIndex);
    QFETCH(bool, colorCaption);
    QFETCH(QString, states);
    QFETCH(quint32, border);
    QFETCH(quint32, caption);
    QFETCH(bool, filterTrue);
    TBorderColors colors;
    colors.Filtered = filtered;
    colors.ColorNotFiltered = 0x00FF00;
    colors.ColorFiltered = 0x0000FF;
    colors.colorCaption = colorCaption;
    colors.ColorCaptionNotFilter = 0x800000;
    colors.ColorCaptionFilter = 0x008000;
    // The colours are given before the states and the recolour, as refreshColor reads them.
    m_combo->setFilter(colors);
    m_combo->setNormalIndex(normalIndex);
    setStates(states);
    // Called directly, since setting states through setStates does not go through the click
    // handlers.
    m_combo->refreshColor();
    QCOMPARE(m_combo->borderColor(), border);
    QCOMPARE(m_combo->captionColor(), caption);
    QCOMPARE(m_combo->filterTrue(), filterTrue);
}

void tst_TreeViewNow::mouseCheckRecolours()
{
    // Only Filtered is set; the other fields keep the defaults of TBorderColors.
    TBorderColors colors;
    colors.Filtered = true;
    m_combo->setFilter(colors);
    m_combo->refreshColor();
    // With those defaults and all nodes checked the test expects the blue border.
    QCOMPARE(m_combo->borderColor(), VclColor::Blue);
    open();
    // A click on the state image recolours without an explicit refreshColor: node 6 unchecked
    // gives red and a filter.
    clickStateImage(6);
    QCOMPARE(m_combo->borderColor(), VclColor::Red);
    QVERIFY(m_combo->filterTrue());
    // Checking node 6 again restores the blue border and clears filterTrue.
    clickStateImage(6);
    QCOMPARE(m_combo->borderColor(), VclColor::Blue);
    QVERIFY(!m_combo->filterTrue());
}

void tst_TreeViewNow::paintsBorderAndCaption()
{
    // The control paints the colours it is given; no refreshColor is called here.
    m_combo->setBorderColor(0x00FF00);
    // The test expects 0xFF0000 to show as blue pixels and 0x00FF00 as Qt green, so these values
    // hold red in their lowest byte.
    m_combo->setCaptionColor(0xFF0000);
    const QImage shown = m_combo->grab().toImage();
    const int w = shown.width(), h = shown.height();
    // Top edge, a row near the bottom, and left edge: all three must be the border colour.
    QCOMPARE(shown.pixelColor(w / 2, 0), QColor(Qt::green));
    QCOMPARE(shown.pixelColor(w / 2, h - 3), QColor(Qt::green));
    QCOMPARE(shown.pixelColor(0, h / 2), QColor(Qt::green));
    // The caption, from (5, 2), in its colour; nothing of it left of x = 5.
    auto blueIn = [&shown](const QRect &area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                // A strongly blue pixel with little red or green counts as caption text.
                count += c.blue() > 200 && c.red() < 80 && c.green() < 80;
            }
        }
        return count;
    };
    // More than ten blue pixels in the band from x = 5 shows the caption is painted there.
    QVERIFY(blueIn(QRect(5, 2, 60, h - 5)) > 10);
    // The one-pixel border is left out at x = 0, and columns 1 to 4 must stay free of caption.
    QCOMPARE(blueIn(QRect(1, 1, 4, h - 4)), 0);
}

// ---- opening and closing -------------------------------------------------------------------

void tst_TreeViewNow::clickTogglesPanel()
{
    // The panel exists before the first opening, already placed under the form.
    QWidget *panel = m_combo->treePanel();
    // Under the window rather than under the holder, so the panel can extend outside the holder's
    // 40-pixel height.
    QCOMPARE(panel->parentWidget(), m_form);
    QTest::mouseClick(m_combo, Qt::LeftButton, {}, QPoint(20, 10));
    QVERIFY(panel->isVisible());
    // The panel's top-left corner sits just below the control's bottom edge, given in form
    // coordinates.
    QCOMPARE(panel->pos(), m_combo->mapTo(m_form, QPoint(0, m_combo->height())));
    // Opening also moves focus to the control, which panelClosesOnFocusElsewhere and escapeCloses
    // depend on.
    QVERIFY(m_combo->hasFocus());
    // A second left click closes the panel.
    QTest::mouseClick(m_combo, Qt::LeftButton, {}, QPoint(20, 10));
    QVERIFY(!panel->isVisible());
    // A right click does not open the panel.
    QTest::mouseClick(m_combo, Qt::RightButton, {}, QPoint(20, 10));
    QVERIFY(!panel->isVisible());
}

void tst_TreeViewNow::panelClosesOnPressElsewhere()
{
    open();
    // A press on another widget of the same window closes the panel.
    QTest::mouseClick(m_other, Qt::LeftButton);
    QVERIFY(!m_combo->isDroppedDown());
    // Also a press on a widget that passes it on, here the form itself.
    open();
    // The point (400, 500) lies on the bare form, outside the line edit, the holder and the panel,
    // so the press lands on the form.
    QTest::mouseClick(m_form, Qt::LeftButton, {}, QPoint(400, 500));
    QVERIFY(!m_combo->isDroppedDown());
}

void tst_TreeViewNow::panelStaysOpenForOwnWidgets()
{
    open();
    TreeViewCombo *tree = m_combo->treeView();
    // A press on a row inside the panel must not count as a press elsewhere.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node(1)).center());
    QVERIFY(m_combo->isDroppedDown());
    // Nor must a press on the search box, which also takes focus.
    QTest::mouseClick(m_combo->treeEdit(), Qt::LeftButton);
    QVERIFY(m_combo->isDroppedDown());
    QCOMPARE(QApplication::focusWidget(), m_combo->treeEdit());
    // The panel's one-pixel frame is the panel's too.
    QTest::mouseClick(m_combo->treePanel(), Qt::LeftButton, {}, QPoint(0, 30));
    QVERIFY(m_combo->isDroppedDown());
}

// Focus leaving for a widget outside the panel closes it, with no mouse press at all.
void tst_TreeViewNow::panelClosesOnFocusElsewhere()
{
    open();
    // Focus moving from the combo into the tree, inside the panel, keeps it open.
    m_combo->treeView()->setFocus();
    QVERIFY(m_combo->isDroppedDown());
    m_other->setFocus();
    QVERIFY(!m_combo->isDroppedDown());
}

void tst_TreeViewNow::escapeCloses()
{
    open();
    // Escape on the combo itself closes the open panel.
    QTest::keyClick(m_combo, Qt::Key_Escape);
    QVERIFY(!m_combo->isDroppedDown());
    open();
    m_combo->treeView()->setFocus();
    // Escape in the tree closes the panel too.
    QTest::keyClick(m_combo->treeView(), Qt::Key_Escape);
    QVERIFY(!m_combo->isDroppedDown());
    // Focus goes back to the control, so the next keys reach it instead of a hidden tree.
    QCOMPARE(QApplication::focusWidget(), m_combo);
}

void tst_TreeViewNow::escapeOnClosedControlReachesForm()
{
    QDialog dialog;
    auto *combo = new TTreeCombo(&dialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    combo->setFocus();
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    // Opened directly, without a click.
    combo->dropDown();
    // The first Escape only closes the panel; the dialog must not see it.
    QTest::keyClick(combo, Qt::Key_Escape);
    QCOMPARE(rejected.size(), 0);
    // With the panel closed, Escape is passed on and the dialog handles it as QDialog does, by
    // rejecting.
    QTest::keyClick(combo, Qt::Key_Escape);
    QCOMPARE(rejected.size(), 1);
}

void tst_TreeViewNow::panelFollowsControlIntoItsWindow()
{
    TTreeCombo loose;
    // Without a window, the panel's parent is the control itself.
    QCOMPARE(loose.treePanel()->parentWidget(), &loose);
    QWidget form;
    loose.setParent(&form);
    // After the control gets a parent, the panel moves under the control's window.
    QCOMPARE(loose.treePanel()->parentWidget(), &form);
    // Moving the panel must not show it.
    QVERIFY(!loose.treePanel()->isVisibleTo(&form));
    // loose was declared before form, so it is destroyed after it; while still a child, form's
    // destructor would delete a stack object.
    loose.setParent(nullptr);
}

// ---- search --------------------------------------------------------------------------------

void tst_TreeViewNow::searchBoxPlaceholder()
{
    QLineEdit *edit = m_combo->treeEdit();
    // The default placeholder the search box shows while empty.
    QCOMPARE(edit->text(), u"Търсене..."_s);
    m_combo->setFilterText(u"Search..."_s);
    QCOMPARE(edit->text(), u"Search..."_s);
    // A blank placeholder text brings back the default.
    m_combo->setFilterText(u"  "_s);
    QCOMPARE(edit->text(), u"Търсене..."_s);
}

void tst_TreeViewNow::searchBoxEnterAndLeave()
{
    QLineEdit *edit = m_combo->treeEdit();
    open();
    QTest::mouseClick(edit, Qt::LeftButton);
    // Entering the box clears the placeholder and turns the text red.
    QCOMPARE(edit->text(), QString());
    QCOMPARE(edit->palette().color(QPalette::Text), QColor(Qt::red));
    typeText(edit, u"сок"_s);
    m_combo->treeView()->setFocus(); // leaving with text keeps it, red
    QCOMPARE(edit->text(), u"сок"_s);
    QCOMPARE(edit->palette().color(QPalette::Text), QColor(Qt::red));
    edit->setFocus(); // coming back keeps it and goes to its end
    QCOMPARE(edit->text(), u"сок"_s);
    // The cursor is put after the three typed characters.
    QCOMPARE(edit->cursorPosition(), 3);
    edit->setText(u"   "_s);
    m_combo->treeView()->setFocus(); // leaving blank brings the placeholder back, black
    QCOMPARE(edit->text(), u"Търсене..."_s);
    QCOMPARE(edit->palette().color(QPalette::Text), QColor(Qt::black));
    // Closing and opening clear a search.
    edit->setFocus();
    typeText(edit, u"x"_s);
    // Closing resets the box to the placeholder even though the typed text is not blank.
    m_combo->closeUp();
    QCOMPARE(edit->text(), u"Търсене..."_s);
}

void tst_TreeViewNow::search_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("found");

    // -1 means no current item, so the search starts at the first node; the search ignores case.
    QTest::newRow("from-first-node") << -1 << u"ЯБЪЛ"_s << 1;
    QTest::newRow("case-insensitive-cyrillic") << -1 << u"домат"_s << 6;
    // The search starts after the current node: from node 1 the next match is node 9.
    QTest::newRow("after-current") << 1 << u"ябъл"_s << 9;
    // From the last node the search wraps round to node 1.
    QTest::newRow("wraps-round") << 9 << u"ябъл"_s << 1;
    // The current node is tried last, so a unique match on it is still found.
    QTest::newRow("current-itself-last") << 6 << u"Дом"_s << 6;
    QTest::newRow("inner-text") << -1 << u"ков с"_s << 9;
    // Node 3 sits under node 1, which the test collapses, and is still found.
    QTest::newRow("in-collapsed-branch") << -1 << u"зелен"_s << 3;
    // With no match the current node stays as it was.
    QTest::newRow("no-match-keeps-selection") << 3 << u"xyz"_s << 3;
    QTest::newRow("no-match-no-selection") << -1 << u"xyz"_s << -1;
}

void tst_TreeViewNow::search()
{
    QFETCH(int, current);
    QFETCH(QString, typed);
    QFETCH(int, found);
    TreeViewCombo *tree = m_combo->treeView();
    open();
    // Collapsed after open; the found node's ancestors must be expanded again, which the loop
    // below checks.
    node(1)->setExpanded(false); // a match in a collapsed branch is found and shown
    if (current >= 0)
        tree->setCurrentItem(node(current));
    // A click into the box clears the placeholder before typing.
    QTest::mouseClick(m_combo->treeEdit(), Qt::LeftButton);
    typeText(m_combo->treeEdit(), typed);
    // Return starts the search.
    QTest::keyClick(m_combo->treeEdit(), Qt::Key_Return);
    QCOMPARE(tree->currentItem(), found >= 0 ? node(found) : nullptr);
    if (found >= 0) {
        QVERIFY(node(found)->isSelected());
        for (QTreeWidgetItem *up = node(found)->parent(); up; up = up->parent())
            QVERIFY(up->isExpanded());
    }
    // A search leaves the panel open.
    QVERIFY(m_combo->isDroppedDown());
}

void tst_TreeViewNow::enterOnPlaceholderDoesNothing()
{
    open();
    QLineEdit *edit = m_combo->treeEdit();
    // Without a click the box still shows its placeholder.
    QCOMPARE(edit->text(), u"Търсене..."_s);
    // "Търсене..." would match nothing anyway; the box is not searched at all.
    node(4)->setText(0, u"Търсене..."_s);
    QTest::keyClick(edit, Qt::Key_Return);
    // No node became current, so Return did not search the box while it showed the placeholder.
    QCOMPARE(m_combo->treeView()->currentItem(), nullptr);
}

// ---- sizes ---------------------------------------------------------------------------------

void tst_TreeViewNow::refreshTreeWidth_data()
{
    QTest::addColumn<int>("controlWidth");
    // Tree depth whose widest text sets the panel width; 0 is the top-level nodes.
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("longText");
    QTest::addColumn<int>("panelWidth"); // -1: computed from the texts

    // Repeated four times to be far wider than 250 pixels.
    const QString lengthy = u"Много дълъг текст на възел "_s.repeated(4);
    // Long texts on level 0 cap the panel at 250 under a 100-pixel control.
    QTest::newRow("long-texts-capped") << 100 << 0 << lengthy << 250;
    // Texts wider than the control are capped also below a control wider than 250.
    QTest::newRow("long-texts-capped-under-wide-control") << 300 << 0 << lengthy << 250;
    // With short texts the panel takes the control's own width.
    QTest::newRow("control-wider-than-texts") << 300 << 0 << QString() << 300;
    // A control 40 pixels wide, with level 2, leaves the width to the level-2 texts.
    QTest::newRow("narrow-control-text-width") << 40 << 2 << QString() << -1;
    // The long text is on node 0, level 0, so with level 1 it does not count.
    QTest::newRow("long-text-on-other-level") << 120 << 1 << lengthy << -1;
}

void tst_TreeViewNow::refreshTreeWidth()
{
    QFETCH(int, controlWidth);
    QFETCH(int, level);
    QFETCH(QString, longText);
    QFETCH(int, panelWidth);
    // Only node 0, a top-level node, is given the long text.
    if (!longText.isEmpty())
        node(0)->setText(0, longText);
    // The control's width is a lower bound for the panel in some rows, so it is set before
    // measuring.
    m_combo->resize(controlWidth, m_combo->height());
    m_combo->setTreeWidth(level);
    m_combo->refreshTreeWidth();
    if (panelWidth < 0) {
        // The widest text of the level, the indents and 20 pixels.
        const QFontMetrics metrics(m_combo->treeView()->font());
        int text = 0;
        for (const QTreeWidgetItem *n : m_nodes) {
            if (TreeViewCombo::level(n) == level)
                text = std::max(text, metrics.horizontalAdvance(n->text(0)));
        }
        // For level 2 this is the widest of the level-2 texts plus four indents plus 20 pixels.
        panelWidth = text + m_combo->treeView()->indentation() * (level + 2) + 20;
    }
    QCOMPARE(m_combo->treePanel()->width(), panelWidth);
}

void tst_TreeViewNow::heightOfFewNodesIsMinHeight()
{
    // Deleting a QTreeWidgetItem deletes its children as well, so nodes 7 to 9 go here and nodes 5
    // and 6 next.
    delete node(7);
    delete node(5);
    // Only node 0 is left as a visible row.
    node(0)->setExpanded(false); // one node shown
    // The search box height that every panel height below adds.
    QCOMPARE(m_combo->treeEdit()->height(), 18);
    // One row gives less than the default minimum of 100 tree pixels, so 100 is used.
    QCOMPARE(m_combo->treePanel()->height(), 100 + 18);
    m_combo->setMinHeight(150);
    // The new minimum takes effect only after this call.
    m_combo->reCalcHeightTreeView();
    QCOMPARE(m_combo->treePanel()->height(), 150 + 18);
}

void tst_TreeViewNow::heightStopsAtMaxHeight()
{
    // Sixty more children under node 8 make the tree far taller than the 300-pixel maximum.
    for (int i = 0; i < 60; ++i)
        new QTreeWidgetItem(node(8), {u"Сок "_s + QString::number(i)});
    m_combo->setMaxHeight(300);
    m_combo->refreshTreeWidth();
    // Up to MaxHeight, less what the last row would have passed it by.
    const int rowHeight = m_combo->treeView()->visualItemRect(node(0)).height();
    const int full = m_combo->treePanel()->height() - 18;
    // The tree part stops at the last whole row that still fits under 300, so it is less than one
    // row short of it.
    QVERIFY2(full <= 300 && full > 300 - rowHeight, qPrintable(QString::number(full)));
    // Collapsing and expanding a branch measures again.
    node(8)->setExpanded(false);
    const int collapsed = m_combo->treePanel()->height() - 18;
    // More than five rows shorter shows the height was measured again.
    QVERIFY2(collapsed < full - 5 * rowHeight, qPrintable(QString::number(collapsed)));
    node(8)->setExpanded(true);
    // Expanding gives back exactly the earlier height.
    QCOMPARE(m_combo->treePanel()->height() - 18, full);
    // Opening keeps what the last measurement gave.
    open();
    QCOMPARE(m_combo->treePanel()->height() - 18, full);
}

void tst_TreeViewNow::treeViewHeight()
{
    m_combo->setTreeViewHeight(150);
    // 150 pixels of tree plus the 18-pixel search box.
    QCOMPARE(m_combo->treePanel()->height(), 168);
    m_combo->setTreeViewHeight(0);
    // Setting 0 leaves the panel as it was, while the property reads back 0.
    QCOMPARE(m_combo->treePanel()->height(), 168);
    QCOMPARE(m_combo->treeViewHeight(), 0);
}

void tst_TreeViewNow::cutTextShowsWholeAsTooltip_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tooltip"); // empty: none

    const QString whole = u"Ябълков сок от зелени ябълки, студено пресован, без захар"_s;
    // A text longer than the panel is cut, and the tooltip gives all of it.
    QTest::newRow("cut-child") << 9 << whole << whole;
    const QString english = u"Apple juice from green apples, cold pressed, no sugar"_s;
    QTest::newRow("cut-child-english") << 9 << english << english;
    // A text that fits brings no tooltip.
    QTest::newRow("whole-child") << 6 << u"Домати"_s << QString();
}

void tst_TreeViewNow::cutTextShowsWholeAsTooltip()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(QString, tooltip);

    // The panel is as wide as the top-level texts (TreeWidth 0) ask, so a longer child's
    // text is cut with "…".
    node(index)->setText(0, text);
    m_combo->refreshTreeWidth();
    open();
    TreeViewCombo *tree = m_combo->treeView();
    const QRect row = tree->visualItemRect(node(index));
    QVERIFY(!row.isEmpty());
    const QPoint at = row.center();
    // A tooltip request as the viewport would receive it with the mouse resting at the row's
    // middle, carrying both local and global positions.
    QHelpEvent help(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &help);
    if (tooltip.isEmpty()) {
        // Gives a tooltip time to appear, so that its absence is meaningful.
        QTest::qWait(50);
        QVERIFY(!QToolTip::isVisible());
        return;
    }
    // The tooltip can appear after the event returns, so the check retries until it times out.
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), tooltip);
    const QString screenshots = qEnvironmentVariable("VELMAR_SCREENSHOTS");
    // Screenshots are saved only when the environment variable names a folder.
    if (!screenshots.isEmpty()) {
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        m_form->grab().save(QDir(screenshots).filePath(u"treecombo-%1.png"_s.arg(tag)));
        for (QWidget *top : QApplication::topLevelWidgets()) {
            // QTipLabel is the class name of the window Qt uses for tooltips.
            if (top->inherits("QTipLabel") && top->isVisible())
                top->grab().save(
                    QDir(screenshots).filePath(u"treecombo-%1-tooltip.png"_s.arg(tag)));
        }
    }
    // Hides the tooltip so it cannot carry over into the next data row.
    QToolTip::hideText();
}

QTEST_MAIN(tst_TreeViewNow)
#include "tst_treeviewnow.moc"
