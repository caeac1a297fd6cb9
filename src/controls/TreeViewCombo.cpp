/*
 * A QTreeWidget that keeps two integers per node as column-0 item data, a state index and an image
 * index, and draws the state index as a picture in the slot where an item view draws an icon. The
 * delegate asks the tree for that picture each time it sets up a row's style option, so swapping
 * the picture list needs only a repaint. stateImageRect reuses the delegate's own layout to find
 * the picture. mousePressEvent uses that rectangle to tell a press on the picture from one
 * elsewhere. Presses, Space and Escape are handed out as signals; the tree changes no state
 * itself.
 */
#include "TreeViewCombo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {
// Both roles lie above Qt::UserRole, so they never collide with the display, decoration or tooltip
// roles that Qt reads.
constexpr int StateIndexRole = Qt::UserRole + 1;
constexpr int ImageIndexRole = Qt::UserRole + 2;

int intData(const QTreeWidgetItem *node, int role)
{
    const QVariant value = node->data(0, role);
    // A node that was never given a value reads as -1; stateImage(-1) is a null icon, so such a
    // node shows no picture.
    return value.isValid() ? value.toInt() : -1;
}

void appendBranch(QTreeWidgetItem *node, QList<QTreeWidgetItem *> &nodes)
{
    // Pre-order, each node before its children, whether or not they are expanded, so allNodes
    // lists the tree in the order it is drawn.
    nodes << node;
    for (int i = 0; i < node->childCount(); ++i)
        appendBranch(node->child(i), nodes);
}

QPixmap checkBox(bool ticked, bool fixed)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Fixed states are drawn grey, so they look unchangeable beside the dark boxes.
    painter.setPen(fixed ? QColor(0xA0, 0xA0, 0xA0) : QColor(0x40, 0x40, 0x40));
    painter.setBrush(fixed ? QColor(0xE4, 0xE4, 0xE4) : QColor(Qt::white));
    painter.drawRect(QRectF(1.5, 1.5, 12, 12));
    if (ticked) {
        painter.setPen(QPen(fixed ? QColor(0x90, 0x90, 0x90) : QColor(0x10, 0x60, 0x10), 2));
        const QPointF tick[] = {{4, 7.5}, {6.5, 10.5}, {11.5, 4.5}};
        painter.drawPolyline(tick, 3);
    }
    return picture;
}
} // namespace

// Draws a node's state picture where an item view draws an item's icon, so that the style
// lays out picture and text, and the tree can tell where the picture is.
class StateImageDelegate : public QStyledItemDelegate
{
public:
    explicit StateImageDelegate(TreeViewCombo *tree)
        : QStyledItemDelegate(tree)
        , m_tree(tree)
    {
    }

    QRect decorationRect(QStyleOptionViewItem option, const QModelIndex &index) const
    {
        initStyleOption(&option, index);
        // Without a state picture this returns an empty rectangle, which contains no point, so a
        // press is never taken as on the picture.
        if (!(option.features & QStyleOptionViewItem::HasDecoration))
            return QRect();
        const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        return style->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, option.widget);
    }

    // The combo's panel is sized to the texts of one level only (TreeWidth), so a deeper
    // node's text may be cut with "…": its whole text shows as a tooltip.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        // A node that has its own tooltip text keeps the default handling.
        if (event->type() != QEvent::ToolTip || !index.isValid()
            || index.data(Qt::ToolTipRole).isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QStyle *style = view->style();
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, view);
        // The style keeps this margin on either side of the text it draws.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        // Example: text 120 px wide, text rect 110 px, margin 3: 120 > 104, so the tooltip shows;
        // otherwise any tooltip is hidden and true stops the base from showing one.
        if (item.fontMetrics.horizontalAdvance(item.text) <= textRect.width() - 2 * margin) {
            QToolTip::hideText();
            return true;
        }
        QToolTip::showText(event->globalPos(), item.text, view->viewport(),
                           view->visualRect(index));
        return true;
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant state = index.data(StateIndexRole);
        // The state picture replaces whatever icon the item itself carries.
        option->icon = m_tree->stateImage(state.isValid() ? state.toInt() : -1);
        if (option->icon.isNull())
            option->features &= ~QStyleOptionViewItem::HasDecoration;
        else
            option->features |= QStyleOptionViewItem::HasDecoration;
    }

