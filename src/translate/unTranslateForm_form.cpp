/*
 * Applies a form's translations to its window title and its named components, reading them from a
 * file chosen by the form's class name under the given language path. Translate_form finds the
 * file and wraps it in a FormTranslation reader. It then walks the form's listed components and
 * matches each one by its case-folded name against a map built from the form's children.
 * translateComponent picks the first widget kind that fits and rewrites that component's texts,
 * passing each present text as the fallback. Keys are the component's object name, sometimes
 * joined by an underscore to an item's text, a field name or a group id.
 */
#include "unTranslateForm.h"

#include "FormComponents.h"
#include "VSCollectConstants.h"
#include "VSForms.h"
#include "controls/treeviewnow.h"
#include "platform/ProfileIni.h"
#include "widgets/AdvGlassButton.h"
#include "widgets/AdvGlowButton.h"
#include "widgets/DBGridEh.h"
#include "widgets/FileDialogs.h"
#include "widgets/ListView.h"
#include "widgets/RadioGroup.h"
#include "widgets/VclKinds.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Reads the translations of one form's file; every read falls back to the text at hand.
class FormTranslation
{
public:
    // The ini file is opened once and kept for the reader's whole life, so one Translate_form call
    // reads every key from the same file.
    explicit FormTranslation(const QString &file)
        : m_ini(file)
    {
    }
    QString operator()(const QString &key, const QString &current) const
    {
        return ReadTranslation(m_ini, m_section, key, current);
    }

private:
    const ProfileIni m_ini;
    // Every key is looked up in this one section, whose name TTranslate supplies.
    const QString m_section = TTranslate::TranslateSection.toString();
};

