/*
 * Drives the translation editor window. Execute copies what it needs of the edited form or
 * constant list, shows the window and starts a 100 ms single-shot timer whose LoadLanguages scans
 * the language folders, fills the source and target boxes and loads the rows. LoadRows reads the
 * source and target words for one shared item list and pairs them by position into the rows model,
 * which the grid shows through a sorting, searching filter. Typed translations are posted to the
 * model shortly after each key. Each save button writes every row to the target language's ini
 * file, reloads, and puts the saved texts onto the edited object if it still exists.
 */
#include "unTranslateForm.h"

#include "TranslationRows.h"
#include "VSCollectConstants.h"
#include "ui_unTranslateForm.h"
#include "unTranslateForm_addLanguage.h"
#include "unTranslateForm_editRow.h"
#include "platform/ProfileIni.h"
#include "platform/VelmarError.h"
#include "widgets/DBGridEh.h"
#include "widgets/FileDialogs.h"
#include "widgets/FormLook.h"
#include "widgets/GridExport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QStyle>
#include <QTimer>

namespace {

// The default language folder every editor window shares; the latest Execute sets it.
QString &sharedLanguageFolder()
{
    // A function-local static, so every editor window sees one folder: Execute writes it and
    // PrepareTranslation reads it.
    static QString folder;
    return folder;
}

// How often a text holds each of the markers a translation must keep.
QList<int> markerCounts(const QString &text)
{
    // The counts come in the order %s, %d, %S, & and are compared as whole lists; for example "%d
    // of %d files" gives 0, 2, 0, 0, so a translation with one %d differs.
    QList<int> counts;
    for (const QString &marker : {QStringLiteral("%s"), QStringLiteral("%d"),
                                  QStringLiteral("%S"), QStringLiteral("&")})
        counts.append(int(text.count(marker)));
    return counts;
}

} // namespace

