#pragma once

#include "TranslationLanguages.h"
#include "Translator.h"
#include "VSForms.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTimer;
class TTranslationRowsFilter;
class TTranslationRowsModel;
class TVSCollectConstants;
namespace Ui {
class TTranslate;
}

// The translation editor: a window in which the texts of one form, or the words of one
// constant list, are translated from a source language into a target language and saved into
// the target language's file. Its class routines, those of TTranslator, put the selected
// language onto live objects and need no window.
class TTranslate : public TVSForm, public TTranslator
{
    Q_OBJECT

public:
    enum { TranslateForm = 1, TranslateConstants = 2 };

    // Opens a modeless editor on the form's texts, or on a constant list (its untranslated
    // origin gives keys and base texts), and returns at once. Either sets the default language
    // folder that every editor window shares.
    static TTranslate *Execute(TVSForm *TranslateForm_, const QString &DefaultLanguageFolder_);
    static TTranslate *Execute(TVSCollectConstants *TranslateVSCollectConstants_origin_,
                               TVSCollectConstants *TranslateVSCollectConstants_,
                               const QString &DefaultLanguageFolder_);

    explicit TTranslate(QWidget *parent = nullptr);
    ~TTranslate() override;

    // Both bases have a LanguageFolder: on the editor the name means the class routine, which
    // works the folder out of a given path; the editor's own is TVSForm::LanguageFolder().
    using TTranslator::LanguageFolder;

    // The list holding the messages "001" and "002"; none is attached in the installer.
    TVSCollectConstants *Constant = nullptr;

    const QList<TLanguageInfo> &list_Language() const { return m_languages; }
    TTranslationRowsFilter *rows() const { return m_filter; }

protected:
    void PrepareTranslation() override;

private:
    void addButtonIcons();
    void addGrid();
    void addCountLine();
    void postTypedTranslations();
    void connectRows();
    void connectControls();
    void addEditActions();
    void showEditor();
    void BuildConstantItems(const TVSCollectConstants &origin);
    void LoadLanguages();
    // Runs one step of loading the languages or the rows; a failure is shown, and the editor
    // goes on with what it has.
    void loadStep(void (TTranslate::*step)());
    void ScanLanguages();
    void FillSourceLanguages();
    void FillTargetLanguages();
    void LoadRows();
    void ApplyRowFilter();
    void EditCurrentRow();
    void SaveTranslations();
    void ExportGrid();
    void applySavedTranslations();
    // Saves the translations and puts them onto the edited object; `then` follows only when
    // that went well. A failure of either is shown.
    void saveAndApply(const std::function<void()> &then = {});
    void rowPosted();
    void updateCounts();
    void showMessage(const QString &key);
    void cancelCellEdit();
    int sourceRow(const QModelIndex &gridIndex) const;
    const QList<TComponentInfo> &itemList() const;
    const TLanguageInfo *chosenLanguage(const class QComboBox *box) const;
    void AdvGlowButton1Click();
    void AdvGlowButton2Click();
    void AdvGlowButton3Click();

    std::unique_ptr<Ui::TTranslate> ui;
    // The edited object may go before the editor does (a message box closed while its editor
    // is open): what the editor reads of it is copied when it opens, and the saved texts are
    // put back only onto an object that still exists.
    QPointer<TVSForm> m_translateForm;
    QPointer<TVSCollectConstants> m_translated;
    QString m_fileName;                    // the edited object's translation file name
    QList<TComponentInfo> m_formItems;     // the form's registered items
    std::optional<TTranslateInformation> m_formBaseWords; // the form's base-language words
    QList<TComponentInfo> lsCollectConstants;
    int TranslateType = TranslateForm;
    QString DefaultLanguageFolder;
    QList<TLanguageInfo> m_languages;
    int selecting_row = -1;
    TTranslationRowsModel *m_rowsModel;
    TTranslationRowsFilter *m_filter;
    class TDBGridEh *DBGridEh1;
    class TSaveDialog *SaveDialog1;
    QString m_noTargetTitle; // the translations' column's title while no language is chosen
    class QLabel *m_noLanguageLabel = nullptr;
    class QLabel *m_translatedLabel = nullptr;
    class QLabel *m_translatedCount;
    class QLabel *m_markersDifferLabel = nullptr;
    class QLabel *m_markersDifferCount;
    QPointer<class QLineEdit> m_cellEditor;
    QTimer *tmFirstLoad;
    QTimer *tmPost;
};
