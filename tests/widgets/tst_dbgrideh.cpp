/*
 * Qt Test suite for TDBGridEh, the grid that binds its own columns to a data model's fields by
 * name. Before each test, init builds a five-row QStandardItemModel, sorts it through a
 * QSortFilterProxyModel on column 1, and gives the proxy to a new grid with four columns. cleanup
 * destroys all three. The grid's model() shows the grid's own columns, and cell() indexes into it.
 * dataModel() returns whatever was passed to setModel. The tests cover field binding, following
 * model changes, editing, row sizing, painting, find, the find dialog, the export menu,
 * selection-to-table and text export.
 */
#include "gridexport/GridTable.h"
#include "widgets/DBGridEh.h"
#include "widgets/GridColumnsModel.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

using Cell = QPair<int, int>;

// The editor's arrangement: a rows model whose header texts are its field names, shown
// sorted by the source text through a proxy. Sorted, the rows read:
//   0 Изход / Exit, 1 Отказ / (blank), 2 Търсене по фраза: / Search by phrase:,
//   3 Файл / File, 4 файлове / files
const QList<QStringList> SourceRows = {
    {u"Label1"_s, u"Файл"_s, u"File"_s, u"10"_s},
    {u"Button1"_s, u"Изход"_s, u"Exit"_s, u"11"_s},
    {u"Label2"_s, u"файлове"_s, u"files"_s, u"12"_s},
    {u"Button2"_s, u"Отказ"_s, u""_s, u"13"_s},
    {u"Label3"_s, u"Търсене по фраза:"_s, u"Search by phrase:"_s, u"14"_s},
};

// Gives an index as "(row, column) text", or "none" if invalid, so a failing QCOMPARE in find()
// shows both cells readably rather than as raw indexes.
QString cellName(const TDBGridEh &grid, const QModelIndex &index)
{
    return index.isValid() ? u"(%1, %2) %3"_s.arg(index.row())
                                 .arg(index.column())
                                 .arg(grid.cellText(index.row(), index.column()))
                           : u"none"_s;
}

// Counts the pixels whose grey level is below 100. QRect's right() and bottom() are inclusive, so
// the loops cover exactly the rect's width times height pixels.
int darkPixels(const QImage &image, const QRect &rect)
{
    int dark = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 100;
    }
    return dark;
}

// QTest's keyClicks takes Latin-1 only: these are the key events of typed Cyrillic letters.
void typeText(QWidget *widget, const QString &text)
{
    // The key code is the upper-cased character's code point and the event text is the character
    // itself, so 'и' is sent as the code of 'И' with text "и".
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c),
                            Qt::NoModifier);
    }
}

} // namespace

class tst_DBGridEh : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void columnsShowTheirFields();
    void rowsFollowTheModel();
    void fieldNamesBesideTitles();
    void readOnlyColumnRefusesEdits_data();
    void readOnlyColumnRefusesEdits();
    void rowsResizeTogether();
    void rowIndicatorMarksTheCurrentRow();
    void cellColoursComeFromTheForm();
    void find_data();
    void find();
    void ctrlFOpensTheFindDialog();
    void contextMenuOffersExport();
    void selectedPart_data();
    void selectedPart();
    void exportWritesTheShownCells();
    void partsHaveNoNames();

private:
    void showActive();
    // Indexes the grid's own model, whose column numbers are the grid's columns (0 to 3), not the
    // source or proxy columns.
    QModelIndex cell(int row, int column) const { return m_grid->model()->index(row, column); }

    // The grid points at the proxy and the proxy at the rows model, so cleanup frees them in the
    // reverse order: grid first.
    std::unique_ptr<QStandardItemModel> m_rows;
    std::unique_ptr<QSortFilterProxyModel> m_sorted;
    std::unique_ptr<TDBGridEh> m_grid;
};