// Applies one component's translations; the kinds are tried in this order and the first that
// fits decides. Item keys are built from the items' present texts.
void translateComponent(const FormTranslation &tr, QObject *component)
{
    const QString name = component->objectName();
    // For a component named cbKind and an item Daily, sub gives cbKind_Daily; the item part is the
    // item's text as it stands before the translation.
    const auto sub = [&name](const QString &item) { return name + u'_' + item; };

    // A component that fits none of the kinds below is left untouched.
    if (auto *label = qobject_cast<QLabel *>(component)) {
        label->setText(tr(name, label->text()));
    } else if (auto *grid = qobject_cast<TDBGridEh *>(component)) {
        // Column keys are built from the field name, not the title, so a retitled column keeps its
        // key: field PRICE in grid gr reads gr_column_PRICE.
        for (int i = 0; i < grid->columnCount(); ++i)
            grid->setColumnTitle(i, tr(name + QStringLiteral("_column_") + grid->columnFieldName(i),
                                       grid->columnTitle(i)));
    } else if (auto *constants = qobject_cast<TVSCollectConstants *>(component)) {
        // Taken by reference, so the values are replaced inside the component while its keys stay
        // as they were.
        TStringDictionary &words = constants->Words();
        for (qsizetype i = 0; i < words.count(); ++i)
            words.setValueAt(i, tr(sub(words.keyAt(i)), words.valueAt(i)));
    } else if (auto *radioGroup = qobject_cast<TRadioGroup *>(component)) {
        radioGroup->setTitle(tr(name, radioGroup->title()));
        for (int i = 0; i < radioGroup->count(); ++i)
            radioGroup->setItem(i, tr(sub(radioGroup->item(i)), radioGroup->item(i)));
    } else if (auto *combo = qobject_cast<QComboBox *>(component)) {
        for (int i = 0; i < combo->count(); ++i)
            combo->setItemText(i, tr(name + QStringLiteral("_Item_") + combo->itemText(i),
                                     combo->itemText(i)));
        // After the renaming, the first item becomes current; an empty combo gets -1, meaning no
        // current item.
        combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    } else if (auto *tabs = qobject_cast<QTabBar *>(component)) {
        for (int i = 0; i < tabs->count(); ++i)
            tabs->setTabText(i, tr(name + QStringLiteral("_Tab_") + tabs->tabText(i),
                                   tabs->tabText(i)));
        // The current tab is set back to the first only when a tab exists.
        if (tabs->count() > 0)
            tabs->setCurrentIndex(0);
    } else if (auto *button = qobject_cast<QAbstractButton *>(component);
               button && (qobject_cast<QPushButton *>(button) || qobject_cast<QCheckBox *>(button)
                          || qobject_cast<QToolButton *>(button)
                          || qobject_cast<QRadioButton *>(button))) {
        // Glow, glass, bitmap and push buttons, check boxes, tool and radio buttons alike.
        button->setText(tr(name, button->text()));
    } else if (auto *page = qobject_cast<QWidget *>(component);
               page && VclKinds::tabSheetOwner(*page)) {
        // A tab sheet's caption lives in its owner's tab bar, so the text is read and written
        // through the owner at the page's index.
        QTabWidget *owner = VclKinds::tabSheetOwner(*page);
        const int index = owner->indexOf(page);
        owner->setTabText(index, tr(name, owner->tabText(index)));
    } else if (auto *action = qobject_cast<QAction *>(component)) {
        action->setText(tr(name, action->text()));
    } else if (auto *group = qobject_cast<QGroupBox *>(component)) {
        group->setTitle(tr(name, group->title()));
    } else if (auto *edit = qobject_cast<QLineEdit *>(component)) {
        // The text is set before the hint, so a buttoned edit's hint picks up the translated text.
        edit->setText(tr(name, edit->text()));
        // A buttoned edit shows its text as its hint; an edit has a hint of its own.
        edit->setToolTip(VclKinds::isButtonedEdit(*edit) ? edit->text()
                                                         : tr(name, edit->toolTip()));
    } else if (auto *dialog = qobject_cast<TOpenDialog *>(component)) {
        dialog->setTitle(tr(name, dialog->title()));
        // The filter uses its own key, the name followed by _Filter, so it is stored apart from
        // the title.
        dialog->setFilter(tr(name + QStringLiteral("_Filter"), dialog->filter()));
    } else if (auto *tree = qobject_cast<QTreeWidget *>(component)) {
        // The iterator visits items at every depth, so nested nodes are translated too; only
        // column 0 is touched.
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            (*it)->setText(0, tr(sub((*it)->text(0)), (*it)->text(0)));
    } else if (auto *treeCombo = qobject_cast<TTreeCombo *>(component)) {
        treeCombo->setText(tr(name, treeCombo->text()));
        // As with the open dialog, the filter text is stored under the name followed by _Filter.
        treeCombo->setFilterText(tr(name + QStringLiteral("_Filter"), treeCombo->filterText()));
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(component)) {
        memo->setPlainText(tr(name, memo->toPlainText()));
    } else if (auto *list = qobject_cast<QListWidget *>(component)) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setText(tr(sub(list->item(i)->text()), list->item(i)->text()));
    } else if (auto *listView = qobject_cast<TListView *>(component)) {
        // Item captions are keyed by their present text, as in the plain list above.
        for (int i = 0; i < listView->itemCount(); ++i)
            listView->setItemCaption(i, tr(sub(listView->itemCaption(i)),
                                            listView->itemCaption(i)));
        for (int i = 0; i < listView->groupCount(); ++i) {
            // Group headers are keyed by group id rather than by text: group 3 of list view lv
            // reads lv_GR_3.
            const QString key = name + QStringLiteral("_GR_")
                                + QString::number(listView->groupId(i));
            listView->setGroupHeader(i, tr(key, listView->groupHeader(i)));
        }
    }
}

} // namespace

void TTranslate::Translate_form(TVSForm *form, const QString &LanguagePath)
{
    try {
        // The file is named after the form's class: a form of class TMainForm looks for
        // TMainForm.ini under LanguagePath.
        const QString file = TranslationFile(LanguagePath, form->ClassName() + QStringLiteral(".ini"));
        // When no file is found, the form keeps every text it has.
        if (file.isEmpty())
            return;
        const FormTranslation tr(file);
        // The map is built once, so each listed component is found without searching the form's
        // children again.
        const QHash<QString, QObject *> components = FormComponents::byName(form);
        for (const TComponentInfo &entry : form->listComponents()) {
            // The form itself appears among its listed components; its translatable text is the
            // window title.
            if (entry.Name == form->objectName()) {
                form->setWindowTitle(tr(entry.Name, form->windowTitle()));
                continue;
            }
            // The name is case-folded before the look-up; a listed name with no matching child is
            // skipped.
            if (QObject *component = components.value(entry.Name.toCaseFolded()))
                translateComponent(tr, component);
        }
    } catch (...) {
        // Translating a form never fails loudly: what was translated stays.
    }
}
