#pragma once

// Which Qt class stands for each component kind that the form designs, the font switch, the
// registration of translatable texts and the form translation talk about.
//
//   kind                 Qt class                               its caption or text
//   -------------------  -------------------------------------  ------------------------------
//   label                QLabel                                 text()
//   edit                 QLineEdit without actions              text(), toolTip() as the hint
//   buttoned edit        QLineEdit with actions (see below)     text(), toolTip() as the hint
//   memo                 QPlainTextEdit                         toPlainText()
//   combo box            QComboBox                              itemText(i)
//   tab control          QTabBar                                tabText(i)
//   tab sheet            a page of a QTabWidget (see below)     the tab's tabText()
//   check box            QCheckBox                              text()
//   radio button         QRadioButton                           text()
//   group box            QGroupBox                              title()
//   push button          QPushButton                            text()
//   bitmap button        QPushButton with an icon               text()
//   tool button          QToolButton                            text()
//   tree view            QTreeWidget                            item text of column 0
//   list box             QListWidget                            item text
//   action               QAction                                text()
//   menu item            QAction shown in a QMenu               text()
//   glow button          TAdvGlowButton (AdvGlowButton.h)       text()
//   glass button         TAdvGlassButton (AdvGlassButton.h)     text()
//   radio group          TRadioGroup (RadioGroup.h)             title(), item(i)
//   list view            TListView (ListView.h)                 itemCaption(i), groupHeader(i)
//   open / save dialog   TOpenDialog / TSaveDialog              title(), filter()
//   tree combo           TTreeCombo (controls/treeviewnow.h)    text(), filterText()
//   data grid            TDBGridEh (DBGridEh.h)                 columnTitle(i) per field name
//   on-screen keyboard   TPopupTouchKeyboard                    (no translatable text)
//
// Testing a component against these kinds in a table's order with qobject_cast gives the same
// answers as the original class tree, because the stand-ins are built on classes no other kind
// uses before them: TRadioGroup is a QGroupBox, but every table names the radio group before
// the group box; the glow and glass buttons are push buttons, and where a table names the push
// button first it does the same to them; TListView is a QListView, not a QListWidget, and
// TTreeCombo is a plain QWidget, not a QComboBox, so neither is taken for a list box or a
// combo box. A menu item and an action are both QActions; every table treats them alike.
//
// The stand-ins leave their inner widgets (keys, radio buttons, the tree combo's panel) without
// an object name, so a walk over a form's named descendants meets only the components.

#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>

namespace VclKinds {

// A buttoned edit is a line edit that carries buttons of its own, added with
// QLineEdit::addAction; the clear button Qt can show is no action of the widget.
inline bool isButtonedEdit(const QLineEdit &edit)
{
    return !edit.actions().isEmpty();
}

// The tab widget a tab sheet belongs to, or nullptr when `page` is no tab sheet. A page sits
// in the tab widget's inner stack; its caption is the tab text at the page's index.
inline QTabWidget *tabSheetOwner(const QWidget &page)
{
    auto *stack = qobject_cast<QStackedWidget *>(page.parentWidget());
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(&page) >= 0 ? tabs : nullptr;
}

} // namespace VclKinds
