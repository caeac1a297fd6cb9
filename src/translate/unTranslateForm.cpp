#include "unTranslateForm.h"

#include "GridFindDialog.h"
#include "TranslationCodec.h"
#include "TranslationEditor.h"
#include "TranslationRows.h"
#include "VSCollectConstants.h"
#include "ui_unTranslateForm.h"
#include "unTranslateForm_addLanguage.h"
#include "unTranslateForm_editRow.h"
#include "gridexport/GridExport.h"
#include "platform/ProfileIni.h"
#include "platform/VelmarError.h"
#include "widgets/DBGridEh.h"
#include "widgets/FileDialogs.h"
#include "widgets/FormLook.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QStyle>
#include <QTimer>
#include <QWindow>

namespace {

// The default language folder every editor window shares; the latest Execute sets it.
QString &sharedLanguageFolder()
{
    static QString folder;
    return folder;
}

// How often a text holds each of the markers a translation must keep.
QList<int> markerCounts(const QString &text)
{
    QList<int> counts;
    for (const QString &marker : {QStringLiteral("%s"), QStringLiteral("%d"),
                                  QStringLiteral("%S"), QStringLiteral("&")})
        counts.append(int(text.count(marker)));
    return counts;
}

// A translation that has not the same "%s", "%d", "%S" and "&" as its source text.
bool markersDiffer(const TTranslationRow &row)
{
    return !IsBlankText(row.SecondText)
           && markerCounts(row.firstText) != markerCounts(row.SecondText);
}

const QColor MarkersDifferColor(255, 200, 200);
const QColor WarningTextColor(176, 0, 0);

} // namespace

TTranslate::TTranslate(QWidget *parent)
    : TVSForm(parent)
    , ui(std::make_unique<Ui::TTranslate>())
    , m_rowsModel(new TTranslationRowsModel(this))
    , m_filter(new TTranslationRowsFilter(this))
    , DBGridEh1(new TDBGridEh(this))
    , SaveDialog1(new TSaveDialog(this))
    , m_translatedCount(new QLabel(this))
    , m_markersDifferCount(new QLabel(this))
    , tmFirstLoad(new QTimer(this))
    , tmPost(new QTimer(this))
{
    ui->setupUi(this);
    setDesignFont(this, 13);
    setAttribute(Qt::WA_DeleteOnClose);
    addButtonIcons();
    addGrid();
    addCountLine();

    tmFirstLoad->setInterval(100);
    tmFirstLoad->setSingleShot(true);
    connect(tmFirstLoad, &QTimer::timeout, this, &TTranslate::LoadLanguages);
    postTypedTranslations();
    connectRows();
    connectControls();
    addEditActions();

    DoCreate();
    m_noTargetTitle = DBGridEh1->columnTitle(TTranslationRowsModel::SecondTextColumn);
    // The check box has the rest of the top row: its caption in the selected language fits.
    ui->CheckBox1->adjustSize();
    ApplyRowFilter();
    ui->Edit1->setFocus();
}

TTranslate::~TTranslate() = default;

void TTranslate::addButtonIcons()
{
    const auto icon = [this](QStyle::StandardPixmap pixmap) { return style()->standardIcon(pixmap); };
    ui->AdvGlowButton1->setIcon(icon(QStyle::SP_DialogCloseButton));
    ui->AdvGlowButton2->setIcon(icon(QStyle::SP_DialogSaveButton));
    ui->AdvGlowButton3->setIcon(icon(QStyle::SP_FileDialogNewFolder));
    ui->AdvGlowButton4->setIcon(icon(QStyle::SP_FileDialogDetailedView));
    ui->Button1->setIcon(icon(QStyle::SP_BrowserReload));
}

