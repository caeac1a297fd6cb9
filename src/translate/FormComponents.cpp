#include "FormComponents.h"

#include "VSCollectConstants.h"
#include "VSForms.h"
#include "unTranslateForm.h"
#include "controls/treeviewnow.h"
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
#include <QSet>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <climits>
#include <functional>

namespace {

// Collects the items of a form: each key once, sub-items only with a key and a text, and a
// component's own caption only when it says more than the component's name.
class Registry
{
public:
    void atOnce(const QString &key, const QString &text)
    {
        if (!m_keys.contains(key)) {
            m_keys.insert(key);
            m_items.append({key, text});
        }
    }
    void subItem(const QString &key, const QString &text)
    {
        if (!IsBlankText(key) && !IsBlankText(text))
            atOnce(key, text);
    }
    void pending(const QString &key, const QString &text)
    {
        if (!IsBlankText(key) && !IsBlankText(text) && key != text)
            atOnce(key, text);
    }
    QList<TComponentInfo> items() const { return m_items; }

private:
    QSet<QString> m_keys;
    QList<TComponentInfo> m_items;
};

void registerComponent(Registry &registry, QObject *component)
{
    const QString name = component->objectName();
    const auto sub = [&name](const QString &item) { return name + u'_' + item; };

    if (auto *label = qobject_cast<QLabel *>(component)) {
        registry.pending(name, label->text());
    } else if (auto *grid = qobject_cast<TDBGridEh *>(component)) {
        registry.atOnce(name, QString());
        for (int i = 0; i < grid->columnCount(); ++i)
            registry.subItem(name + QStringLiteral("_column_") + grid->columnFieldName(i),
                             grid->columnTitle(i));
    } else if (auto *constants = qobject_cast<TVSCollectConstants *>(component)) {
        registry.atOnce(name, QString());
        const TStringDictionary &words = constants->Words();
        for (qsizetype i = 0; i < words.count(); ++i)
            registry.subItem(sub(words.keyAt(i)), words.valueAt(i));
    } else if (auto *radioGroup = qobject_cast<TRadioGroup *>(component)) {
        registry.atOnce(name, radioGroup->title());
        for (int i = 0; i < radioGroup->count(); ++i)
            registry.subItem(sub(radioGroup->item(i)), radioGroup->item(i));
    } else if (auto *combo = qobject_cast<QComboBox *>(component)) {
        registry.atOnce(name, QString());
        // A combo box tagged with the lowest integer keeps its items in every language.
        if (combo->property("Tag").toInt() != INT_MIN) {
            for (int i = 0; i < combo->count(); ++i)
                registry.subItem(name + QStringLiteral("_Item_") + combo->itemText(i),
                                 combo->itemText(i));
        }
    } else if (auto *tabs = qobject_cast<QTabBar *>(component)) {
        registry.atOnce(name, QString());
        for (int i = 0; i < tabs->count(); ++i)
            registry.subItem(name + QStringLiteral("_Tab_") + tabs->tabText(i), tabs->tabText(i));
    } else if (auto *action = qobject_cast<QAction *>(component)) {
        registry.pending(name, action->text());
    } else if (auto *edit = qobject_cast<QLineEdit *>(component)) {
        // An edit offers its hint for translation, never what was typed into it.
        registry.pending(name, VclKinds::isButtonedEdit(*edit) ? edit->text() : edit->toolTip());
    } else if (auto *button = qobject_cast<QPushButton *>(component)) {
        registry.pending(name, button->text());
    } else if (auto *check = qobject_cast<QCheckBox *>(component)) {
        registry.pending(name, check->text());
    } else if (auto *page = qobject_cast<QWidget *>(component);
               page && VclKinds::tabSheetOwner(*page)) {
        const QTabWidget *owner = VclKinds::tabSheetOwner(*page);
        registry.pending(name, owner->tabText(owner->indexOf(page)));
    } else if (auto *tool = qobject_cast<QToolButton *>(component)) {
        registry.pending(name, tool->text());
    } else if (auto *group = qobject_cast<QGroupBox *>(component)) {
        registry.pending(name, group->title());
    } else if (auto *radio = qobject_cast<QRadioButton *>(component)) {
        registry.pending(name, radio->text());
    } else if (auto *dialog = qobject_cast<TOpenDialog *>(component)) {
        registry.atOnce(name, dialog->title());
        registry.atOnce(name + QStringLiteral("_Filter"), dialog->filter());
    } else if (auto *tree = qobject_cast<QTreeWidget *>(component)) {
        registry.atOnce(name, name);
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            registry.subItem(sub((*it)->text(0)), (*it)->text(0));
    } else if (auto *treeCombo = qobject_cast<TTreeCombo *>(component)) {
        registry.atOnce(name, treeCombo->text());
        registry.atOnce(name + QStringLiteral("_Filter"), treeCombo->filterText());
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(component)) {
        registry.atOnce(name, memo->toPlainText());
    } else if (auto *list = qobject_cast<QListWidget *>(component)) {
        registry.atOnce(name, name);
        for (int i = 0; i < list->count(); ++i)
            registry.subItem(sub(list->item(i)->text()), list->item(i)->text());
    } else if (auto *listView = qobject_cast<TListView *>(component)) {
        registry.atOnce(name, name);
        for (int i = 0; i < listView->itemCount(); ++i)
            registry.subItem(sub(listView->itemCaption(i)), listView->itemCaption(i));
        for (int i = 0; i < listView->groupCount(); ++i) {
            if (listView->groupId(i) >= 0)
                registry.atOnce(name + QStringLiteral("_GR_") + QString::number(listView->groupId(i)),
                                listView->groupHeader(i));
        }
    }
}

} // namespace