private:
    TreeViewCombo *m_tree;
};

TreeViewCombo::TreeViewCombo(QWidget *parent)
    : QTreeWidget(parent)
    , m_delegate(new StateImageDelegate(this))
{
    // The delegate is parented to the tree, so it is destroyed with it.
    setItemDelegate(m_delegate);
    setHeaderHidden(true);
    setColumnCount(1);
}

int TreeViewCombo::stateIndex(const QTreeWidgetItem *node)
{
    return intData(node, StateIndexRole);
}

void TreeViewCombo::setStateIndex(QTreeWidgetItem *node, int index)
{
    node->setData(0, StateIndexRole, index);
}

int TreeViewCombo::imageIndex(const QTreeWidgetItem *node)
{
    return intData(node, ImageIndexRole);
}

void TreeViewCombo::setImageIndex(QTreeWidgetItem *node, int index)
{
    node->setData(0, ImageIndexRole, index);
}

int TreeViewCombo::level(const QTreeWidgetItem *node)
{
    int depth = 0;
    for (const QTreeWidgetItem *up = node->parent(); up; up = up->parent())
        ++depth;
    return depth;
}

bool TreeViewCombo::isShown(const QTreeWidgetItem *node)
{
    for (const QTreeWidgetItem *up = node->parent(); up; up = up->parent()) {
        if (!up->isExpanded())
            return false;
    }
    return !node->isHidden();
}

QList<QTreeWidgetItem *> TreeViewCombo::allNodes() const
{
    QList<QTreeWidgetItem *> nodes;
    for (int i = 0; i < topLevelItemCount(); ++i)
        appendBranch(topLevelItem(i), nodes);
    return nodes;
}

void TreeViewCombo::setStateImages(const QList<QIcon> &images)
{
    m_stateImages = images;
    // Pictures are fetched at paint time, so a repaint is enough for rows to pick up the new list.
    viewport()->update();
}

QIcon TreeViewCombo::stateImage(int index) const
{
    // Index 0 and anything out of range give a null icon, so a row with that state has no picture.
    return index > 0 && index < m_stateImages.size() ? m_stateImages[index] : QIcon();
}

QRect TreeViewCombo::stateImageRect(const QTreeWidgetItem *node) const
{
    const QModelIndex index = indexFromItem(node);
    const QRect row = visualRect(index);
    // An empty visual rect means the row is not laid out on screen, so there is no picture to hit.
    if (row.isEmpty())
        return QRect();
    QStyleOptionViewItem option;
    // The view's own option supplies the font and decoration size, so this rectangle matches what
    // the delegate paints.
    initViewItemOption(&option);
    option.rect = row;
    return m_delegate->decorationRect(option, index);
}

QList<QIcon> TreeViewCombo::checkMarkImages(int checkedIndex)
{
    // Example: checkMarkImages(2) gives slot 1 an empty box and slot 2 a ticked one; slots 3 and 4
    // are the grey ticked and unticked boxes.
    const bool oneTicked = checkedIndex == 1;
    return {QIcon(), QIcon(checkBox(oneTicked, false)), QIcon(checkBox(!oneTicked, false)),
            QIcon(checkBox(true, true)), QIcon(checkBox(false, true))};
}

void TreeViewCombo::mousePressEvent(QMouseEvent *event)
{
    // Which node and picture were under the pointer is decided before the tree scrolls or
    // expands in answer to the press.
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem *node = itemAt(pos);
    const bool onStateImage = node && stateImageRect(node).contains(pos);
    QTreeWidget::mousePressEvent(event);
    // Emitted after the base handling, with a null node when the press missed every row.
    emit nodePressed(node, onStateImage);
}

void TreeViewCombo::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeWidget::mouseReleaseEvent(event);
    viewport()->update();
}

void TreeViewCombo::keyPressEvent(QKeyEvent *event)
{
    // Space goes only to listeners and not to QTreeWidget; with no current item it falls through
    // to the base class.
    if (event->key() == Qt::Key_Space && currentItem()) {
        emit spacePressed(currentItem());
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        emit escapePressed();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
