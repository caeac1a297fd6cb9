#include "TreeChecks.h"

#include "TreeViewCombo.h"

namespace {

using Tree = TreeViewCombo;

bool isFixed(const QTreeWidgetItem *node)
{
    return Tree::stateIndex(node) >= 3;
}

template <typename Visit> void forBranch(QTreeWidgetItem *node, const Visit &visit)
{
    visit(node);
    for (int i = 0; i < node->childCount(); ++i)
        forBranch(node->child(i), visit);
}

void uncheckCascade(QTreeWidgetItem *node, const TTreeCheckRules &rules)
{
    forBranch(node, [&rules](QTreeWidgetItem *n) {
        if (!isFixed(n))
            Tree::setStateIndex(n, rules.unchecked());
    });
}

void checkCascade(QTreeWidgetItem *node, const TTreeCheckRules &rules, bool changeFixed)
{
    forBranch(node, [&rules, changeFixed](QTreeWidgetItem *n) {
        if (changeFixed || !isFixed(n))
            Tree::setStateIndex(n, rules.checked());
    });
}

bool isChecked(const QTreeWidgetItem *node, const TTreeCheckRules &rules)
{
    return Tree::stateIndex(node) == rules.checked();
}

void toggle(QTreeWidgetItem *node, const TTreeCheckRules &rules)
{
    Tree::setStateIndex(node, isChecked(node, rules) ? rules.unchecked() : rules.checked());
}

// A top-level node checks or unchecks every node whose parent shares its image index, also
// under other top-level nodes of the same image index.
void toggleGroup(Tree &tree, QTreeWidgetItem *top, const TTreeCheckRules &rules)
{
    const bool check = !isChecked(top, rules);
    Tree::setStateIndex(top, check ? rules.checked() : rules.unchecked());
    const int group = Tree::imageIndex(top);
    for (QTreeWidgetItem *node : tree.allNodes()) {
        if (!node->parent() || Tree::imageIndex(node->parent()) != group)
            continue;
        if (check)
            checkCascade(node, rules, rules.stateIndex3Active);
        else
            uncheckCascade(node, rules);
    }
}

} // namespace

namespace TreeChecks {

void clickStateImage(TreeViewCombo &tree, QTreeWidgetItem *node, const TTreeCheckRules &rules)
{
    if (!rules.checkGroup) {
        if (rules.checkSingleNode) {
            for (QTreeWidgetItem *n : tree.allNodes())
                Tree::setStateIndex(n, 1);
        }
        toggle(node, rules);
        return;
    }
    if (!node->parent() && rules.checkAllFirstNode) {
        toggleGroup(tree, node, rules);
        return;
    }
    // A leaf toggles whatever its state; a branch cascades, leaving fixed states alone.
    const bool isBranch = node->childCount() > 0;
    if (isChecked(node, rules)) {
        if (isBranch)
            uncheckCascade(node, rules);
        else
            Tree::setStateIndex(node, rules.unchecked());
        return;
    }
    if (isBranch)
        checkCascade(node, rules, rules.stateIndex3Active);
    else
        Tree::setStateIndex(node, rules.checked());
    for (QTreeWidgetItem *up = node->parent(); up; up = up->parent()) {
        if (rules.stateIndex3Active || !isFixed(up))
            Tree::setStateIndex(up, rules.checked());
    }
}

void pressSpace(TreeViewCombo &tree, QTreeWidgetItem *node, const TTreeCheckRules &rules)
{
    if (!rules.checkGroup) {
        toggle(node, rules);
        return;
    }
    const QList<QTreeWidgetItem *> nodes = tree.allNodes();
    const auto levelAt = [&nodes](qsizetype i) {
        return Tree::level(nodes[i]);
    };
    const qsizetype start = nodes.indexOf(node);

    if (isChecked(node, rules)) {
        uncheckCascade(node, rules);
    } else {
        checkCascade(node, rules, false);
        // Back through the tree to the top level, checking every node met whose level is
        // lower than that of the node met just before it.
        for (qsizetype i = start; i > 0 && levelAt(i) > 0; --i) {
            if (levelAt(i - 1) < levelAt(i) && !isFixed(nodes[i - 1]))
                Tree::setStateIndex(nodes[i - 1], rules.checked());
        }
    }

    // The parent pass: back from the current node to the first node of another level, which
    // is unchecked when none of its children has state index 1; that node comes next.
    for (qsizetype i = start; levelAt(i) > 0;) {
        qsizetype j = i - 1;
        while (j >= 0 && levelAt(j) == levelAt(i))
            --j;
        if (j < 0)
            break;
        QTreeWidgetItem *parent = nodes[j];
        bool childHasOne = false;
        for (int c = 0; c < parent->childCount(); ++c)
            childHasOne = childHasOne || Tree::stateIndex(parent->child(c)) == 1;
        if (!childHasOne && !isFixed(parent))
            Tree::setStateIndex(parent, rules.unchecked());
        i = j;
    }
}

} // namespace TreeChecks