void tst_DBGridEh::init()
{
    // The header labels act as field names; addColumn below binds to them by name and not by
    // position.
    m_rows = std::make_unique<QStandardItemModel>(0, 4);
    m_rows->setHorizontalHeaderLabels({u"firstName"_s, u"firstText"_s, u"SecondText"_s, u"id"_s});
    for (const QStringList &row : SourceRows) {
        QList<QStandardItem *> items;
        for (const QString &text : row)
            items << new QStandardItem(text);
        m_rows->appendRow(items);
    }
    m_sorted = std::make_unique<QSortFilterProxyModel>();
    m_sorted->setSourceModel(m_rows.get());
    // Sorting on the source text column gives the row order listed in the SourceRows comment,
    // which every row number in the tests depends on.
    m_sorted->sort(1);

    m_grid = std::make_unique<TDBGridEh>();
    m_grid->resize(900, 360);
    m_grid->setModel(m_sorted.get());
    // Column 0 names a field the model lacks; the id column is last although the model has
    // it first among the shown fields, and its field name differs in letter case.
    m_grid->addColumn(u"number"_s, u"#"_s, 40);
    // The fourth argument is set for columns 1 and 3; readOnlyColumnRefusesEdits expects column 1
    // to refuse typing and setData.
    m_grid->addColumn(u"firstText"_s, u"Български"_s, 369, true);
    m_grid->addColumn(u"SecondText"_s, u"English"_s, 409);
    m_grid->addColumn(u"ID"_s, u"Ключ"_s, 50, true);
}

void tst_DBGridEh::cleanup()
{
    // Resetting the grid before the models keeps it from ever pointing at a destroyed proxy.
    m_grid.reset();
    m_sorted.reset();
    m_rows.reset();
}

void tst_DBGridEh::showActive()
{
    m_grid->show();
    m_grid->activateWindow();
    // A QVERIFY failure here marks the test failed but only returns from this helper; the caller
    // goes on.
    QVERIFY(QTest::qWaitForWindowActive(m_grid.get()));
}

void tst_DBGridEh::columnsShowTheirFields()
{
    const QStringList titles = {u"#"_s, u"Български"_s, u"English"_s, u"Ключ"_s};
    const QList<int> widths = {40, 369, 409, 50};
    // The grid's model has as many columns as the grid, here 4, and not the source's own count.
    QCOMPARE(m_grid->columnCount(), 4);
    QCOMPARE(m_grid->model()->columnCount(), 4);
    for (int column = 0; column < 4; ++column) {
        QCOMPARE(m_grid->columnTitle(column), titles.at(column));
        QCOMPARE(m_grid->model()->headerData(column, Qt::Horizontal).toString(), titles.at(column));
        QCOMPARE(m_grid->columnWidth(column), widths.at(column));
    }
    // The stored field name keeps its given case, but findColumn below matches case-insensitively:
    // "secondtext" finds column 2. A model field that no column binds, like "firstName", gives -1.
    QCOMPARE(m_grid->columnFieldName(3), u"ID"_s);
    QCOMPARE(m_grid->findColumn(u"secondtext"_s), 2);
    QCOMPARE(m_grid->findColumn(u"firstName"_s), -1);

    const QStringList firstTexts = {u"Изход"_s, u"Отказ"_s, u"Търсене по фраза:"_s, u"Файл"_s,
                                    u"файлове"_s};
    // The ids are in sorted order: Изход is source row 1 (id 11), Файл is source row 0 (id 10),
    // and so on.
    const QStringList ids = {u"11"_s, u"13"_s, u"14"_s, u"10"_s, u"12"_s};
    QCOMPARE(m_grid->model()->rowCount(), 5);
    for (int row = 0; row < 5; ++row) {
        // Column 0 is bound to "number", which the model lacks, so its cells read empty rather
        // than failing.
        QCOMPARE(m_grid->cellText(row, 0), QString());
        QCOMPARE(m_grid->cellText(row, 1), firstTexts.at(row));
        QCOMPARE(m_grid->cellText(row, 3), ids.at(row));
    }
    QCOMPARE(m_grid->cellText(4, 2), u"files"_s);

    m_grid->setColumnTitle(2, u"Русский"_s);
    QCOMPARE(m_grid->model()->headerData(2, Qt::Horizontal).toString(), u"Русский"_s);
}

