#pragma once

class QTreeWidgetItem;
class TreeViewCombo;

// The rules by which checking and unchecking a node of TTreeCombo's tree spread through it.
// "Checked" is state index 2 and "unchecked" 1, or the other way round with normalIndex;
// indexes of 3 and more are fixed states that the cascades leave alone unless said otherwise.
struct TTreeCheckRules
{
    bool checkGroup = false;        // cascade through the tree at all
    bool normalIndex = false;       // 1 means checked, 2 unchecked
    bool checkSingleNode = false;   // without checkGroup: a click leaves one node checked
    bool checkAllFirstNode = true;  // with checkGroup: a top-level node toggles its group
    bool stateIndex3Active = false; // a mouse check cascade changes fixed states too

    int checked() const { return normalIndex ? 1 : 2; }
    int unchecked() const { return normalIndex ? 2 : 1; }
};

namespace TreeChecks {

// A click on the state picture of `node`.
void clickStateImage(TreeViewCombo &tree, QTreeWidgetItem *node, const TTreeCheckRules &rules);

// Space with `node` selected.
void pressSpace(TreeViewCombo &tree, QTreeWidgetItem *node, const TTreeCheckRules &rules);

} // namespace TreeChecks