void TTranslate::addGrid()
{
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    ui->verticalLayout->addWidget(DBGridEh1);
    m_filter->setSourceModel(m_rowsModel);
    m_filter->sort(TTranslationRowsModel::FirstTextColumn, Qt::AscendingOrder);
    DBGridEh1->setModel(m_filter);
    DBGridEh1->addColumn(QStringLiteral("number"), QStringLiteral("#"), 40, true);
    DBGridEh1->addColumn(QStringLiteral("firstText"), QString(), 369, true);
    // The translations' column is headed by the target language, and by this while there is
    // none.
    DBGridEh1->addColumn(QStringLiteral("SecondText"), QStringLiteral("Превод"), 409);
    // The current row is light blue, the focused cell a darker blue over it; a translation
    // whose markers differ from its source text's is marked red.
    DBGridEh1->setCellParamsHandler(
        [this](const QModelIndex &index, bool focused, TGridCellParams &params) {
            const TTranslationRow &row = m_rowsModel->row(sourceRow(index));
            if (focused) {
                params.background = QColor(132, 193, 255);
                params.font = Qt::black;
            } else if (index.column() == TTranslationRowsModel::SecondTextColumn
                       && markersDiffer(row)) {
                params.background = MarkersDifferColor;
                params.font = Qt::black;
            } else if (row.id == selecting_row) {
                params.background = QColor(187, 221, 255);
                params.font = Qt::black;
            }
        });
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setFilter(QStringLiteral(
        "Текстов файл (*.txt)|*.TXT|Текстов файл с разделител  (*.csv)|*.CSV|HTML файл "
        "(*.htm)|*.HTM|Rich текстов формат  (*.rtf)|*.RTF|Microsoft Excel Workbook "
        "(*.xls)|*.XLS"));
    connect(DBGridEh1, &TDBGridEh::exportRequested, this, &TTranslate::ExportGrid);
    DBGridEh1->setFindDialogFactory([this](TDBGridEh *grid) -> QWidget * {
        return new TGridFindDialog(grid, TranslationPath());
    });
}

void TTranslate::addCountLine()
{
    // One line under the grid: the count of translated rows, and how many translations lost
    // or gained a "%s", "%d", "%S" or "&" (their cells are marked). It has a place of its own,
    // so no count and no language's captions run into each other. The counts have no name:
    // they are no translatable items, their captions are.
    auto *line = new QWidget(this);
    auto *lineLayout = new QHBoxLayout(line);
    lineLayout->setContentsMargins(6, 3, 6, 3);
    // With no language to translate into there is nothing to count: the line says how to
    // get one instead.
    m_noLanguageLabel = new QLabel(
        QStringLiteral("Няма език, на който да се превежда. Добавете език с бутона „Добави език“."),
        line);
    m_noLanguageLabel->setObjectName(QStringLiteral("Label6"));
    m_noLanguageLabel->hide();
    m_translatedLabel = new QLabel(QStringLiteral("Преведени:"), line);
    m_translatedLabel->setObjectName(QStringLiteral("Label4"));
    m_markersDifferLabel =
        new QLabel(QStringLiteral("Преводи с други %s, %d, %S или & от оригинала:"), line);
    m_markersDifferLabel->setObjectName(QStringLiteral("Label5"));
    m_translatedCount->setParent(line);
    m_markersDifferCount->setParent(line);
    for (QLabel *warning : {m_markersDifferLabel, m_markersDifferCount})
        setPaletteColor(warning, QPalette::WindowText, WarningTextColor);
    lineLayout->addWidget(m_noLanguageLabel);
    lineLayout->addWidget(m_translatedLabel);
    lineLayout->addWidget(m_translatedCount);
    lineLayout->addSpacing(24);
    lineLayout->addWidget(m_markersDifferLabel);
    lineLayout->addWidget(m_markersDifferCount);
    lineLayout->addStretch();
    ui->verticalLayout->addWidget(line);
}

void TTranslate::postTypedTranslations()
{
    tmPost->setInterval(10);
    tmPost->setSingleShot(true);
    // What is typed into a cell is posted to the rows table 10 ms after the last key, while
    // the cell editor stays open.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        auto *editor = qobject_cast<QLineEdit *>(now);
        if (!editor || editor == m_cellEditor || !DBGridEh1->viewport()->isAncestorOf(editor))
            return;
        m_cellEditor = editor;
        connect(editor, &QLineEdit::textEdited, tmPost, qOverload<>(&QTimer::start));
    });
    connect(tmPost, &QTimer::timeout, this, [this] {
        if (m_cellEditor)
            emit DBGridEh1->itemDelegate()->commitData(m_cellEditor);
    });
}

