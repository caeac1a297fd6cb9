#include "ShortcutTree.h"

#include "installer/report/InstallerTexts.h"

#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace {

// Tree node states are the indexes of the state pictures.
constexpr int StateNone = 0;
constexpr int StateUnchecked = 1;
constexpr int StateChecked = 2;
constexpr int NodeIdRole = Qt::UserRole;
constexpr int NodeStateRole = Qt::UserRole + 1;

// The same picture when the row is selected: the style would otherwise tint it with the
// highlight, and an empty box would read as a pale square.
QIcon untinted(const QString &file)
{
    const QPixmap picture(file);
    QIcon icon(picture);
    icon.addPixmap(picture, QIcon::Selected);
    return icon;
}

const QIcon &stateImage(int state)
{
    static const QIcon images[] = {
        untinted(QStringLiteral(":/installer/images/state_partial.png")),
        untinted(QStringLiteral(":/installer/images/state_unchecked.png")),
        untinted(QStringLiteral(":/installer/images/state_checked.png"))};
    return images[qBound(StateNone, state, StateChecked)];
}

// Each node carries its check state for a screen reader to read, while its state picture is
// the check box the person sees and clicks: the style draws no second one, and ShortcutTree
// alone checks and unchecks.
class StatePictureDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
    }
    bool editorEvent(QEvent *, QAbstractItemModel *, const QStyleOptionViewItem &,
                     const QModelIndex &) override
    {
        return false;
    }
};

Qt::CheckState checkState(int state)
{
    switch (state) {
    case StateChecked:
        return Qt::Checked;
    case StateUnchecked:
        return Qt::Unchecked;
    default:
        return Qt::PartiallyChecked;
    }
}

} // namespace

ShortcutTree::ShortcutTree(QTreeWidget *tree)
    : QObject(tree)
    , m_tree(tree)
{
    m_tree->setIconSize(QSize(16, 16));
    m_tree->setItemDelegate(new StatePictureDelegate(m_tree));
    m_tree->installEventFilter(this);
    m_tree->viewport()->installEventFilter(this);
}

void ShortcutTree::fill_shortcut_tree()
{
    const TInstallerTexts &texts = installer_texts(lBulgara);
    m_tree->clear();
    auto *root = new QTreeWidgetItem(m_tree, {texts.nodes[0]});
    root->setData(0, NodeIdRole, 0);
    show_state(root, StateChecked);
    for (const TShortcutNode &node : shortcut_tree_nodes())
        add_shortcut_node(root, texts.nodes[node.id], node.id,
                          node.checked ? StateChecked : StateUnchecked);
    root->setExpanded(true);
}

void ShortcutTree::set_captions(const TInstallerTexts &texts)
{
    for (int id = 0; id < int(std::size(texts.nodes)); ++id)
        set_shortcut_caption(id, texts.nodes[id]);
}

QTreeWidgetItem *ShortcutTree::add_shortcut_node(QTreeWidgetItem *parent, const QString &caption,
                                                 int id, int state)
{
    auto *node = new QTreeWidgetItem(parent, {caption});
    node->setData(0, NodeIdRole, id);
    show_state(node, state);
    return node;
}

void ShortcutTree::set_shortcut_caption(int id, const QString &caption)
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if ((*it)->data(0, NodeIdRole).toInt() == id) {
            (*it)->setText(0, caption);
            return;
        }
    }
}

int ShortcutTree::node_state(const QTreeWidgetItem *node)
{
    return node->data(0, NodeStateRole).toInt();
}

void ShortcutTree::show_state(QTreeWidgetItem *node, int state)
{
    node->setData(0, NodeStateRole, state);
    node->setIcon(0, stateImage(state));
    node->setCheckState(0, checkState(state));
}

void ShortcutTree::set_node_state(QTreeWidgetItem *node, bool unchecked, bool recursive)
{
    show_state(node, unchecked ? StateUnchecked : StateChecked);
    if (!recursive)
        return;
    for (int i = 0; i < node->childCount(); ++i)
        set_node_state(node->child(i), unchecked, true);
}

void ShortcutTree::toggle_node_state(QTreeWidgetItem *node)
{
    const int state = node_state(node) % 2 + 1;
    set_node_state(node, state == StateUnchecked, true);
    if (!node->parent())
        return;
    QTreeWidgetItem *top = node;
    while (top->parent())
        top = top->parent();
    show_state(top, state == StateChecked ? StateChecked : get_subtree_state(top, true));
}

int ShortcutTree::get_subtree_state(QTreeWidgetItem *node, bool startUnchecked) const
{
    int result = startUnchecked ? StateUnchecked : node_state(node);
    if (result == StateChecked || node->childCount() == 0)
        return result;
    for (int i = 0; i < node->childCount(); ++i) {
        result = get_subtree_state(node->child(i), false);
        if (result == StateChecked)
            break;
    }
    return result;
}

TActiveShortCuts ShortcutTree::get_active_shortcuts() const
{
    TActiveShortCuts shortcuts;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if (node_state(*it) != StateChecked)
            continue;
        if (const auto shortcut = shortcut_of_node((*it)->data(0, NodeIdRole).toInt()))
            shortcuts.insert(*shortcut);
    }
    return shortcuts;
}

bool ShortcutTree::eventFilter(QObject *watched, QEvent *event)
{
    // Each press of a double click counts, as two clicks would. The tree is asked for its
    // viewport only for a press: other events reach here while the tree is destroyed.
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        && watched == m_tree->viewport())
        return TreeView1MouseDown(static_cast<QMouseEvent *>(event));
    if (watched == m_tree && event->type() == QEvent::KeyPress)
        return TreeView1KeyDown(static_cast<QKeyEvent *>(event));
    return QObject::eventFilter(watched, event);
}

bool ShortcutTree::TreeView1MouseDown(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    QTreeWidgetItem *node = m_tree->itemAt(at);
    if (!node)
        return false;
    m_tree->setCurrentItem(node);
    if (event->button() != Qt::LeftButton)
        return true;
    // Left of the node's cell is its expander, which the tree itself opens and closes.
    if (at.x() < m_tree->visualItemRect(node).left())
        return false;
    // The state picture and the caption alike, as a check box and its text.
    toggle_node_state(node);
    return true;
}

bool ShortcutTree::TreeView1KeyDown(QKeyEvent *event)
{
    // Space checks and unchecks the current node as a click does; other keys move as usual.
    if (event->key() != Qt::Key_Space || event->modifiers() != Qt::NoModifier)
        return false;
    if (QTreeWidgetItem *node = m_tree->currentItem())
        toggle_node_state(node);
    return true;
}