TTranslate::TTranslate(QWidget *parent)
    : TVSForm(parent)
    , ui(std::make_unique<Ui::TTranslate>())
    , m_rowsModel(new TTranslationRowsModel(this))
    , m_filter(new TTranslationRowsFilter(this))
    , DBGridEh1(new TDBGridEh(this))
    , SaveDialog1(new TSaveDialog(this))
    , m_translatedCount(new QLabel(this))
    , tmFirstLoad(new QTimer(this))
    , tmPost(new QTimer(this))
{
    ui->setupUi(this);
    setDesignFont(this, 13);
    // Execute creates the editor with new and nothing else deletes it, so closing the window is
    // what frees it.
    setAttribute(Qt::WA_DeleteOnClose);

    const auto icon = [this](QStyle::StandardPixmap pixmap) { return style()->standardIcon(pixmap); };
    ui->AdvGlowButton1->setIcon(icon(QStyle::SP_DialogCloseButton));
    ui->AdvGlowButton2->setIcon(icon(QStyle::SP_DialogSaveButton));
    ui->AdvGlowButton3->setIcon(icon(QStyle::SP_FileDialogNewFolder));
    ui->AdvGlowButton4->setIcon(icon(QStyle::SP_FileDialogDetailedView));
    ui->Button1->setIcon(icon(QStyle::SP_BrowserReload));

    // The count of translated rows stands beside the target language; it has no name, so it
    // is no translatable item.
    m_translatedCount->setParent(ui->Panel1);
    // Placed by hand inside Panel1, beside the target box, since it is not part of the designed
    // layout.
    m_translatedCount->setGeometry(330, 53, 93, 13);
    m_translatedCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui->CheckBox1->adjustSize();

    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    ui->verticalLayout->addWidget(DBGridEh1);
    m_filter->setSourceModel(m_rowsModel);
    // The grid always shows rows sorted by source text; LoadRows sorts again after each reload.
    m_filter->sort(TTranslationRowsModel::FirstTextColumn, Qt::AscendingOrder);
    DBGridEh1->setModel(m_filter);
    DBGridEh1->addColumn(QStringLiteral("number"), QStringLiteral("#"), 40, true);
    DBGridEh1->addColumn(QStringLiteral("firstText"), QString(), 369, true);
    DBGridEh1->addColumn(QStringLiteral("SecondText"), QString(), 409);
    // The current row is light blue, the focused cell a darker blue over it.
    DBGridEh1->setCellParamsHandler(
        [this](const QModelIndex &index, bool focused, TGridCellParams &params) {
            // The focused cell gets the darker blue; the other cells of the row whose id equals
            // selecting_row get the lighter one. Matching by row id rather than grid position
            // keeps the highlight on the same row through sorting and filtering.
            if (focused) {
                params.background = QColor(132, 193, 255);
                params.font = Qt::black;
            } else if (m_rowsModel->row(sourceRow(index)).id == selecting_row) {
                params.background = QColor(187, 221, 255);
                params.font = Qt::black;
            }
        });
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    // ExportGrid maps the chosen filter, counted from 1, onto its format table in this same order,
    // so the two lists must change together.
    SaveDialog1->setFilter(QStringLiteral(
        "Текстов файл (*.txt)|*.TXT|Текстов файл с разделител  (*.csv)|*.CSV|HTML файл "
        "(*.htm)|*.HTM|Rich текстов формат  (*.rtf)|*.RTF|Microsoft Excel Workbook "
        "(*.xls)|*.XLS"));
    connect(DBGridEh1, &TDBGridEh::exportRequested, this, &TTranslate::ExportGrid);

    // Execute starts the timer before showing the window, so the window is painted before the
    // languages are scanned and the rows read.
    tmFirstLoad->setInterval(100);
    tmFirstLoad->setSingleShot(true);
    connect(tmFirstLoad, &QTimer::timeout, this, &TTranslate::LoadLanguages);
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
        // m_cellEditor is a QPointer, so an editor closed and deleted before the timer fires is
        // simply skipped.
        if (m_cellEditor)
            emit DBGridEh1->itemDelegate()->commitData(m_cellEditor);
    });

    // A translation typed while no target language is chosen is refused and dropped.
    connect(m_rowsModel, &TTranslationRowsModel::editRefused, this, [this] {
        // The pending post is stopped first, so the refused text is not committed again; the
        // editor is then reverted and message "001" shown.
        tmPost->stop();
        cancelCellEdit();
        showMessage(QStringLiteral("001"));
    });
    // The count is refreshed after every edit and after every reload of the rows.
    connect(m_rowsModel, &QAbstractItemModel::dataChanged, this, &TTranslate::updateTranslatedCount);
    connect(m_rowsModel, &QAbstractItemModel::modelReset, this, &TTranslate::updateTranslatedCount);
    connect(DBGridEh1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // The row's id is kept, not its position; with no current row it is -1, which
                // matches no row. The viewport is repainted because the highlight depends on this
                // value.
                selecting_row = current.isValid() ? m_rowsModel->row(sourceRow(current)).id : -1;
                DBGridEh1->viewport()->update();
            });
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, &TTranslate::EditCurrentRow);

    // Picking either language rebuilds every row from the files; a VelmarError from reading them
    // is shown as a warning.
    const auto chooseLanguage = [this] {
        try {
            LoadRows();
        } catch (const VelmarError &error) {
            QMessageBox::warning(this, windowTitle(), error.message());
        }
    };
    connect(ui->ComboBox1, &QComboBox::activated, this, chooseLanguage);
    connect(ui->ComboBox2, &QComboBox::activated, this, chooseLanguage);
    // The search runs on the check box, the button or Enter in the search field, not on each key.
    connect(ui->CheckBox1, &QCheckBox::clicked, this, &TTranslate::ApplyRowFilter);
    connect(ui->Button1, &QPushButton::clicked, this, &TTranslate::ApplyRowFilter);
    connect(ui->Edit1, &QLineEdit::returnPressed, this, &TTranslate::ApplyRowFilter);
    connect(ui->AdvGlowButton1, &QPushButton::clicked, this, &TTranslate::AdvGlowButton1Click);
    connect(ui->AdvGlowButton2, &QPushButton::clicked, this, &TTranslate::AdvGlowButton2Click);
    connect(ui->AdvGlowButton3, &QPushButton::clicked, this, &TTranslate::AdvGlowButton3Click);
    connect(ui->AdvGlowButton4, &QPushButton::clicked, this, &TTranslate::EditCurrentRow);

    // F2 reaches actEdit, which is listed first; actEditRow is offered by its button.
    addActions({ui->actCancel, ui->actEdit, ui->actEditRow});
    // Opens the translation cell of the current row, whichever column is current.
    connect(ui->actEdit, &QAction::triggered, this, [this] {
        const QModelIndex current = DBGridEh1->currentIndex();
        if (current.isValid())
            DBGridEh1->edit(current.siblingAtColumn(TTranslationRowsModel::SecondTextColumn));
    });
    connect(ui->actCancel, &QAction::triggered, this, &TTranslate::cancelCellEdit);
    connect(ui->actEditRow, &QAction::triggered, this, &TTranslate::EditCurrentRow);

    DoCreate();
    // Sets the filter's first state from the controls as designed.
    ApplyRowFilter();
    ui->Edit1->setFocus();
}

