#pragma once

#include "gridexport/GridExport.h"

#include <QColor>
#include <QPointer>
#include <QTableView>

#include <functional>

class QAction;
class QMenu;
class TGridColumnsModel;
struct TGridTable;

// What the find dialog asks the grid to look for in its cell texts as shown.
struct TGridFindOptions
{
    QString text;
    // A grid column, or -1 for every column.
    int column = -1;
    bool matchCase = false;
    // The whole cell text must equal `text`; otherwise `text` may occur anywhere in it.
    bool wholeCell = false;
    bool backward = false;
};

// Colours a cell is painted in; an invalid colour leaves the grid's own.
struct TGridCellParams
{
    QColor background;
    QColor font;
};

// The data grid of the editing forms: a table of the rows of a model under a list of columns,
// each showing one field of the model with a title, a width and, when read-only, without
// editing. A row indicator at the left marks the current row; rows are 40 pixels high and the
// user resizes them all at once by dragging any row's edge. Ctrl+F opens the find dialog the
// owning form makes for it (see setFindDialogFactory); the context menu offers "Export ...",
// which the owning form answers.
//
// The model is any table model that names its fields in its horizontal header data (see
// TGridColumnsModel::FieldNameRole). model() is the grid's own view of it: the same rows, the
// grid's columns, so an index's column is a grid column and its row is the data model's row.
class TDBGridEh : public QTableView
{
    Q_OBJECT

public:
    explicit TDBGridEh(QWidget *parent = nullptr);
    ~TDBGridEh() override;

    // Shows `model`'s rows; the grid does not take ownership.
    void setModel(QAbstractItemModel *model) override;
    QAbstractItemModel *dataModel() const;

    // Returns the new column's position, which is also its column in model().
    int addColumn(const QString &fieldName, const QString &title, int width, bool readOnly = false);
    int columnCount() const;
    QString columnFieldName(int column) const;
    QString columnTitle(int column) const;
    void setColumnTitle(int column, const QString &title);
    bool isColumnReadOnly(int column) const;
    // The first column showing `fieldName`, matched without regard to case, or -1.
    int findColumn(const QString &fieldName) const;

    // A cell's text as the grid shows it.
    QString cellText(int row, int column) const;

    // The owning form's say in how a cell is painted: called for every cell drawn, with
    // `focused` true for the current cell. A background it gives replaces the selection's.
    using CellParamsHandler =
        std::function<void(const QModelIndex &index, bool focused, TGridCellParams &params)>;
    void setCellParamsHandler(CellParamsHandler handler);
    const CellParamsHandler &cellParamsHandler() const { return m_cellParams; }

    // Moves the current cell to the next cell, in reading order from the current one, whose
    // text matches; true when one was found. The current cell stays where it is otherwise.
    bool find(const TGridFindOptions &options);
    // The find dialog is a form of the suite, translated like the form that owns the grid, so
    // that form makes it: the factory is called once, on first use, and the dialog it returns
    // (a child of the grid) is kept while the grid lives. Without a factory there is no dialog.
    using FindDialogFactory = std::function<QWidget *(TDBGridEh *grid)>;
    void setFindDialogFactory(FindDialogFactory factory);
    // Shows the find dialog.
    void showFindDialog();
    QWidget *findDialog() const;

    // The selection kind: true when every cell is selected (Ctrl+A, or the corner button),
    // which exports the whole grid; otherwise the selected part is exported.
    bool isEverythingSelected() const;
    // The visible columns with their titles and the rows as shown: every row, or the rows
    // and columns that hold selected cells. A selection of no more than the current cell,
    // which a mere click leaves, stands for the current row.
    TGridTable table(bool wholeGrid) const;
    // Writes table(wholeGrid) to `fileName`; throws VelmarError naming the file on failure.
    void exportTo(const QString &fileName, TGridExportFormat format, bool wholeGrid) const;

    // The context menu's "Export ..." item. It has no object name, so a form's walk over its
    // named components passes it by unless the form names it.
    QAction *exportAction() const { return m_exportAction; }

signals:
    // The user chose "Export ..." in the context menu.
    void exportRequested();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    QList<int> visibleColumns() const;
    void resizeAllRows(int size);

    TGridColumnsModel *m_columns;
    QAction *m_exportAction;
    QMenu *m_menu;
    FindDialogFactory m_findDialogFactory;
    QPointer<QWidget> m_findDialog;
    CellParamsHandler m_cellParams;
};