void tst_DBGridEh::rowsFollowTheModel()
{
    // "Файл" (shown at row 3) becomes "Архив" and sorts first; the current cell goes with it.
    m_grid->setCurrentIndex(cell(3, 2));
    // Renaming re-sorts the proxy: "Архив" now sorts before "Изход", so the former row 3 moves to
    // row 0 and its English text "File" goes with it.
    m_rows->item(0, 1)->setText(u"Архив"_s);
    QCOMPARE(m_grid->cellText(0, 1), u"Архив"_s);
    QCOMPARE(m_grid->cellText(0, 2), u"File"_s);
    QCOMPARE(m_grid->cellText(1, 1), u"Изход"_s);
    // The current cell follows its data row from (3, 2) to (0, 2) instead of staying at row 3.
    QCOMPARE(m_grid->currentIndex(), cell(0, 2));

    m_rows->appendRow({new QStandardItem(u"Edit1"_s), new QStandardItem(u"Ясно"_s),
                       new QStandardItem(u"Clear"_s), new QStandardItem(u"15"_s)});
    // "Ясно" sorts after "Търсене" but ahead of "файлове", so it is shown at row 4 and files moves
    // to row 5.
    QCOMPARE(m_grid->model()->rowCount(), 6);
    QCOMPARE(m_grid->cellText(4, 2), u"Clear"_s);
    QCOMPARE(m_grid->cellText(5, 2), u"files"_s);
    // This removes source rows 0 and 1 (Архив and Изход). Отказ, Търсене, файлове and Ясно remain,
    // with Отказ first.
    m_rows->removeRows(0, 2);
    QCOMPARE(m_grid->model()->rowCount(), 4);
    QCOMPARE(m_grid->cellText(0, 1), u"Отказ"_s);

    // A model whose fields sit in other columns: the columns find them again.
    QStandardItemModel other(1, 2);
    // Here the fields come in reverse order: grid column 1 (firstText) reads model column 1, and
    // grid column 2 reads model column 0.
    other.setHorizontalHeaderLabels({u"SecondText"_s, u"firstText"_s});
    other.setItem(0, 0, new QStandardItem(u"Yes"_s));
    other.setItem(0, 1, new QStandardItem(u"Да"_s));
    m_grid->setModel(&other);
    QCOMPARE(m_grid->dataModel(), &other);
    QCOMPARE(m_grid->cellText(0, 1), u"Да"_s);
    QCOMPARE(m_grid->cellText(0, 2), u"Yes"_s);
    // The grid goes back to the proxy before `other`, a local, is destroyed at the end of this
    // scope.
    m_grid->setModel(m_sorted.get());
}

void tst_DBGridEh::fieldNamesBesideTitles()
{
    // A model that shows titles in its header and keeps its field names under their own role.
    QStandardItemModel titled(1, 2);
    titled.setHorizontalHeaderLabels({u"English"_s, u"Български"_s});
    // FieldNameRole overrides the display header for binding, so the titles "English" and
    // "Български" are never matched as field names.
    titled.setHeaderData(0, Qt::Horizontal, u"SecondText"_s, TGridColumnsModel::FieldNameRole);
    titled.setHeaderData(1, Qt::Horizontal, u"firstText"_s, TGridColumnsModel::FieldNameRole);
    titled.setItem(0, 0, new QStandardItem(u"Yes"_s));
    titled.setItem(0, 1, new QStandardItem(u"Да"_s));
    m_grid->setModel(&titled);
    QCOMPARE(m_grid->cellText(0, 1), u"Да"_s);
    QCOMPARE(m_grid->cellText(0, 2), u"Yes"_s);

    // A new title leaves the grid as it is; a field moving to another column is followed.
    m_grid->setCurrentIndex(cell(0, 2));
    // The spy is on the grid's model, so it counts resets of the grid's columns model, not of
    // `titled`.
    QSignalSpy resets(m_grid->model(), &QAbstractItemModel::modelReset);
    // This changes only the display role; the field name under FieldNameRole, and so the binding,
    // is unchanged.
    titled.setHeaderData(0, Qt::Horizontal, u"Русский"_s);
    QCOMPARE(m_grid->currentIndex(), cell(0, 2));
    // Swapping the two field names rebinds the columns in place. The cells swap, yet the current
    // cell stays and no reset is emitted.
    titled.setHeaderData(0, Qt::Horizontal, u"firstText"_s, TGridColumnsModel::FieldNameRole);
    titled.setHeaderData(1, Qt::Horizontal, u"SecondText"_s, TGridColumnsModel::FieldNameRole);
    QCOMPARE(m_grid->cellText(0, 1), u"Yes"_s);
    QCOMPARE(m_grid->cellText(0, 2), u"Да"_s);
    QCOMPARE(m_grid->currentIndex(), cell(0, 2));
    QCOMPARE(resets.count(), 0);
    // Restores the proxy before the local `titled` goes away.
    m_grid->setModel(m_sorted.get());
}