TTranslate::~TTranslate() = default;

void TTranslate::PrepareTranslation()
{
    // The editor's own texts are translated from the shared folder set by the latest Execute.
    SetTranslationPath(sharedLanguageFolder());
}

TTranslate *TTranslate::Execute(TVSForm *TranslateForm_, const QString &DefaultLanguageFolder_)
{
    // The form's class name, items and base words are copied now. Only the QPointer
    // m_translateForm refers to the form later.
    sharedLanguageFolder() = DefaultLanguageFolder_;
    auto *editor = new TTranslate;
    editor->TranslateType = TranslateForm;
    editor->m_translateForm = TranslateForm_;
    // Every language folder holds one file per edited object; a form of class TfmMain is
    // translated in TfmMain.ini.
    editor->m_fileName = TranslateForm_->ClassName() + QStringLiteral(".ini");
    editor->m_formItems = TranslateForm_->listComponents();
    // A form with no translate information leaves m_formBaseWords empty, and then the base
    // language as source yields no rows.
    if (const TTranslateInformation *words = TranslateForm_->TranslateInformation())
        editor->m_formBaseWords = *words;
    editor->DefaultLanguageFolder = DefaultLanguageFolder_;
    editor->setWindowTitle(editor->windowTitle() + QStringLiteral(" - ")
                           + TranslateForm_->ClassName() + QStringLiteral(".ini"));
    editor->tmFirstLoad->start();
    editor->show();
    return editor;
}

TTranslate *TTranslate::Execute(TVSCollectConstants *TranslateVSCollectConstants_origin_,
                                TVSCollectConstants *TranslateVSCollectConstants_,
                                const QString &DefaultLanguageFolder_)
{
    sharedLanguageFolder() = DefaultLanguageFolder_;
    auto *editor = new TTranslate;
    editor->TranslateType = TranslateConstants;
    // The origin list is not kept: BuildConstantItems reads its words once, below.
    editor->m_translated = TranslateVSCollectConstants_;
    editor->m_fileName = TranslateVSCollectConstants_->Name() + QStringLiteral(".ini");
    editor->DefaultLanguageFolder = DefaultLanguageFolder_;
    editor->setWindowTitle(editor->windowTitle() + QStringLiteral(" - ")
                           + TranslateVSCollectConstants_->Name() + QStringLiteral(".ini"));
    // Must follow the assignment of m_translated, whose Name() prefixes every item name.
    editor->BuildConstantItems(*TranslateVSCollectConstants_origin_);
    editor->tmFirstLoad->start();
    editor->show();
    return editor;
}

void TTranslate::BuildConstantItems(const TVSCollectConstants &origin)
{
    // The first item is the list's own name with no text. Each word then becomes an item named
    // list name, underscore, key: key "Yes" in list "Msg" gives "Msg_Yes". A word with a blank
    // name or value is left out.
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
    // LoadRows reads both source and target words with this same list, so their positions line up.
    return TranslateType == TranslateForm ? m_formItems : lsCollectConstants;
}

void TTranslate::LoadLanguages()
{
    // Each step goes ahead even when the one before it failed.
    for (void (TTranslate::*step)() :
         {&TTranslate::ScanLanguages, &TTranslate::FillSourceLanguages,
          &TTranslate::FillTargetLanguages}) {
        try {
            (this->*step)();
        } catch (...) {
        }
    }
}

