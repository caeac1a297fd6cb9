#include "FormComponents.h"

#include "TranslationCodec.h"
#include "VSCollectConstants.h"
#include "VSForms.h"
#include "controls/treeviewnow.h"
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
#include <vector>

namespace {

// How one item of a component takes part in registration. Translation puts a new text onto
// every item that has a setter, registered or not.
enum class Entry {
    Heading,      // registered at once; no text shows it, so it has no setter
    AtOnce,       // registered whatever its text
    SubItem,      // registered when its key and its text are both non-blank
    Pending,      // registered when its key and text are non-blank and differ
    Unregistered, // translated under a key that the editor does not offer
};

using Setter = std::function<void(const QString &)>;

// Receives a component's items in order, each as (entry, key, present text, setter).
class Items
{
public:
    virtual ~Items() = default;
    virtual void item(Entry entry, const QString &key, const QString &text, const Setter &set) = 0;
    // What a component needs once its items are translated (a selection moved to the first
    // item); registration has no use for it.
    virtual void afterTranslation(const std::function<void()> &step) = 0;
};

// A component's own text is keyed by its name; an item inside it by the name, an infix and the
// item's text at the time of the call.
QString itemKey(const QString &name, const QString &item)
{
    return name + u'_' + item;
}

void labelItems(QLabel &label, const QString &name, Items &items)
{
    items.item(Entry::Pending, name, label.text(), [&](const QString &t) { label.setText(t); });
}

void gridItems(TDBGridEh &grid, const QString &name, Items &items)
{
    items.item(Entry::Heading, name, QString(), {});
    for (int i = 0; i < grid.columnCount(); ++i)
        items.item(Entry::SubItem, name + QStringLiteral("_column_") + grid.columnFieldName(i),
                   grid.columnTitle(i), [&, i](const QString &t) { grid.setColumnTitle(i, t); });
}

void constantsItems(TVSCollectConstants &constants, const QString &name, Items &items)
{
    items.item(Entry::Heading, name, QString(), {});
    TStringDictionary &words = constants.Words();
    for (qsizetype i = 0; i < words.count(); ++i)
        items.item(Entry::SubItem, itemKey(name, words.keyAt(i)), words.valueAt(i),
                   [&, i](const QString &t) { words.setValueAt(i, t); });
}

void radioGroupItems(TRadioGroup &group, const QString &name, Items &items)
{
    items.item(Entry::AtOnce, name, group.title(), [&](const QString &t) { group.setTitle(t); });
    for (int i = 0; i < group.count(); ++i)
        items.item(Entry::SubItem, itemKey(name, group.item(i)), group.item(i),
                   [&, i](const QString &t) { group.setItem(i, t); });
}

void comboItems(QComboBox &combo, const QString &name, Items &items)
{
    items.item(Entry::Heading, name, QString(), {});
    // A combo box tagged with the lowest integer keeps its items out of the editor; a file that
    // names them still translates them.
    const Entry entry =
        combo.property("Tag").toInt() == INT_MIN ? Entry::Unregistered : Entry::SubItem;
    for (int i = 0; i < combo.count(); ++i)
        items.item(entry, name + QStringLiteral("_Item_") + combo.itemText(i), combo.itemText(i),
                   [&, i](const QString &t) { combo.setItemText(i, t); });
    items.afterTranslation([&] { combo.setCurrentIndex(combo.count() > 0 ? 0 : -1); });
}

void tabControlItems(QTabBar &tabs, const QString &name, Items &items)
{
    items.item(Entry::Heading, name, QString(), {});
    for (int i = 0; i < tabs.count(); ++i)
        items.item(Entry::SubItem, name + QStringLiteral("_Tab_") + tabs.tabText(i),
                   tabs.tabText(i), [&, i](const QString &t) { tabs.setTabText(i, t); });
    items.afterTranslation([&] {
        if (tabs.count() > 0)
            tabs.setCurrentIndex(0);
    });
}

// Actions and menu items alike.
void actionItems(QAction &action, const QString &name, Items &items)
{
    items.item(Entry::Pending, name, action.text(), [&](const QString &t) { action.setText(t); });
}

void editItems(QLineEdit &edit, const QString &name, Items &items)
{
    const Setter setText = [&](const QString &t) {
        edit.setText(t);
    };
    if (VclKinds::isButtonedEdit(edit)) {
        // A buttoned edit shows its text as its hint.
        items.item(Entry::Pending, name, edit.text(), setText);
        items.afterTranslation([&] { edit.setToolTip(edit.text()); });
        return;
    }
    // An edit offers its hint for translation, never what was typed into it; a translation
    // replaces both.
    items.item(Entry::Unregistered, name, edit.text(), setText);
    items.item(Entry::Pending, name, edit.toolTip(), [&](const QString &t) { edit.setToolTip(t); });
}

// Glow, glass, bitmap and push buttons, check boxes, tool and radio buttons.
void buttonItems(QAbstractButton &button, const QString &name, Items &items)
{
    items.item(Entry::Pending, name, button.text(), [&](const QString &t) { button.setText(t); });
}

bool isTabSheet(const QObject &component)
{
    const auto *page = qobject_cast<const QWidget *>(&component);
    return page && VclKinds::tabSheetOwner(*page);
}

void tabSheetItems(QWidget &page, const QString &name, Items &items)
{
    QTabWidget *owner = VclKinds::tabSheetOwner(page);
    const int index = owner->indexOf(&page);
    items.item(Entry::Pending, name, owner->tabText(index),
               [=](const QString &t) { owner->setTabText(index, t); });
}

void groupBoxItems(QGroupBox &group, const QString &name, Items &items)
{
    items.item(Entry::Pending, name, group.title(), [&](const QString &t) { group.setTitle(t); });
}

void dialogItems(TOpenDialog &dialog, const QString &name, Items &items)
{
    items.item(Entry::AtOnce, name, dialog.title(), [&](const QString &t) { dialog.setTitle(t); });
    items.item(Entry::AtOnce, name + QStringLiteral("_Filter"), dialog.filter(),
               [&](const QString &t) { dialog.setFilter(t); });
}

void treeViewItems(QTreeWidget &tree, const QString &name, Items &items)
{
    items.item(Entry::Heading, name, name, {});
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        QTreeWidgetItem *node = *it;
        items.item(Entry::SubItem, itemKey(name, node->text(0)), node->text(0),
                   [=](const QString &t) { node->setText(0, t); });
    }
}