void TTranslate::connectRows()
{
    // A translation typed while no target language is chosen is refused and dropped.
    connect(m_rowsModel, &TTranslationRowsModel::editRefused, this, [this] {
        tmPost->stop();
        cancelCellEdit();
        showMessage(QStringLiteral("001"));
    });
    connect(m_rowsModel, &QAbstractItemModel::dataChanged, this, &TTranslate::updateCounts);
    connect(m_rowsModel, &QAbstractItemModel::modelReset, this, &TTranslate::updateCounts);
    // A translation typed into its cell is posted when the cell is left; the filter then
    // decides whether the row stays. Queued, so that the grid has closed its editor first.
    connect(DBGridEh1->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            &TTranslate::rowPosted, Qt::QueuedConnection);
    connect(DBGridEh1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                selecting_row = current.isValid() ? m_rowsModel->row(sourceRow(current)).id : -1;
                DBGridEh1->viewport()->update();
            });
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, &TTranslate::EditCurrentRow);
}

void TTranslate::connectControls()
{
    const auto chooseLanguage = [this] {
        loadStep(&TTranslate::LoadRows);
    };
    connect(ui->ComboBox1, &QComboBox::activated, this, chooseLanguage);
    connect(ui->ComboBox2, &QComboBox::activated, this, chooseLanguage);
    connect(ui->CheckBox1, &QCheckBox::clicked, this, &TTranslate::ApplyRowFilter);
    connect(ui->Button1, &QPushButton::clicked, this, &TTranslate::ApplyRowFilter);
    connect(ui->Edit1, &QLineEdit::returnPressed, this, &TTranslate::ApplyRowFilter);
    connect(ui->AdvGlowButton1, &QPushButton::clicked, this, &TTranslate::AdvGlowButton1Click);
    connect(ui->AdvGlowButton2, &QPushButton::clicked, this, &TTranslate::AdvGlowButton2Click);
    connect(ui->AdvGlowButton3, &QPushButton::clicked, this, &TTranslate::AdvGlowButton3Click);
    connect(ui->AdvGlowButton4, &QPushButton::clicked, ui->actEditRow, &QAction::trigger);
}

void TTranslate::addEditActions()
{
    // F2 edits the current row's translation in its cell. The edit-row dialog is reached by
    // its button, a double click, and Shift+F2 on the grid: one key for two actions would
    // leave both dead.
    addActions({ui->actCancel, ui->actEdit});
    ui->actEditRow->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    DBGridEh1->addAction(ui->actEditRow);
    connect(ui->actEdit, &QAction::triggered, this, [this] {
        const QModelIndex current = DBGridEh1->currentIndex();
        if (!current.isValid())
            return;
        const QModelIndex cell = current.siblingAtColumn(TTranslationRowsModel::SecondTextColumn);
        DBGridEh1->setCurrentIndex(cell);
        DBGridEh1->setFocus();
        DBGridEh1->edit(cell);
    });
    connect(ui->actCancel, &QAction::triggered, this, &TTranslate::cancelCellEdit);
    connect(ui->actEditRow, &QAction::triggered, this, &TTranslate::EditCurrentRow);
}

void TTranslate::PrepareTranslation()
{
    SetTranslationPath(sharedLanguageFolder());
}

TTranslate *TTranslate::Execute(TVSForm *TranslateForm_, const QString &DefaultLanguageFolder_)
{
    sharedLanguageFolder() = DefaultLanguageFolder_;
    auto *editor = new TTranslate;
    editor->TranslateType = TranslateForm;
    editor->m_translateForm = TranslateForm_;
    editor->m_fileName = TranslateForm_->ClassName() + QStringLiteral(".ini");
    editor->m_formItems = TranslateForm_->listComponents();
    if (const TTranslateInformation *words = TranslateForm_->TranslateInformation())
        editor->m_formBaseWords = *words;
    editor->DefaultLanguageFolder = DefaultLanguageFolder_;
    editor->setWindowTitle(editor->windowTitle() + QStringLiteral(" - ")
                           + TranslateForm_->ClassName() + QStringLiteral(".ini"));
    editor->showEditor();
    return editor;
}

TTranslate *TTranslate::Execute(TVSCollectConstants *TranslateVSCollectConstants_origin_,
                                TVSCollectConstants *TranslateVSCollectConstants_,
                                const QString &DefaultLanguageFolder_)
{
    sharedLanguageFolder() = DefaultLanguageFolder_;
    auto *editor = new TTranslate;
    editor->TranslateType = TranslateConstants;
    editor->m_translated = TranslateVSCollectConstants_;
    editor->m_fileName = TranslateVSCollectConstants_->Name() + QStringLiteral(".ini");
    editor->DefaultLanguageFolder = DefaultLanguageFolder_;
    editor->setWindowTitle(editor->windowTitle() + QStringLiteral(" - ")
                           + TranslateVSCollectConstants_->Name() + QStringLiteral(".ini"));
    editor->BuildConstantItems(*TranslateVSCollectConstants_origin_);
    editor->showEditor();
    return editor;
}

