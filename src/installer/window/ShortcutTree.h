#pragma once

#include "installer/shared/firebird_metadata.h"

#include <QObject>

class QKeyEvent;
class QMouseEvent;
class QTreeWidget;
class QTreeWidgetItem;
struct TInstallerTexts;

// The desktop shortcuts to make, as check boxes in the installer window's tree: a node's state
// picture is its check box, the root checks or unchecks every shortcut, and the root shows
// checked while any shortcut is. A click on a node's picture or caption, or Space on the
// current node, checks or unchecks it. Lives as long as the tree, which owns it.
class ShortcutTree : public QObject
{
    Q_OBJECT

public:
    explicit ShortcutTree(QTreeWidget *tree);

    // The root and the shortcuts' nodes with their Bulgarian captions, each checked as the
    // installer offers it.
    void fill_shortcut_tree();
    // The nodes' captions in the language of `texts`.
    void set_captions(const TInstallerTexts &texts);
    // The shortcuts whose nodes are checked.
    TActiveShortCuts get_active_shortcuts() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTreeWidgetItem *add_shortcut_node(QTreeWidgetItem *parent, const QString &caption, int id,
                                       int state);
    void set_shortcut_caption(int id, const QString &caption);
    void set_node_state(QTreeWidgetItem *node, bool unchecked, bool recursive);
    void toggle_node_state(QTreeWidgetItem *node);
    int get_subtree_state(QTreeWidgetItem *node, bool startUnchecked) const;
    static int node_state(const QTreeWidgetItem *node);
    static void show_state(QTreeWidgetItem *node, int state);
    bool TreeView1MouseDown(QMouseEvent *event);
    bool TreeView1KeyDown(QKeyEvent *event);

    QTreeWidget *const m_tree;
};