void TTranslate::ScanLanguages()
{
    // Entry 0 is always the base language: an empty folder name, the language root as its path and
    // no ini file of its own. Other code recognises it by index 0 or by the empty Folder.
    m_languages.clear();
    const QString folder = TTranslate::LanguageFolder(TranslationPath());
    m_languages.append({QString(), folder, QStringLiteral("Български"), QString(), nullptr});
    try {
        // With Unsorted, both boxes list the languages in the order the directory listing returns
        // them.
        const QStringList entries =
            QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                   QDir::Unsorted);
        for (const QString &name : entries) {
            const QString fullPath = folder + name;
            const QString information =
                fullPath + QDir::separator() + QStringLiteral("information.ini");
            // Only a folder holding an information.ini with a non-blank caption counts as a
            // language; plain files and other folders are skipped.
            if (!QFileInfo(information).isFile())
                continue;
            const QString caption = ProfileIni::read(information, QStringLiteral("settings"),
                                                     QStringLiteral("language"));
            if (IsBlankText(caption))
                continue;
            // iniFilePath is this object's file inside that language's folder, for example
            // Language\en\TfmMain.ini.
            m_languages.append({name, fullPath, caption,
                                fullPath + QDir::separator() + m_fileName, nullptr});
        }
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
    // Starts at 1, so the base language is never a target; box item k holds language k + 1.
    for (int i = 1; i < m_languages.size(); ++i)
        ui->ComboBox2->addItem(m_languages.at(i).Caption, i);
    // No target is chosen until one is found below.
    ui->ComboBox2->setCurrentIndex(-1);
    // With exactly one other language, it is chosen without asking.
    if (ui->ComboBox2->count() == 1) {
        ui->ComboBox2->setCurrentIndex(0);
        LoadRows();
        return;
    }
    if (ui->ComboBox2->count() == 0)
        return;
    // With more than one, the folder recorded under [language] selected in the root's
    // information.ini is looked up case-insensitively; when none matches, no target is chosen.
    const QString selected = ProfileIni::read(
        TTranslate::LanguageFolder(TranslationPath()) + QStringLiteral("information.ini"),
        QStringLiteral("language"), QStringLiteral("selected"));
    for (int i = 0; i < m_languages.size(); ++i) {
        if (m_languages.at(i).Folder.compare(selected, Qt::CaseInsensitive) == 0) {
            // A blank selection matches the base language, which is no target.
            if (i > 0) {
                // Box position i - 1 holds language i, because the target box starts at language
                // 1.
                ui->ComboBox2->setCurrentIndex(i - 1);
                LoadRows();
            }
            return;
        }
    }
}

const TLanguageInfo *TTranslate::chosenLanguage(const QComboBox *box) const
{
    // Returns null when nothing is chosen or when the stored index falls outside the current list.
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
        // Only a form in the base language uses the words copied at Execute. A constant list, or
        // any other source language, is read from a file; for the base language that file is
        // default.ini in the root.
        if (TranslateType == TranslateForm && source->Folder.isEmpty()) {
            sourceList = m_formBaseWords ? &*m_formBaseWords : nullptr;
        } else {
            const QString file = source->Folder.isEmpty()
                                     ? TTranslate::LanguageFolder(TranslationPath())
                                           + QStringLiteral("default.ini")
                                     : source->iniFilePath;
            // Source and target are read with the same item list, so word i of each names the same
            // item and the loop below pairs them by index.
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
                              target ? target->Caption : QString());

    QList<TTranslationRow> rows;
    if (sourceList) {
        for (int i = 0; i < sourceList->list_words.size(); ++i) {
            const TLangInfo &word = sourceList->list_words.at(i);
            // Captions never changed from the component's name are no text to translate.
            if (IsBlankText(word.text) || word.text == word.name)
                continue;
            // The id is the word's position in the source list. The grid's highlight tracks rows
            // by this id.
            TTranslationRow row{word.name, word.text, QString(), QString(), i};
            // A target list shorter than the source leaves that row's translation blank.
            if (targetWords && i < targetWords->list_words.size()) {
                row.SecondName = targetWords->list_words.at(i).name;
                row.SecondText = targetWords->list_words.at(i).value;
            }
            rows.append(row);
        }
    }
    // Set before the rows arrive: while no target is chosen, the model refuses edits and signals
    // editRefused.
    m_rowsModel->setTargetChosen(target != nullptr);
    m_rowsModel->setRows(std::move(rows));
    m_filter->sort(TTranslationRowsModel::FirstTextColumn, Qt::AscendingOrder);
    // Puts the current cell on the first row's translation column, where F2 opens the editor.
    if (m_filter->rowCount() > 0)
        DBGridEh1->setCurrentIndex(
            DBGridEh1->model()->index(0, TTranslationRowsModel::SecondTextColumn));
    DBGridEh1->setUpdatesEnabled(true);
}

void TTranslate::ApplyRowFilter()
{
    m_filter->setCriteria(ui->CheckBox1->isChecked(), ui->Edit1->text(),
                          ui->rbSearchExact->isChecked());
    // The filter applies when the search text is non-blank or the check box is ticked; with both
    // off, every row shows.
    m_filter->setFiltered(!(IsBlankText(ui->Edit1->text()) && !ui->CheckBox1->isChecked()));
}

int TTranslate::sourceRow(const QModelIndex &gridIndex) const
{
    // The grid shows the filter's rows under its own columns.
    return m_filter->mapToSource(m_filter->index(gridIndex.row(), 0)).row();
}