void TTranslate::showEditor()
{
    // Opened from a modal window (Ctrl+Shift+F1 in a message box), the editor becomes that
    // window's own: a modal window blocks every other window of the program but its own, and
    // an owned window stands above its owner, stay-on-top or not. Once the modal window
    // closes, the editor is a window of its own again.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        winId();
        windowHandle()->setTransientParent(modal->windowHandle());
    }
    tmFirstLoad->start();
    show();
}

void TTranslate::BuildConstantItems(const TVSCollectConstants &origin)
{
    lsCollectConstants.clear();
    lsCollectConstants.append({origin.Name(), QString()});
    const TStringDictionary &words = origin.Words();
    for (qsizetype i = 0; i < words.count(); ++i) {
        const QString name = m_translated->Name() + u'_' + words.keyAt(i);
        if (!IsBlankText(name) && !IsBlankText(words.valueAt(i)))
            lsCollectConstants.append({name, words.valueAt(i)});
    }
}

const QList<TComponentInfo> &TTranslate::itemList() const
{
    return TranslateType == TranslateForm ? m_formItems : lsCollectConstants;
}

void TTranslate::LoadLanguages()
{
    // Each step goes ahead even when the one before it failed.
    for (void (TTranslate::*step)() : {&TTranslate::ScanLanguages, &TTranslate::FillSourceLanguages,
                                       &TTranslate::FillTargetLanguages})
        loadStep(step);
}

void TTranslate::loadStep(void (TTranslate::*step)())
{
    try {
        (this->*step)();
    } catch (const VelmarError &error) {
        QMessageBox::warning(this, windowTitle(), error.message());
    }
}

void TTranslate::ScanLanguages()
{
    // The languages found before a failure stay.
    try {
        TranslationLanguages::scan(TVSForm::LanguageFolder(), m_fileName, m_languages);
    } catch (const VelmarError &error) {
        QMessageBox::warning(this, windowTitle(), error.message());
    }
}

void TTranslate::FillSourceLanguages()
{
    ui->ComboBox1->clear();
    for (int i = 0; i < m_languages.size(); ++i)
        ui->ComboBox1->addItem(m_languages.at(i).Caption, i);
    if (ui->ComboBox1->count() > 0)
        ui->ComboBox1->setCurrentIndex(0);
    LoadRows();
}

void TTranslate::FillTargetLanguages()
{
    ui->ComboBox2->clear();
    for (int i = 1; i < m_languages.size(); ++i)
        ui->ComboBox2->addItem(m_languages.at(i).Caption, i);
    m_noLanguageLabel->setVisible(ui->ComboBox2->count() == 0);
    ui->ComboBox2->setCurrentIndex(-1);
    if (ui->ComboBox2->count() == 1) {
        ui->ComboBox2->setCurrentIndex(0);
        LoadRows();
        return;
    }
    if (ui->ComboBox2->count() == 0)
        return;
    const QString selected = ProfileIni::read(
        TVSForm::LanguageFolder() + QStringLiteral("information.ini"),
        QStringLiteral("language"), QStringLiteral("selected"));
    for (int i = 0; i < m_languages.size(); ++i) {
        if (m_languages.at(i).Folder.compare(selected, Qt::CaseInsensitive) == 0) {
            // A blank selection matches the base language, which is no target.
            if (i > 0) {
                ui->ComboBox2->setCurrentIndex(i - 1);
                LoadRows();
            }
            return;
        }
    }
}

const TLanguageInfo *TTranslate::chosenLanguage(const QComboBox *box) const
{
    if (box->currentIndex() < 0)
        return nullptr;
    const int position = box->currentData().toInt();
    return position >= 0 && position < m_languages.size() ? &m_languages.at(position) : nullptr;
}

