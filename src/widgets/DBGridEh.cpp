/*
 * Shows a data model through a column model that maps chosen fields to titled, sized and possibly
 * read-only columns. It adds a row indicator, per-cell colours from a handler the owning form
 * sets, one shared row height, and a search over the visible cells. It also offers a find dialog
 * built on first use and an export of the whole grid or of the selection. setModel hands the data
 * model to the column model, while the view itself keeps showing the column model. find walks the
 * cells in reading order from the current cell. table() collects titles, widths and cell texts for
 * writeGridExport, and the context menu's action emits exportRequested for the owner to answer.
 */
#include "DBGridEh.h"

#include "GridColumnsModel.h"
#include "gridexport/GridTable.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <limits>
#include <set>

using namespace Qt::StringLiterals;

namespace {

// Default height of every row, in pixels.
constexpr int RowHeight = 40;
// Fixed width of the row indicator column, in pixels.
constexpr int IndicatorWidth = 14;

// The row indicator: a blank header section per row, with a marker on the current row.
class RowIndicator : public QHeaderView
{
public:
    explicit RowIndicator(TDBGridEh *grid)
        : QHeaderView(Qt::Vertical, grid)
        , m_grid(grid)
    {
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        // Rows other than the current one get only the style's blank section.
        if (logicalIndex != m_grid->currentIndex().row())
            return;
        // With the 14-pixel indicator, half is min(14/2 - 2, 5) = 5; a narrower section shrinks
        // the marker.
        const int half = std::min(rect.width() / 2 - 2, 5);
        const QPoint centre = rect.center();
        // A right-pointing triangle: for half 5 it runs from x - 2 to x + 3 across and ten pixels
        // down, centred on the section.
        const QPolygon marker({QPoint(centre.x() - half / 2, centre.y() - half),
                               QPoint(centre.x() + half - half / 2, centre.y()),
                               QPoint(centre.x() - half / 2, centre.y() + half)});
        // Saving and restoring keeps the clip, the antialiasing and the brush from reaching the
        // sections painted after this one.
        painter->save();
        // The style leaves a clip of its own behind when it draws the section.
        painter->setClipRect(rect);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().color(QPalette::ButtonText));
        painter->drawPolygon(marker);
        painter->restore();
    }

private:
    TDBGridEh *m_grid;
};

// Paints each cell in the colours the owning form gives it. A background given stands in for
// the selection's and the style's focus frame (which tints the cell in some styles), so the
// form's colour for the focused cell shows as it is on the selected current cell.
class CellDelegate : public QStyledItemDelegate
{
public:
    explicit CellDelegate(TDBGridEh *grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {
    }

protected:
    // The handler is optional; when none is set, cells keep the style's colours.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const TDBGridEh::CellParamsHandler &handler = m_grid->cellParamsHandler();
        if (!handler)
            return;
        TGridCellParams params;
        // The second argument tells the handler whether this cell is the current one.
        handler(index, index == m_grid->currentIndex(), params);
        if (params.background.isValid()) {
            option->backgroundBrush = params.background;
            option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        }
        if (params.font.isValid()) {
            // Both roles get the colour, so the text keeps it whether the cell is selected or not.
            option->palette.setColor(QPalette::Text, params.font);
            option->palette.setColor(QPalette::HighlightedText, params.font);
        }
    }

private:
    TDBGridEh *m_grid;
};

} // namespace

TDBGridEh::TDBGridEh(QWidget *parent)
    : QTableView(parent)
    , m_columns(new TGridColumnsModel(this))
    , m_exportAction(new QAction(u"Export ..."_s, this))
    , m_menu(new QMenu(this))
{
    // The base class is called explicitly because this class's own setModel only swaps the column
    // model's source.
    QTableView::setModel(m_columns);
    setItemDelegate(new CellDelegate(this));
    setVerticalHeader(new RowIndicator(this));
    // The indicator keeps a fixed width, so only the marker's row changes as the current cell
    // moves.
    verticalHeader()->setFixedWidth(IndicatorWidth);
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    setSelectionBehavior(SelectItems);
    setSelectionMode(ExtendedSelection);
    // A double click is the owning form's to answer; typing, F2 or a click on the current
    // cell start editing.
    setEditTriggers(AnyKeyPressed | EditKeyPressed | SelectedClicked);
    // Column and row lines.
    setShowGrid(true);

    // Rows share one height: dragging any row's edge sets it for every row.
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int, int, int size) { resizeAllRows(size); });

    // The Find shortcut is bound to the grid and its children, so it fires only while focus is
    // inside the grid.
    auto *find = new QAction(this);
    find->setShortcut(QKeySequence::Find);
    find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(find);
    connect(find, &QAction::triggered, this, &TDBGridEh::showFindDialog);

    // The grid writes nothing here; the owner answers exportRequested, for example by calling
    // exportTo.
    connect(m_exportAction, &QAction::triggered, this, &TDBGridEh::exportRequested);
    m_menu->addAction(m_exportAction);
}