void TTranslate::cancelCellEdit()
{
    // RevertModelCache drops the typed text; an editor already hidden is left alone.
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
        // With no current row, message "002" is shown as a warning.
        if (!current.isValid())
            throw VelmarError(TVSCollectConstants::GetValue(Constant, QStringLiteral("002")));
        const int source = sourceRow(current);
        const TTranslationRow &row = m_rowsModel->row(source);
        QString translation = row.SecondText;
        // The modal editor changes translation only when it is accepted with an edited text.
        TfmTranslateForm_editRow::execute(row.firstText, translation);
        // Written through the model only when it changed, so a dialog closed unchanged leaves the
        // row untouched.
        if (translation != row.SecondText)
            m_rowsModel->setData(m_rowsModel->index(source, TTranslationRowsModel::SecondTextColumn),
                                 translation, Qt::EditRole);
    } catch (const VelmarError &error) {
        QMessageBox::warning(this, windowTitle(), error.message());
    }
}

void TTranslate::warnAboutPlaceholders()
{
    QStringList differing;
    // Checks every row of the model, filtered out or not; blank translations are skipped.
    for (int i = 0; i < m_rowsModel->rowCount(); ++i) {
        const TTranslationRow &row = m_rowsModel->row(i);
        if (!IsBlankText(row.SecondText)
            && markerCounts(row.firstText) != markerCounts(row.SecondText))
            differing.append(row.firstText);
    }
    if (differing.isEmpty())
        return;
    // At most ten texts are listed: with 13 differing rows, ten are shown and then "... (13)".
    const qsizetype shown = qMin<qsizetype>(differing.size(), 10);
    QString text = QStringLiteral("Тези преводи нямат същите \"%s\", \"%d\", \"%S\" и \"&\" като "
                                  "оригиналния текст; преводите се записват въпреки това:\n\n")
                   + differing.first(shown).join(u'\n');
    if (differing.size() > shown)
        text += QStringLiteral("\n... (%1)").arg(differing.size());
    // Only a warning: the save goes on afterwards.
    QMessageBox::warning(this, windowTitle(), text);
}

void TTranslate::SaveTranslations()
{
    const TLanguageInfo *target = chosenLanguage(ui->ComboBox2);
    // With no target nothing is written; the buttons' handlers still go on to apply the texts.
    if (!target)
        return;
    warnAboutPlaceholders();

    const bool wasFiltered = m_filter->isFiltered();
    DBGridEh1->setUpdatesEnabled(false);
    // The filter is lifted so every row is written, not only the rows on show.
    m_filter->setFiltered(false);
    // The guard runs when the save returns or throws. It restores the filter and repaints, then
    // rescans the languages and reloads the rows from the files just written.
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
        // Each row writes its target item name as key and its translation as value, both encoded,
        // under the section named by TranslateSection.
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

void TTranslate::AdvGlowButton2Click()
{
    try {
        DBGridEh1->setFocus(); // an open cell editor commits its text
        SaveTranslations();
        applySavedTranslations();
    } catch (const VelmarError &error) {
        QMessageBox::critical(this, windowTitle(), error.message());
    }
}

void TTranslate::AdvGlowButton1Click()
{
    try {
        DBGridEh1->setFocus();
        // The window closes only when saving and applying both finished without a VelmarError;
        // after one, it stays open with the message.
        SaveTranslations();
        applySavedTranslations();
        close();
    } catch (const VelmarError &error) {
        QMessageBox::critical(this, windowTitle(), error.message());
    }
}

void TTranslate::AdvGlowButton3Click()
{
    try {
        DBGridEh1->setFocus();
        SaveTranslations();
        applySavedTranslations();
        // Saved first, because LoadLanguages rebuilds every row from the files and unsaved typing
        // would be lost.
        TfmTranslateForm_addLanguage::Execute();
        LoadLanguages();
    } catch (const VelmarError &error) {
        QMessageBox::critical(this, windowTitle(), error.message());
    }
}

void TTranslate::updateTranslatedCount()
{
    int translated = 0;
    for (int i = 0; i < m_rowsModel->rowCount(); ++i)
        translated += !IsBlankText(m_rowsModel->row(i).SecondText);
    m_translatedCount->setText(chosenLanguage(ui->ComboBox2)
                                   ? QStringLiteral("%1 / %2").arg(translated).arg(m_rowsModel->rowCount())
                                   : QString());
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
        // filterIndex is counted from 1 here; any value outside 1 to 5 exports nothing.
        if (chosen < 1 || chosen > int(std::size(Formats)))
            return;
        const TGridExportFormat format = Formats[chosen - 1];
        // The file name gets the extension that matches the chosen format.
        DBGridEh1->exportTo(exportFileName(SaveDialog1->fileName(), exportExtension(format)),
                            format, DBGridEh1->isEverythingSelected());
    } catch (const VelmarError &error) {
        QMessageBox::critical(this, windowTitle(), error.message());
    }
}
