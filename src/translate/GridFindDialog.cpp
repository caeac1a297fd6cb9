/*
 * Builds the grid's find dialog. Each time it is shown, it lists the grid's visible columns. It
 * reads its controls into a TGridFindOptions and hands them to the grid's find(), showing Label3
 * when nothing matched. Combo item 0 carries column -1 and survives every refresh; the other items
 * carry grid column indexes.
 */
#include "GridFindDialog.h"

#include "ui_GridFindDialog.h"
#include "widgets/DBGridEh.h"
#include "widgets/FormLook.h"

TGridFindDialog::TGridFindDialog(TDBGridEh *grid, const QString &translationPath)
    : TVSForm(grid)
    , ui(std::make_unique<Ui::TGridFindDialog>())
    , m_grid(grid)
    , m_translationPath(translationPath)
{
    ui->setupUi(this);
    setDesignFont(this, 11);
    // "All columns" is there from the start, so it is registered and translated; the columns
    // themselves are listed each time the dialog is shown.
    ui->ComboBox1->addItem(QStringLiteral("Всички колони"), -1);
    ui->Label3->hide();
    ui->Button1->setEnabled(false);
    connect(ui->Button1, &QPushButton::clicked, this, &TGridFindDialog::findNext);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Editing the text clears a stale not-found notice and allows a search only when there is text
    // to look for.
    connect(ui->Edit1, &QLineEdit::textChanged, this, [this](const QString &text) {
        ui->Button1->setEnabled(!text.isEmpty());
        ui->Label3->hide();
    });
    DoCreate();
}

TGridFindDialog::~TGridFindDialog() = default;

void TGridFindDialog::PrepareTranslation()
{
    SetTranslationPath(m_translationPath);
}

TGridFindOptions TGridFindDialog::options() const
{
    TGridFindOptions options;
    options.text = ui->Edit1->text();
    // This is -1 for the all-columns item, otherwise the grid column index stored by
    // listColumns().
    options.column = ui->ComboBox1->currentData().toInt();
    options.matchCase = ui->CheckBox1->isChecked();
    options.wholeCell = ui->CheckBox2->isChecked();
    options.backward = ui->RadioButton2->isChecked();
    return options;
}

bool TGridFindDialog::findNext()
{
    const bool found = m_grid->find(options());
    ui->Label3->setVisible(!found);
    return found;
}

void TGridFindDialog::showEvent(QShowEvent *event)
{
    // Titles change with the form's language, and columns may have come since the last time.
    listColumns();
    ui->Label3->hide();
    ui->Edit1->selectAll();
    ui->Edit1->setFocus();
    TVSForm::showEvent(event);
}

void TGridFindDialog::listColumns()
{
    // Remembered so the choice survives the refresh. If column 3 was chosen and is now hidden,
    // findData() gives -1 and max() falls back to index 0, the all-columns item.
    const int chosen = ui->ComboBox1->currentData().toInt();
    // Removing from index 1 keeps item 0, which stays registered for translation.
    while (ui->ComboBox1->count() > 1)
        ui->ComboBox1->removeItem(1);
    for (int column = 0; column < m_grid->columnCount(); ++column) {
        if (m_grid->isColumnHidden(column))
            continue;
        const QString title = m_grid->columnTitle(column);
        // A column with no title is listed by its field name. The item data is the grid index,
        // since hidden columns make it differ from the combo position.
        ui->ComboBox1->addItem(title.isEmpty() ? m_grid->columnFieldName(column) : title, column);
    }
    ui->ComboBox1->setCurrentIndex(std::max(ui->ComboBox1->findData(chosen), 0));
}