namespace FormComponents {

QObjectList of(const QObject *form)
{
    QObjectList components;
    const std::function<void(const QObject *)> walk = [&](const QObject *parent) {
        for (QObject *child : parent->children()) {
            // A base form inside another (a grid's find dialog) is a form of its own: it
            // registers and translates its components itself.
            if (qobject_cast<TVSForm *>(child))
                continue;
            const QString name = child->objectName();
            if (!name.isEmpty() && !name.startsWith(QStringLiteral("qt_")))
                components.append(child);
            walk(child);
        }
    };
    walk(form);
    return components;
}

QHash<QString, QObject *> byName(const QObject *form)
{
    QHash<QString, QObject *> components;
    for (QObject *component : of(form)) {
        const QString name = component->objectName().toCaseFolded();
        if (!components.contains(name))
            components.insert(name, component);
    }
    return components;
}

bool takesFontSwitch(const QWidget &component)
{
    // Labels, buttons, edits and the item views; not rich text areas, panels or pictures.
    const QObject *c = &component;
    return qobject_cast<const QLabel *>(c) || qobject_cast<const TDBGridEh *>(c)
           || qobject_cast<const QComboBox *>(c)
           || qobject_cast<const QTabBar *>(c) || qobject_cast<const QPushButton *>(c)
           || qobject_cast<const QLineEdit *>(c) || qobject_cast<const QCheckBox *>(c)
           || qobject_cast<const QGroupBox *>(c) || qobject_cast<const QRadioButton *>(c)
           || qobject_cast<const QTreeWidget *>(c) || qobject_cast<const TTreeCombo *>(c)
           || qobject_cast<const QPlainTextEdit *>(c) || qobject_cast<const QListWidget *>(c)
           || qobject_cast<const TListView *>(c) || VclKinds::tabSheetOwner(component);
}

QList<TComponentInfo> registerTexts(const TVSForm *form)
{
    Registry registry;
    // The form itself comes first, even with an empty caption.
    registry.atOnce(form->objectName(), form->windowTitle());
    for (QObject *component : of(form))
        registerComponent(registry, component);
    return registry.items();
}

} // namespace FormComponents