void tst_DBGridEh::readOnlyColumnRefusesEdits_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("afterTyping");

    // Row 0 of column 1 keeps "Изход" because the read-only column opens no editor. Column 2, row
    // 0 ("Exit"), is replaced by the typed "Изх".
    QTest::newRow("read-only-source-text") << 1 << u"Изход"_s;
    QTest::newRow("editable-translation") << 2 << u"Изх"_s;
}

void tst_DBGridEh::readOnlyColumnRefusesEdits()
{
    QFETCH(int, column);
    QFETCH(QString, afterTyping);
    showActive();
    m_grid->setFocus();
    m_grid->setCurrentIndex(cell(0, column));

    // The first key opens the editor when the cell may be edited; the rest go to it.
    typeText(m_grid.get(), u"И"_s);
    // If the first key opened an editor, it now has focus and takes the remaining letters.
    // Otherwise the grid itself receives them.
    typeText(QApplication::focusWidget(), u"зх"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The editor commits once the event loop runs.
    QTRY_COMPARE(m_grid->cellText(0, column), afterTyping);
    // setData through the grid's model succeeds exactly when the column is editable.
    QCOMPARE(m_grid->model()->setData(cell(0, column), u"Друго"_s),
             !m_grid->isColumnReadOnly(column));
}

void tst_DBGridEh::rowsResizeTogether()
{
    QHeaderView *rows = m_grid->verticalHeader();
    QCOMPARE(rows->sectionResizeMode(0), QHeaderView::Interactive);
    // Rows start at a uniform 40 pixels.
    for (int row = 0; row < 5; ++row)
        QCOMPARE(m_grid->rowHeight(row), 40);

    // Resizing one section resizes every row to 64, and a row appended later (with only two
    // fields) gets 64 too.
    rows->resizeSection(2, 64);
    for (int row = 0; row < 5; ++row)
        QCOMPARE(m_grid->rowHeight(row), 64);
    m_rows->appendRow({new QStandardItem(u"Edit1"_s), new QStandardItem(u"Ясно"_s)});
    QCOMPARE(m_grid->rowHeight(5), 64);
}

void tst_DBGridEh::rowIndicatorMarksTheCurrentRow()
{
    showActive();
    for (int current : {1, 3}) {
        m_grid->setCurrentIndex(cell(current, 2));
        QHeaderView *indicator = m_grid->verticalHeader();
        // Only the vertical header is grabbed, so the pixels counted are the row indicator's own.
        const QImage image = indicator->viewport()->grab().toImage();
        for (int row = 0; row < 5; ++row) {
            const QRect section(0, indicator->sectionViewportPosition(row), image.width(),
                                indicator->sectionSize(row));
            // Inside the section's borders only the marker is dark.
            const int dark = darkPixels(image, section.adjusted(2, 2, -3, -3));
            QVERIFY2((dark > 0) == (row == current),
                     qPrintable(u"row %1 has %2 dark pixels"_s.arg(row).arg(dark)));
        }
    }
}

void tst_DBGridEh::cellColoursComeFromTheForm()
{
    // The editor's scheme: the row of the chosen id in light blue, the focused cell darker.
    const QColor rowColour(187, 221, 255);
    const QColor focusedColour(132, 193, 255);
    m_grid->setCellParamsHandler(
        [&](const QModelIndex &index, bool focused, TGridCellParams &params) {
            // The id is read through the grid's column 3. Id "14" is Търсене, at sorted row 2.
            if (index.siblingAtColumn(3).data().toString() == u"14"_s) {
                params.background = rowColour;
                params.font = Qt::black;
            }
            // This check comes after the row-colour one, so a focused cell in the id-14 row ends
            // up focusedColour, not rowColour.
            if (focused)
                params.background = focusedColour;
        });
    showActive();
    m_grid->setCurrentIndex(cell(2, 2));

    const QImage image = m_grid->viewport()->grab().toImage();
    auto colourAt = [&](int row, int column) {
        // A blank spot of the cell, away from its text, borders and focus frame.
        const QRect rect = m_grid->visualRect(cell(row, column));
        // Samples 6 pixels in from the bottom right corner.
        return QColor(image.pixel(rect.right() - 6, rect.bottom() - 6));
    };
    QCOMPARE(colourAt(2, 1), rowColour);
    QCOMPARE(colourAt(2, 3), rowColour);
    QCOMPARE(colourAt(2, 2), focusedColour);
    // Row 1 (id 13) neither matches the id nor holds focus, so it keeps the default background.
    QVERIFY(colourAt(1, 1) != rowColour && colourAt(1, 1) != focusedColour);
}

void tst_DBGridEh::find_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeCell");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<Cell>("start");
    QTest::addColumn<Cell>("found");

    // As a start, none means no current cell. As a result, it means find fails and the current
    // cell stays put.
    const Cell none(-1, -1);
    QTest::newRow("forward-any-case")
        << u"ФАЙЛ"_s << -1 << false << false << false << Cell(0, 1) << Cell(3, 1);
    // The search begins after the current cell: from Файл at (3, 1) it finds файлове at (4, 1),
    // not the cell it stands on.
    QTest::newRow("forward-from-a-match")
        << u"файл"_s << -1 << false << false << false << Cell(3, 1) << Cell(4, 1);
    QTest::newRow("backward-from-a-match")
        << u"файл"_s << -1 << false << false << true << Cell(4, 1) << Cell(3, 1);
    // Backward from (4, 2) steps to the previous column of the same row before moving up a row.
    QTest::newRow("backward-within-the-row")
        << u"файл"_s << -1 << false << false << true << Cell(4, 2) << Cell(4, 1);
    QTest::newRow("match-case") << u"файл"_s << -1 << true << false << false << Cell(0, 1)
                                << Cell(4, 1);
    QTest::newRow("match-case-backward")
        << u"Файл"_s << -1 << true << false << true << Cell(4, 2) << Cell(3, 1);
    QTest::newRow("whole-cell") << u"ФАЙЛ"_s << -1 << false << true << false << Cell(0, 1)
                                << Cell(3, 1);
    // Starting at (3, 1), Файл itself is skipped, and "файлове" is longer than the text, so
    // nothing matches.
    QTest::newRow("whole-cell-skips-longer")
        << u"файл"_s << -1 << false << true << false << Cell(3, 1) << none;
    QTest::newRow("part-of-a-phrase")
        << u"по фраза"_s << -1 << false << false << false << none << Cell(2, 1);
    // Limited to column 2 starting from (0, 1): "Exit" and the blank at row 1 lack an s, so
    // "Search by phrase:" at (2, 2) is found.
    QTest::newRow("one-column") << u"s"_s << 2 << false << false << false << Cell(0, 1)
                                << Cell(2, 2);
    QTest::newRow("one-column-lacks-it")
        << u"Search"_s << 1 << false << false << false << none << none;
    QTest::newRow("from-no-cell-forward")
        << u"изход"_s << -1 << false << false << false << none << Cell(0, 1);
    QTest::newRow("from-no-cell-backward")
        << u"file"_s << -1 << false << false << true << none << Cell(4, 2);
    // The only "изход" is at (0, 1), behind the start (0, 2), so a forward search fails and does
    // not wrap around.
    QTest::newRow("past-the-last")
        << u"изход"_s << -1 << false << false << false << Cell(0, 2) << none;
}