void treeComboItems(TTreeCombo &combo, const QString &name, Items &items)
{
    items.item(Entry::AtOnce, name, combo.text(), [&](const QString &t) { combo.setText(t); });
    items.item(Entry::AtOnce, name + QStringLiteral("_Filter"), combo.filterText(),
               [&](const QString &t) { combo.setFilterText(t); });
}

void memoItems(QPlainTextEdit &memo, const QString &name, Items &items)
{
    items.item(Entry::AtOnce, name, memo.toPlainText(),
               [&](const QString &t) { memo.setPlainText(t); });
}

void listBoxItems(QListWidget &list, const QString &name, Items &items)
{
    items.item(Entry::Heading, name, name, {});
    for (int i = 0; i < list.count(); ++i) {
        QListWidgetItem *item = list.item(i);
        items.item(Entry::SubItem, itemKey(name, item->text()), item->text(),
                   [=](const QString &t) { item->setText(t); });
    }
}

void listViewItems(TListView &view, const QString &name, Items &items)
{
    items.item(Entry::Heading, name, name, {});
    for (int i = 0; i < view.itemCount(); ++i)
        items.item(Entry::SubItem, itemKey(name, view.itemCaption(i)), view.itemCaption(i),
                   [&, i](const QString &t) { view.setItemCaption(i, t); });
    // A group with a negative id is no group the editor offers.
    for (int i = 0; i < view.groupCount(); ++i)
        items.item(view.groupId(i) >= 0 ? Entry::AtOnce : Entry::Unregistered,
                   name + QStringLiteral("_GR_") + QString::number(view.groupId(i)),
                   view.groupHeader(i), [&, i](const QString &t) { view.setGroupHeader(i, t); });
}

enum class Font { Switched, Kept };

// One kind of component: which objects are of it, whether the base form switches their font,
// and their items.
struct Kind
{
    std::function<bool(const QObject &)> matches;
    Font font;
    std::function<void(QObject &, const QString &name, Items &)> items;
};

template <typename T, typename ItemsOf> Kind kind(Font font, ItemsOf itemsOf)
{
    return {[](const QObject &c) { return qobject_cast<const T *>(&c) != nullptr; }, font,
            [itemsOf](QObject &c, const QString &name, Items &items) {
                itemsOf(static_cast<T &>(c), name, items);
            }};
}