TDBGridEh::~TDBGridEh() = default;

void TDBGridEh::setModel(QAbstractItemModel *model)
{
    // The view keeps showing the column model; only the data behind it changes.
    m_columns->setSourceModel(model);
}

QAbstractItemModel *TDBGridEh::dataModel() const
{
    return m_columns->sourceModel();
}

int TDBGridEh::addColumn(const QString &fieldName, const QString &title, int width, bool readOnly)
{
    // The column index comes from the column model, and the width is applied to that index
    // afterwards.
    const int column = m_columns->addColumn(fieldName, title, readOnly);
    setColumnWidth(column, width);
    return column;
}

int TDBGridEh::columnCount() const
{
    return m_columns->columnCount();
}

QString TDBGridEh::columnFieldName(int column) const
{
    return m_columns->fieldName(column);
}

QString TDBGridEh::columnTitle(int column) const
{
    return m_columns->title(column);
}

void TDBGridEh::setColumnTitle(int column, const QString &title)
{
    m_columns->setTitle(column, title);
}

bool TDBGridEh::isColumnReadOnly(int column) const
{
    return m_columns->isReadOnly(column);
}

int TDBGridEh::findColumn(const QString &fieldName) const
{
    for (int column = 0; column < columnCount(); ++column) {
        // Field names match without regard to case; the first match wins, and -1 means no column
        // has the field.
        if (columnFieldName(column).compare(fieldName, Qt::CaseInsensitive) == 0)
            return column;
    }
    return -1;
}

QString TDBGridEh::cellText(int row, int column) const
{
    // The text is read through the column model, so it is what the cell displays.
    return m_columns->index(row, column).data(Qt::DisplayRole).toString();
}

void TDBGridEh::setCellParamsHandler(CellParamsHandler handler)
{
    m_cellParams = std::move(handler);
    // The repaint makes the new colours show without waiting for other changes.
    viewport()->update();
}

QList<int> TDBGridEh::visibleColumns() const
{
    QList<int> columns;
    // Columns come out in their on-screen order: logical 0, 1, 2 dragged to show 2, 0, 1, with 0
    // hidden, gives {2, 1}.
    for (int visual = 0; visual < horizontalHeader()->count(); ++visual) {
        const int column = horizontalHeader()->logicalIndex(visual);
        if (!isColumnHidden(column))
            columns << column;
    }
    return columns;
}

bool TDBGridEh::find(const TGridFindOptions &options)
{
    QList<int> columns = visibleColumns();
    // A requested column that is hidden or unknown leaves nothing to search, so find returns
    // false.
    if (options.column >= 0)
        columns = columns.contains(options.column) ? QList<int>{options.column} : QList<int>{};
    const int rows = m_columns->rowCount();
    if (columns.isEmpty() || rows == 0 || options.text.isEmpty())
        return false;

    // Cells are compared by their place in reading order, so a search in one column still
    // starts right after the current cell wherever that is.
    auto place = [this](int row, int column) {
        // With 5 columns, the cell in row 2 at visual position 3 has place 13, so a forward search
        // tests places from 14 on.
        return qint64(row) * horizontalHeader()->count() + horizontalHeader()->visualIndex(column);
    };
    const QModelIndex current = currentIndex();
    // With no current cell, a backward search starts past every cell and a forward one before cell
    // 0, so every cell qualifies.
    const qint64 from = current.isValid()  ? place(current.row(), current.column())
                        : options.backward ? std::numeric_limits<qint64>::max()
                                           : -1;
    const Qt::CaseSensitivity sensitivity =
        options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    auto matches = [&](int row, int column) {
        const QString text = cellText(row, column);
        return options.wholeCell ? text.compare(options.text, sensitivity) == 0
                                 : text.contains(options.text, sensitivity);
    };
    auto select = [this](int row, int column) {
        const QModelIndex found = m_columns->index(row, column);
        // The found cell becomes current and the only selected cell.
        selectionModel()->setCurrentIndex(found, QItemSelectionModel::ClearAndSelect);
        scrollTo(found);
        return true;
    };

    if (options.backward) {
        // Reversing the columns makes a backward search move right to left within each row.
        std::reverse(columns.begin(), columns.end());
        // The search starts on the current row; cells at or after the current one fail the place
        // test, and the search stops at the top without wrapping.
        for (int row = current.isValid() ? current.row() : rows - 1; row >= 0; --row) {
            for (int column : std::as_const(columns)) {
                if (place(row, column) < from && matches(row, column))
                    return select(row, column);
            }
        }
    } else {
        // An invalid current index has row -1, so the search then starts at row 0; it stops at the
        // last row without wrapping.
        for (int row = std::max(current.row(), 0); row < rows; ++row) {
            for (int column : std::as_const(columns)) {
                if (place(row, column) > from && matches(row, column))
                    return select(row, column);
            }
        }
    }
    return false;
}