void tst_DBGridEh::find()
{
    QFETCH(QString, text);
    QFETCH(int, column);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeCell);
    QFETCH(bool, backward);
    QFETCH(Cell, start);
    QFETCH(Cell, found);
    // Without a start, the grid keeps the freshly built state from init, with no current cell.
    if (start.first >= 0)
        m_grid->setCurrentIndex(cell(start.first, start.second));
    const QModelIndex before = m_grid->currentIndex();

    TGridFindOptions options;
    options.text = text;
    options.column = column;
    options.matchCase = matchCase;
    options.wholeCell = wholeCell;
    options.backward = backward;
    const bool result = m_grid->find(options);

    // On failure, the current cell must equal the one before the call, even if that is invalid.
    const QModelIndex expected = found.first >= 0 ? cell(found.first, found.second) : before;
    QCOMPARE(result, found.first >= 0);
    QCOMPARE(cellName(*m_grid, m_grid->currentIndex()), cellName(*m_grid, expected));
    if (result)
        QCOMPARE(m_grid->selectionModel()->selectedIndexes(), QModelIndexList{expected});
}

// The find dialog is the owning form's: Ctrl+F asks its factory once and shows what it made.
void tst_DBGridEh::ctrlFOpensTheFindDialog()
{
    showActive();
    m_grid->setFocus();
    QTest::keyClick(m_grid.get(), Qt::Key_F, Qt::ControlModifier);
    // The key press was handled without creating anything.
    QVERIFY(!m_grid->findDialog()); // no factory, no dialog

    int made = 0;
    // The counter lets the test check that the factory runs only on the first Ctrl+F.
    m_grid->setFindDialogFactory([&made](TDBGridEh *grid) {
        ++made;
        return new QDialog(grid);
    });
    QTest::keyClick(m_grid.get(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(m_grid->findDialog());
    QCOMPARE(m_grid->findDialog()->parent(), m_grid.get());
    QTRY_VERIFY(m_grid->findDialog()->isVisible());
    // The dialog is only hidden, so the second Ctrl+F must show the same instance again rather
    // than make a new one.
    m_grid->findDialog()->hide();
    m_grid->activateWindow();
    m_grid->setFocus();
    QTest::keyClick(m_grid.get(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(m_grid->findDialog()->isVisible());
    QCOMPARE(made, 1);
}

void tst_DBGridEh::contextMenuOffersExport()
{
    showActive();
    QSignalSpy requested(m_grid.get(), &TDBGridEh::exportRequested);
    const QPoint at = m_grid->visualRect(cell(1, 2)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, m_grid->viewport()->mapToGlobal(at));
    // The menu must already be open when sendEvent returns, so the grid shows it without a
    // blocking loop of its own.
    QApplication::sendEvent(m_grid->viewport(), &event);

    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), u"Export ..."_s);
    // The menu's single entry is the grid's own exportAction; triggering it emits exportRequested
    // once.
    QCOMPARE(menu->actions().first(), m_grid->exportAction());
    menu->actions().first()->trigger();
    menu->close();
    QCOMPARE(requested.count(), 1);
}

void tst_DBGridEh::selectedPart_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("everything");
    // rows are the grid rows expected in the table, in order; titles are the grid columns it must
    // contain.
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QStringList>("titles");

    const QStringList all = {u"#"_s, u"Български"_s, u"English"_s, u"Ключ"_s};
    // A plain click at (2, 2) counts as its whole row, with all four columns.
    QTest::newRow("click-is-the-current-row") << u"click"_s << false << QList<int>{2} << all;
    QTest::newRow("ctrl-a-is-everything")
        << u"ctrl-a"_s << true << QList<int>{0, 1, 2, 3, 4} << all;
    QTest::newRow("whole-rows") << u"rows"_s << false << QList<int>{1, 3} << all;
    QTest::newRow("one-column") << u"column"_s << false << QList<int>{0, 1, 2, 3, 4}
                                << QStringList{u"English"_s};
    // The selection (1, 1) to (3, 2) gives rows 1 to 3 and only the two columns it spans.
    QTest::newRow("rectangle") << u"rectangle"_s << false << QList<int>{1, 2, 3}
                               << QStringList{u"Български"_s, u"English"_s};
}

void tst_DBGridEh::selectedPart()
{
    QFETCH(QString, how);
    QFETCH(bool, everything);
    QFETCH(QList<int>, rows);
    QFETCH(QStringList, titles);
    showActive();
    QItemSelectionModel *selection = m_grid->selectionModel();
    if (how == u"click"_s) {
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {},
                          m_grid->visualRect(cell(2, 2)).center());
    } else if (how == u"ctrl-a"_s) {
        QTest::keyClick(m_grid.get(), Qt::Key_A, Qt::ControlModifier);
    } else if (how == u"rows"_s) {
        selection->select(cell(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection->select(cell(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    } else if (how == u"column"_s) {
        selection->select(cell(0, 2), QItemSelectionModel::Select | QItemSelectionModel::Columns);
    } else {
        selection->select(QItemSelection(cell(1, 1), cell(3, 2)), QItemSelectionModel::Select);
    }

    QCOMPARE(m_grid->isEverythingSelected(), everything);
    // Passing the everything flag lets table() build the whole grid for Ctrl+A and only the
    // selected part otherwise.
    const TGridTable part = m_grid->table(everything);
    QCOMPARE(part.titles, titles);
    QCOMPARE(part.rows.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QStringList expected;
        for (const QString &title : std::as_const(titles)) {
            int column = 0;
            // The title is looked up among the grid's columns; every expected title exists, so the
            // loop ends.
            while (m_grid->columnTitle(column) != title)
                ++column;
            expected << m_grid->cellText(rows.at(i), column);
        }
        QCOMPARE(part.rows.at(i), expected);
    }
}

void tst_DBGridEh::exportWritesTheShownCells()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(u"grid.txt"_s);
    // The hidden Ключ column must be absent from the export.
    m_grid->hideColumn(3);
    m_grid->exportTo(fileName, TGridExportFormat::Text, true);

    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file starts with the three-byte UTF-8 byte order mark, then UTF-8 text.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(bytes.mid(3));
    // Lines end in CRLF and cells are tab-separated, starting with a title row. The empty "number"
    // column makes each data row begin with a tab, and Отказ's blank English makes its row end in
    // one. The trailing CRLF yields the final empty string.
    QCOMPARE(text.split(u"\r\n"_s),
             (QStringList{u"#\tБългарски\tEnglish"_s, u"\tИзход\tExit"_s, u"\tОтказ\t"_s,
                          u"\tТърсене по фраза:\tSearch by phrase:"_s, u"\tФайл\tFile"_s,
                          u"\tфайлове\tfiles"_s, QString()}));
}

void tst_DBGridEh::partsHaveNoNames()
{
    // A form walks its named descendants as its components: the grid's own parts must not be
    // taken for any.
    QWidget form;
    m_grid->setParent(&form);
    const QList<QObject *> all = form.findChildren<QObject *>();
    // More than 20 descendants shows the walk reaches the grid's internal viewport, headers and
    // scroll bars, not just the grid.
    QVERIFY(all.size() > 20);
    for (const QObject *object : all) {
        QVERIFY2(object->objectName().isEmpty() || object->objectName().startsWith(u"qt_"_s),
                 qPrintable(object->objectName()));
    }
    // Detaching stops `form` from deleting the grid, which m_grid still owns and cleanup will
    // free.
    m_grid->setParent(nullptr);
}

QTEST_MAIN(tst_DBGridEh)
#include "tst_dbgrideh.moc"
