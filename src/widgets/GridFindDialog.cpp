/*
 * Builds the find dialog over a grid and turns its controls into TGridFindOptions for
 * TDBGridEh::find. The column list is rebuilt each time the dialog is shown, from the grid's
 * visible columns. Each entry carries its grid column as data, with -1 for all columns, and
 * options() reads that data back. Find Next stays disabled while the text is empty. The status
 * line reports a miss until the text changes or the dialog is shown again.
 */
#include "GridFindDialog.h"

#include "DBGridEh.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The dialog's parts keep no object names: they are no components of the grid's form.
TGridFindDialog::TGridFindDialog(TDBGridEh *grid)
    : QDialog(grid)
    , m_grid(grid)
    , m_text(new QLineEdit(this))
    , m_column(new QComboBox(this))
    , m_matchCase(new QCheckBox(u"Match &case"_s, this))
    , m_wholeCell(new QCheckBox(u"Match &whole cell"_s, this))
    , m_down(new QRadioButton(u"&Down"_s, this))
    , m_up(new QRadioButton(u"&Up"_s, this))
    , m_status(new QLabel(this))
    , m_findNext(new QPushButton(u"&Find Next"_s, this))
{
    setWindowTitle(u"Find"_s);

    auto *fields = new QFormLayout;
    fields->addRow(u"Text to find:"_s, m_text);
    fields->addRow(u"Look in:"_s, m_column);

    auto *direction = new QGroupBox(u"Direction"_s, this);
    auto *directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(m_down);
    directionLayout->addWidget(m_up);
    // Down is checked from the start, so a new dialog searches forward.
    m_down->setChecked(true);

    auto *checks = new QVBoxLayout;
    checks->addWidget(m_matchCase);
    checks->addWidget(m_wholeCell);
    checks->addStretch();
    auto *choices = new QHBoxLayout;
    choices->addLayout(checks);
    choices->addWidget(direction);

    auto *buttons = new QDialogButtonBox(Qt::Vertical, this);
    buttons->addButton(m_findNext, QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Close);
    // As the default button, Find Next is pressed by Enter in the text field.
    m_findNext->setDefault(true);
    connect(m_findNext, &QPushButton::clicked, this, &TGridFindDialog::findNext);
    // Close rejects, which hides the dialog; the grid keeps it for the next use.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(choices);
    left->addWidget(m_status);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(buttons);

    m_text->setMinimumWidth(240);
    // It starts disabled because the text starts empty, and no textChanged arrives for that
    // initial empty text.
    m_findNext->setEnabled(false);
    connect(m_text, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_findNext->setEnabled(!text.isEmpty());
        // A "Cannot find" message left over would describe the old text.
        m_status->clear();
    });
}

TGridFindOptions TGridFindDialog::options() const
{
    TGridFindOptions options;
    options.text = m_text->text();
    options.column = m_column->currentData().toInt();
    options.matchCase = m_matchCase->isChecked();
    options.wholeCell = m_wholeCell->isChecked();
    options.backward = m_up->isChecked();
    return options;
}

bool TGridFindDialog::findNext()
{
    const TGridFindOptions wanted = options();
    const bool found = m_grid->find(wanted);
    // A hit clears the message, so only the latest miss is ever shown.
    m_status->setText(found ? QString() : u"Cannot find \"%1\"."_s.arg(wanted.text));
    return found;
}

void TGridFindDialog::showEvent(QShowEvent *event)
{
    // Titles change with the form's language, and columns may have come since the last time.
    listColumns();
    m_status->clear();
    // The old text is selected, so typing replaces it.
    m_text->selectAll();
    m_text->setFocus();
    QDialog::showEvent(event);
}

void TGridFindDialog::listColumns()
{
    // The grid column is remembered rather than the combo position, since hidden columns shift
    // positions; -1 stands for all columns.
    const int chosen = m_column->count() > 0 ? m_column->currentData().toInt() : -1;
    m_column->clear();
    m_column->addItem(u"All columns"_s, -1);
    for (int column = 0; column < m_grid->columnCount(); ++column) {
        if (m_grid->isColumnHidden(column))
            continue;
        const QString title = m_grid->columnTitle(column);
        // A column without a title is listed under its field name.
        m_column->addItem(title.isEmpty() ? m_grid->columnFieldName(column) : title, column);
    }
    // A column that is now hidden or gone is not found (-1), so the choice falls back to entry 0,
    // all columns.
    m_column->setCurrentIndex(std::max(m_column->findData(chosen), 0));
}