void TDBGridEh::setFindDialogFactory(FindDialogFactory factory)
{
    m_findDialogFactory = std::move(factory);
}

void TDBGridEh::showFindDialog()
{
    // The dialog is built on the first request and kept for later ones; with no factory set, the
    // shortcut does nothing.
    if (!m_findDialog && m_findDialogFactory)
        m_findDialog = m_findDialogFactory(this);
    if (!m_findDialog)
        return;
    m_findDialog->show();
    m_findDialog->raise();
    m_findDialog->activateWindow();
}

QWidget *TDBGridEh::findDialog() const
{
    return m_findDialog;
}

bool TDBGridEh::isEverythingSelected() const
{
    const QList<int> columns = visibleColumns();
    if (m_columns->rowCount() == 0 || columns.isEmpty())
        return false;
    // isColumnSelected holds only when every row of the column is selected, so this is true only
    // when the whole visible grid is selected.
    return std::all_of(columns.begin(), columns.end(),
                       [this](int column) { return selectionModel()->isColumnSelected(column); });
}

TGridTable TDBGridEh::table(bool wholeGrid) const
{
    QList<int> columns = visibleColumns();
    QList<int> rows;
    const QModelIndexList selected = wholeGrid ? QModelIndexList() : selectedIndexes();
    if (wholeGrid) {
        for (int row = 0; row < m_columns->rowCount(); ++row)
            rows << row;
    } else if (selected.isEmpty() || (selected.size() == 1 && selected.first() == currentIndex())) {
        if (currentIndex().isValid())
            rows << currentIndex().row();
    } else {
        // Otherwise the export covers every selected row crossed with every selected column: cells
        // (1, A) and (3, C) also bring in (1, C) and (3, A).
        std::set<int> selectedRows;
        std::set<int> selectedColumns;
        for (const QModelIndex &index : selected) {
            selectedRows.insert(index.row());
            selectedColumns.insert(index.column());
        }
        // The set keeps the rows in ascending order without duplicates.
        rows = QList<int>(selectedRows.begin(), selectedRows.end());
        // Filtering visibleColumns keeps the columns in their on-screen order.
        columns.removeIf([&](int column) { return !selectedColumns.count(column); });
    }

    TGridTable table;
    for (int column : std::as_const(columns)) {
        table.titles << columnTitle(column);
        table.widths << columnWidth(column);
    }
    for (int row : std::as_const(rows)) {
        QStringList cells;
        for (int column : std::as_const(columns))
            cells << cellText(row, column);
        table.rows << cells;
    }
    return table;
}

void TDBGridEh::exportTo(const QString &fileName, TGridExportFormat format, bool wholeGrid) const
{
    writeGridExport(table(wholeGrid), fileName, format);
}

void TDBGridEh::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu pops up wherever the right click lands, and the event is consumed.
    m_menu->popup(event->globalPos());
    event->accept();
}

void TDBGridEh::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // The indicator marks the current row; the form's colours may depend on it too.
    verticalHeader()->viewport()->update();
    viewport()->update();
}

void TDBGridEh::resizeAllRows(int size)
{
    // Setting the default only when it differs avoids reapplying the same height and sending the
    // resize signals again.
    if (size != verticalHeader()->defaultSectionSize())
        verticalHeader()->setDefaultSectionSize(size);
}