void TTranslate::LoadRows()
{
    DBGridEh1->setUpdatesEnabled(false);
    const TLanguageInfo *source = chosenLanguage(ui->ComboBox1);
    const TLanguageInfo *target = chosenLanguage(ui->ComboBox2);

    // The edited form's own base-language words stay with the form; the others are read now.
    std::unique_ptr<TTranslateInformation> sourceWords;
    const TTranslateInformation *sourceList = nullptr;
    if (source) {
        if (TranslateType == TranslateForm && source->Folder.isEmpty()) {
            sourceList = m_formBaseWords ? &*m_formBaseWords : nullptr;
        } else {
            const QString file = source->Folder.isEmpty()
                                     ? TVSForm::LanguageFolder()
                                           + QStringLiteral("default.ini")
                                     : source->iniFilePath;
            sourceWords = std::make_unique<TTranslateInformation>(itemList(), file);
            sourceList = sourceWords.get();
        }
    }
    std::unique_ptr<TTranslateInformation> targetWords;
    if (target)
        targetWords = std::make_unique<TTranslateInformation>(itemList(), target->iniFilePath);
    DBGridEh1->setColumnTitle(TTranslationRowsModel::FirstTextColumn,
                              source ? source->Caption : QString());
    DBGridEh1->setColumnTitle(TTranslationRowsModel::SecondTextColumn,
                              target ? target->Caption : m_noTargetTitle);

    QList<TTranslationRow> rows;
    if (sourceList)
        rows = translationRows(sourceList->list_words,
                               targetWords ? targetWords->list_words : QList<TLangInfo>());
    m_rowsModel->setTargetChosen(target != nullptr);
    m_rowsModel->setRows(std::move(rows));
    m_filter->sort(TTranslationRowsModel::FirstTextColumn, Qt::AscendingOrder);
    if (m_filter->rowCount() > 0)
        DBGridEh1->setCurrentIndex(
            DBGridEh1->model()->index(0, TTranslationRowsModel::SecondTextColumn));
    DBGridEh1->setUpdatesEnabled(true);
}

void TTranslate::ApplyRowFilter()
{
    m_filter->setCriteria(ui->CheckBox1->isChecked(), ui->Edit1->text(),
                          ui->rbSearchExact->isChecked());
    m_filter->setFiltered(!(IsBlankText(ui->Edit1->text()) && !ui->CheckBox1->isChecked()));
}

int TTranslate::sourceRow(const QModelIndex &gridIndex) const
{
    // The grid shows the filter's rows under its own columns.
    return m_filter->mapToSource(m_filter->index(gridIndex.row(), 0)).row();
}

void TTranslate::cancelCellEdit()
{
    if (m_cellEditor && m_cellEditor->isVisible())
        emit DBGridEh1->itemDelegate()->closeEditor(m_cellEditor,
                                                     QAbstractItemDelegate::RevertModelCache);
}

void TTranslate::showMessage(const QString &key)
{
    // The messages come from the attached list; without one the not-found text is shown.
    QMessageBox::information(this, windowTitle(), TVSCollectConstants::GetValue(Constant, key));
}

void TTranslate::EditCurrentRow()
{
    try {
        const QModelIndex current = DBGridEh1->currentIndex();
        if (!current.isValid())
            throw VelmarError(TVSCollectConstants::GetValue(Constant, QStringLiteral("002")));
        const int source = sourceRow(current);
        const TTranslationRow &row = m_rowsModel->row(source);
        QString translation = row.SecondText;
        TfmTranslateForm_editRow::execute(row.firstText, translation);
        if (translation != row.SecondText) {
            m_rowsModel->setData(m_rowsModel->index(source, TTranslationRowsModel::SecondTextColumn),
                                 translation, Qt::EditRole);
            rowPosted();
        }
    } catch (const VelmarError &error) {
        QMessageBox::warning(this, windowTitle(), error.message());
    }
}

void TTranslate::rowPosted()
{
    // While it is on, the filter decides for each row again once its translation is posted:
    // a row it no longer shows leaves the view, and the row after it becomes the current one.
    if (!m_filter->isFiltered())
        return;
    const QModelIndex current = DBGridEh1->currentIndex();
    const int currentSource = current.isValid() ? sourceRow(current) : -1;
    const int position = current.isValid() ? current.row() : 0;
    const int column =
        current.isValid() ? current.column() : int(TTranslationRowsModel::SecondTextColumn);
    m_filter->setFiltered(true);
    const QModelIndex kept = currentSource >= 0
                                 ? m_filter->mapFromSource(m_rowsModel->index(currentSource, 0))
                                 : QModelIndex();
    const int row = kept.isValid() ? kept.row() : qMin(position, m_filter->rowCount() - 1);
    if (row >= 0)
        DBGridEh1->setCurrentIndex(DBGridEh1->model()->index(row, column));
}