// The kinds in the order they are tried; the first that fits decides. Registration, translation
// and the font switch all go by this one table, so a kind cannot be registered and left
// untranslated. The order matters only where one object fits two kinds: the radio group is a
// group box, the glow and glass buttons are push buttons (VclKinds.h), and any page of a tab
// widget is a tab sheet.
const std::vector<Kind> &kinds()
{
    static const std::vector<Kind> table{
        kind<QLabel>(Font::Switched, labelItems),
        kind<TDBGridEh>(Font::Switched, gridItems),
        kind<TVSCollectConstants>(Font::Kept, constantsItems),
        kind<TRadioGroup>(Font::Switched, radioGroupItems),
        kind<QComboBox>(Font::Switched, comboItems),
        kind<QTabBar>(Font::Switched, tabControlItems),
        kind<QAction>(Font::Kept, actionItems),
        kind<QLineEdit>(Font::Switched, editItems),
        kind<QPushButton>(Font::Switched, buttonItems),
        kind<QCheckBox>(Font::Switched, buttonItems),
        Kind{isTabSheet, Font::Switched,
             [](QObject &c, const QString &name, Items &items) {
                 tabSheetItems(static_cast<QWidget &>(c), name, items);
             }},
        kind<QToolButton>(Font::Kept, buttonItems),
        kind<QGroupBox>(Font::Switched, groupBoxItems),
        kind<QRadioButton>(Font::Switched, buttonItems),
        kind<TOpenDialog>(Font::Kept, dialogItems),
        kind<QTreeWidget>(Font::Switched, treeViewItems),
        kind<TTreeCombo>(Font::Switched, treeComboItems),
        kind<QPlainTextEdit>(Font::Switched, memoItems),
        kind<QListWidget>(Font::Switched, listBoxItems),
        kind<TListView>(Font::Switched, listViewItems),
    };
    return table;
}

const Kind *kindOf(const QObject &component)
{
    for (const Kind &kind : kinds()) {
        if (kind.matches(component))
            return &kind;
    }
    return nullptr;
}

// Collects the items of a form: each key once, sub-items only with a key and a text, and a
// component's own caption only when it says more than the component's name. A kind's pending
// item is the only one it registers, so it goes in at once.
class Registry : public Items
{
public:
    void item(Entry entry, const QString &key, const QString &text, const Setter &) override
    {
        switch (entry) {
        case Entry::Heading:
        case Entry::AtOnce:
            add(key, text);
            break;
        case Entry::SubItem:
            if (!IsBlankText(key) && !IsBlankText(text))
                add(key, text);
            break;
        case Entry::Pending:
            if (!IsBlankText(key) && !IsBlankText(text) && key != text)
                add(key, text);
            break;
        case Entry::Unregistered:
            break;
        }
    }
    void afterTranslation(const std::function<void()> &) override {}

    void add(const QString &key, const QString &text)
    {
        if (!m_keys.contains(key)) {
            m_keys.insert(key);
            m_items.append({key, text});
        }
    }
    QList<TComponentInfo> items() const { return m_items; }

private:
    QSet<QString> m_keys;
    QList<TComponentInfo> m_items;
};

// Puts each item's new text in place as soon as the item is named: an item's key is built
// from its text before the text changes.
class ItemTranslator : public Items
{
public:
    explicit ItemTranslator(const FormComponents::Translation &translated)
        : m_translated(translated)
    {
    }
    void item(Entry, const QString &key, const QString &text, const Setter &set) override
    {
        if (set)
            set(m_translated(key, text));
    }
    void afterTranslation(const std::function<void()> &step) override { step(); }

private:
    const FormComponents::Translation &m_translated;
};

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
    // Labels, buttons, edits and the item views; not tool buttons, and no kind at all for
    // rich text areas, panels or pictures.
    const Kind *kind = kindOf(component);
    return kind && kind->font == Font::Switched;
}

QList<TComponentInfo> registerTexts(const TVSForm *form)
{
    Registry registry;
    // The form itself comes first, even with an empty caption.
    registry.add(form->objectName(), form->windowTitle());
    for (QObject *component : of(form)) {
        if (const Kind *kind = kindOf(*component))
            kind->items(*component, component->objectName(), registry);
    }
    return registry.items();
}

void translate(QObject *component, const Translation &translated)
{
    if (const Kind *kind = kindOf(*component)) {
        ItemTranslator translator(translated);
        kind->items(*component, component->objectName(), translator);
    }
}

} // namespace FormComponents