void TTranslate::SaveTranslations()
{
    const TLanguageInfo *target = chosenLanguage(ui->ComboBox2);
    if (!target)
        return;

    const bool wasFiltered = m_filter->isFiltered();
    DBGridEh1->setUpdatesEnabled(false);
    m_filter->setFiltered(false);
    const auto restore = qScopeGuard([&] {
        m_filter->setFiltered(wasFiltered);
        DBGridEh1->setUpdatesEnabled(true);
        ScanLanguages();
        LoadRows();
    });
    ProfileIni ini(target->iniFilePath);
    QCoreApplication::processEvents();
    const QString section = TranslateSection.toString();
    for (int i = 0; i < m_filter->rowCount(); ++i) {
        const TTranslationRow &row = m_rowsModel->row(m_filter->mapToSource(m_filter->index(i, 0)).row());
        ini.writeString(section, EncodeIniText(row.SecondName), EncodeIniText(row.SecondText));
    }
    ini.save();
}

void TTranslate::applySavedTranslations()
{
    // Into the language selected for this computer, which need not be the one just edited.
    if (TranslateType == TranslateForm && m_translateForm)
        Translate_form(m_translateForm, sharedLanguageFolder());
    else if (TranslateType == TranslateConstants && m_translated)
        Translate_CollectConstants(m_translated, QString(), QString());
}

void TTranslate::saveAndApply(const std::function<void()> &then)
{
    try {
        DBGridEh1->setFocus(); // an open cell editor commits its text
        SaveTranslations();
        applySavedTranslations();
        if (then)
            then();
    } catch (const VelmarError &error) {
        QMessageBox::critical(this, windowTitle(), error.message());
    }
}

void TTranslate::AdvGlowButton2Click()
{
    saveAndApply();
}

void TTranslate::AdvGlowButton1Click()
{
    saveAndApply([this] { close(); });
}

void TTranslate::AdvGlowButton3Click()
{
    saveAndApply([this] {
        TfmTranslateForm_addLanguage::Execute();
        LoadLanguages();
    });
}

void TTranslate::updateCounts()
{
    int translated = 0;
    int differing = 0;
    for (int i = 0; i < m_rowsModel->rowCount(); ++i) {
        const TTranslationRow &row = m_rowsModel->row(i);
        translated += !IsBlankText(row.SecondText);
        differing += markersDiffer(row);
    }
    const bool target = chosenLanguage(ui->ComboBox2) != nullptr;
    m_translatedCount->setText(
        target ? QStringLiteral("%1 / %2").arg(translated).arg(m_rowsModel->rowCount())
               : QString());
    m_translatedLabel->setVisible(target);
    m_markersDifferCount->setText(QString::number(differing));
    m_markersDifferLabel->setVisible(differing > 0);
    m_markersDifferCount->setVisible(differing > 0);
}

void TTranslate::ExportGrid()
{
    try {
        SaveDialog1->setFileName(QStringLiteral("File1"));
        if (!SaveDialog1->execute())
            return;
        static const TGridExportFormat Formats[] = {TGridExportFormat::Text, TGridExportFormat::Csv,
                                                    TGridExportFormat::Html, TGridExportFormat::Rtf,
                                                    TGridExportFormat::Xls};
        const int chosen = SaveDialog1->filterIndex();
        if (chosen < 1 || chosen > int(std::size(Formats)))
            return;
        const TGridExportFormat format = Formats[chosen - 1];
        DBGridEh1->exportTo(exportFileName(SaveDialog1->fileName(), exportExtension(format)),
                            format, DBGridEh1->isEverythingSelected());
    } catch (const VelmarError &error) {
        QMessageBox::critical(this, windowTitle(), error.message());
    }
}

// The base form's way in, declared below it so that it needs nothing of the editor's.
void TranslationEditor::open(TVSForm *form, const QString &languagePath)
{
    TTranslate::Execute(form, languagePath);
}

void TranslationEditor::open(TVSCollectConstants *origin, TVSCollectConstants *translated,
                             const QString &languagePath)
{
    TTranslate::Execute(origin, translated, languagePath);
}
